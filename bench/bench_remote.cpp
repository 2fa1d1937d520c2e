// Fetching a 1 MB nuclide file from the loopback data server (kestrova-cli
// serve's server, in this process) into a part file renamed into place, and
// opening it (reading and indexing its data sets).
#ifdef KESTROVA_BENCH_QT
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHostAddress>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "ensdf/dataset_index.hpp"
#include "remote/qt/http_transfer.hpp"
#include "remote/qt/servers.hpp"

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

void BM_FetchAndOpenOneMegabyte(benchmark::State& state) {
    // The drawing benchmarks, registered earlier, make the application
    // object when they run; run alone, this one makes it.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "kestrova_bench";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    const fs::path src =
        fs::path(KESTROVA_SOURCE_DIR) / ".." / "shared" / "data" / "ensdf" / "nndc-2023-11" / "ensdf.060";
    std::string text, error;
    if (!ensdf::read_file(src.string(), text, error)) {
        state.SkipWithError("the shared distribution is not beside the repository");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("kestrova-bench-fetch-" + std::to_string(::getpid()));
    fs::create_directories(dir / "tree" / "ensdf2" / "a041_060");
    text.resize(std::min<std::size_t>(text.size(), 1u << 20));
    std::ofstream(dir / "tree" / "ensdf2" / "a041_060" / "060Co.enx", std::ios::binary) << text;
    remote::DataServer server(QString::fromStdString((dir / "tree").string()), QString());
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("could not listen");
        return;
    }
    remote::HttpRequest req;
    req.host = "127.0.0.1";
    req.port = server.port();
    req.path = "/ensdf/ensdf2/a041_060/060Co.enx";
    req.target = (dir / "app" / "data" / "060Co.enx").string();
    std::size_t datasets = 0;
    for (auto _ : state) {
        if (!remote::fetch_file(req, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        std::string got;
        ensdf::read_file(req.target, got, error);
        datasets = ensdf::scan_datasets(got).size();
    }
    state.counters["datasets"] = static_cast<double>(datasets);
    fs::remove_all(dir);
}
BENCHMARK(BM_FetchAndOpenOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
