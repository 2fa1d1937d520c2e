/*
 * Describes a paged device as a Device and runs the page loop: a painter on the device, the
 * printout's layout for the sheet, then the pages.
 */
#include "print/qt/qt_print.hpp"

#include <algorithm>

#include <QPageLayout>
#include <QPainter>

#include "gfx/qt/qt_canvas.hpp"

namespace kestrova::print {

Device device_of(QPagedPaintDevice& device, int dpi) {
    const QRect full = device.pageLayout().fullRectPixels(dpi);
    return {full.width(), full.height(), device.logicalDpiX(), device.logicalDpiY()};
}

int print_pages(QPagedPaintDevice& device, int dpi, WindowPrintout& printout, const PageParams& params,
                DiagnosticSink* sink, int first, int last) {
    const Device sheet = device_of(device, dpi);
    QPainter painter;
    if (!painter.begin(&device)) return -1;
    gfx::QtCanvas canvas(painter, true);
    const int pages = printout.set_print_params(canvas, sheet, params, sink);
    // With no pages, begin_printing is never called; the painter is still ended.
    if (pages == 0) {
        painter.end();
        return 0;
    }
    first = std::max(first, 1);
    last = std::min(last, pages);
    int printed = 0;
    printout.begin_printing();
    for (int n = first; n <= last && printout.has_page(n); ++n) {
        // A new sheet only between pages; a refused newPage ends the loop with the pages printed
        // so far.
        if (printed > 0 && !device.newPage()) break;
        printout.print_page(canvas, n);
        ++printed;
    }
    printout.end_printing();
    // A failed end counts as failure even after pages were printed.
    if (!painter.end()) return -1;
    return printed;
}

}  // namespace kestrova::print
