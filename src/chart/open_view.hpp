#pragma once
// What a double click on a nuclide of a built chart hands to the view it
// opens: the data set the recipe took, the band it chose, and for a slope
// chart the reference line of the band plot.

#include <string>
#include <vector>

#include "chart/chart.hpp"

namespace kestrova::chart {

struct OpenViewRequest {
    int ds = -1;           // index of the data set in the nuclide's file; -1: the view chooses
    std::string bandname;  // empty: the whole data set
    std::string special;   // " I(I+1) E intercept slope" of a slope chart, else empty
};

// `dsids`: the DSIDs of the nuclide's file in order.
OpenViewRequest open_view_request(const Chart& chart, const ChartNuclide& n, const std::vector<std::string>& dsids);

// The reference line of a slope chart's nuclide, from its line
// " intercept=..., Slope=...": " I(I+1) E %f %f"; empty without one.
std::string slope_special_text(const Chart& chart, const ChartNuclide& n);

}  // namespace kestrova::chart
