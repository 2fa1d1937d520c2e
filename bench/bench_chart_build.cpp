// Building the yrast-slope chart over a whole store built by `kestrova-cli
// import`, against the reader's own parse of every data set of the same
// store. The store root comes from $KESTROVA_STORE_ROOT (scripts/bench_store.sh
// builds one from the shared distribution and runs these).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/chart.hpp"
#include "chart/chart_build.hpp"
#include "ensdf/dataset_index.hpp"

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

std::string store_root() {
    const char* r = std::getenv("KESTROVA_STORE_ROOT");
    return r ? r : "";
}

const std::string kDataDir = std::string(KESTROVA_SOURCE_DIR) + "/data/chart";

std::vector<std::string> enx_files() {
    const std::string root = store_root();
    std::vector<std::string> files;
    std::error_code ec;
    if (!root.empty())
        for (const auto& e : fs::recursive_directory_iterator(fs::path(root) / "ensdf2", ec))
            if (e.is_regular_file() && e.path().extension() == ".enx") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Every data set of every .enx file read, indexed and parsed.
void ChartBuildBaselineParseEveryDataSet(benchmark::State& state) {
    const auto files = enx_files();
    if (files.empty()) {
        state.SkipWithError("set KESTROVA_STORE_ROOT to a store built by kestrova-cli import");
        return;
    }
    std::int64_t datasets = 0;
    for (auto _ : state) {
        for (const auto& f : files) {
            std::string text, error;
            if (!ensdf::read_file(f, text, error)) continue;
            const auto index = ensdf::scan_datasets(text);
            const auto separation = ensdf::separation_table(text, index);
            for (std::size_t k = 0; k < index.size(); ++k) {
                auto e = ensdf::parse_dataset(text, index[k], separation[k], true, nullptr);
                benchmark::DoNotOptimize(e);
                ++datasets;
            }
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["datasets"] = benchmark::Counter(static_cast<double>(datasets), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ChartBuildBaselineParseEveryDataSet)->Unit(benchmark::kMillisecond)->Iterations(2);

// What the yrast-slope build opens: every .enx file read and indexed, and
// its first data set parsed.
void ChartBuildBaselineParseFirstDataSets(benchmark::State& state) {
    const auto files = enx_files();
    if (files.empty()) {
        state.SkipWithError("set KESTROVA_STORE_ROOT to a store built by kestrova-cli import");
        return;
    }
    for (auto _ : state) {
        for (const auto& f : files) {
            std::string text, error;
            if (!ensdf::read_file(f, text, error)) continue;
            const auto index = ensdf::scan_datasets(text);
            if (index.empty()) continue;
            auto e = ensdf::parse_dataset(text, index, 0, true, nullptr);
            benchmark::DoNotOptimize(e);
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(ChartBuildBaselineParseFirstDataSets)->Unit(benchmark::kMillisecond)->Iterations(3);

class Quiet final : public chart::BuildObserver {};

// The bundled yrast-slope recipe built over every nuclide of the chart.
void ChartBuildYrastSlope(benchmark::State& state) {
    const std::string root = store_root();
    if (root.empty()) {
        state.SkipWithError("set KESTROVA_STORE_ROOT to a store built by kestrova-cli import");
        return;
    }
    NullSink sink;
    chart::Chart c;
    chart::OpenChart(kDataDir + "/yrast-slope.chr", kDataDir, c, sink);
    chart::BuildResult r;
    for (auto _ : state) {
        chart::BuildOptions o;
        o.store_root = root;
        o.lines_path = "-";
        Quiet q;
        r = chart::Rebuild(c, o, q, sink);
    }
    state.counters["nuclides"] = r.processed;
    state.counters["slopes"] = r.slopes;
    state.counters["missing"] = r.missing;
}
BENCHMARK(ChartBuildYrastSlope)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
