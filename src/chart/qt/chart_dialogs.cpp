/*
 * Implements the chart window's three dialogs. The colour scheme dialog writes straight into the
 * chart it edits: picking a quantity in its list recomputes the chart's values at once, and OK
 * stores the bins, ramp and range and then recolours. Undoing a Cancel is left to the caller. The
 * decay chain dialog turns a direction-and-type bit mask into check boxes and back. The field
 * dialog lists definitions and field names; `ApplyFieldChoice` stores the picked names and resets
 * the colour scheme.
 */
#include "chart/qt/chart_dialogs.hpp"

#include <QButtonGroup>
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
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "chart/chart_view.hpp"
#include "chart/legend.hpp"

namespace kestrova::chart::qt {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The start value is clamped into the range, so a stored value outside it shows at the nearest
// limit; for example, `spin(300, 0, 240)` shows 240.
QSpinBox* spin(int v, int lo, int hi) {
    auto* s = new QSpinBox;
    s->setRange(lo, hi);
    s->setValue(std::clamp(v, lo, hi));
    return s;
}

// "%g" read as the dialog reads it; false for anything else.
bool read_g(const QString& text, double& out) {
    // `out` is written only on success, so callers preset it with the value to keep. For example,
    // " 1e3 " gives 1000, while "abc", "inf" and "nan" leave it untouched.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(v)) out = v;
    return ok && std::isfinite(v);
}

}  // namespace

ColourSchemeDialog::ColourSchemeDialog(Chart& chart, QWidget* parent) : QDialog(parent), chart_(chart) {
    setWindowTitle("Set color scheme");
    setObjectName("colourSchemeDialog");
    const ChartColor& cc = chart.color;
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel("Color chart according to"));
    list_ = new QListWidget;
    list_->addItem("Number of data found");
    // Row 0 is the data count; rows from 1 follow `findstr`. A name is selected only when the
    // chart colours by a quantity and the names match; with duplicate names the last match wins.
    int current = 0;
    for (const auto& name : chart.params.findstr) {
        list_->addItem(qs(name));
        if (chart.params.has_colour && name == chart.params.coloraccordingto) current = list_->count() - 1;
    }
    // The row is set before `currentRowChanged` is connected at the end of the constructor, so
    // opening the dialog does not run `quantity_chosen` and so does not clear the user limits or
    // the unit.
    list_->setCurrentRow(current);
    list_->setMaximumHeight(110);
    layout->addWidget(list_);

    auto* modes = new QGroupBox;
    auto* ml = new QGridLayout(modes);
    equal_ranges_ = new QRadioButton("equal ranges");
    equal_populations_ = new QRadioButton("equal populations");
    retain_ = new QRadioButton("retain user defined label (not applicable)*");
    central_ = new QRadioButton("show central value");
    interval_ = new QRadioButton("show interval limits");
    // All five radio buttons share one parent, which would make them exclusive as a single set;
    // the two button groups split them into a binning choice and a label choice.
    auto* bin_group = new QButtonGroup(this);
    for (auto* b : {equal_ranges_, equal_populations_, retain_}) bin_group->addButton(b);
    auto* label_group = new QButtonGroup(this);
    for (auto* b : {central_, interval_}) label_group->addButton(b);
    // "Retain" can be picked only while user limits exist. It takes precedence in the start
    // selection, then equal ranges, then equal populations.
    retain_->setEnabled(cc.keep_user_limits);
    (cc.keep_user_limits ? retain_ : cc.equal_ranges ? equal_ranges_ : equal_populations_)->setChecked(true);
    (cc.show_central ? central_ : interval_)->setChecked(true);
    ml->addWidget(equal_ranges_, 0, 0);
    ml->addWidget(equal_populations_, 1, 0);
    ml->addWidget(retain_, 2, 0);
    ml->addWidget(central_, 0, 1);
    ml->addWidget(interval_, 1, 1);
    layout->addWidget(modes);

    auto* form = new QFormLayout;
    auto* range = new QHBoxLayout;
    // The whole "%g" text: a 12-character field once cut "-1.23457e-05".
    min_ = new QLineEdit;
    max_ = new QLineEdit;
    min_->setObjectName("dataMin");
    max_->setObjectName("dataMax");
    auto* reset = new QPushButton("Reset");
    range->addWidget(min_);
    range->addWidget(new QLabel("max"));
    range->addWidget(max_);
    range->addWidget(reset);
    form->addRow("Data: min", range);
    // The range chosen last time, until the chart is loaded or built again.
    if (chart.colour_range)
        show_range(chart.colour_range->first, chart.colour_range->second);
    else
        show_range(chart.fmin, chart.fmax);
    // A unit of zero or less shows as a blank field, and a blank field is read back as 0.
    unit_ = new QLineEdit(cc.unit > 0 ? qs(FormatG(cc.unit)) : QString());
    form->addRow("Round to nearest unit of (default is blank)", unit_);
    // At most `kCapacity - 1` bins; `accept` clamps the value again.
    nbin_ = spin(cc.nbin, 0, ChartColor::kCapacity - 1);
    form->addRow("Number of data bins:", nbin_);
    hide_ = new QCheckBox("hide out-of-range bin");
    hide_->setChecked(cc.hide_out_of_range);
    recolour_ = new QCheckBox("Apply color update");
    recolour_->setChecked(cc.recolour);
    form->addRow(hide_);
    form->addRow(recolour_);
    // Each colour component is a from/to pair of spin boxes on one form row, each limited to
    // 0..240, with the stored values clamped into that range.
    auto pair = [&](const char* name, QSpinBox*& from, QSpinBox*& to, int a, int b) {
        auto* row = new QHBoxLayout;
        from = spin(a, 0, 240);
        to = spin(b, 0, 240);
        row->addWidget(from);
        row->addWidget(to);
        form->addRow(name, row);
    };
    pair("Hue", hue_from_, hue_to_, cc.hue_from, cc.hue_to);
    pair("Saturation", sat_from_, sat_to_, cc.sat_from, cc.sat_to);
    pair("Lumination", lum_from_, lum_to_, cc.lum_from, cc.lum_to);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ColourSchemeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Reset shows the chart's whole data range, `fmin`..`fmax`, not the range remembered from the
    // last OK.
    connect(reset, &QPushButton::clicked, this, [this] { show_range(chart_.fmin, chart_.fmax); });
    // Changing the row rewrites the chart's colouring quantity at once, before OK.
    connect(list_, &QListWidget::currentRowChanged, this, &ColourSchemeDialog::quantity_chosen);
}

// Either bound at the `kUndefined` limit means the chart has no values; both fields are then left
// blank rather than showing the limit.
void ColourSchemeDialog::show_range(double lo, double hi) {
    const bool any = lo < kUndefined && hi > -kUndefined;
    min_->setText(any ? qs(FormatG(lo)) : QString());
    max_->setText(any ? qs(FormatG(hi)) : QString());
}

// Row -1 comes when the list has no current row and is ignored. Row 0 means colouring by the
// number of data found. `ComputeValues` refreshes `fmin`/`fmax`, which the range fields then show.
// The old user limits and unit no longer apply to the new quantity, so both are dropped and
// "retain" falls back to equal ranges.
void ColourSchemeDialog::quantity_chosen(int row) {
    if (row < 0) return;
    if (row == 0) {
        chart_.params.coloraccordingto.clear();
        chart_.params.has_colour = false;
    } else {
        chart_.params.coloraccordingto = list_->item(row)->text().toStdString();
        chart_.params.has_colour = true;
    }
    chart_.color.quantity = chart_.params.coloraccordingto;
    chart_.ComputeValues();
    chart_.color.keep_user_limits = false;
    chart_.color.unit = 0;
    retain_->setEnabled(false);
    if (retain_->isChecked()) equal_ranges_->setChecked(true);
    unit_->clear();
    show_range(chart_.fmin, chart_.fmax);
}

// Stores every control in the chart's colour scheme and then recolours. If the window restores the
// chart after a Cancel, none of this has run.
void ColourSchemeDialog::accept() {
    ChartColor& cc = chart_.color;
    cc.keep_user_limits = retain_->isChecked();
    // While "retain" is picked, the earlier choice between equal ranges and equal populations is
    // kept.
    if (!cc.keep_user_limits) cc.equal_ranges = equal_ranges_->isChecked();
    cc.show_central = central_->isChecked();
    double unit = 0;
    // For example, "0.5" gives 0.5, while "-1", "0" or a blank field give 0, meaning no rounding.
    cc.unit = read_g(unit_->text(), unit) && unit > 0 ? static_cast<float>(unit) : 0.f;
    cc.nbin = std::clamp(nbin_->value(), 0, ChartColor::kCapacity - 1);
    cc.hide_out_of_range = hide_->isChecked();
    cc.recolour = recolour_->isChecked();
    cc.hue_from = hue_from_->value();
    cc.hue_to = hue_to_->value();
    cc.sat_from = sat_from_->value();
    cc.sat_to = sat_to_->value();
    cc.lum_from = lum_from_->value();
    cc.lum_to = lum_to_->value();
    double lo = chart_.fmin, hi = chart_.fmax;
    // A blank or unreadable bound falls back to the data's own bound.
    read_g(min_->text(), lo);
    read_g(max_->text(), hi);
    // With "Apply color update" checked, the hue/saturation/lumination ramp is applied to the bin
    // colours before the chart is recoloured.
    if (cc.recolour) cc.ApplyRamp(false);
    // Remembered so the dialog opens with this range next time; a build or a colouring taken from
    // a list line clears it.
    chart_.colour_range = std::make_pair(lo, hi);
    Recolour(chart_, lo, hi);
    QDialog::accept();
}

DecayChainDialog::DecayChainDialog(std::uint8_t mask, bool reset, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Display decay chain");
    setObjectName("decayChainDialog");
    auto* layout = new QVBoxLayout(this);
    auto* trace = new QGroupBox("&Trace decay by...");
    auto* tl = new QVBoxLayout(trace);
    parent_ = new QCheckBox("&Parent");
    daughter_ = new QCheckBox("&Daughter");
    tl->addWidget(parent_);
    tl->addWidget(daughter_);
    auto* types = new QGroupBox("&Show decay type");
    auto* yl = new QVBoxLayout(types);
    alpha_ = new QCheckBox("&Alpha");
    beta_ = new QCheckBox("B&eta");
    ec_ = new QCheckBox("E&C");
    yl->addWidget(alpha_);
    yl->addWidget(beta_);
    yl->addWidget(ec_);
    reset_ = new QCheckBox("&Reset previous decay chains");
    // Each direction box is checked when the mask has any of its bits. A type box is checked when
    // either its parent or its daughter bit is set.
    parent_->setChecked(mask & kParents);
    daughter_->setChecked(mask & kDaughters);
    alpha_->setChecked(mask & (kAlphaDaughter | kAlphaParent));
    beta_->setChecked(mask & (kBetaDaughter | kBetaParent));
    ec_->setChecked(mask & (kEcDaughter | kEcParent));
    reset_->setChecked(reset);
    layout->addWidget(trace);
    layout->addWidget(types);
    layout->addWidget(reset_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns every checked direction combined with every checked type. For example, Parent plus Alpha
// and EC gives `kAlphaParent | kEcParent`. With no direction checked the mask is 0, whatever types
// are checked.
std::uint8_t DecayChainDialog::mask() const {
    std::uint8_t m = 0;
    if (parent_->isChecked()) {
        if (alpha_->isChecked()) m |= kAlphaParent;
        if (beta_->isChecked()) m |= kBetaParent;
        if (ec_->isChecked()) m |= kEcParent;
    }
    if (daughter_->isChecked()) {
        if (alpha_->isChecked()) m |= kAlphaDaughter;
        if (beta_->isChecked()) m |= kBetaDaughter;
        if (ec_->isChecked()) m |= kEcDaughter;
    }
    return m;
}

bool DecayChainDialog::reset() const { return reset_->isChecked(); }

FieldDialog::FieldDialog(const Chart& chart, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select data fields to display");
    setObjectName("fieldDialog");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        "Select the data fields for display on the chart. Click on the field to select or deselect the item.");
    text->setWordWrap(true);
    layout->addWidget(text);
    list_ = new QListWidget;
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    // Definitions come first, then field names; `chosen` returns picks in this order.
    for (const auto& d : chart.params.defs) list_->addItem(qs(d.name));
    for (const auto& f : chart.field_names) list_->addItem(qs(f));
    layout->addWidget(list_);
    auto* form = new QFormLayout;
    isomer_ = new QLineEdit(QString::number(chart.params.isomer));
    isomer_->setMaxLength(4);
    form->addRow("Isomer:", isomer_);
    layout->addLayout(form);
    layout->addWidget(new QLabel("Enter 0 for ground state (default), 1 for first excited state, etc."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::vector<std::string> FieldDialog::chosen() const {
    std::vector<std::string> out;
    // Stops after 100 picked names.
    for (int i = 0; i < list_->count() && out.size() < 100; ++i) {
        if (!list_->item(i)->isSelected()) continue;
        std::string t = list_->item(i)->text().toStdString();
        // Cuts the name at its first '=', '<', '>' or '~'; for example, "LogT>3" gives "LogT", and
        // a name with none of them stays whole.
        t = t.substr(0, t.find_first_of("=<>~"));
        out.push_back(t);
    }
    return out;
}

// Unreadable text gives 0 from `toInt`, and negatives become 0; for example, "-2" and "x" both
// give 0.
int FieldDialog::isomer() const { return std::max(isomer_->text().trimmed().toInt(), 0); }

// An empty choice clears `findstr` but leaves the colouring quantity as it was. Otherwise the
// first pick becomes the quantity. In both cases the bins go back to equal ranges with no user
// limits and no rounding unit.
void ApplyFieldChoice(Chart& chart, const std::vector<std::string>& chosen, int isomer) {
    chart.params.findstr = chosen;
    if (!chosen.empty()) {
        chart.params.coloraccordingto = chosen.front();
        chart.params.has_colour = true;
        chart.color.quantity = chosen.front();
    }
    chart.color.equal_ranges = true;
    chart.color.keep_user_limits = false;
    chart.color.unit = 0;
    chart.params.isomer = std::max(isomer, 0);
}

}  // namespace kestrova::chart::qt
