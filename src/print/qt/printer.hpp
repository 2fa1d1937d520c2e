#pragma once
// Printing a printout on a QPrinter: the whole sheet, the page range the
// print dialog set.

#include <QPrinter>

#include "print/qt/qt_print.hpp"

namespace kestrova::print {

// The sheet of `printer` in device pixels.
Device device_of(QPrinter& printer);

// print_pages on `printer`, over its page range when one is set.
int print_on(QPrinter& printer, WindowPrintout& printout, const PageParams& params, DiagnosticSink* sink);

}  // namespace kestrova::print
