#pragma once
// "New chart...": pages that design a chart of the nuclides by choices
// (its title and database, which nuclides, which data set and band of
// each, what to search for, what goes into the boxes, an output file). The
// design is a chart::ChartDesign; the caller writes it as a chart file.

#include <QWizard>

#include <string>
#include <vector>

#include "chart/chart_design.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kestrova::chart::qt {

class ChartWizard final : public QWizard {
    Q_OBJECT
public:
    // `databases`: the chart databases to offer (stems of ".dat" files),
    // the first one chosen.
    explicit ChartWizard(const std::vector<std::string>& databases, QWidget* parent = nullptr);

    ChartDesign design() const;

    // The fields, for tests.
    QLineEdit* title_edit() const { return title_; }
    QLineEdit* range_edit(int which) const { return range_[which]; }  // 0 A, 1 Z, 2 N
    QComboBox* parity_box(int which) const { return parity_[which]; }
    QComboBox* dataset_box() const { return dataset_; }
    QComboBox* band_box() const { return band_; }
    QLineEdit* spins_edit() const { return spins_; }
    QCheckBox* level_item(const std::string& name) const;
    QCheckBox* gamma_item(const std::string& name) const;
    QCheckBox* slope_box() const { return slope_; }
    QComboBox* colour_box() const { return colour_; }
    QComboBox* keep_box() const { return keep_; }
    QLineEdit* output_edit() const { return output_; }

private:
    QLineEdit* title_;
    QComboBox* database_;
    QLineEdit* range_[3];
    QComboBox* parity_[3];
    QComboBox* dataset_;
    QComboBox* band_;
    QLineEdit *level_energy_, *level_half_life_, *spins_, *gamma_energy_;
    std::vector<std::pair<std::string, QCheckBox*>> level_items_, gamma_items_;
    QCheckBox* slope_;
    QComboBox* colour_;
    QComboBox* keep_;
    QLineEdit* output_;
    QCheckBox *dataset_names_, *band_names_;
};

// The chart databases in `dir`: the stems of its ".dat" files, "nerith"
// (the default database) first when it is there.
std::vector<std::string> chart_databases_in(const std::string& dir);

}  // namespace kestrova::chart::qt
