/*
 * A non-modal dialog that lists the isobars of one mass number from one catalog database and emits
 * chosen with A, Z and kind. The mass spin box and the database box each refill the list. A typed
 * name and a row change both record the wanted element in z_, so it survives each refill. refill
 * is the only place the list is rebuilt.
 */
#include "ensdf/qt/nuclide_list_window.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ensdf/elements.hpp"

namespace kestrova::ensdf::qt {

NuclideListWindow::NuclideListWindow(const Catalog* catalog, DiagnosticSink& sink, QWidget* parent)
    : QDialog(parent), catalog_(catalog), sink_(&sink) {
    setWindowTitle("Select Nucleus");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName("nuclideName");
    name_->setPlaceholderText("60Ni, ni60 or 60");
    form->addRow("Nuclide:", name_);
    mass_ = new QSpinBox(this);
    mass_->setObjectName("massNumber");
    mass_->setRange(1, catalog_ ? catalog_->last_mass() : kCatalogMassNumbers);
    kind_ = new QComboBox(this);
    kind_->setObjectName("databaseKind");
    for (int k = 0; k < kCatalogKinds; ++k) kind_->addItem(QString::fromUtf8(database_directory(k).data()));
    form->addRow("Mass number A:", mass_);
    form->addRow("Database:", kind_);
    layout->addLayout(form);
    list_ = new QListWidget(this);
    list_->setObjectName("isobars");
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &NuclideListWindow::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    connect(name_, &QLineEdit::textChanged, this, &NuclideListWindow::take_typed_name);
    connect(mass_, &QSpinBox::valueChanged, this, &NuclideListWindow::refill);
    connect(kind_, &QComboBox::currentIndexChanged, this, &NuclideListWindow::refill);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Rows count up from the record's first Z: with Z0 = 26, row 2 stands for Z = 28. A row of
        // -1 leaves z_ as it was.
        if (row >= 0) z_ = record_.Z0 + row;
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, &NuclideListWindow::ok);
    refill();
    resize(280, 380);
}

void NuclideListWindow::set_catalog(const Catalog* catalog) {
    catalog_ = catalog;
    // Up to the catalog's last record (272, or 300 with its extension);
    // a narrower range keeps the value within it.
    const QSignalBlocker block(mass_);
    // The blocker keeps a clamped value from firing valueChanged, so the list is refilled once, by
    // the call below, with the new catalog.
    mass_->setRange(1, catalog_ ? catalog_->last_mass() : kCatalogMassNumbers);
    refill();
}

int NuclideListWindow::mass_number() const { return mass_->value(); }
int NuclideListWindow::kind() const { return kind_->currentIndex(); }
int NuclideListWindow::selected_z() const { return list_->currentRow() >= 0 ? record_.Z0 + list_->currentRow() : -1; }
void NuclideListWindow::set_mass_number(int A) { mass_->setValue(A); }
void NuclideListWindow::set_kind(int kind) { kind_->setCurrentIndex(kind); }

void NuclideListWindow::select_z(int Z) {
    z_ = Z;
    refill();
}

void NuclideListWindow::take_typed_name(const QString& text) {
    const auto n = parse_typed_nuclide(text.toStdString());
    // Text that does not read as a nuclide, or a mass above the spin box's range, is ignored, so
    // partial typing leaves the window unchanged.
    if (!n || n->A > mass_->maximum()) return;
    if (n->Z >= 0) z_ = n->Z;
    if (n->A != mass_number())
        set_mass_number(n->A);  // refills, keeping z_ when listed
    else
        refill();
}

void NuclideListWindow::refill() {
    // Blocking the list keeps clear and setCurrentRow from reaching the row handler, so z_ keeps
    // the element asked for rather than the row shown.
    const QSignalBlocker block(list_);
    list_->clear();
    // The record is reset first, so when the lookup fails the list stays empty and selected_z
    // returns -1.
    record_ = CatalogRecord();
    if (catalog_ && catalog_->Find(kind(), mass_number(), record_, *sink_) == CatalogLookup::Found) {
        int first_available = -1;
        const auto items = nuclide_list(record_);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto* item = new QListWidgetItem(QString::fromStdString(items[i].text), list_);
            if (!items[i].available)
                item->setForeground(Qt::gray);
            else if (first_available < 0)
                first_available = static_cast<int>(i);
        }
        if (!items.empty()) {
            // Keep the chosen element while it is listed; else the first available one.
            int row = keep_in_list(record_, z_) - record_.Z0;
            // A z_ outside Z0..Z0+count-1, or an unavailable row, falls back to the first
            // available entry. When no entry is available the computed row stays.
            if ((z_ < record_.Z0 || z_ >= record_.Z0 + record_.count() || !record_.available(row)) &&
                first_available >= 0)
                row = first_available;
            list_->setCurrentRow(row);
        }
    }
}

void NuclideListWindow::ok() {
    const int Z = selected_z();
    // OK with no row selected does nothing.
    if (Z < 0) return;
    emit chosen(mass_number(), Z, kind());
}

}  // namespace kestrova::ensdf::qt
