#pragma once
// Printing a printout on a QPrinter: the device it describes and the page
// loop, shared by the print command, the print preview and the command
// line's PDF output.

#include <QPrinter>

#include "common/diagnostics.hpp"
#include "print/printout.hpp"

namespace kestrova::print {

// The sheet of `printer` in device pixels (the printer is set to print on
// the whole sheet: the page margins are the printout's).
Device device_of(QPrinter& printer);

// Lays the printout out for `printer` and prints its pages (the printer's
// page range when one is set), between begin_printing and end_printing.
// Returns the number of pages printed, -1 when the printer could not be
// started or finished (the file could not be written), 0 when the page
// had no room (reported to `sink`).
int print_on(QPrinter& printer, WindowPrintout& printout, const PageParams& params, DiagnosticSink* sink);

}  // namespace kestrova::print
