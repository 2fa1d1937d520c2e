#pragma once
// The arguments of `kestrova-cli bandplot` that choose the plot (file, data
// set, bands, quantities, ranges, reference line, window size) and the plot
// they build, shared by `bandplot` and `print bandplot`.

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli_support.hpp"
#include "ensdf/selection.hpp"
#include "plot/band_plot.hpp"

namespace kestrova::cli {

struct BandPlotArgs {
    std::string file;
    std::size_t ds = 0;
    std::vector<std::string> bands;
    bool yrast = false;
    std::string x = "Spin";
    std::string y = "Energy";
    std::string range;
    std::string line;
    int width = 720;
    int height = 500;
};

struct BuiltPlot {
    LoadedDataSet loaded;
    std::unique_ptr<plot::BandPlot> plot;
};

void add_bandplot_args(CLI::App* sub, BandPlotArgs& a);
// Builds the plot, or returns an exit status after a message on standard
// error that starts with `prefix`.
int build_bandplot(const BandPlotArgs& a, const char* prefix, BuiltPlot& out);

}  // namespace kestrova::cli
