/*
 * Connects QPrinter to the paged-device code, always in full-page mode so the printout's margins
 * are the only ones.
 */
#include "print/qt/printer.hpp"

namespace kestrova::print {

Device device_of(QPrinter& printer) {
    printer.setFullPage(true);
    return device_of(static_cast<QPagedPaintDevice&>(printer), printer.resolution());
}

int print_on(QPrinter& printer, WindowPrintout& printout, const PageParams& params, DiagnosticSink* sink) {
    printer.setFullPage(true);
    int first = 1, last = INT_MAX;
    // Only an explicit page range counts; a zero toPage leaves the end open, and print_pages holds
    // both ends to the printout's pages.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        if (printer.toPage() > 0) last = printer.toPage();
    }
    return print_pages(printer, printer.resolution(), printout, params, sink, first, last);
}

}  // namespace kestrova::print
