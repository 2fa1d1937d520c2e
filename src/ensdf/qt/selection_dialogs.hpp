#pragma once
// The dialogs that choose what a view shows: a data set of the document,
// a level filter, bands. They only collect the choice; what it means is
// worked out by ensdf/selection.hpp.

#include <QDialog>

#include <string_view>
#include <vector>

#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace kestrova::ensdf::qt {

// Two ways to accept: "&Apply to the current window" and "Apply to a &new
// window".
class SelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectionDialog(QWidget* parent = nullptr) : QDialog(parent) {}
    bool new_window() const { return new_window_; }
    // Accepts as the button would.
    void accept_choice(bool new_window) {
        new_window_ = new_window;
        accept();
    }

protected:
    // The buttons row: the two apply buttons and Cancel.
    QWidget* make_buttons();

private:
    bool new_window_ = false;
};

// "Select DataSet": the data sets of the document. Given the document's
// text, each entry names its nuclide and counts its levels and gammas.
class DataSetDialog final : public SelectionDialog {
    Q_OBJECT
public:
    DataSetDialog(const std::vector<DS>& index, int current, QWidget* parent = nullptr, std::string_view text = {});
    int chosen() const;
    QListWidget* list() const { return list_; }

private:
    QListWidget* list_;
};

// "Select Levels": six windows and nine classes.
class LevelDialog final : public SelectionDialog {
    Q_OBJECT
public:
    explicit LevelDialog(const SelectLevelFilter& current, QWidget* parent = nullptr);
    LevelDialogInput input() const;
    LevelDialogResult result() const { return level_dialog_ok(input()); }

    enum Edit { EnergyMin, EnergyMax, HalfLifeMin, HalfLifeMax, SpinMin, SpinMax, kEdits };
    enum Box {
        Yrast,
        EvenSpin,
        OddSpin,
        NoSpin,
        EvenParity,
        OddParity,
        NoParity,
        ExcludeRelative,
        ExcludeOffset,
        kBoxes
    };
    QLineEdit* edit(Edit e) const { return edits_[e]; }
    QCheckBox* box(Box b) const { return boxes_[b]; }

private:
    QLineEdit* edits_[kEdits];
    QCheckBox* boxes_[kBoxes];
};

// "Select Band(s)": the bands of the data set; choosing none cancels.
class BandDialog final : public SelectionDialog {
    Q_OBJECT
public:
    explicit BandDialog(const std::vector<BandDialogItem>& items, QWidget* parent = nullptr);
    std::vector<int> chosen() const;
    QListWidget* list() const { return list_; }

private:
    std::vector<BandDialogItem> items_;
    QListWidget* list_;
};

}  // namespace kestrova::ensdf::qt
