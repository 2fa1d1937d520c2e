#include "print/qt/qt_print.hpp"

#include <algorithm>

#include <QPainter>
#include <QPageLayout>

#include "gfx/qt/qt_canvas.hpp"

namespace kestrova::print {

Device device_of(QPrinter& printer) {
    printer.setFullPage(true);
    const int dpi = printer.resolution();
    const QRect full = printer.pageLayout().fullRectPixels(dpi);
    return {full.width(), full.height(), printer.logicalDpiX(), printer.logicalDpiY()};
}

int print_on(QPrinter& printer, WindowPrintout& printout, const PageParams& params, DiagnosticSink* sink) {
    const Device device = device_of(printer);
    QPainter painter;
    if (!painter.begin(&printer)) return -1;
    gfx::QtCanvas canvas(painter, true);
    const int pages = printout.set_print_params(canvas, device, params, sink);
    if (pages == 0) {
        painter.end();
        return 0;
    }
    int first = 1, last = pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(printer.fromPage(), 1);
        last = std::min(printer.toPage() > 0 ? printer.toPage() : pages, pages);
    }
    int printed = 0;
    printout.begin_printing();
    for (int n = first; n <= last && printout.has_page(n); ++n) {
        if (printed > 0 && !printer.newPage()) break;
        printout.print_page(canvas, n);
        ++printed;
    }
    printout.end_printing();
    if (!painter.end()) return -1;
    return printed;
}

}  // namespace kestrova::print
