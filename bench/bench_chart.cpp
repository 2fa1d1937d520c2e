// The default chart: merely reading nerith.dat, opening the chart (index
// the database, read the decay links), and opening it plus evaluating a
// three-function definition for every nuclide.
#include <benchmark/benchmark.h>

#include <string>

#include "chart/chart.hpp"

using namespace kestrova;
using namespace kestrova::chart;

namespace {

const std::string kDir = std::string(KESTROVA_SOURCE_DIR) + "/data/chart";

void ChartReadDatabaseFile(benchmark::State& state) {
    std::string text, error;
    for (auto _ : state) {
        if (!ReadWholeFile(kDir + "/nerith.dat", text, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ChartReadDatabaseFile)->Unit(benchmark::kMillisecond);

void ChartOpenDefault(benchmark::State& state, bool evaluate) {
    const std::string chart_path = kDir + "/half-life.chr";
    // Log10, Sqrt and Exp of database values and the nuclide's numbers.
    std::vector<Token> code;
    std::string error;
    CompileExpression("Log10(T)+Sqrt(NuclA())*Exp(BEA/10000)", code, error);
    double sum = 0;
    for (auto _ : state) {
        Chart c;
        NullSink sink;
        if (!OpenChart(chart_path, kDir, c, sink) || c.NuclideCount() == 0) {
            state.SkipWithError("cannot open the default chart");
            return;
        }
        if (evaluate)
            for (const auto& chain : c.chains)
                for (const auto& n : chain) {
                    const auto vars = c.LoadRecord(n);
                    const Value v = Evaluate(code, NuclideSource(c, n, vars));
                    if (!v.undefined) sum += v.value;
                }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK_CAPTURE(ChartOpenDefault, open, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChartOpenDefault, open_and_evaluate, true)->Unit(benchmark::kMillisecond);

}  // namespace
