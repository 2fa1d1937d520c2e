// Reading the whole ENSDF distribution: merely reading the bytes, the file
// scan, and the scan plus a full parse of every data set. Each figure is
// given in MB/s so that the ratios hold on a noisy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ensdf/dataset_index.hpp"

namespace fs = std::filesystem;
using namespace kestrova::ensdf;

namespace {

std::vector<std::string> distribution_files() {
    static std::vector<std::string> files = [] {
        std::vector<std::string> out;
        // The folder is found relative to KESTROVA_SOURCE_DIR, the same distribution folder the
        // skip messages below name.
        const fs::path dir = fs::path(KESTROVA_SOURCE_DIR) / ".." / "shared" / "data" / "ensdf" / "nndc-2023-11";
        std::error_code ec;
        // The error_code overload does not throw, so a missing folder leaves the list empty and
        // the benchmarks skip instead of aborting.
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file()) out.push_back(e.path().string());
        // Sorting fixes the order in which files are read, so each run walks the distribution in
        // the same sequence.
        std::sort(out.begin(), out.end());
        return out;
    }();
    return files;
}

void ReadBytes(benchmark::State& state) {
    const auto files = distribution_files();
    if (files.empty()) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    // Bytes add up over every pass; SetBytesProcessed divides the total by the elapsed time, so
    // the report is a rate and not a size.
    std::int64_t bytes = 0;
    std::string text, error;
    for (auto _ : state) {
        for (const auto& f : files) {
            read_file(f, text, error);
            bytes += static_cast<std::int64_t>(text.size());
            // Without DoNotOptimize the read text could be treated as unused and the work dropped
            // from the timing.
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetBytesProcessed(bytes);
}

void ReadAndScan(benchmark::State& state) {
    const auto files = distribution_files();
    if (files.empty()) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    std::int64_t bytes = 0, datasets = 0;
    std::string text, error;
    for (auto _ : state) {
        for (const auto& f : files) {
            read_file(f, text, error);
            bytes += static_cast<std::int64_t>(text.size());
            // Only the count of index entries is kept, so this times the scan over text already in
            // memory on top of the read.
            datasets += static_cast<std::int64_t>(scan_datasets(text).size());
        }
    }
    state.SetBytesProcessed(bytes);
    // kAvgIterations divides the total by the number of passes, giving data sets per pass over the
    // whole distribution, e.g. 9000 over 3 passes reports 3000.
    state.counters["datasets"] = benchmark::Counter(static_cast<double>(datasets), benchmark::Counter::kAvgIterations);
}

void ReadScanAndParse(benchmark::State& state) {
    const auto files = distribution_files();
    if (files.empty()) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    std::int64_t bytes = 0, levels = 0;
    std::string text, error;
    for (auto _ : state) {
        for (const auto& f : files) {
            read_file(f, text, error);
            bytes += static_cast<std::int64_t>(text.size());
            const auto index = scan_datasets(text);
            // The loop below reads separation[i] for each i of index, so the table is used in step
            // with the index, one entry per data set.
            const auto separation = separation_table(text, index);
            for (std::size_t i = 0; i < index.size(); ++i) {
                auto e = parse_dataset(text, index[i], separation[i], true, nullptr);
                // Summing nLevel makes the result of every parse used, so the parse cannot be
                // dropped from the timing.
                levels += e->nLevel();
            }
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["levels"] = benchmark::Counter(static_cast<double>(levels), benchmark::Counter::kAvgIterations);
}

}  // namespace

// MinTime(2.0) keeps each benchmark running for at least two seconds, so a slow whole-distribution
// pass is still timed over several passes.
BENCHMARK(ReadBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReadAndScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReadScanAndParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
