#pragma once
// The print commands as a view calls them: Print (the print dialog, then
// the pages), Print Preview, Page Setup and Include on Page, with the page
// parameters of the "Print" section of the settings file.

#include <string>

#include "common/diagnostics.hpp"
#include "common/settings.hpp"
#include "print/page_params.hpp"
#include "print/printout.hpp"

class QWidget;

namespace kestrova::print {

// The page parameters of the settings file; margins that are not numbers
// or negative are reported and the defaults used.
PageParams load_print_settings(const common::Settings& settings, DiagnosticSink* sink);
bool save_print_settings(const common::Settings& settings, const PageParams& params);

// Print (24337): the print dialog with the page range 1..page count, then
// the pages. False when cancelled or nothing was printed.
bool print_with_dialog(QWidget* owner, PrintContent& content, PrintKind kind, const std::string& title,
                       const common::Settings& settings, DiagnosticSink* sink);
// Print Preview (24340): the preview window, modal.
void show_print_preview(QWidget* owner, PrintContent& content, PrintKind kind, const std::string& title,
                        const common::Settings& settings, DiagnosticSink* sink);
// Page Setup (24338) on the default paper, and Include on Page (58): the
// settings are written on OK.
void page_setup(QWidget* owner, const common::Settings& settings, DiagnosticSink* sink);
void include_on_page(QWidget* owner, const common::Settings& settings, DiagnosticSink* sink);

}  // namespace kestrova::print
