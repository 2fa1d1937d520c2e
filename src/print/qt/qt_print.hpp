#pragma once
// Printing a printout on a paged device (a QPrinter or a QPdfWriter): the
// device it describes and the page loop, shared by the print command, the
// print preview and the command line's PDF output. Qt Gui only, so the
// command-line program prints without the widgets.

#include <climits>

#include <QPagedPaintDevice>

#include "common/diagnostics.hpp"
#include "print/printout.hpp"

namespace kestrova::print {

// The sheet of `device` in device pixels at `dpi` (the device prints on
// the whole sheet: the page margins are the printout's).
Device device_of(QPagedPaintDevice& device, int dpi);

// Lays the printout out for `device` and prints pages first..last (held to
// the printout's pages), between begin_printing and end_printing. Returns
// the number of pages printed, -1 when the device could not be started or
// finished (the file could not be written), 0 when the page had no room
// (reported to `sink`).
int print_pages(QPagedPaintDevice& device, int dpi, WindowPrintout& printout, const PageParams& params,
                DiagnosticSink* sink, int first = 1, int last = INT_MAX);

}  // namespace kestrova::print
