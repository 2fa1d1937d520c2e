/*
 * Shows one WindowPrintout in a QPrintPreviewWidget that draws on the dialog's own full-page,
 * high-resolution printer. Whenever the widget asks for pages, print_on lays the printout out with
 * the current params and draws its pages on the widget's printer. The buttons turn pages, zoom and
 * print, and each page move or preview change goes through update_caption, so the caption and the
 * page label follow current_page and page_count. set_params swaps the parameters and makes the
 * widget ask for the pages again.
 */
#include "print/qt/print_preview.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "print/qt/printer.hpp"

namespace kestrova::print {

// For example the title "a.ens", page 2 and count 5 give "a.ens - Print preview - Page 2 of 5".
QString preview_caption(const QString& title, int page, int count) {
    return QStringLiteral("%1 - Print preview - Page %2 of %3").arg(title).arg(page).arg(count);
}

PrintPreviewDialog::PrintPreviewDialog(WindowPrintout& printout, const PageParams& params, DiagnosticSink* sink,
                                       QWidget* parent)
    : QDialog(parent), printout_(printout), params_(params), sink_(sink), printer_(QPrinter::HighResolution) {
    // Full page, as print_on also sets, so the preview shows the whole sheet with the printout's
    // own margins.
    printer_.setFullPage(true);
    preview_ = new QPrintPreviewWidget(&printer_, this);
    preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview_->setZoomMode(QPrintPreviewWidget::FitInView);

    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        // Not auto-default, so Enter in the dialog does not press whichever button last had focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(tr("&First"), [this] { first_page(); });
    button(tr("&Previous"), [this] { previous_page(); });
    page_label_ = new QLabel(this);
    bar->addWidget(page_label_);
    button(tr("&Next"), [this] { next_page(); });
    button(tr("&Last"), [this] { last_page(); });
    bar->addSpacing(12);
    button(tr("Zoom &in"), [this] { preview_->zoomIn(); });
    button(tr("Zoom &out"), [this] { preview_->zoomOut(); });
    button(tr("&Fit"), [this] { preview_->fitInView(); });
    bar->addStretch(1);
    button(tr("&Print..."), [this] {
        // A fresh printer that takes the preview's page layout, so whatever the print dialog
        // changes stays off the preview's printer.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(printer_.pageLayout());
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, std::max(page_count(), 1));
        if (dialog.exec() == QDialog::Accepted) print_on(printer, printout_, params_, sink_);
    });
    button(tr("&Close"), [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(preview_, 1);

    // Each refresh lays the printout out anew with params_ and draws its pages, which also renews
    // page_count.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { print_on(*printer, printout_, params_, sink_); });
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, [this] { update_caption(); });
    resize(700, 900);
    // After the connections above, so the refresh it asks for reaches print_on and the caption can
    // show the count.
    preview_->updatePreview();
    update_caption();
}

PrintPreviewDialog::~PrintPreviewDialog() = default;

int PrintPreviewDialog::page_count() const { return printout_.page_count(); }

int PrintPreviewDialog::current_page() const {
    // The widget's page held to 1..page_count; 0 when the layout has no pages.
    return page_count() > 0 ? std::clamp(preview_->currentPage(), 1, page_count()) : 0;
}

void PrintPreviewDialog::first_page() {
    preview_->setCurrentPage(1);
    update_caption();
}
void PrintPreviewDialog::previous_page() {
    preview_->setCurrentPage(std::max(current_page() - 1, 1));
    update_caption();
}
void PrintPreviewDialog::next_page() {
    // Held to page_count, so Next on the last page stays there.
    preview_->setCurrentPage(std::min(current_page() + 1, page_count()));
    update_caption();
}
void PrintPreviewDialog::last_page() {
    preview_->setCurrentPage(page_count());
    update_caption();
}

void PrintPreviewDialog::set_params(const PageParams& params) {
    params_ = params;
    // The refresh calls print_on again, which lays the printout out with the new params.
    preview_->updatePreview();
    update_caption();
}

void PrintPreviewDialog::update_caption() {
    const QString title = QString::fromStdString(printout_.title());
    setWindowTitle(preview_caption(title, current_page(), page_count()));
    page_label_->setText(QStringLiteral("%1 / %2").arg(current_page()).arg(page_count()));
}

}  // namespace kestrova::print
