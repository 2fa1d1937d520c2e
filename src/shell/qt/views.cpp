/*
 * Implements the views the shell opens over a Document, each passed a ViewHandover after it is
 * built (setup_window). ViewBase adds itself to the document's view list, holds a shared pointer
 * that keeps the document alive, and forwards title changes to the host. CommonView picks an inner
 * data-set view by kind from a factory table and owns the parsed data set, its filter and its
 * selection. UpdateDS parses and bind selects and hands all three to the inner view; every new
 * window goes back through the host with a handover. ChartView wraps a chart window and covers its
 * build progress, saving, printing, and opening a nuclide's data in a data-set view.
 */
#include "shell/qt/views.hpp"

#include <array>
#include <cstdio>

#include <QAbstractScrollArea>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "chart/open_view.hpp"
#include "chart/qt/chart_commands.hpp"
#include "chart/qt/chart_print.hpp"
#include "chart/qt/chart_window.hpp"
#include "common/paths.hpp"
#include "common/settings.hpp"
#include "ensdf/dataset_entries.hpp"
#include "ensdf/dataset_index.hpp"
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

// Reads the stored size and the key's fallback text as a number, and lets held_font_size choose
// between them.
int font_size(const Settings& s, const Key& k) { return held_font_size(s.get_int(k), parse_int(k.fallback)); }

// The data-set views by kind: each kind's factory makes its view for a
// frame, with the settings it starts from. The only place that knows which
// widget shows which kind.
using DataSetViewFactory = ensdf::qt::DataSetView* (*)(const Settings& s, DiagnosticSink& sink, QWidget* parent);

// One entry per data-set view kind. A kind with no entry gets no inner view.
struct DataSetViewKind {
    ViewKind kind;
    DataSetViewFactory make;
    // The view makes the same selection and reports what it finds, so the
    // frame's own copy stays quiet.
    bool reports_selection = false;
    // After the data set's title in the frame's caption.
    const char* title_suffix = "";
};

// Scanned in order by dataset_view_kind, so each kind should appear once. Chart views are not
// listed, because ChartView does not use this table.
constexpr std::array kDataSetViews{
    DataSetViewKind{ViewKind::LevelScheme,
                    [](const Settings& s, DiagnosticSink& sink, QWidget* parent) -> ensdf::qt::DataSetView* {
                        // The level view starts with no data set and a default filter. It gets the
                        // settings and the sink as pointers.
                        return new levelscheme::qt::LevelView(nullptr, ensdf::SelectLevelFilter{}, &s, parent, &sink);
                    },
                    true},
    DataSetViewKind{ViewKind::Table,
                    [](const Settings& s, DiagnosticSink&, QWidget* parent) -> ensdf::qt::DataSetView* {
                        auto* t = new table::qt::TableView(nullptr, nullptr, false, parent);
                        // The table's page geometry is set from the settings by assigning through
                        // the reference geometry() returns.
                        t->geometry() = table::geometry_from_settings(s);
                        t->set_settings(&s);
                        return t;
                    }},
    DataSetViewKind{ViewKind::Plot,
                    [](const Settings& s, DiagnosticSink&, QWidget* parent) -> ensdf::qt::DataSetView* {
                        // The plot's starting axes are the X and Y quantities stored in the
                        // settings.
                        return new plot::qt::PlotView(s.get(key::PlotXQuantity), s.get(key::PlotYQuantity), parent);
                    },
                    false, " - Plot"},
};

// Linear search. It returns nullptr for any kind not in kDataSetViews, which every caller checks.
const DataSetViewKind* dataset_view_kind(ViewKind kind) {
    for (const DataSetViewKind& k : kDataSetViews)
        if (k.kind == kind) return &k;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

ViewBase::ViewBase(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent)
    : QWidget(parent), host_(host), doc_(&doc), doc_owner_(doc.shared_from_this()), template_index_(template_index) {
    // Paired with the erase in the destructor, so the document lists exactly its living views.
    doc.views().push_back(this);
    // Closing the widget hides it but does not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
}

// Removes every copy of this pointer from the document's list. doc_owner_ is still held at this
// point, so doc_ is valid here.
ViewBase::~ViewBase() { std::erase(doc_->views(), this); }

bool ViewBase::handles(int) const { return false; }
void ViewBase::command(int) {}

void ViewBase::set_view_title(const QString& title) {
    title_ = title;
    setWindowTitle(title);
    // The title is stored and set on the widget before the host is told, so the host reads the new
    // one.
    host_.title_changed(this);
}

// ---------------------------------------------------------------------------

CommonView::CommonView(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent)
    : ViewBase(host, doc, template_index, parent) {
    // Font sizes are read once here; set_font_sizes changes them later.
    const Settings& s = host.core().settings();
    fonts_.level = font_size(s, key::LevelFontSize);
    fonts_.gamma = font_size(s, key::GammaFontSize);
    fonts_.decay = font_size(s, key::DecayFontSize);
    fonts_.table = font_size(s, key::TableFontSize);
    setMinimumSize(120, 80);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no matching kind, view_ stays null and the frame is an empty layout. Every later use of
    // view_ checks for that.
    if (const DataSetViewKind* k = dataset_view_kind(kind())) view_ = k->make(s, host.sink(), this);
    if (!view_) return;
    QWidget* w = view_->widget();
    layout->addWidget(w);
    // bind shows the widget once a data set has been handed to it.
    w->hide();  // until a data set is bound
    // Files the view writes are chosen through the presenter.
    view_->set_save_chooser(
        [this](const std::string& caption, const std::string& name, const std::vector<std::string>& filters) {
            // The dialog starts in the settings' working folder with the suggested name. Each
            // filter string becomes one entry of the request's filter list.
            FileRequest f{qs(caption), qs(host_.core().settings().cwd()), qs(name), {}, 0};
            for (const std::string& flt : filters) f.filters << qs(flt);
            const auto chosen = host_.presenter().save_file(f);
            // The chosen path comes back with forward slashes, or as an empty string when the
            // dialog is cancelled.
            return chosen ? ss(QDir::fromNativeSeparators(chosen->path)) : std::string();
        });
    // Every kind's requests, heard here once.
    ensdf::qt::DataSetRequests& r = view_->requests();
    // Requests go through CommonView::command, which checks handles first, so a request from the
    // view cannot run a disabled command.
    connect(&r, &ensdf::qt::DataSetRequests::command_requested, this, [this](int id) { command(id); });
    connect(&r, &ensdf::qt::DataSetRequests::status_text, this, &CommonView::show_status);
    connect(&r, &ensdf::qt::DataSetRequests::title_changed, this,
            [this](const QString& t) { set_view_title(qs(mtext::to_plain_unicode(ss(t)))); });
    // A crowded data set opens on its lowest levels: chosen for the user,
    // so the selection's remarks on the data stay quiet.
    connect(&r, &ensdf::qt::DataSetRequests::narrowed, this,
            [this](const ensdf::SelectLevelFilter& f) { UpdateBand(f, &null_sink()); });
}

CommonView::~CommonView() {
    // The keynumber list has the main window as parent, so it would outlive this frame unless
    // deleted here.
    if (nsr_window_) delete nsr_window_.data();
    // The frame is going: what the view says while it lets go is not heard.
    if (view_) QObject::disconnect(&view_->requests(), nullptr, this, nullptr);
    release_dataset();
}

void CommonView::release_dataset() {
    // The view lets go of the data set before it may go.
    if (view_) view_->UpdateDS(nullptr, filter_, nullptr, false);
    if (in_use_) doc_->level().ClearDS(iDS_);
    in_use_ = false;
    ensdf_ = nullptr;
}

void CommonView::setup_window(ViewHandover h) {
    // For an unreadable file, the caption is the path cut to 50 characters, a centred message is
    // shown, and no data set is bound (iDS_ is -1).
    if (!doc_->ensure_open()) {
        std::string t = doc_->path();
        if (t.size() > 50) t.resize(50);
        iDS_ = -1;
        auto* message = new QLabel("No data set could be read from this file.", this);
        message->setAlignment(Qt::AlignCenter);
        layout()->addWidget(message);
        set_view_title(qs(t));
        return;
    }
    if (h.special) special_ = *h.special;
    // Starts from the handover's index or data set name, when either was given.
    int i = initial_dataset(h.ds_index, h.dsname ? std::optional<std::string_view>(*h.dsname) : std::nullopt,
                            doc_->level().datasets());
    // The chooser appears only for a file holding several nuclides when the handover names no data
    // set.
    if (!h.ds_index && !h.dsname && ensdf::several_nuclides(doc_->level().datasets())) {
        // A mass chain: the user picks the data set, the first adopted one
        // offered (Cancel opens that one).
        const auto& index = doc_->level().datasets();
        const int adopted = ensdf::first_adopted(index);
        // The modal chooser runs the event loop, and the view may be deleted meanwhile; if so,
        // nothing more is done.
        QPointer<CommonView> self(this);
        const auto chosen = host_.presenter().choose_dataset(index, doc_->level().text(), adopted);
        if (!self) return;
        i = chosen.value_or(adopted);
    }
    // When a filter is handed over, its band name is ignored here, because bind applies the handed
    // filter instead.
    UpdateDS(i, h.bandname ? std::optional<std::string_view>(*h.bandname) : std::nullopt, h.filter.has_value());
    bind(h);
    if (view_ && !special_.empty()) view_->set_special_text(special_);
    setFocus();
}

void ViewBase::show_status(const QString& text) {
    if (auto* w = qobject_cast<QMainWindow*>(host_.main_widget())) w->statusBar()->showMessage(text);
}

void CommonView::UpdateDS(int iDS, std::optional<std::string_view> bandname, bool filter_handed) {
    release_dataset();
    iDS_ = iDS;
    // On a parse failure ensdf_ is null. bind then returns at once and the inner view stays
    // hidden.
    ensdf_ = doc_->level().Parse(iDS);  // "ERROR: ensdf=0" when it cannot be read
    filter_ = ensdf::SelectLevelFilter{};
    if (!ensdf_) return;
    // The band name is turned into a filter only for the newly parsed data set and only when no
    // filter is handed over.
    if (bandname && !filter_handed) filter_ = ensdf::filter_for_selection_text(*ensdf_, *bandname);
}

void CommonView::bind(const ViewHandover& h) {
    if (!ensdf_) return;
    if (h.filter) filter_ = *h.filter;
    select(filter_, nullptr);
    // Marks are copied only when both lists are given and match the fresh selection in size. For
    // example, a list of 12 level marks is used only if the new selection also has 12 levels;
    // otherwise the fresh marks stay.
    if (h.level_marks && h.gamma_marks && h.level_marks->size() == selection_.level_marks.size() &&
        h.gamma_marks->size() == selection_.gamma_marks.size()) {
        selection_.level_marks = *h.level_marks;
        selection_.gamma_marks = *h.gamma_marks;
    }
    // The result of UseDS is remembered so that release_dataset clears only a data set that was
    // taken.
    in_use_ = doc_->level().UseDS(iDS_);
    // A filter handed over (or named by a band) is kept as given.
    const bool handed = h.filter.has_value() || filter_.Flag != ensdf::FilterKind::CompleteDS;
    if (view_) {
        view_->UpdateDS(ensdf_, filter_, &selection_, handed);
        view_->widget()->show();
    }
    set_view_title(qs(mtext::to_plain_unicode(view_title())));
}

void CommonView::select(const ensdf::SelectLevelFilter& filter, DiagnosticSink* sink) {
    filter_ = filter;
    // The level scheme makes the same selection and says what it finds; the
    // frame's own copy stays quiet then, so each message shows once.
    const DataSetViewKind* k = dataset_view_kind(kind());
    const bool quiet = k && k->reports_selection;
    // The sink passed in wins. Without one, a level scheme (which reports for itself) gets the
    // null sink and the table or plot gets the host's sink.
    selection_ = ensdf_->SelectLevels(&filter_, sink ? sink : quiet ? &null_sink() : &host_.sink());
}

std::string CommonView::view_title() const {
    if (!ensdf_) return {};
    const DataSetViewKind* k = dataset_view_kind(kind());
    // The caption is the data set's file info for this filter plus the kind's suffix, for example
    // " - Plot" for a plot view.
    return ensdf_->SetFileInfo(&filter_) + (k ? k->title_suffix : "");
}

void CommonView::UpdateBand(const std::optional<ensdf::SelectLevelFilter>& filter) {
    // No filter means a default-constructed one, with messages going to the default choice of sink
    // in select.
    UpdateBand(filter.value_or(ensdf::SelectLevelFilter{}), nullptr);
}

void CommonView::UpdateBand(const ensdf::SelectLevelFilter& filter, DiagnosticSink* sink) {
    if (!ensdf_) return;
    select(filter, sink);
    set_view_title(qs(mtext::to_plain_unicode(view_title())));
    if (view_) {
        view_->UpdateBand(filter_, &selection_);
        view_->widget()->show();
    }
}

bool CommonView::handles(int id) const {
    switch (id) {
    case cmd::SelectDataSet:
    case cmd::GetReference: return doc_->level().is_open();
    // Only a narrowed view can be reset to the whole data set.
    case cmd::ResetSelection: return ensdf_ != nullptr && filter_.Flag != ensdf::FilterKind::CompleteDS;
    case cmd::SelectLevels:
    case cmd::SelectBands:
    case cmd::AddWindow: return ensdf_ != nullptr;
    // A switch to another kind of view; not to the kind this one is.
    case cmd::ViewLevel:
    case cmd::ViewTable:
    case cmd::ViewPlot: {
        const auto target = view_switch(id);
        // Enabled only when switching to a different kind: the target's view prefix must not match
        // this view's name.
        return ensdf_ != nullptr && target && !view_name_matches(name(), target->view_prefix);
    }
    case cmd::Print:
    case cmd::PrintPreview: return view_ && ensdf_ != nullptr;
    default:
        // The view's own commands, as its folder installed them.
        return view_ && ensdf_ != nullptr && view_->handles(id);
    }
}

// Says whether a command appears for this frame at all; handles says whether it is enabled now.
bool CommonView::installed(int id) const {
    switch (id) {
    case cmd::SelectDataSet:
    case cmd::GetReference:
    case cmd::ResetSelection:
    case cmd::SelectLevels:
    case cmd::SelectBands:
    case cmd::AddWindow:
    case cmd::ViewLevel:
    case cmd::ViewTable:
    case cmd::ViewPlot:
    case cmd::Print:
    case cmd::PrintPreview: return true;
    default: return view_ && view_->installed(id);
    }
}

std::optional<bool> CommonView::checked(int id) const {
    if (view_ && ensdf_) return view_->checked(id);
    return std::nullopt;
}

table::qt::TableView* CommonView::table_view() const {
    // Null when the inner view is a level scheme or a plot.
    return view_ ? dynamic_cast<table::qt::TableView*>(view_) : nullptr;
}

std::vector<table::MenuItem> CommonView::sort_items() const {
    const table::qt::TableView* t = table_view();
    // An empty list means no sort menu: no table, no data set, or a model without data.
    if (!t || !ensdf_ || !t->model().has_data()) return {};
    return t->model().sort_menu();
}

void CommonView::command(int id) {
    if (!handles(id)) return;
    // The dialogs belong to the main window: this view may be gone when one returns.
    QWidget* owner = host_.main_widget();
    // Every dialog below runs the event loop, so each result is applied only if this view still
    // exists.
    const QPointer<CommonView> self(this);
    switch (id) {
    case cmd::SelectDataSet: {
        ensdf::qt::DataSetDialog d(doc_->level().datasets(), iDS_, owner, doc_->level().text());
        // A negative choice means no data set was picked.
        if (d.exec() == QDialog::Accepted && self && d.chosen() >= 0) apply_dataset(d.chosen(), d.new_window());
        break;
    }
    case cmd::ResetSelection: {
        // Reset keeps the filter's other fields and clears only its bits and bands before marking
        // it complete.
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
    case cmd::PrintPreview: print(id); break;
    // handles has already confirmed view_ and ensdf_ here.
    default: view_->command(id); break;
    }
}

void CommonView::print(int id) {
    // With no job, or a job without content, nothing is printed.
    auto job = view_->print_job(doc_->path());
    if (!job || !job->content) return;
    QWidget* owner = host_.main_widget();
    const Settings& settings = host_.core().settings();
    // Held as a QPointer because the print dialog or preview runs the event loop.
    const QPointer<QWidget> shown(view_->widget());
    if (id == cmd::Print)
        print::print_with_dialog(owner, *job->content, job->kind, job->title, settings, &host_.sink());
    else
        print::show_print_preview(owner, *job->content, job->kind, job->title, settings, &host_.sink());
    // Printing lays the view out for the page: the window is drawn again.
    if (shown) shown->update();
    // A scroll area's contents sit on its viewport, which a plain update of the area does not
    // repaint.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(shown.data())) area->viewport()->update();
}

void CommonView::open_same_kind(ViewHandover h) {
    // The new view gets this document and this view as requester, and uses the same template as
    // this one.
    h.document = doc_;
    h.requester = this;
    host_.open_view(doc_, template_index(), std::move(h));
}

void CommonView::apply_dataset(int iDS, bool new_window) {
    // Out-of-range indices are ignored.
    if (iDS < 0 || iDS >= doc_->level().nDS()) return;
    if (new_window) {
        ViewHandover h;
        h.ds_index = iDS;
        open_same_kind(std::move(h));
        return;
    }
    UpdateDS(iDS, std::nullopt, false);
    // An empty handover: bind then uses the default filter set by UpdateDS, and the new
    // selection's own marks.
    bind(ViewHandover{});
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

// Copies data set, filter and marks into a new window of the same kind. bind there keeps the marks
// only if the sizes match.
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
    // A view of the target kind already open on this document is focused instead of opening a
    // second one.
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
    host_.open_view(doc_, *t, std::move(h));
}

namespace {

// A data set's keynumber without the star of a key its DSREF gives.
std::string unstarred(std::string k) {
    // Only one trailing star is removed, so "1990AB01*" becomes "1990AB01".
    if (!k.empty() && k.back() == '*') k.pop_back();
    return k;
}

}  // namespace

// The list is made on the first call. While it exists, later calls send all the data set's
// keynumbers to the reference window instead.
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
    // The main window is the parent and the Tool flag makes the list a small floating window.
    // Escape closes it.
    auto* list = new QListWidget(host_.main_widget());
    list->setWindowFlag(Qt::Tool);
    list->setWindowTitle("NSR");
    list->setObjectName("nsrKeynumbers");
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), list);
    connect(escape, &QShortcut::activated, list, &QWidget::close);
    if (ensdf_)
        for (const std::string& k : ensdf_->nsr_keys()) list->addItem(qs(k));
    const int n = list->count();
    const int line = QFontMetrics(list->font()).lineSpacing() + 2;
    const QPoint origin = host_.main_widget()->geometry().topLeft();
    // Placed 360 by 90 pixels from the main window's corner. It is 150 wide when it has keys and
    // 100 when empty, and its height comes from the key count and the line spacing.
    list->setGeometry(origin.x() + 360, origin.y() + 90, n > 0 ? 150 : 100, keynumber_window_height(n, line));
    // A keynumber of the list: its entry in the reference window.
    QObject::connect(list, &QListWidget::itemActivated, this,
                     [this](QListWidgetItem* item) { host_.show_references(unstarred(ss(item->text()))); });
    nsr_window_ = list;
    list->show();
}

void CommonView::set_font_sizes(const ViewFontSizes& f) {
    fonts_ = f;
    // The sizes are stored even without an inner view.
    if (view_) view_->set_font_sizes(f);
}

// False whenever there is no inner view.
bool CommonView::save_own_size() { return view_ && view_->save_own_size(); }

// ---------------------------------------------------------------------------

ChartView::ChartView(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent)
    : ViewBase(host, doc, template_index, parent) {
    setMinimumSize(120, 80);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new chart::qt::ChartWindow(this, &host.sink());
    layout->addWidget(chart_);
    connect(chart_, &chart::qt::ChartWindow::open_nuclide_requested, this, &ChartView::open_nuclide);
    // Gives the chart window the host's menu for chart views whenever it asks for it.
    chart_->host_menu = [this] { return host_.view_menu(ViewKind::Chart); };
    connect(chart_, &chart::qt::ChartWindow::nuclide_listed, this,
            [this](int, int, const QString& text) { show_status(text); });
    // Building: the questions go through the presenter, the progress to the
    // main window's status bar.
    chart_->ask_missing = [this](const chart::ChartNuclide& n, const std::string& path) {
        const Question q{chart::kEnsdfDBCaption, chart::qt::MissingNuclidesText(n, path), Buttons::YesNo};
        // Yes skips every missing nuclide; any other answer aborts the build.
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
        // The value is clamped to the range build_started set.
        if (progress_) progress_->setValue(std::clamp(a, progress_->minimum(), progress_->maximum()));
    });
    connect(chart_, &chart::qt::ChartWindow::build_finished, this, &ChartView::build_ended);
}

ChartView::~ChartView() {
    // The bar sits in the main window's status bar, not under this view, so it is deleted here.
    if (progress_) delete progress_.data();
}

void ChartView::set_active(bool active) {
    if (chart_) chart_->set_tool_windows_shown(active);
}

bool ChartView::building() const { return chart_ && chart_->building(); }

// During a build, the build is cancelled and closing is refused for now. build_ended closes the
// frame once the build has returned.
bool ChartView::may_close() {
    if (building()) {
        chart_->cancel_build();
        close_after_build_ = true;
        return false;
    }
    // A built or edited chart is not closed without asking.
    if (!chart_ || !chart_->modified()) return true;
    // Yes closes only if the save succeeds, No closes without saving, and Cancel keeps the view.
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
        // The bar has no parent when created; adding it as a permanent status widget puts it in
        // the status bar.
        progress_ = new QProgressBar;
        progress_->setObjectName("chartBuildProgress");
        progress_->setMaximumWidth(240);
        progress_->setFormat("A = %v");
        main->statusBar()->addPermanentWidget(progress_);
    }
    // The maximum is never below the minimum, even when last is less than first.
    progress_->setRange(first, std::max(first, last));
    progress_->setValue(first);
    progress_->show();
}

void ChartView::build_ended() {
    // The bar is removed after each build, and the next build makes a new one.
    if (progress_) delete progress_.data();
    // What the build did stays in the status bar.
    if (chart_) show_status(qs(chart::BuildSummaryText(chart_->last_build())));
    emit build_finished();
    if (!close_after_build_) return;
    close_after_build_ = false;
    // Closed from the event loop, once the build has returned.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* frame = parentWidget()) frame->close();
    });
}

chart::qt::ChartWindow* ChartView::chart_window() const { return chart_; }

void ChartView::setup_window(ViewHandover) {
    lines_ = first_lines(doc_->text(), 60);
    set_view_title(qs(doc_->path()));
    if (chart_) {
        // The database folders are the application folder and, when found, the bundled charts
        // folder beside the executable.
        std::vector<std::string> folders{host_.core().app_dir()};
        if (auto bundled = bundled_charts(common::directory_of(common::current_executable())))
            folders.push_back(*bundled);
        chart_->set_database_folders(std::move(folders));
    }
    // The navigation window opens only for a chart that opened with at least one nuclide while the
    // main window is visible.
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

bool ChartView::installed(int id) const {
    switch (id) {
    case cmd::FileSave:
    case cmd::FileSaveAs:
    case cmd::OpenEditor:
    case cmd::AddView:
    case cmd::Print:
    case cmd::PrintPreview:
    case cmd::PrintNavigation:
    case cmd::PreviewNavigation: return true;
    default: return chart::qt::chart_commands().contains(id);
    }
}

std::optional<bool> ChartView::checked(int id) const {
    if (!chart_) return std::nullopt;
    return chart::qt::chart_commands().checked(id, *chart_);
}

// Written beside the file and renamed over it: a failed save leaves it whole.
bool ChartView::save() {
    // On failure the modified flag and the document stay as they were.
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
            // forget_text is called before the editor opens on the same document.
            doc_->forget_text();
            host_.open_view(doc_, *t, ViewHandover{});
        }
        return;
    // Another view of this same template on this document.
    case cmd::AddView: host_.open_view(doc_, template_index()); return;
    default: break;
    }
    // Navigation commands print the navigation window rather than the chart, and preview commands
    // preview instead of printing. The title is the file's name.
    if (id == cmd::Print || id == cmd::PrintPreview || id == cmd::PrintNavigation || id == cmd::PreviewNavigation) {
        const bool navigation = id == cmd::PrintNavigation || id == cmd::PreviewNavigation;
        const bool preview = id == cmd::PrintPreview || id == cmd::PreviewNavigation;
        chart::qt::print_chart_window(*chart_, navigation, preview, std::string(last_component(doc_->path())),
                                      host_.core().settings(), &host_.sink());
        return;
    }
    // All other ids go to the chart's own command table, which handles has already approved.
    chart::qt::chart_commands().run(id, *chart_);
}

void ChartView::open_nuclide(int A, int Z, chart::qt::OpenKind kind, const QString& special) {
    const auto root = host_.core().catalog_dir();
    // The nuclide's file in the store under the catalog folder. An empty path or a failed read
    // gives a warning and opens nothing.
    const std::string path = ensdf::store_path(root.value_or(""), 0, A, Z);
    std::string text, error;
    if (path.empty() || !ensdf::read_file(path, text, error)) {
        host_.sink().report("Kestrova -- File error", "Failed to open \"" + path + "\"", Severity::Warning);
        return;
    }
    // Table and Plot pick their templates; every other kind opens a level scheme drawing ("Draw").
    const char* prefix = kind == chart::qt::OpenKind::Table  ? "Tabl"
                         : kind == chart::qt::OpenKind::Plot ? "Plot"
                                                             : "Draw";
    const auto t = template_by_description(prefix);
    if (!t) return;
    // The data set and band the chart's recipe took, and a slope chart's
    // reference line, go to the new view.
    std::vector<std::string> dsids;
    // The file's data set ids let the chart's recipe be turned into a data set index.
    for (const ensdf::DS& ds : ensdf::scan_datasets(text)) dsids.push_back(ds.dsid);
    ViewHandover h;
    if (const chart::ChartNuclide* n = chart_ ? chart_->chart().FindNuclide(A, Z) : nullptr) {
        const chart::OpenViewRequest r = chart::open_view_request(chart_->chart(), *n, dsids);
        if (r.ds >= 0) h.ds_index = r.ds;
        // Cut to 64 characters, the most a handover name or text may hold.
        if (!r.bandname.empty()) h.bandname = r.bandname.substr(0, 64);
        if (!r.special.empty()) h.special = r.special.substr(0, 64);
    }
    // The special text from the request is used only when the chart's recipe gave none.
    if (!h.special && !special.isEmpty()) h.special = ss(special).substr(0, 64);
    h.requester = this;
    host_.open_file(OpenRequest{path, *t}, std::move(h));
}

}  // namespace kestrova::shell::qt
