/*
 * Shows the author names read through an AuthorDictionary and turns the selected author, with a
 * year range, into a blank-separated key text sent by keyRefRequested. Typing, selectedName() and
 * search() do nothing or return empty until open() has succeeded, because each checks for the
 * dictionary first. Typing moves the selection to the row that the dictionary's find returns, and
 * list rows are dictionary line numbers.
 */
#include "nsr/qt/author_search_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kestrova::nsr::qt {

AuthorSearchDialog::AuthorSearchDialog(QWidget* parent)
    : QDialog(parent),
      name_(new QLineEdit(this)),
      list_(new QListWidget(this)),
      year1_(new QSpinBox(this)),
      year2_(new QSpinBox(this)) {
    setWindowTitle(QStringLiteral("Author Search"));
    name_->setMaxLength(50);
    for (QSpinBox* y : {year1_, year2_}) {
        y->setRange(0, 9999);
        y->setDisplayIntegerBase(10);
    }
    year1_->setValue(1900);
    year2_->setValue(2099);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Author:"), name_);
    form->addRow(QStringLiteral("From year:"), year1_);
    form->addRow(QStringLiteral("To year:"), year2_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* go = buttons->addButton(QStringLiteral("&Search"), QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    connect(name_, &QLineEdit::textChanged, this, &AuthorSearchDialog::on_typed);
    connect(go, &QPushButton::clicked, this, &AuthorSearchDialog::search);
    connect(list_, &QListWidget::itemDoubleClicked, this, &AuthorSearchDialog::search);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool AuthorSearchDialog::open(const QString& list_path, const QString& dic_path) {
    list_->clear();
    // The old dictionary goes before the files are reopened, so a failed open leaves an empty list
    // and no dictionary.
    dictionary_.reset();
    if (!list_file_.open(list_path.toStdString()) || !dic_file_.open(dic_path.toStdString())) return false;
    auto d = std::make_unique<AuthorDictionary>(dic_file_, list_file_);
    if (!d->open()) return false;
    for (int k = 0; k < d->lines(); ++k) {
        AuthorEntry e;
        // Every dictionary line takes one row, even a line whose entry cannot be read, so row k
        // always stands for line k.
        list_->addItem(d->entry(k, e) ? QString::fromStdString(e.shown) : QString());
    }
    // The dictionary is kept only after the list is complete, so the slots see either none or a
    // full one.
    dictionary_ = std::move(d);
    return true;
}

void AuthorSearchDialog::on_typed(const QString& text) {
    if (!dictionary_) return;
    const int k = dictionary_->find(text.toStdString());
    // Only a row inside the list is selected; any other result leaves the selection as it was.
    if (k >= 0 && k < list_->count()) {
        list_->setCurrentRow(k);
        list_->scrollToItem(list_->item(k));
    }
}

QString AuthorSearchDialog::selectedName() const {
    AuthorEntry e;
    if (!dictionary_ || list_->currentRow() < 0 || !dictionary_->entry(list_->currentRow(), e)) return {};
    return QString::fromStdString(e.name);
}

void AuthorSearchDialog::search() {
    if (!dictionary_) return;
    AuthorEntry e;
    // With no row selected, currentRow is -1, and the search goes on only if entry reports success
    // for that index.
    if (!dictionary_->entry(list_->currentRow(), e)) return;
    QString keyref;
    // Keys are joined with single blanks, so three keys give "k1 k2 k3"; with none, the signal
    // carries an empty string.
    for (const auto& k : keys_in_years(e, year1_->value(), year2_->value())) {
        if (!keyref.isEmpty()) keyref += QLatin1Char(' ');
        keyref += QString::fromStdString(k);
    }
    emit keyRefRequested(keyref);
}

}  // namespace kestrova::nsr::qt
