#pragma once
// The build part of "kestrova-cli chart": --build, --db, --lines, --save.

#include <string>

#include <CLI/CLI.hpp>

namespace kestrova::chart {
class Chart;
}

namespace kestrova::cli {

struct ChartBuildCliOptions {
    bool build = false;
    std::string db;     // root of the ENSDF store; empty: the viewer's configured one
    std::string lines;  // the built chart's lines; empty: the chart's "OutToFile", if any
    std::string save;   // the built chart saved here
};

inline constexpr int kExitInterrupted = 130;  // Ctrl-C: what was built is kept

void add_chart_build_options(CLI::App& sub, ChartBuildCliOptions& o);

// Builds the opened chart (progress on standard error; Ctrl-C stops at the
// next mass chain and keeps what was built), then writes the lines and saves
// the chart as asked. The exit status: 0, kExitInterrupted after Ctrl-C,
// kExitBadInput or kExitIo on failure.
int run_chart_build_cli(chart::Chart& chart, const ChartBuildCliOptions& o);

}  // namespace kestrova::cli
