#pragma once
// The legend of a chart's colour scheme: its title, a colour rectangle per
// bin (and one for undefined values) with its label, in two columns; and
// the rectangles a click can land on.

#include <array>
#include <string>

#include "chart/chart.hpp"
#include "gfx/canvas.hpp"

namespace kestrova::chart {

struct LegendHits {
    std::array<gfx::Rect, ChartColor::kCapacity> colour{};
    std::array<gfx::Rect, ChartColor::kCapacity> label{};
    gfx::Rect title{};
    int entries = 0;  // rectangles set by the last paint
};

// The label of legend entry i: the bin's name when it has one, else "(%g,%g)"
// of the limits with interval labels, "%g" of the central value otherwise;
// "Undef." for the undefined entry.
std::string LegendLabel(const ChartColor& colour, int i);
// The legend's title: the scheme's own ("LegendTitle(...)" of "INIT:"), else
// the colouring quantity ("slope" for the fitted slope), or "number of data
// found".
std::string LegendTitle(const Chart& chart);

// Draws the legend with its top left corner at (x0, y0), rectangles of
// dx x dy, down to `bottom`; `right` is the right edge found by the last
// paint (a white background is laid under it when > 0) and becomes the
// right edge of this one. With `draw` false it only measures.
void PaintLegend(gfx::Canvas& canvas, const Chart& chart, int x0, int y0, int dx, int dy, int& right, int bottom,
                 LegendHits& hits, bool draw = true);

}  // namespace kestrova::chart

namespace kestrova::chart {
// "%g" of a value, whole (the colour dialog's range fields show it so).
std::string FormatG(double v);
}  // namespace kestrova::chart
