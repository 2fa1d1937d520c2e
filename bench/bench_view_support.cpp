// The level list a view shows beside its summary, for a data set of 200,000
// levels with one gamma each: the list is made on every selection, so it
// must stay linear in levels plus gammas.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ensdf/dataset_index.hpp"
#include "shell/view_support.hpp"

namespace {

using namespace kestrova;

std::string card(const char* record, int e) {
    std::string line(80, ' ');
    line.replace(0, 5, " 60NI");
    line[7] = record[0];
    const std::string v = std::to_string(e);
    line.replace(9, v.size(), v);
    return line + "\n";
}

void BM_LevelLines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string text(80, ' ');
    text.replace(0, 5, " 60NI");
    text.replace(9, 14, "ADOPTED LEVELS");
    text += "\n" + card("L", 0);
    for (int i = 1; i < n; ++i) text += card("L", i * 2) + card("G", 2);
    const auto idx = ensdf::scan_datasets(text);
    const auto e = ensdf::parse_dataset(text, idx, 0, true, nullptr);
    const auto sel = e->SelectLevels(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(shell::level_lines(*e, sel));
    state.SetComplexityN(n);
}
BENCHMARK(BM_LevelLines)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
