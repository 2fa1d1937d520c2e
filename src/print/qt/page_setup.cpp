/*
 * Two modal dialogs that edit a PageParams held by reference. One takes the four margins as text
 * and checks them against the paper size on OK; the other chooses which furniture items the
 * printout draws. Both write only in accept, so Cancel leaves the parameters untouched.
 */
#include "print/qt/page_setup.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrova::print {

PageSetupDialog::PageSetupDialog(PageParams& params, QSizeF paper, DiagnosticSink* sink, QWidget* parent)
    : QDialog(parent), params_(params), paper_(paper), sink_(sink) {
    setWindowTitle(tr("Page Setup"));
    auto* form = new QFormLayout;
    // The margins are shown top, bottom, left, right with three decimals, and accept reads the
    // fields back in this order.
    const double values[4] = {params.margins.top, params.margins.bottom, params.margins.left, params.margins.right};
    const QString labels[4] = {tr("&Top (inches):"), tr("&Bottom (inches):"), tr("&Left (inches):"),
                               tr("&Right (inches):")};
    for (int i = 0; i < 4; ++i) {
        // Parented to the dialog, which owns and deletes the fields.
        fields_[i] = new QLineEdit(QString::number(values[i], 'f', 3), this);
        form->addRow(labels[i], fields_[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void PageSetupDialog::accept() {
    const auto text = [&](int i) { return fields_[i]->text().toStdString(); };
    // When the texts are refused, the dialog stays open for correction; they are checked against
    // paper_'s width and height.
    if (!apply_margin_texts(params_, text(0), text(1), text(2), text(3), paper_.width(), paper_.height(), sink_))
        return;
    QDialog::accept();
}

IncludeOnPageDialog::IncludeOnPageDialog(PageParams& params, QWidget* parent) : QDialog(parent), params_(params) {
    setWindowTitle(tr("Include on Page"));
    auto* layout = new QVBoxLayout(this);
    const QString labels[4] = {tr("&Page number"), tr("Page number on the &first page"), tr("File &name"),
                               tr("&Date and time")};
    // Same order as the labels; accept writes the boxes back in this order.
    const bool values[4] = {params.include_page_number, params.include_page_number_on_first_page,
                            params.include_filename, params.include_date_time};
    for (int i = 0; i < 4; ++i) {
        boxes_[i] = new QCheckBox(labels[i], this);
        boxes_[i]->setChecked(values[i]);
        layout->addWidget(boxes_[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void IncludeOnPageDialog::accept() {
    // The flags are written only on OK.
    params_.include_page_number = boxes_[0]->isChecked();
    params_.include_page_number_on_first_page = boxes_[1]->isChecked();
    params_.include_filename = boxes_[2]->isChecked();
    params_.include_date_time = boxes_[3]->isChecked();
    QDialog::accept();
}

}  // namespace kestrova::print
