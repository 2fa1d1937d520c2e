#pragma once
// The chart window's dialogs: the colour scheme ("Set color scheme"), the
// decay chain directions ("Display decay chain") and the data fields shown
// ("Select data fields to display").

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart.hpp"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace kestrova::chart::qt {

class ColourSchemeDialog : public QDialog {
    Q_OBJECT
public:
    // Edits `chart`'s colour scheme; choosing another quantity in the list
    // recomputes the values at once, OK stores the rest and the bins.
    ColourSchemeDialog(Chart& chart, QWidget* parent = nullptr);

    QLineEdit* min_edit() const { return min_; }
    QLineEdit* max_edit() const { return max_; }
    QListWidget* quantity_list() const { return list_; }

    void accept() override;

private:
    void quantity_chosen(int row);
    void show_range(double lo, double hi);

    Chart& chart_;
    QListWidget* list_;
    QRadioButton *equal_ranges_, *equal_populations_, *retain_;
    QRadioButton *central_, *interval_;
    QLineEdit *min_, *max_, *unit_;
    QSpinBox* nbin_;
    QCheckBox *hide_, *recolour_;
    QSpinBox *hue_from_, *hue_to_, *sat_from_, *sat_to_, *lum_from_, *lum_to_;
};

class DecayChainDialog : public QDialog {
    Q_OBJECT
public:
    DecayChainDialog(std::uint8_t mask, bool reset, QWidget* parent = nullptr);
    std::uint8_t mask() const;
    bool reset() const;

private:
    QCheckBox *parent_, *daughter_, *alpha_, *beta_, *ec_, *reset_;
};

class FieldDialog : public QDialog {
    Q_OBJECT
public:
    FieldDialog(const Chart& chart, QWidget* parent = nullptr);
    // The chosen names in list order, and the isomer (negative becomes 0).
    std::vector<std::string> chosen() const;
    int isomer() const;
    QListWidget* list() const { return list_; }

private:
    QListWidget* list_;
    QLineEdit* isomer_;
};

// Applies a field choice as the dialog's OK does: `findstr`, the colouring
// quantity, the colour scheme's reset, the isomer.
void ApplyFieldChoice(Chart& chart, const std::vector<std::string>& chosen, int isomer);

}  // namespace kestrova::chart::qt
