// Reading a whole store built by `kestrova-cli import`: every .enx file of
// database 0 opened as a level document (read and indexed), and every
// nuclide the catalog lists opened through the store as the chart builder
// does. The store root comes from $KESTROVA_STORE_ROOT (scripts/bench_store.sh
// builds one from the shared distribution and runs these).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ensdf/level_document.hpp"
#include "ensdf/nuclide.hpp"
#include "ensdf/store.hpp"

namespace fs = std::filesystem;
using namespace kestrova;
using namespace kestrova::ensdf;

namespace {

std::string store_root() {
    const char* r = std::getenv("KESTROVA_STORE_ROOT");
    // An unset variable gives an empty root, which both benchmarks treat as no store and skip.
    return r ? r : "";
}

// The .enx files under the store's ensdf2 folder, at any depth, gathered once per process into a
// static list and sorted so every run opens them in the same order. The list is empty when the
// root is unset or has no ensdf2 folder.
const std::vector<std::string>& enx_files() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        const std::string root = store_root();
        std::error_code ec;
        if (root.empty() || !fs::is_directory(fs::path(root) / "ensdf2", ec)) return out;
        // The recursive iterator with an error_code stops quietly on a folder it cannot read
        // instead of throwing.
        for (const auto& e : fs::recursive_directory_iterator(fs::path(root) / "ensdf2", ec))
            if (e.is_regular_file() && e.path().extension() == ".enx") out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }();
    return files;
}

void StoreOpenEveryEnx(benchmark::State& state) {
    const auto& files = enx_files();
    if (files.empty()) {
        state.SkipWithError("set KESTROVA_STORE_ROOT to a store built by kestrova-cli import");
        return;
    }
    std::int64_t bytes = 0, datasets = 0;
    for (auto _ : state) {
        for (const auto& f : files) {
            // A fresh LevelDocument for each file, so no state carries from one file to the next.
            LevelDocument doc;
            doc.Open(f);
            bytes += static_cast<std::int64_t>(doc.text().size());
            datasets += doc.nDS();
        }
    }
    state.SetBytesProcessed(bytes);
    // The file count is the same every pass, so it is set once as a plain figure rather than
    // averaged.
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["datasets"] = benchmark::Counter(static_cast<double>(datasets), benchmark::Counter::kAvgIterations);
}

void StoreOpenCatalogNuclides(benchmark::State& state) {
    const std::string root = store_root();
    Catalog catalog;
    NullSink sink;
    // Checking the root first keeps Open from trying a catalog path built on an empty root.
    if (root.empty() || !catalog.Open(root + "/catalog.log", sink)) {
        state.SkipWithError("set KESTROVA_STORE_ROOT to a store built by kestrova-cli import");
        return;
    }
    Store store(root);
    // One NuclideDataSets is reused for every nuclide; its nDS is read right after each successful
    // Open, before the next Open runs.
    NuclideDataSets data(&sink);
    std::int64_t nuclides = 0, datasets = 0;
    for (auto _ : state) {
        for (int A = 1; A <= kCatalogMassNumbers; ++A) {
            CatalogRecord rec;
            // Only database 0 is walked; mass numbers without a catalog record are skipped and add
            // nothing to the counts.
            if (catalog.Find(0, A, rec, sink) != CatalogLookup::Found) continue;
            for (const auto& item : nuclide_list(rec)) {
                if (!item.available) continue;
                const Nuclide n(A, item.Z, "");
                // An Open returning 0 is taken as success and only then adds data sets, while the
                // nuclide count below takes every available item, opened or not.
                if (n.Open(data, store, 0, A, item.Z) == 0) datasets += data.nDS();
                ++nuclides;
            }
        }
    }
    state.counters["nuclides"] = benchmark::Counter(static_cast<double>(nuclides), benchmark::Counter::kAvgIterations);
    state.counters["datasets"] = benchmark::Counter(static_cast<double>(datasets), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(StoreOpenEveryEnx)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(StoreOpenCatalogNuclides)->Unit(benchmark::kMillisecond)->MinTime(2.0);
