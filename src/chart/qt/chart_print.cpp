/*
 * Chooses what to print, either the navigation picture or the part of the chart the window shows,
 * and hands it to the print dialog or the print preview under a page kind that matches the choice.
 * Afterwards the chart window's viewport is repainted.
 */
#include "chart/qt/chart_print.hpp"

#include <algorithm>

#include "chart/chart_printout.hpp"
#include "chart/qt/chart_window.hpp"
#include "print/qt/print_commands.hpp"

namespace kestrova::chart::qt {

namespace {
// The navigation window's picture when it is not open: as wide as the
// window usually opens, in the chart's proportions.
constexpr int kNavigationWidth = 300;
}  // namespace

std::unique_ptr<print::PrintContent> chart_print_content(ChartView& view, bool navigation, int nav_width,
                                                         int nav_height) {
    if (navigation) {
        // Without a navigation window size, the picture is 300 wide and in the chart's
        // proportions. For example, `xmax` 1000 and `ymax` 700 give 300 x 210 in integer
        // arithmetic; the `max` calls keep the divisor and the height at least 1.
        if (nav_width <= 0 || nav_height <= 0) {
            nav_width = kNavigationWidth;
            nav_height = std::max(view.ymax() * kNavigationWidth / std::max(view.xmax(), 1), 1);
        }
        return std::make_unique<NavigationPrintContent>(view, nav_width, nav_height);
    }
    const gfx::Point o = view.origin();
    gfx::Rect area{0, 0, double(view.xmax()), double(view.ymax())};
    // The visible area in chart coordinates runs from the view's origin to the origin plus the
    // viewport size. Before the view has a size, the whole chart is used.
    if (view.width() > 0 && view.height() > 0) area = {o.x, o.y, o.x + view.width(), o.y + view.height()};
    return std::make_unique<ChartPrintContent>(view, area);
}

void print_chart_window(ChartWindow& window, bool navigation, bool preview, const std::string& title,
                        const common::Settings& settings, DiagnosticSink* sink) {
    int w = 0, h = 0;
    // The navigation window's size is used only when printing the navigation picture; otherwise 0
    // x 0 selects the default size.
    if (SmallChart* nav = window.navigation(); nav && navigation) {
        w = nav->width();
        h = nav->height();
    }
    auto content = chart_print_content(window.view(), navigation, w, h);
    const print::PrintKind kind = navigation ? print::PrintKind::SmallChart : print::PrintKind::Chart;
    if (preview)
        print::show_print_preview(&window, *content, kind, title, settings, sink);
    else
        print::print_with_dialog(&window, *content, kind, title, settings, sink);
    window.viewport()->update();
}

}  // namespace kestrova::chart::qt
