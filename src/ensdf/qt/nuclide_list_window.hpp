#pragma once
// The nuclide selection window: the isobars of one mass number in one
// database, as the catalog lists them. OK (or a double click) hands the
// chosen nuclide to the owner, which opens its file.

#include <QDialog>

#include "common/diagnostics.hpp"
#include "ensdf/store.hpp"

class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace kestrova::ensdf::qt {

class NuclideListWindow final : public QDialog {
    Q_OBJECT
public:
    NuclideListWindow(const Catalog* catalog, DiagnosticSink& sink, QWidget* parent = nullptr);

    // The catalog changed (another source was chosen).
    void set_catalog(const Catalog* catalog);

    int mass_number() const;
    int kind() const;
    // Z of the selected entry, or -1.
    int selected_z() const;

    void set_mass_number(int A);
    void set_kind(int kind);
    void select_z(int Z);

    QListWidget* list() const { return list_; }
    // "Nuclide:": a typed name ("60Ni", "ni60", or a mass number) picks the
    // mass number and the element as soon as it reads as one.
    QLineEdit* name_edit() const { return name_; }
    const CatalogRecord& record() const { return record_; }

    // OK: emits `chosen` with the mass number, the selected Z and the kind.
    void ok();

signals:
    void chosen(int A, int Z, int kind);

private:
    void refill();

    const Catalog* catalog_;
    DiagnosticSink* sink_;
    void take_typed_name(const QString& text);

    QLineEdit* name_;
    QSpinBox* mass_;
    QComboBox* kind_;
    QListWidget* list_;
    CatalogRecord record_;
    int z_ = 0;
};

}  // namespace kestrova::ensdf::qt
