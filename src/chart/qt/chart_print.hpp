#pragma once
// Printing the chart window and its navigation window: "&Chart..." and
// "&Preview Chart..." print the part of the chart the window shows, on one
// page; "&Navigation Window..." and "P&review Navigation Window..." the
// navigation picture, scaled to fit the page.

#include <memory>
#include <string>

#include "chart/chart_view.hpp"
#include "common/diagnostics.hpp"
#include "common/settings.hpp"
#include "print/printout.hpp"

namespace kestrova::chart::qt {

class ChartWindow;

// The content printed: the window's visible part of the chart (the whole
// chart when the window has no size yet), or the navigation picture at
// width x height (its window's size; a default when it has none).
std::unique_ptr<print::PrintContent> chart_print_content(ChartView& view, bool navigation, int nav_width = 0,
                                                         int nav_height = 0);

// Print (with the print dialog) or preview the chart or its navigation
// picture under `title`.
void print_chart_window(ChartWindow& window, bool navigation, bool preview, const std::string& title,
                        const common::Settings& settings, DiagnosticSink* sink);

}  // namespace kestrova::chart::qt
