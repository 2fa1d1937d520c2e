#pragma once
// The chart and its navigation picture as printout contents. The chart
// prints one page: a part of the chart (the window's visible part, or the
// whole chart at a box size that fits the page) centred between the
// margins. The navigation picture prints one page scaled to fit. Both
// write the chart's title on the file line.

#include <string>

#include "chart/chart_view.hpp"
#include "print/printout.hpp"

namespace kestrova::chart {

class ChartPrintContent final : public print::PrintContent {
public:
    // `area`: the part of the chart printed, in chart coordinates.
    ChartPrintContent(ChartView& view, const gfx::Rect& area);

    std::string file_line() const override;
    int line_height(gfx::Canvas& canvas) override;
    print::ContentSize content_size(gfx::Canvas& canvas) override;
    void paint(gfx::Canvas& canvas, const gfx::Rect& window) override;

private:
    ChartView& view_;
    gfx::Rect area_;
};

class NavigationPrintContent final : public print::PrintContent {
public:
    // `width` x `height`: the navigation window's size in window units.
    NavigationPrintContent(const ChartView& view, int width, int height);

    std::string file_line() const override;
    int line_height(gfx::Canvas& canvas) override;
    print::ContentSize content_size(gfx::Canvas& canvas) override;
    void paint(gfx::Canvas& canvas, const gfx::Rect& window) override;

private:
    const ChartView& view_;
    int width_, height_;
};

// The box size (dx, dy) at which the whole chart drawn by `view` fits a
// page of width x height window units, keeping the boxes' aspect; at most
// the chart's own box size, at least 1. Sets the view's scale to it.
void FitChartToPage(ChartView& view, int width, int height);

}  // namespace kestrova::chart
