#include "shell/qt/views.hpp"

#include <array>
#include <cstdio>

#include <QFontMetrics>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "chart/qt/chart_commands.hpp"
#include "chart/qt/chart_print.hpp"
#include "chart/qt/chart_window.hpp"
#include "common/paths.hpp"
#include "common/settings.hpp"
#include "ensdf/dataset_entries.hpp"
#include "ensdf/qt/selection_dialogs.hpp"
#include "ensdf/store.hpp"
#include "gfx/qt/qt_canvas.hpp"
#include "levelscheme/qt/level_commands.hpp"
#include "levelscheme/qt/level_view.hpp"
#include "levelscheme/scheme_printout.hpp"
#include "mtext/mtext.hpp"
#include "mtext/plain_text.hpp"
#include "plot/plot_printout.hpp"
#include "plot/qt/plot_view.hpp"
#include "print/qt/print_commands.hpp"
#include "shell/commands.hpp"
#include "shell/first_start.hpp"
#include "shell/view_support.hpp"
#include "table/keys.hpp"
#include "table/qt/table_view.hpp"
#include "table/table_printout.hpp"

namespace kestrova::shell::qt {

namespace {

// The band plot of a plot view.
plot::qt::PlotView* plot_of(const QWidget* view) {
    return view->findChild<plot::qt::PlotView*>(QString(), Qt::FindDirectChildrenOnly);
}

int font_size(const Settings& s, const Key& k) { return held_font_size(s.get_int(k), parse_int(k.fallback)); }

std::string_view kind_caption(ViewKind k) {
    switch (k) {
    case ViewKind::LevelScheme: return "Level scheme";
    case ViewKind::Table: return "Table";
    case ViewKind::Plot: return "Band plot";
    case ViewKind::Editor: return "Editor";
    case ViewKind::Chart: return "Chart of the nuclides";
    }
    return "";
}

// Draws lines of text downward from y; returns the y after the last.
double draw_lines(gfx::Canvas& c, const std::vector<std::string>& lines, double x, double y, const gfx::Font& f,
                  double bottom) {
    const gfx::FontMetrics m = c.font_metrics(f);
    const double step = m.height() + 2;
    for (const std::string& l : lines) {
        if (y > bottom) break;
        c.draw_text({x, y}, l, f);
        y += step;
    }
    return y;
}

}  // namespace

// ---------------------------------------------------------------------------

ViewBase::ViewBase(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent)
    : QWidget(parent), host_(host), doc_(&doc), doc_owner_(doc.shared_from_this()), template_index_(template_index) {
    doc.views().push_back(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
}

ViewBase::~ViewBase() { std::erase(doc_->views(), this); }

bool ViewBase::handles(int) const { return false; }
void ViewBase::command(int) {}

void ViewBase::set_view_title(const QString& title) {
    title_ = title;
    setWindowTitle(title);
    host_.title_changed(this);
}

// ---------------------------------------------------------------------------

CommonView::CommonView(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent)
    : ViewBase(host, doc, template_index, parent) {
    const Settings& s = host.core().settings();
    fonts_.level = font_size(s, key::LevelFontSize);
    fonts_.gamma = font_size(s, key::GammaFontSize);
    fonts_.decay = font_size(s, key::DecayFontSize);
    fonts_.table = font_size(s, key::TableFontSize);
    setAutoFillBackground(false);
    setMinimumSize(120, 80);
    if (kind() == ViewKind::LevelScheme) {
        scheme_ = new levelscheme::qt::LevelView(nullptr, filter_, &s, this, &host.sink());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scheme_);
        scheme_->hide();  // until a data set is bound
        connect(scheme_, &levelscheme::qt::LevelView::select_dataset_requested, this,
                [this] { command(cmd::SelectDataSet); });
        connect(scheme_, &levelscheme::qt::LevelView::reset_selection_requested, this,
                [this] { command(cmd::ResetSelection); });
        connect(scheme_, &levelscheme::qt::LevelView::select_levels_requested, this,
                [this] { command(cmd::SelectLevels); });
        connect(scheme_, &levelscheme::qt::LevelView::select_bands_requested, this,
                [this] { command(cmd::SelectBands); });
        // A crowded data set opens on its lowest levels; the status line
        // says so, and names the gamma layer shown.
        connect(scheme_, &levelscheme::qt::LevelView::crowded, this,
                [this](const ensdf::SelectLevelFilter& f, const QString& text) {
                    // Chosen for the user, so the selection's remarks on
                    // the data stay quiet.
                    scheme_->scheme().set_sink(nullptr);
                    UpdateBand(f);
                    scheme_->scheme().set_sink(&host_.sink());
                    narrowed_text_ = text;
                    show_status(text);
                });
        connect(scheme_, &levelscheme::qt::LevelView::layer_text, this, [this](const QString& text) {
            if (!text.isEmpty()) show_status(narrowed_text_.isEmpty() ? text : narrowed_text_ + "; " + text);
        });
    } else if (kind() == ViewKind::Plot) {
        auto* p = new plot::qt::PlotView(s.get(key::PlotXQuantity), s.get(key::PlotYQuantity), this);
        (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
        layout()->addWidget(p);
        p->hide();  // until a data set is bound
        using V = plot::qt::PlotView;
        const std::pair<void (V::*)(), int> requests[] = {
            {&V::select_dataset_requested, cmd::SelectDataSet}, {&V::reset_selection_requested, cmd::ResetSelection},
            {&V::select_levels_requested, cmd::SelectLevels},   {&V::select_bands_requested, cmd::SelectBands},
            {&V::view_level_requested, cmd::ViewLevel},         {&V::view_table_requested, cmd::ViewTable}};
        for (const auto& [signal, id] : requests) connect(p, signal, this, [this, id = id] { command(id); });
    }
    if (kind() == ViewKind::Table) {
        table_ = new table::qt::TableView(nullptr, nullptr, false, this);
        (new QVBoxLayout(this))->addWidget(table_);
        layout()->setContentsMargins(0, 0, 0, 0);
        table_->hide();  // until a data set is bound
        table_->geometry() = table::geometry_from_settings(s);
        table_->set_settings(&s);
        connect(table_, &table::qt::TableView::select_dataset_requested, this, [this] { command(cmd::SelectDataSet); });
        connect(table_, &table::qt::TableView::reset_selection_requested, this,
                [this] { command(cmd::ResetSelection); });
        connect(table_, &table::qt::TableView::select_levels_requested, this, [this] { command(cmd::SelectLevels); });
        connect(table_, &table::qt::TableView::select_bands_requested, this, [this] { command(cmd::SelectBands); });
        connect(table_, &table::qt::TableView::status_message, this, &CommonView::show_status);
    }
}

CommonView::~CommonView() {
    if (nsr_window_) delete nsr_window_.data();
    release_dataset();
}

void CommonView::release_dataset() {
    if (scheme_) scheme_->set_dataset(nullptr);  // before the data set may go
    if (table_) table_->set_dataset(nullptr, nullptr, false);
    if (auto* p = plot_of(this)) p->set_dataset(nullptr, filter_);
    if (in_use_) doc_->level().ClearDS(iDS_);
    in_use_ = false;
    ensdf_ = nullptr;
}

void CommonView::setup_window() {
    ViewHandover h = host_.get_prev();
    if (!doc_->ensure_open()) {
        std::string t = doc_->path();
        if (t.size() > 50) t.resize(50);
        iDS_ = -1;
        summary_ = {"No data set could be read from this file."};
        set_view_title(qs(t));
        update();
        return;
    }
    if (h.special) special_ = *h.special;
    int i = initial_dataset(h.ds_index, h.dsname ? std::optional<std::string_view>(*h.dsname) : std::nullopt,
                            doc_->level().datasets());
    if (!h.ds_index && !h.dsname && ensdf::several_nuclides(doc_->level().datasets())) {
        // A mass chain: the user picks the data set, the first adopted one
        // offered (Cancel opens that one).
        const auto& index = doc_->level().datasets();
        const int adopted = ensdf::first_adopted(index);
        QPointer<CommonView> self(this);
        const auto chosen = host_.presenter().choose_dataset(index, doc_->level().text(), adopted);
        if (!self) return;
        i = chosen.value_or(adopted);
    }
    UpdateDS(i, h.bandname ? std::optional<std::string_view>(*h.bandname) : std::nullopt, h.filter.has_value());
    UpdateDS2(h);
    if (auto* p = plot_of(this); p && !special_.empty()) p->set_creation_text(special_);
    setFocus();
}

void ViewBase::show_status(const QString& text) {
    if (auto* w = qobject_cast<QMainWindow*>(host_.main_widget())) w->statusBar()->showMessage(text);
}

void CommonView::UpdateDS(int iDS, std::optional<std::string_view> bandname, bool filter_handed) {
    release_dataset();
    iDS_ = iDS;
    ensdf_ = doc_->level().Parse(iDS);  // "ERROR: ensdf=0" when it cannot be read
    filter_ = ensdf::SelectLevelFilter{};
    if (!ensdf_) return;
    decay_type_ = ensdf_->decay_type();
    if (bandname && !filter_handed) filter_ = ensdf::filter_for_selection_text(*ensdf_, *bandname);
}

void CommonView::UpdateDS2(const ViewHandover& h) {
    if (!ensdf_) return;
    UpdateBand(h.filter ? h.filter : std::optional<ensdf::SelectLevelFilter>(filter_));
    if (h.level_marks && h.gamma_marks && h.level_marks->size() == selection_.level_marks.size() &&
        h.gamma_marks->size() == selection_.gamma_marks.size()) {
        selection_.level_marks = *h.level_marks;
        selection_.gamma_marks = *h.gamma_marks;
    }
    in_use_ = doc_->level().UseDS(iDS_);
}

void CommonView::UpdateBand(const std::optional<ensdf::SelectLevelFilter>& filter) {
    if (!ensdf_) return;
    narrowed_text_.clear();
    filter_ = filter.value_or(ensdf::SelectLevelFilter{});
    // The level scheme makes the same selection and says what it finds;
    // the view's own copy stays quiet then, so each message shows once.
    selection_ = ensdf_->SelectLevels(&filter_, scheme_ ? &null_sink() : &host_.sink());
    const std::string& info = ensdf_->SetFileInfo(&filter_);
    summary_ = dataset_summary(*ensdf_, selection_);
    levels_ = level_lines(*ensdf_, selection_);
    auto* plot = plot_of(this);
    markup_title_ = plot ? info + " - Plot" : info;
    set_view_title(qs(mtext::to_plain_unicode(markup_title_)));
    if (plot) {
        plot->set_dataset(ensdf_, filter_);
        plot->show();
    }
    if (scheme_) {
        // A new data set resets the scheme (layer, legend, parent box) and
        // applies the filter; a new selection only applies the filter.
        if (scheme_->scheme().dataset() != ensdf_) {
            scheme_->set_dataset(nullptr);
            scheme_->scheme().set_filter(filter_);  // kept for the data set below
            scheme_->set_dataset(ensdf_);
        } else {
            scheme_->set_filter(filter_);
        }
        scheme_->show();
    }
    if (table_) {
        table_->set_dataset(ensdf_, &selection_, filter_.Flag != ensdf::FilterKind::CompleteDS);
        table_->show();
    }
    update();
}

bool CommonView::handles(int id) const {
    if (table_ && ensdf_ && table_->handles(id)) return true;
    switch (id) {
    case cmd::SelectDataSet:
    case cmd::GetReference: return doc_->level().is_open();
    case cmd::ResetSelection:
    case cmd::SelectLevels:
    case cmd::SelectBands:
    case cmd::AddWindow:
    case cmd::ViewLevel:
    case cmd::ViewTable:
    case cmd::ViewPlot: return ensdf_ != nullptr;
    case cmd::Print:
    case cmd::PrintPreview: return (scheme_ || table_ || plot_of(this)) && ensdf_ != nullptr;
    default:
        // The level scheme's own commands, as its folder installed them.
        return scheme_ && ensdf_ != nullptr && levelscheme::qt::level_commands().enabled(id, *scheme_);
    }
}

std::optional<bool> CommonView::checked(int id) const {
    if (table_ && ensdf_) return table_->checked(id);
    return std::nullopt;
}

table::qt::TableView* CommonView::table_view() const { return table_; }

std::vector<table::MenuItem> CommonView::sort_items() const {
    if (!table_ || !ensdf_ || !table_->model().has_data()) return {};
    return table_->model().sort_menu();
}

void CommonView::command(int id) {
    if (!handles(id)) return;
    // The dialogs belong to the main window: this view may be gone when one returns.
    QWidget* owner = host_.main_widget();
    const QPointer<CommonView> self(this);
    if (table_ && ensdf_ && table_->handles(id)) return table_->command(id);
    switch (id) {
    case cmd::SelectDataSet: {
        ensdf::qt::DataSetDialog d(doc_->level().datasets(), iDS_, owner, doc_->level().text());
        if (d.exec() == QDialog::Accepted && self && d.chosen() >= 0) apply_dataset(d.chosen(), d.new_window());
        break;
    }
    case cmd::ResetSelection: {
        ensdf::SelectLevelFilter f = filter_;
        f.bits = 0;
        f.selbands.clear();
        f.Flag = ensdf::FilterKind::CompleteDS;
        UpdateBand(f);
        break;
    }
    case cmd::SelectLevels: {
        ensdf::qt::LevelDialog d(filter_, owner);
        if (d.exec() == QDialog::Accepted && self) {
            const ensdf::LevelDialogResult r = d.result();
            apply_filter(r.filter, r.new_window);
        }
        break;
    }
    case cmd::SelectBands: {
        ensdf::qt::BandDialog d(ensdf::band_dialog_items(*ensdf_, filter_), owner);
        if (d.exec() == QDialog::Accepted && self)
            if (auto f = ensdf::band_dialog_ok(*ensdf_, filter_, d.chosen())) apply_filter(*f, d.new_window());
        break;
    }
    case cmd::AddWindow: add_window(); break;
    case cmd::ViewLevel:
    case cmd::ViewTable:
    case cmd::ViewPlot: switch_view(id); break;
    case cmd::GetReference: show_keynumbers(); break;
    case cmd::Print:
    case cmd::PrintPreview: {
        const Settings& settings = host_.core().settings();
        auto run = [&](print::PrintContent& content, print::PrintKind kind, const std::string& title) {
            if (id == cmd::Print)
                print::print_with_dialog(owner, content, kind, title, settings, &host_.sink());
            else
                print::show_print_preview(owner, content, kind, title, settings, &host_.sink());
        };
        if (scheme_) {
            print::SchemePrintContent content(scheme_->scheme(), doc_->path());
            run(content, print::PrintKind::LevelView, scheme_->scheme().title());
            if (self && scheme_) scheme_->viewport()->update();
        } else if (table_) {
            // The panes print as the view shows them.
            std::array<bool, 4> shown{};
            shown[print::GeneralComments] = table_->pane_open(0);
            shown[print::CrossReferences] = table_->pane_open(1);
            shown[print::Footnotes] = table_->pane_open(2);
            table::TablePrintContent content(table_->model(), table_->geometry(), doc_->path(), shown);
            run(content, print::PrintKind::TableView, table_->model().title());
            if (self && table_) table_->update();
        } else if (auto* p = plot_of(this)) {
            plot::PlotPrintContent content(p->plot(), p->width(), p->height(), doc_->path(), ensdf_->dsid());
            const QPointer<plot::qt::PlotView> shown(p);
            run(content, print::PrintKind::PlotView, p->plot().title());
            if (shown) shown->update();
        }
        break;
    }
    default: levelscheme::qt::level_commands().run(id, *scheme_); break;
    }
}

void CommonView::open_same_kind(ViewHandover h) {
    h.document = doc_;
    h.requester = this;
    host_.set_prev(std::move(h));
    host_.open_view(doc_, template_index());
}

void CommonView::apply_dataset(int iDS, bool new_window) {
    if (iDS < 0 || iDS >= doc_->level().nDS()) return;
    if (new_window) {
        ViewHandover h;
        h.ds_index = iDS;
        open_same_kind(std::move(h));
        return;
    }
    UpdateDS(iDS, std::nullopt, false);
    UpdateDS2(ViewHandover{});
}

void CommonView::apply_filter(const ensdf::SelectLevelFilter& filter, bool new_window) {
    if (!new_window) {
        UpdateBand(filter);
        return;
    }
    ViewHandover h;
    h.ds_index = iDS_;
    h.filter = filter;
    open_same_kind(std::move(h));
}

void CommonView::add_window() {
    ViewHandover h;
    h.ds_index = iDS_;
    h.filter = filter_;
    h.level_marks = selection_.level_marks;
    h.gamma_marks = selection_.gamma_marks;
    open_same_kind(std::move(h));
}

void CommonView::switch_view(int command) {
    const auto target = view_switch(command);
    if (!target) return;
    if (ViewBase* existing = host_.find_view(doc_, target->view_prefix)) {
        host_.focus_view(existing);
        return;
    }
    const auto t = template_by_description(target->template_prefix);
    if (!t) return;
    ViewHandover h;
    h.ds_index = iDS_;
    h.filter = filter_;
    h.document = doc_;
    h.requester = this;
    host_.set_prev(std::move(h));
    host_.open_view(doc_, *t);
}

namespace {

// A data set's keynumber without the star of a key its DSREF gives.
std::string unstarred(std::string k) {
    if (!k.empty() && k.back() == '*') k.pop_back();
    return k;
}

}  // namespace

void CommonView::show_keynumbers() {
    // The first time the list of the data set's keynumbers; later the
    // reference window with their entries.
    if (nsr_window_) {
        std::string keyref;
        if (ensdf_)
            for (const std::string& k : ensdf_->nsr_keys()) keyref += unstarred(k) + " ";
        host_.show_references(keyref);
        return;
    }
    auto* list = new QListWidget(host_.main_widget());
    list->setWindowFlag(Qt::Tool);
    list->setWindowTitle("NSR");
    list->setObjectName("nsrKeynumbers");
    if (ensdf_)
        for (const std::string& k : ensdf_->nsr_keys()) list->addItem(qs(k));
    const int n = list->count();
    const int line = QFontMetrics(list->font()).lineSpacing() + 2;
    const QPoint origin = host_.main_widget()->geometry().topLeft();
    list->setGeometry(origin.x() + 360, origin.y() + 90, n > 0 ? 150 : 100, keynumber_window_height(n, line));
    // A keynumber of the list: its entry in the reference window.
    QObject::connect(list, &QListWidget::itemActivated, this,
                     [this](QListWidgetItem* item) { host_.show_references(unstarred(ss(item->text()))); });
    nsr_window_ = list;
    list->show();
}

void CommonView::set_font_sizes(const ViewFontSizes& f) {
    fonts_ = f;
    if (scheme_) scheme_->set_font_sizes(f.level, f.gamma, f.decay);
    if (table_ && table_->geometry().set_font_size(f.table)) table_->reset();
    update();
}

void CommonView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    gfx::QtCanvas c(p);
    const double bottom = height() - 4;
    double y = 12 + fonts_.level * 1.4;
    c.set_text_color(gfx::kBlack);
    if (ensdf_) {
        mtext::draw_markup_line(c, markup_title_, 12, y, fonts_.level + 5);
    } else {
        c.draw_text({12, y}, ss(title()), gfx::Font{std::string(gfx::kTextFace), fonts_.level + 5});
    }
    y += fonts_.level + 8;
    const gfx::Font small{std::string(gfx::kSansFace), 11, 0, 400, true};
    c.set_text_color(gfx::rgb(90, 90, 90));
    c.draw_text({12, y}, std::string(kind_caption(kind())) + " of " + doc_->path(), small);
    y += 22;
    c.set_text_color(gfx::kBlack);
    const gfx::Font text{std::string(gfx::kSansFace), std::max(8, fonts_.table)};
    y = draw_lines(c, summary_, 12, y, text, bottom);
    y += 8;
    const auto& colours = host_.core().colours();
    const auto& lc = colours[static_cast<std::size_t>(levelscheme::LevelColour::LevelText)];
    c.set_text_color(gfx::rgb(lc.r, lc.g, lc.b));
    const gfx::Font mono{"Courier New", std::max(8, fonts_.table)};
    draw_lines(c, levels_, 12, y, mono, bottom);
}

// ---------------------------------------------------------------------------

ChartView::ChartView(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent)
    : ViewBase(host, doc, template_index, parent) {
    setMinimumSize(120, 80);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new chart::qt::ChartWindow(this, &host.sink());
    layout->addWidget(chart_);
    connect(chart_, &chart::qt::ChartWindow::open_nuclide_requested, this, &ChartView::open_nuclide);
    chart_->host_menu = [this] { return host_.view_menu(ViewKind::Chart); };
    connect(chart_, &chart::qt::ChartWindow::nuclide_listed, this,
            [this](int, int, const QString& text) { show_status(text); });
    // Building: the questions go through the presenter, the progress to the
    // main window's status bar.
    chart_->ask_missing = [this](const chart::ChartNuclide& n, const std::string& path) {
        const Question q{chart::kEnsdfDBCaption, chart::qt::MissingNuclidesText(n, path), Buttons::YesNo};
        return host_.presenter().ask(q) == Answer::Yes ? chart::MissingChoice::SkipAll : chart::MissingChoice::Abort;
    };
    chart_->ask_continue = [this](const std::string& text) {
        return host_.presenter().ask(Question{chart::kEnsdfDBCaption, text, Buttons::YesNo}) == Answer::Yes;
    };
    connect(chart_, &chart::qt::ChartWindow::about_to_build, this,
            [this] { chart_->set_store_root(host_.core().catalog_dir().value_or("")); });
    connect(chart_, &chart::qt::ChartWindow::build_started, this, &ChartView::build_started);
    connect(chart_, &chart::qt::ChartWindow::build_status, this,
            [this](int, const QString& text) { show_status(text); });
    connect(chart_, &chart::qt::ChartWindow::chain_built, this, [this](int a) {
        if (progress_) progress_->setValue(std::clamp(a, progress_->minimum(), progress_->maximum()));
    });
    connect(chart_, &chart::qt::ChartWindow::build_finished, this, &ChartView::build_ended);
}

ChartView::~ChartView() {
    if (progress_) delete progress_.data();
}

bool ChartView::building() const { return chart_ && chart_->building(); }

bool ChartView::may_close() {
    if (building()) {
        chart_->cancel_build();
        close_after_build_ = true;
        return false;
    }
    // A built or edited chart is not closed without asking.
    if (!chart_ || !chart_->modified()) return true;
    const Answer a = host_.presenter().ask(
        Question{std::string(kAppTitle), "Save the changes to \"" + doc_->path() + "\"?", Buttons::YesNoCancel});
    if (a == Answer::Cancel) return false;
    if (a == Answer::Yes) return save();
    return true;
}

void ChartView::build_started(int first, int last) {
    auto* main = qobject_cast<QMainWindow*>(host_.main_widget());
    if (!main) return;
    if (!progress_) {
        progress_ = new QProgressBar;
        progress_->setObjectName("chartBuildProgress");
        progress_->setMaximumWidth(240);
        progress_->setFormat("A = %v");
        main->statusBar()->addPermanentWidget(progress_);
    }
    progress_->setRange(first, std::max(first, last));
    progress_->setValue(first);
    progress_->show();
}

void ChartView::build_ended() {
    if (progress_) delete progress_.data();
    if (auto* main = qobject_cast<QMainWindow*>(host_.main_widget())) main->statusBar()->clearMessage();
    emit build_finished();
    if (!close_after_build_) return;
    close_after_build_ = false;
    // Closed from the event loop, once the build has returned.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* frame = parentWidget()) frame->close();
    });
}

chart::qt::ChartWindow* ChartView::chart_window() const { return chart_; }

void ChartView::setup_window() {
    host_.get_prev();
    lines_ = first_lines(doc_->text(), 60);
    set_view_title(qs(doc_->path()));
    if (chart_) {
        std::vector<std::string> folders{host_.core().app_dir()};
        if (auto bundled = bundled_charts(common::directory_of(common::current_executable())))
            folders.push_back(*bundled);
        chart_->set_database_folders(std::move(folders));
    }
    if (chart_ && chart_->open(doc_->path()) && chart_->chart().NuclideCount() > 0 && host_.main_widget()->isVisible())
        chart_->show_navigation();
}

bool ChartView::handles(int id) const {
    if (!chart_) return false;
    switch (id) {
    // A chart is saved whole; while it is being built it is not.
    case cmd::FileSave:
    case cmd::FileSaveAs: return chart_->can_save();
    case cmd::OpenEditor:
    case cmd::AddView: return true;
    case cmd::Print:
    case cmd::PrintPreview:
    case cmd::PrintNavigation:
    case cmd::PreviewNavigation: return chart_->chart().NuclideCount() > 0;
    default: return chart::qt::chart_commands().enabled(id, *chart_);
    }
}

std::optional<bool> ChartView::checked(int id) const {
    if (!chart_) return std::nullopt;
    return chart::qt::chart_commands().checked(id, *chart_);
}

// Written beside the file and renamed over it: a failed save leaves it whole.
bool ChartView::save() {
    if (!chart::SaveChart(chart_->chart(), doc_->path(), host_.sink())) return false;
    chart_->set_modified(false);
    doc_->forget_text();
    return true;
}

void ChartView::command(int id) {
    if (!handles(id)) return;
    switch (id) {
    case cmd::FileSave: (void)save(); return;
    case cmd::FileSaveAs: {
        FileRequest r{"Save As",
                      qs(directory_of(doc_->path())),
                      qs(last_component(doc_->path())),
                      {"Nuclide charts (*.chr)", "All files (*)"},
                      0};
        const QPointer<ChartView> self(this);
        if (auto c = host_.presenter().save_file(r); c && self && chart_)
            (void)chart::SaveChart(chart_->chart(), ss(c->path), host_.sink());
        return;
    }
    case cmd::OpenEditor:
        // The file as it is on disk, in the text editor.
        if (const auto t = template_by_description("Editor")) {
            doc_->forget_text();
            host_.open_view(doc_, *t);
        }
        return;
    case cmd::AddView: host_.open_view(doc_, template_index()); return;
    default: break;
    }
    if (id == cmd::Print || id == cmd::PrintPreview || id == cmd::PrintNavigation || id == cmd::PreviewNavigation) {
        const bool navigation = id == cmd::PrintNavigation || id == cmd::PreviewNavigation;
        const bool preview = id == cmd::PrintPreview || id == cmd::PreviewNavigation;
        chart::qt::print_chart_window(*chart_, navigation, preview, std::string(last_component(doc_->path())),
                                      host_.core().settings(), &host_.sink());
        return;
    }
    chart::qt::chart_commands().run(id, *chart_);
}

void ChartView::open_nuclide(int A, int Z, chart::qt::OpenKind kind, const QString& special) {
    const auto root = host_.core().catalog_dir();
    const std::string path = ensdf::store_path(root.value_or(""), 0, A, Z);
    std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) {
        host_.sink().report("Kestrova -- File error", "Failed to open \"" + path + "\"", Severity::Warning);
        return;
    }
    std::fclose(f);
    const char* prefix = kind == chart::qt::OpenKind::Table  ? "Tabl"
                         : kind == chart::qt::OpenKind::Plot ? "Plot"
                                                             : "Draw";
    const auto t = template_by_description(prefix);
    if (!t) return;
    ViewHandover h;
    if (!special.isEmpty()) h.special = ss(special).substr(0, 64);
    h.requester = this;
    host_.set_prev(std::move(h));
    host_.open_file(OpenRequest{path, *t});
}

}  // namespace kestrova::shell::qt
