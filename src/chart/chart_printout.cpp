/*
 * Wraps a ChartView as two printout contents: one prints a fixed rectangle of the chart through
 * paint_area, and the other prints the navigation picture at a given size. Both put the chart's
 * title on the file line and use a fixed line height. FitChartToPage picks the box size for
 * printing the whole chart on one page, then sets the view's scale and fonts to match it.
 */
#include "chart/chart_printout.hpp"

#include <algorithm>
#include <cmath>

namespace kestrova::chart {

namespace {
constexpr int kLineHeight = 13;
}

ChartPrintContent::ChartPrintContent(ChartView& view, const gfx::Rect& area) : view_(view), area_(area) {}

std::string ChartPrintContent::file_line() const { return view_.chart().params.ttl; }

int ChartPrintContent::line_height(gfx::Canvas&) { return kLineHeight; }

// Rounds the area's fractional extent up and keeps each side at least 1, so an empty area still
// gives a one-unit content.
print::ContentSize ChartPrintContent::content_size(gfx::Canvas&) {
    return {std::max(static_cast<int>(std::ceil(area_.width())), 1),
            std::max(static_cast<int>(std::ceil(area_.height())), 1)};
}

void ChartPrintContent::paint(gfx::Canvas& canvas, const gfx::Rect&) { view_.paint_area(canvas, area_); }

NavigationPrintContent::NavigationPrintContent(const ChartView& view, int width, int height)
    : view_(view), width_(std::max(width, 1)), height_(std::max(height, 1)) {}

std::string NavigationPrintContent::file_line() const { return view_.chart().params.ttl; }

int NavigationPrintContent::line_height(gfx::Canvas&) { return kLineHeight; }

print::ContentSize NavigationPrintContent::content_size(gfx::Canvas&) { return {width_, height_}; }

void NavigationPrintContent::paint(gfx::Canvas& canvas, const gfx::Rect&) {
    view_.paint_navigation(canvas, width_, height_);
}

void FitChartToPage(ChartView& view, int width, int height) {
    Chart& c = view.chart();
    const int dx0 = std::max(c.box_w, 1), dy0 = std::max(c.box_h, 1);
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The drawing grows with the box size (margins are three boxes wide):
    // step down from the chart's own size until it fits.
    int dx = dx0, dy = dy0;
    // Each try sets the scale with a zero window, so xmax() and ymax() span the whole drawing, and
    // dy keeps the ratio dy0/dx0: dx0 40, dy0 30 and dx 20 give dy 15.
    for (; dx > 1; --dx) {
        dy = std::max(static_cast<int>(std::lround(static_cast<double>(dx) * dy0 / dx0)), 1);
        view.xyscale(dx, dy, 0, 0);
        if (view.xmax() <= width && view.ymax() <= height) break;
    }
    // The loop stops at 1 without computing dy there, so dy takes the ratio here; when dx0 is 1
    // the loop never runs and this gives dy0.
    if (dx == 1) dy = std::max(static_cast<int>(std::lround(static_cast<double>(dy0) / dx0)), 1);
    // From the chart's own scale, so that the title and the legend move
    // with it, and their fonts shrink with the boxes.
    view.xyscale(dx0, dy0, 0, 0);
    view.set_scale(dx, dy);
    const double k = static_cast<double>(dx) / dx0;
    auto scaled = [k](int v) { return static_cast<int>(std::lround(v * k)); };
    view.set_id_font_size(scaled(c.font_size));
    view.set_data_font_size(scaled(c.data_font_size));
    view.set_title_font_size(scaled(c.title_font_size));
    view.set_legend_title_font_size(scaled(c.legend_title_font_size));
    view.set_legend_font_size(scaled(c.legend_font_size));
}

}  // namespace kestrova::chart
