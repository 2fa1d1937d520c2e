/*
 * Carries out the print commands on the page parameters kept in the settings. Each command loads a
 * PageParams through print_key and hands it to a dialog or to the printing code. The two setup
 * commands write the parameters back only when their dialog is accepted. Print first lays the
 * printout out once on a PDF probe printer to learn the page count for the print dialog's range,
 * then prints through print_on on the printer the user chose.
 */
#include "print/qt/print_commands.hpp"

#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

#include "gfx/qt/qt_canvas.hpp"
#include "print/qt/page_setup.hpp"
#include "print/qt/print_preview.hpp"
#include "print/qt/printer.hpp"

namespace kestrova::print {

namespace {

// Every key lies in kPrintSection; the fallback matters only for reads, so writes pass an empty
// one.
common::Key print_key(std::string_view name, std::string_view fallback) { return {kPrintSection, name, fallback}; }

}  // namespace

PageParams load_print_settings(const common::Settings& settings, DiagnosticSink* sink) {
    // Starts from a default PageParams, which read_page_params keeps for the values it refuses,
    // and its messages go to sink.
    return read_page_params(
        [&](std::string_view name, std::string_view fallback) { return settings.get(print_key(name, fallback)); },
        PageParams{}, sink);
}

bool save_print_settings(const common::Settings& settings, const PageParams& params) {
    return write_page_params(
        [&](std::string_view name, std::string_view value) { return settings.set(print_key(name, ""), value); },
        params);
}

bool print_with_dialog(QWidget* owner, PrintContent& content, PrintKind kind, const std::string& title,
                       const common::Settings& settings, DiagnosticSink* sink) {
    const PageParams params = load_print_settings(settings, sink);
    WindowPrintout printout(content, kind, title);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(title));
    // The page count for the dialog's range.
    {
        // A separate PDF-format probe, so counting pages needs neither the chosen printer nor a
        // real device; the 1x1 image only gives the painter a surface while set_print_params lays
        // the pages out. Messages go to a NullSink here because print_on lays out again with sink
        // and reports them then.
        QPrinter probe(QPrinter::HighResolution);
        probe.setOutputFormat(QPrinter::PdfFormat);
        const Device device = device_of(probe);
        NullSink quiet;
        QImage dummy(1, 1, QImage::Format_RGB32);
        QPainter painter(&dummy);
        gfx::QtCanvas canvas(painter, true);
        printout.set_print_params(canvas, device, params, &quiet);
    }
    QPrintDialog dialog(&printer, owner);
    // At least 1, so the dialog's range stays valid when the layout gives no pages.
    dialog.setMinMax(1, std::max(printout.page_count(), 1));
    if (dialog.exec() != QDialog::Accepted) return false;
    // A device failure (-1) and an empty layout (0) both count as not printed.
    return print_on(printer, printout, params, sink) > 0;
}

void show_print_preview(QWidget* owner, PrintContent& content, PrintKind kind, const std::string& title,
                        const common::Settings& settings, DiagnosticSink* sink) {
    WindowPrintout printout(content, kind, title);
    PrintPreviewDialog dialog(printout, load_print_settings(settings, sink), sink, owner);
    dialog.exec();
}

void page_setup(QWidget* owner, const common::Settings& settings, DiagnosticSink* sink) {
    PageParams params = load_print_settings(settings, sink);
    QPrinter printer;
    // The default printer's full sheet in inches, against which the dialog checks the margins.
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Inch).size();
    PageSetupDialog dialog(params, paper, sink, owner);
    if (dialog.exec() == QDialog::Accepted) save_print_settings(settings, params);
}

void include_on_page(QWidget* owner, const common::Settings& settings, DiagnosticSink* sink) {
    PageParams params = load_print_settings(settings, sink);
    IncludeOnPageDialog dialog(params, owner);
    if (dialog.exec() == QDialog::Accepted) save_print_settings(settings, params);
}

}  // namespace kestrova::print
