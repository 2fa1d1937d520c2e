// Writes to a settings file padded with megabytes of blank lines, as a
// start of the viewer makes them: the time of one change set of four keys.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/ini_file.hpp"

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

void BM_SettingsWriteOnPaddedFile(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("kestrova-bench-ini-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "kestrova.ini";
    {
        std::ofstream f(path, std::ios::binary);
        f << "[ENSDF DATABASE]\nCatalogDir=/db\nUseInternetDB=no\n"
          << std::string(static_cast<std::size_t>(state.range(0)) << 20, '\n');
    }
    const common::IniFile ini(path.string());
    int n = 0;
    for (auto _ : state) {
        const std::string v = std::to_string(n++);
        const common::IniAssignment a[] = {{"General", "Debug", v},
                                           {"ENSDF DATABASE", "UseInternetDB", n % 2 ? "yes" : "no"},
                                           {"Setup Window", "Maximized", "yes"},
                                           {"Open Files", "NumberOfFiles", "0"}};
        benchmark::DoNotOptimize(ini.write(a));
    }
    state.counters["parses"] = static_cast<double>(ini.parse_count());
    fs::remove_all(dir);
}
BENCHMARK(BM_SettingsWriteOnPaddedFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
