#pragma once
// Page Setup (the four page margins, in inches) and Include on Page (the
// page number, the number on the first page, the file line, the date and
// time). Both edit a PageParams; the caller writes it to the settings.

#include <QDialog>
#include <QSizeF>

#include "common/diagnostics.hpp"
#include "print/page_params.hpp"

class QCheckBox;
class QLineEdit;

namespace kestrova::print {

class PageSetupDialog final : public QDialog {
public:
    // `paper`: the sheet in inches. Margins that are not numbers, negative
    // or wider than the sheet are refused with a message to `sink` and the
    // dialog stays open; `params` changes only on an accepted OK.
    PageSetupDialog(PageParams& params, QSizeF paper, DiagnosticSink* sink, QWidget* parent = nullptr);

    QLineEdit* field(int i) const { return fields_[i]; }  // top, bottom, left, right
    void accept() override;

private:
    PageParams& params_;
    QSizeF paper_;
    DiagnosticSink* sink_;
    QLineEdit* fields_[4] = {};
};

class IncludeOnPageDialog final : public QDialog {
public:
    explicit IncludeOnPageDialog(PageParams& params, QWidget* parent = nullptr);

    QCheckBox* box(int i) const { return boxes_[i]; }  // number, number on first page, file line, date
    void accept() override;

private:
    PageParams& params_;
    QCheckBox* boxes_[4] = {};
};

}  // namespace kestrova::print
