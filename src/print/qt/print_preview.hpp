#pragma once
// The print preview window: the pages of one printout as the printer would
// get them, with page turning, zoom and a Print button. Its caption reads
// "<view title> - Print preview - Page <current> of <count>".

#include <QDialog>
#include <QPrinter>
#include <QString>

#include <memory>

#include "common/diagnostics.hpp"
#include "print/page_params.hpp"
#include "print/printout.hpp"

class QPrintPreviewWidget;
class QLabel;

namespace kestrova::print {

// "%s - Print preview - Page %d of %d".
QString preview_caption(const QString& title, int page, int count);

class PrintPreviewDialog final : public QDialog {
public:
    // The printout must outlive the dialog. Messages of the layout (a page
    // too small for the margins) go to `sink`.
    PrintPreviewDialog(WindowPrintout& printout, const PageParams& params, DiagnosticSink* sink = nullptr,
                       QWidget* parent = nullptr);
    ~PrintPreviewDialog() override;

    QPrintPreviewWidget* preview() const { return preview_; }
    QPrinter& printer() { return printer_; }
    int page_count() const;
    int current_page() const;

    void first_page();
    void previous_page();
    void next_page();
    void last_page();
    // Takes new page parameters (Page Setup, Include on Page) and lays the
    // pages out again.
    void set_params(const PageParams& params);

private:
    void update_caption();

    WindowPrintout& printout_;
    PageParams params_;
    DiagnosticSink* sink_;
    QPrinter printer_;
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* page_label_ = nullptr;
};

}  // namespace kestrova::print
