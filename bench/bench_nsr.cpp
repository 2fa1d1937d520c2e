// The local reference index: building it from the whole distribution (what
// `kestrova-cli nsr-index` does: read every mass-chain file, take the
// REFERENCES data sets and the cited keys, write the yearly files and
// dictionaries), and looking one keynumber up through its dictionary.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "ensdf/dataset_index.hpp"
#include "nsr/nsr_index.hpp"
#include "nsr/nsr_library.hpp"

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

using bench::distribution;

// Lists only the regular files directly inside the distribution directory, without recursing, and
// sorts them so that every run feeds the builder in the same order. If the directory is missing or
// unreadable, ec is set and the list comes back empty, which both benchmarks report as absent
// data.
std::vector<std::string> chain_files() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(distribution(), ec))
        if (e.is_regular_file()) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The process id in the name keeps two benchmark processes that run at once from writing into the
// same index directory.
fs::path index_dir() { return fs::temp_directory_path() / ("kestrova-bench-nsr-" + std::to_string(::getpid())); }

// Feeds every file's text to one IndexBuilder and then writes the index under out. It stops and
// returns false at the first file it cannot read or at a failed write, leaving entries unchanged.
// One text buffer is reused for all files.
bool build_index(const std::vector<std::string>& files, const fs::path& out, std::size_t& entries) {
    nsr::IndexBuilder b;
    std::string text, error;
    for (const auto& f : files) {
        if (!ensdf::read_file(f, text, error)) return false;
        b.add_ensdf(text);
    }
    nsr::IndexBuilder::Summary s;
    if (!b.write(out.string(), s, error)) return false;
    entries = s.entries;
    return true;
}

void BM_NsrIndexWholeDistribution(benchmark::State& state) {
    const auto files = chain_files();
    if (files.empty()) {
        state.SkipWithError("the shared distribution is not beside the repository");
        return;
    }
    const fs::path out = index_dir();
    std::size_t entries = 0;
    // Each iteration rebuilds the whole index and writes it again into the same directory. A
    // failure marks the run as skipped, but the loop goes on.
    for (auto _ : state)
        if (!build_index(files, out, entries)) state.SkipWithError("could not build the index");
    state.counters["entries"] = static_cast<double>(entries);
    fs::remove_all(out);
}
BENCHMARK(BM_NsrIndexWholeDistribution)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keys of different years in turn, so each lookup opens its year's files.
void BM_NsrLookup(benchmark::State& state) {
    const auto files = chain_files();
    if (files.empty()) {
        state.SkipWithError("the shared distribution is not beside the repository");
        return;
    }
    const fs::path out = index_dir();
    std::size_t entries = 0;
    // The index is built once, outside the timed loop, so only the lookups are measured.
    if (!build_index(files, out, entries)) {
        state.SkipWithError("could not build the index");
        return;
    }
    const std::vector<std::string> keys = {"1988AB01", "2012NI01", "1934FR01", "1998VoAA",
                                           "2005ST24", "1967EN05", "2013AN02", "1976FU06"};
    nsr::NsrLibrary lib(out.string());
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        // The modulo cycles through the eight keys, so the ninth lookup repeats the first key.
        const auto r = lib.lookup(keys[i++ % keys.size()]);
        found += r.status == nsr::NsrLibrary::Status::Found;
        benchmark::DoNotOptimize(r);
    }
    // With kAvgIterations, the reported value is found divided by the iteration count, so 1 means
    // every lookup returned Found.
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    fs::remove_all(out);
}
BENCHMARK(BM_NsrLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
