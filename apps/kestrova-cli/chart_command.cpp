// kestrova-cli chart FILE.chr: a chart opened as the chart window opens it
// (its databases from its own directory), then built as asked.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "chart/chart.hpp"
#include "chart_build_cli.hpp"
#include "cli_support.hpp"
#include "commands.hpp"

namespace kestrova::cli {

namespace {

struct ChartOptions {
    std::string file;
    ChartBuildCliOptions build;
};

int run(const ChartOptions& o) {
    if (!o.build.build) {
        std::fprintf(stderr, "kestrova-cli chart: nothing to do (give --build)\n");
        return kExitBadInput;
    }
    StderrSink sink(o.file);
    chart::Chart c;
    std::string dir = std::filesystem::path(o.file).parent_path().string();
    if (dir.empty()) dir = ".";
    if (!chart::OpenChart(o.file, dir, c, sink)) return kExitIo;
    return run_chart_build_cli(c, o.build);
}

}  // namespace

Command add_chart_command(CLI::App& app) {
    auto o = std::make_shared<ChartOptions>();
    auto* sub = app.add_subcommand("chart", "Build a chart of the nuclides");
    sub->add_option("FILE", o->file, "chart file (.chr)")->required();
    add_chart_build_options(*sub, o->build);
    return Command{sub, [o] { return run(*o); }};
}

}  // namespace kestrova::cli
