/*
 * Builds the selection dialogs for a data set, a level window and bands on a common base that adds
 * two apply buttons. Each dialog fills its widgets from what it is given and reads them back.
 * DataSetDialog returns a row, and LevelDialog returns the raw texts and box states as
 * LevelDialogInput. BandDialog returns the band numbers of the checked rows. Which apply button
 * was pressed reaches accept_choice as its new-window flag.
 */
#include "ensdf/qt/selection_dialogs.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ensdf/dataset_entries.hpp"
#include "mtext/plain_text.hpp"

namespace kestrova::ensdf::qt {

namespace {

// Marked-up data-set and band texts as readable words.
QString plain(const std::string& marked_up) { return QString::fromStdString(mtext::to_plain_unicode(marked_up)); }

// An unset limit shows as an empty field rather than as its stored number.
QString number_text(bool set, float v) { return set ? QString::number(static_cast<double>(v)) : QString(); }

}  // namespace

QWidget* SelectionDialog::make_buttons() {
    auto* box = new QDialogButtonBox(this);
    QPushButton* here = box->addButton("&Apply to the current window", QDialogButtonBox::AcceptRole);
    QPushButton* fresh = box->addButton("Apply to a &new window", QDialogButtonBox::AcceptRole);
    box->addButton(QDialogButtonBox::Cancel);
    here->setDefault(true);
    // Both apply buttons go through accept_choice and differ only in its flag. This one is the
    // default, so Enter applies to the current window.
    connect(here, &QPushButton::clicked, this, [this] { accept_choice(false); });
    connect(fresh, &QPushButton::clicked, this, [this] { accept_choice(true); });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return box;
}

// ---------------------------------------------------------------------------

DataSetDialog::DataSetDialog(const std::vector<DS>& index, int current, QWidget* parent, std::string_view text)
    : SelectionDialog(parent) {
    setWindowTitle("Select DataSet");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Data sets of this file:", this));
    list_ = new QListWidget(this);
    // Without the file text only the identifications can be listed. With it, each row gets the
    // fuller entry text built from the text and the index.
    if (text.empty()) {
        for (const DS& d : index) list_->addItem(plain(d.dsid));
    } else {
        for (const DataSetEntry& e : dataset_entries(text, index)) list_->addItem(plain(dataset_entry_text(e)));
    }
    // An out-of-range current index such as -1 selects the first row instead, so chosen returns -1
    // only for an empty list.
    if (current >= 0 && current < list_->count())
        list_->setCurrentRow(current);
    else if (list_->count() > 0)
        list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept_choice(false); });
    layout->addWidget(list_);
    layout->addWidget(make_buttons());
    resize(460, 320);
}

int DataSetDialog::chosen() const { return list_->currentRow(); }

// ---------------------------------------------------------------------------

LevelDialog::LevelDialog(const SelectLevelFilter& f, QWidget* parent) : SelectionDialog(parent) {
    setWindowTitle("Select Levels");
    auto* layout = new QVBoxLayout(this);

    auto* windows = new QGroupBox("Windows", this);
    auto* grid = new QGridLayout(windows);
    const char* rows[] = {"Energy (keV)", "Half-life (s)", "Spin"};
    grid->addWidget(new QLabel("min", windows), 0, 1);
    grid->addWidget(new QLabel("max", windows), 0, 2);
    // The six limits run min then max for each quantity. This order must match values, names and
    // the texts array in input.
    const bool set[kEdits] = {f.has(SelectLevelFilter::kEnergyMin),   f.has(SelectLevelFilter::kEnergyMax),
                              f.has(SelectLevelFilter::kHalfLifeMin), f.has(SelectLevelFilter::kHalfLifeMax),
                              f.has(SelectLevelFilter::kSpinMin),     f.has(SelectLevelFilter::kSpinMax)};
    const float values[kEdits] = {f.emin, f.emax, f.tmin, f.tmax, f.jmin, f.jmax};
    const char* names[kEdits] = {"energyMin", "energyMax", "halfLifeMin", "halfLifeMax", "spinMin", "spinMax"};
    for (int i = 0; i < kEdits; ++i) {
        edits_[i] = new QLineEdit(number_text(set[i], values[i]), windows);
        edits_[i]->setObjectName(names[i]);
        // Edit i goes to grid row 1 + i/2, column 1 + i%2. For example, halfLifeMax (i = 3) lands
        // in row 2, column 2, beside the half-life label.
        grid->addWidget(edits_[i], 1 + i / 2, 1 + i % 2);
    }
    for (int r = 0; r < 3; ++r) grid->addWidget(new QLabel(rows[r], windows), 1 + r, 0);
    layout->addWidget(windows);

    // Bits left from any other kind of filter tick nothing, because boxes reflect the filter only
    // when it selects levels or yrast.
    const bool restricted = f.Flag == FilterKind::SelectLevels || f.Flag == FilterKind::Yrast;
    const auto ticked = [&](std::uint32_t bit, std::uint32_t group) {
        // A group with every bit set stands for "no box ticked".
        return restricted && f.has(bit) && (f.bits & group) != group;
    };
    using F = SelectLevelFilter;
    struct BoxText {
        const char* text;
        bool on;
    };
    // The order of these texts must follow the Box enumeration, which the layout below and the
    // flags array in input index by.
    const BoxText boxes_text[kBoxes] = {
        {"Yrast", f.Flag == FilterKind::Yrast},
        {"Even spin or 1/2 5/2...", ticked(F::kEvenSpin, F::kSpinClasses)},
        {"Odd spin or 3/2 7/2 ...", ticked(F::kOddSpin, F::kSpinClasses)},
        {"None assigned", ticked(F::kNoSpin, F::kSpinClasses)},
        {"Even parity", ticked(F::kPositiveParity, F::kParities)},
        {"Odd parity", ticked(F::kNegativeParity, F::kParities)},
        {"None assigned", ticked(F::kNoParity, F::kParities)},
        {"Exclude J+... or J~", restricted && f.has(F::kExcludeRelativeSpin)},
        {"Exclude X+ or Y+ or Z+...", restricted && f.has(F::kExcludeOffsetEnergy)},
    };
    for (int i = 0; i < kBoxes; ++i) {
        boxes_[i] = new QCheckBox(boxes_text[i].text, this);
        boxes_[i]->setChecked(boxes_text[i].on);
    }
    auto* spin = new QGroupBox("Spin", this);
    auto* sl = new QVBoxLayout(spin);
    for (Box b : {EvenSpin, OddSpin, NoSpin}) sl->addWidget(boxes_[b]);
    auto* parity = new QGroupBox("Parity", this);
    auto* pl = new QVBoxLayout(parity);
    for (Box b : {EvenParity, OddParity, NoParity}) pl->addWidget(boxes_[b]);
    auto* row = new QHBoxLayout;
    row->addWidget(spin);
    row->addWidget(parity);
    layout->addLayout(row);
    for (Box b : {Yrast, ExcludeRelative, ExcludeOffset}) layout->addWidget(boxes_[b]);
    layout->addWidget(make_buttons());
}

LevelDialogInput LevelDialog::input() const {
    LevelDialogInput in;
    std::string* texts[kEdits] = {&in.energy_min,    &in.energy_max, &in.half_life_min,
                                  &in.half_life_max, &in.spin_min,   &in.spin_max};
    // Texts are returned as typed; nothing here checks that they read as numbers.
    for (int i = 0; i < kEdits; ++i) *texts[i] = edits_[i]->text().toStdString();
    bool* flags[kBoxes] = {&in.yrast,
                           &in.even_spin,
                           &in.odd_spin,
                           &in.no_spin,
                           &in.even_parity,
                           &in.odd_parity,
                           &in.no_parity,
                           &in.exclude_relative_spin,
                           &in.exclude_offset_energy};
    for (int i = 0; i < kBoxes; ++i) *flags[i] = boxes_[i]->isChecked();
    in.new_window = new_window();
    return in;
}

// ---------------------------------------------------------------------------

BandDialog::BandDialog(const std::vector<BandDialogItem>& items, QWidget* parent)
    : SelectionDialog(parent), items_(items) {
    setWindowTitle("Select Band(s)");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(items.empty() ? "This data set defines no bands." : "Bands:", this));
    list_ = new QListWidget(this);
    for (const BandDialogItem& it : items_) {
        auto* item = new QListWidgetItem(plain(it.label), list_);
        // Each band row is checkable and starts from its item's selected state, so several bands
        // can be chosen at once.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(it.selected ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list_);
    layout->addWidget(make_buttons());
    resize(460, 300);
}

std::vector<int> BandDialog::chosen() const {
    std::vector<int> out;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked) out.push_back(items_[static_cast<std::size_t>(i)].band);
    return out;
}

}  // namespace kestrova::ensdf::qt
