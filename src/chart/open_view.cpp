#include "chart/open_view.hpp"

#include <cstdio>
#include <cstdlib>

#include "chart/chart_build.hpp"

namespace kestrova::chart {

std::string slope_special_text(const Chart& chart, const ChartNuclide& n) {
    if (chart.params.slopeout < 0) return {};
    for (const std::string& line : n.lines) {
        const std::size_t i = line.find("intercept=");
        const std::size_t s = line.find("Slope=");
        if (i == std::string::npos || s == std::string::npos) continue;
        char* end = nullptr;
        const double intercept = std::strtod(line.c_str() + i + 10, &end);
        if (end == line.c_str() + i + 10) continue;
        const double slope = std::strtod(line.c_str() + s + 6, &end);
        if (end == line.c_str() + s + 6) continue;
        char text[96];
        std::snprintf(text, sizeof text, " I(I+1) E %f %f", intercept, slope);
        return text;
    }
    return {};
}

OpenViewRequest open_view_request(const Chart& chart, const ChartNuclide& n, const std::vector<std::string>& dsids) {
    OpenViewRequest r;
    const ChartParams& p = chart.params;
    // Only a chart built from the data sets chose one.
    if (p.useensdf || p.dsout || p.ids != 0) r.ds = first_dataset_taken(p.ids, dsids);
    // The yrast band is named by its kind; other bands keep the whole data
    // set, where the band dialog offers them.
    if (p.iband == 1) r.bandname = "Yrast";
    r.special = slope_special_text(chart, n);
    return r;
}

}  // namespace kestrova::chart
