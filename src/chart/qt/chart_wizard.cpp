/*
 * Builds a five-page wizard that collects the design of a new chart: its title and database, the
 * A, Z and N ranges with their parities, the data set, band and level and gamma filters, the box
 * items and colouring, and an output file. The pages hold only widgets. `design()` reads them all
 * at once into a `ChartDesign` whenever it is called, so nothing is stored as the pages are
 * passed. `chart_databases_in` supplies the database names the constructor lists.
 */
#include "chart/qt/chart_wizard.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWizardPage>

#include <algorithm>
#include <filesystem>

namespace kestrova::chart::qt {

namespace {

QWizardPage* new_page(const QString& title, const QString& subtitle) {
    auto* p = new QWizardPage;
    p->setTitle(title);
    p->setSubTitle(subtitle);
    return p;
}

QLineEdit* edit(const QString& placeholder) {
    auto* e = new QLineEdit;
    e->setPlaceholderText(placeholder);
    return e;
}

// Surrounding whitespace is trimmed, so an edit holding only spaces gives an empty string, which
// the filters read as "all".
std::string text_of(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

// Check boxes of the item names, in rows of four.
QGroupBox* items_box(const QString& title, std::initializer_list<std::pair<const char*, const char*>> items,
                     std::vector<std::pair<std::string, QCheckBox*>>& out) {
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    int i = 0;
    for (const auto& [name, label] : items) {
        auto* c = new QCheckBox(label);
        c->setObjectName(QString("item_") + name);
        // Items fill a row of four before the next begins: the six level items take rows 0 and 1,
        // and the fifth (index 4) lands at row 1, column 0.
        grid->addWidget(c, i / 4, i % 4);
        // The name, not the label, is what `design()` copies into the item lists, in the order
        // given here.
        out.emplace_back(name, c);
        ++i;
    }
    return box;
}

// The combo index is cast straight to the enum, so the order "all", "even", "odd" added at 286
// must match the order of `NumberParity`'s enumerators.
NumberParity parity_of(const QComboBox* b) { return static_cast<NumberParity>(b->currentIndex()); }

}  // namespace

ChartWizard::ChartWizard(const std::vector<std::string>& databases, QWidget* parent) : QWizard(parent) {
    setWindowTitle("New chart of the nuclides");
    setWizardStyle(QWizard::ClassicStyle);
    setButtonText(QWizard::BackButton, "< &Back");
    setButtonText(QWizard::NextButton, "&Next >");
    setButtonText(QWizard::FinishButton, "&Finish");

    // The chart and its database.
    QWizardPage* first = new_page("The chart", "Its title and the chart database that lists its nuclides.");
    auto* f1 = new QFormLayout(first);
    title_ = new QLineEdit;
    // Titles are limited to 49 characters at entry.
    title_->setMaxLength(49);
    f1->addRow("Title:", title_);
    database_ = new QComboBox;
    // Editable, so a database not found on disk can still be typed; `design()` reads the current
    // text, not an item's data.
    database_->setEditable(true);
    for (const std::string& d : databases) database_->addItem(QString::fromStdString(d));
    // With no databases found the list still offers one name, so the field is never empty at
    // start.
    if (databases.empty()) database_->addItem("nerith");
    f1->addRow("Default database:", database_);
    addPage(first);

    // Which nuclides.
    QWizardPage* second =
        new_page("Nuclei", "Ranges as 100-150, 100- or -20; empty for all. Even or odd numbers only.");
    auto* f2 = new QFormLayout(second);
    const char* names[] = {"A=", "Z=", "N="};
    // Index i ties together the name in `names`, `range_[i]` and `parity_[i]`; `design()` reads
    // index 0 as A, 1 as Z and 2 as N.
    for (int i = 0; i < 3; ++i) {
        range_[i] = edit("all");
        parity_[i] = new QComboBox;
        parity_[i]->addItems({"all", "even", "odd"});
        auto* row = new QHBoxLayout;
        row->addWidget(range_[i], 1);
        row->addWidget(parity_[i]);
        f2->addRow(names[i], row);
    }
    addPage(second);

    // Which data of each nuclide.
    QWizardPage* third =
        new_page("Data", "The data set and band of each nuclide, and the levels and gammas sought in them.");
    auto* f3 = new QFormLayout(third);
    dataset_ = new QComboBox;
    for (const auto& [label, kind] : {std::pair{"Adopted levels", ""},
                                      {"Alpha decay", "ADecay"},
                                      {"Beta- decay", "BDecay"},
                                      {"Electron capture", "ECDecay"},
                                      {"Any decay", "Decay"},
                                      {"All data sets", "All"}})
        dataset_->addItem(label, QString(kind));
    f3->addRow("Dataset(s):", dataset_);
    band_ = new QComboBox;
    for (const auto& [label, kind] : {std::pair{"No band", ""},
                                      {"Ground state", "GS"},
                                      {"Superdeformed", "SD"},
                                      {"Yrast", "Yrast"},
                                      {"All bands", "ALL"}})
        band_->addItem(label, QString(kind));
    f3->addRow("Band(s):", band_);
    level_energy_ = edit("all, or as 0-2000");
    f3->addRow("Level energy (keV):", level_energy_);
    level_half_life_ = edit("all, or as 1e-9-");
    f3->addRow("Level half-life (s):", level_half_life_);
    spins_ = edit("all, or as 2 or {2,4}; +2 for 2+");
    f3->addRow("Level spins:", spins_);
    gamma_energy_ = edit("all, or as 100-500");
    f3->addRow("Gamma energy (keV):", gamma_energy_);
    addPage(third);

    // What goes into the boxes.
    QWizardPage* fourth = new_page("Boxes", "What each nuclide's box lists of the levels and gammas found.");
    auto* v4 = new QVBoxLayout(fourth);
    v4->addWidget(items_box("Levels",
                            {{"E", "Energy"},
                             {"ED", "its uncertainty"},
                             {"JPI", "Spin and parity"},
                             {"JJ", "J(J+1)"},
                             {"T", "Half-life"},
                             {"TD", "its uncertainty"}},
                            level_items_));
    v4->addWidget(items_box("Gammas",
                            {{"E", "Energy"},
                             {"ED", "its uncertainty"},
                             {"RI", "Intensity"},
                             {"RID", "its uncertainty"},
                             {"ELI", "Initial level"},
                             {"ELF", "Final level"},
                             {"JPII", "Initial J\u03c0"},
                             {"JPIF", "Final J\u03c0"}},
                            gamma_items_));
    slope_ = new QCheckBox("Slope of the level energy against J(J+1); the chart is coloured by it");
    v4->addWidget(slope_);
    auto* f4 = new QFormLayout;
    keep_ = new QComboBox;
    // An empty code means no choice is made among a nuclide's lines; the others name the quantity
    // whose largest value is kept.
    keep_->addItem("every line found", QString());
    keep_->addItem("the line of the largest intensity (RI)", QStringLiteral("RI"));
    keep_->addItem("the line of the largest energy (E)", QStringLiteral("E"));
    f4->addRow("Keep of each nuclide:", keep_);
    colour_ = new QComboBox;
    colour_->addItem("the number of lines found", QString());
    colour_->addItem("the energy (E) of its first line", QStringLiteral("E"));
    colour_->addItem("the intensity (RI) of its first line", QStringLiteral("RI"));
    colour_->addItem("the half-life (T) of its first line", QStringLiteral("T"));
    colour_->addItem("J(J+1) of its first line", QStringLiteral("JJ"));
    f4->addRow("Colour each box by:", colour_);
    v4->addLayout(f4);
    // The slope colours the chart itself.
    connect(slope_, &QCheckBox::toggled, colour_, &QWidget::setDisabled);
    addPage(fourth);

    // The build's lines in a file.
    QWizardPage* fifth = new_page("Output", "The lines of each build can also go to a file beside the chart.");
    auto* f5 = new QFormLayout(fifth);
    output_ = edit("none");
    f5->addRow("Output filename:", output_);
    dataset_names_ = new QCheckBox("&Output the dataset names to the output file");
    band_names_ = new QCheckBox("&O&utput the band names to the output file");
    f5->addRow(dataset_names_);
    f5->addRow(band_names_);
    addPage(fifth);
}

// Linear search within the level box only: "E" names a box in both groups, so `level_item("E")`
// and `gamma_item("E")` return different boxes. A name not in the box gives nullptr.
QCheckBox* ChartWizard::level_item(const std::string& name) const {
    for (const auto& [n, c] : level_items_)
        if (n == name) return c;
    return nullptr;
}

QCheckBox* ChartWizard::gamma_item(const std::string& name) const {
    for (const auto& [n, c] : gamma_items_)
        if (n == name) return c;
    return nullptr;
}

// Each call builds a fresh design from the widgets' current state, so it may be called before the
// wizard finishes and again after.
ChartDesign ChartWizard::design() const {
    ChartDesign d;
    d.title = text_of(title_);
    d.database = database_->currentText().trimmed().toStdString();
    d.a = text_of(range_[0]);
    d.z = text_of(range_[1]);
    d.n = text_of(range_[2]);
    d.a_parity = parity_of(parity_[0]);
    d.z_parity = parity_of(parity_[1]);
    d.n_parity = parity_of(parity_[2]);
    d.dataset = dataset_->currentData().toString().toStdString();
    d.band = band_->currentData().toString().toStdString();
    d.level_energy = text_of(level_energy_);
    d.level_half_life = text_of(level_half_life_);
    d.spins = text_of(spins_);
    d.gamma_energy = text_of(gamma_energy_);
    for (const auto& [name, c] : level_items_)
        if (c->isChecked()) d.level_items.push_back(name);
    for (const auto& [name, c] : gamma_items_)
        if (c->isChecked()) d.gamma_items.push_back(name);
    d.slope = slope_->isChecked();
    d.colour_by = colour_->currentData().toString().toStdString();
    d.keep_largest = keep_->currentData().toString().toStdString();
    // An empty name (the "none" placeholder left as is) means the build's lines go to no file.
    d.output_file = text_of(output_);
    d.dataset_names = dataset_names_->isChecked();
    d.band_names = band_names_->isChecked();
    return d;
}

std::vector<std::string> chart_databases_in(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // The `error_code` form makes a missing or unreadable directory give an empty list instead of
    // throwing; only the directory itself is scanned, not its subfolders.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".dat") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    if (const auto it = std::find(out.begin(), out.end(), "nerith"); it != out.end())
        std::rotate(out.begin(), it, it + 1);
    return out;
}

}  // namespace kestrova::chart::qt
