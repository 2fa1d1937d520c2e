// The main window as a host: frames, opening and closing views, and the
// commands it answers itself. Its menus and tool bar are in
// main_window_menus.cpp, the sources of data (database, Internet, import,
// start page) in main_window_data.cpp.

#include "shell/qt/main_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <ctime>

#include "chart/chart_design.hpp"
#include "chart/qt/chart_wizard.hpp"
#include "chart/text_rules.hpp"
#include "common/command_ids.hpp"
#include "common/paths.hpp"
#include "ensdf/qt/nuclide_list_window.hpp"
#include "print/qt/print_commands.hpp"
#include "shell/commands.hpp"
#include "shell/first_start.hpp"
#include "shell/keys.hpp"
#include "shell/qt/editor_view.hpp"
#include "shell/qt/start_page.hpp"
#include "shell/view_support.hpp"

namespace kestrova::shell::qt {

// The child frame of one view: writes the view's "Maximized" when it closes.
class ChildFrame final : public QMdiSubWindow {
public:
    // The frame deletes itself when closed, taking the view with it as its widget; the title set
    // here is refreshed later through title_changed.
    ChildFrame(MainWindow& main, ViewBase* view) : main_(main), view_(view) {
        setWidget(view);
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(view->title());
    }
    ViewBase* view() const { return view_; }

protected:
    // While the main window closes, may_close is not asked again, since closeEvent already asked
    // every view. Otherwise a view that refuses keeps its frame open, and its maximized state is
    // recorded before the base close runs.
    void closeEvent(QCloseEvent* e) override {
        if (!main_.closing_ && !view_->may_close()) {
            e->ignore();
            return;
        }
        main_.child_closing(view_, isMaximized());
        QMdiSubWindow::closeEvent(e);
    }

private:
    MainWindow& main_;
    ViewBase* view_;
};

// queryKeyboardModifiers reads the keyboard as it is now, not as it was at the last event, so a
// dialog that has just closed does not hide the Shift key.
bool shift_held() { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }

namespace {

// Null both for no frame and for a frame whose widget is not a ViewBase.
ViewBase* view_of(QMdiSubWindow* w) { return w ? qobject_cast<ViewBase*>(w->widget()) : nullptr; }

// Commands the main window answers by itself.
constexpr int kShellCommands[] = {
    cmd::SelectNucleus,   cmd::OpenChart,        cmd::Help,          cmd::Information,
    cmd::DebugMode,       cmd::InternetDatabase, cmd::LocalDatabase, cmd::InternetReferences,
    cmd::LocalReferences, cmd::ResetSettings,    cmd::ReportBug,     cmd::Exit,
    cmd::FileOpen,        cmd::PageSetup,        cmd::IncludeOnPage, cmd::ImportEnsdf,
    cmd::StartPage,       cmd::GetNews,          cmd::NewChart,      cmd::OpenSample,
};

}  // namespace

MainWindow::MainWindow(AppCore& core, MessagePresenter& presenter, QWidget* parent)
    : QMainWindow(parent), core_(core), presenter_(&presenter), sink_(presenter) {
    setObjectName("Kestrova");
    setWindowTitle(qs(kAppTitle));
    setAcceptDrops(true);
    // Messages a summary leaves out go to the debug log.
    sink_.set_record([this](const Diagnostic& d) { core_.log().print("%s: %s\n", d.caption.c_str(), d.text.c_str()); });
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("mdi");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setBackground(QColor(128, 128, 128));
    start_page_ = new StartPage(this);
    // The area and the start page share one stacked widget, so the start page takes the place of
    // the views rather than covering them.
    central_ = new QStackedWidget(this);
    central_->addWidget(mdi_);
    central_->addWidget(start_page_);
    setCentralWidget(central_);
    connect(start_page_, &StartPage::openSampleRequested, this, [this] { open_sample_database(); });
    connect(start_page_, &StartPage::importRequested, this, [this] { command(cmd::ImportEnsdf); });
    connect(start_page_, &StartPage::chooseFolderRequested, this, &MainWindow::cm_choose_database_folder);
    connect(start_page_, &StartPage::closeRequested, this, [this] { show_start_page(false); });
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindow::view_activated);

    // Actions first, then menus, then the tool bar, which set_gadgets fills for the case of no
    // active view kind.
    build_actions();
    build_menus();
    tool_bar_ = addToolBar("Tools");
    tool_bar_->setObjectName("toolBar");
    tool_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tool_bar_->setMovable(false);
    set_gadgets(std::nullopt);
    statusBar()->showMessage("Ready");
    update_actions();
    if (core_.debug()) core_.log().write("MyDecoratedFrame built\n");
    // Unsaved settings are reported through sink_; the destructor unregisters this before sink_
    // goes away.
    core_.report_unsaved_settings_to(&sink_);
}

MainWindow::~MainWindow() {
    // Unregistering first means no message reaches the sink during teardown. closing_ makes the
    // destroyed callbacks of dying views skip their work, and documents are cleared only after the
    // frames, because views use them.
    core_.report_unsaved_settings_to(nullptr);
    closing_ = true;
    delete_frames();
    docs_.clear();
}

void MainWindow::delete_frames() {
    // Every frame, closed ones awaiting their deferred delete included: the
    // area's list no longer names those, but their views still use this
    // window and their documents until they are gone.
    std::vector<QPointer<QMdiSubWindow>> frames;
    // QPointer turns a frame that is deleted along with an earlier one into null, and delete on
    // null does nothing; findChildren also finds closed frames still waiting for their deferred
    // delete.
    for (QMdiSubWindow* w : mdi_->findChildren<QMdiSubWindow*>()) frames.emplace_back(w);
    for (const QPointer<QMdiSubWindow>& w : frames) delete w.data();
}

// ---------------------------------------------------------------------------
// Showing

void MainWindow::show_initial() {
    const Settings::MainWindow w = core_.settings().main_window();
    std::vector<ScreenRect> screens;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect a = s->availableGeometry();
        screens.push_back({a.x(), a.y(), a.width(), a.height()});
    }
    // The saved size is raised to at least 200 by 150 before hold_to_screens fits the rectangle
    // into the available screen areas; normal_rect_ is seeded so a close before any move still has
    // a rectangle.
    const ScreenRect held = hold_to_screens({w.x, w.y, std::max(w.width, 200), std::max(w.height, 150)}, screens);
    normal_rect_ = QRect(held.x, held.y, held.width, held.height);
    move(normal_rect_.topLeft());  // the frame's corner
    resize(normal_rect_.size());
    check_database();
    if (core_.start_maximized()) {
        // Without a window manager nothing maximizes a window: take the screen.
        if (QScreen* s = screen()) setGeometry(s->availableGeometry());
        showMaximized();
    } else {
        showNormal();
    }
}

void MainWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    // normal_rect_ follows only a shown window in normal state, so the geometry of a maximized
    // window never replaces the restored one saved on close. Moves made in show_initial before the
    // first show are ignored, because normal_rect_ was set there directly.
    if (shown_ && windowState() == Qt::WindowNoState) normal_rect_ = QRect(pos(), size());
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (shown_ && windowState() == Qt::WindowNoState) normal_rect_ = QRect(pos(), size());
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!shown_) {
        // firstShown is emitted only on the first show; later hide and show cycles do not repeat
        // it.
        shown_ = true;
        emit firstShown();
    }
}

// ---------------------------------------------------------------------------
// Opening

void MainWindow::do_command_line() {
    for (const OpenRequest& r : core_.do_command_line(sink_)) open_request(r);
}

void MainWindow::receive_handover(const QByteArray& payload) {
    // Only a minimized window is restored, to the state it had (maximized
    // stays maximized).
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    const std::string_view p(payload.constData(), static_cast<std::size_t>(payload.size()));
    // The number of views already open goes to the core along with the payload.
    for (const OpenRequest& r : core_.receive_handover(p, sink_, views().size())) open_request(r);
}

void MainWindow::open_by_name(const std::string& name, bool shift) {
    if (auto r = core_.cm_command_line(name, shift, sink_)) open_request(*r);
}

void MainWindow::drop_files(const std::vector<std::string>& paths) {
    for (const OpenRequest& r : core_.drop_files(paths, sink_)) open_request(r);
}

ViewBase* MainWindow::open_request(const OpenRequest& r, ViewHandover h) {
    // An index outside kTemplates opens nothing and creates no document.
    if (r.template_index >= kTemplates.size()) return nullptr;
    if (core_.debug()) core_.log().print("TMyApp open \"%s\" template %zu\n", r.path.c_str(), r.template_index);
    auto doc = std::make_shared<Document>(r.path, r.template_index, sink_);
    // The file this request opens leaves the recent list (several names of
    // one command line each remove their own).
    if (doc->kind() == DocumentKind::Level || !core_.current_file().empty()) {
        core_.set_current_file(r.path);
        core_.rm_current_file();
    }
    core_.document_opened(r.path);
    Document* d = doc.get();
    docs_.push_back(std::move(doc));
    ViewBase* v = open_view(d, r.template_index, std::move(h));
    // A view that could not be made leaves a document with no views, which close_document removes
    // at once.
    if (!v) close_document(d);
    return v;
}

ViewBase* MainWindow::open_view(Document* doc, std::size_t t, ViewHandover h) {
    if (!doc || t >= kTemplates.size()) return nullptr;
    show_start_page(false);
    ViewBase* view = make_view(kTemplates[t].view, *doc, t);
    if (!view) return nullptr;
    const ViewFrame f = frame_new_view(core_.settings(), view->kind(), height(), width());
    auto* frame = new ChildFrame(*this, view);
    // The step is counted before the frame is added: with 3 frames open the new one goes to (78,
    // 78), and the ninth wraps back to (0, 0).
    const int step = 26 * static_cast<int>(mdi_->subWindowList().size() % 8);
    mdi_->addSubWindow(frame);
    // Sizes from the settings are raised to at least 100 by 80.
    frame->resize(std::max(f.width, 100), std::max(f.height, 80));
    frame->move(step, step);  // cascaded
    view->setup_window(std::move(h));
    // The title is read again after setup_window, which may change it.
    frame->setWindowTitle(view->title());
    if (f.maximized)
        frame->showMaximized();
    else
        frame->show();
    mdi_->setActiveSubWindow(frame);
    // view_activated is called directly as well, so the gadgets, the tool windows and the actions
    // follow the new frame.
    view_activated(frame);
    return view;
}

std::span<const MainWindow::ViewKindEntry> MainWindow::view_kinds() {
    // One entry per view kind with its factory. The editor's factory ties copy and undo
    // availability to update_actions, so edit commands follow the text; the chart's factory ties
    // build_finished to a close that was deferred.
    static const ViewKindEntry kinds[] = {
        {ViewKind::LevelScheme,
         [](MainWindow& w, Document& d, std::size_t t) -> ViewBase* { return new CommonView(w, d, t); }, true},
        {ViewKind::Table,
         [](MainWindow& w, Document& d, std::size_t t) -> ViewBase* { return new CommonView(w, d, t); }, true, true},
        {ViewKind::Plot, [](MainWindow& w, Document& d, std::size_t t) -> ViewBase* { return new CommonView(w, d, t); },
         true},
        {ViewKind::Editor,
         [](MainWindow& w, Document& d, std::size_t t) -> ViewBase* {
             auto* e = new EditorView(w, d, t);
             connect(e->editor(), &QPlainTextEdit::copyAvailable, &w, &MainWindow::update_actions);
             connect(e->editor(), &QPlainTextEdit::undoAvailable, &w, &MainWindow::update_actions);
             return e;
         },
         false, false, true},
        {ViewKind::Chart,
         [](MainWindow& w, Document& d, std::size_t t) -> ViewBase* {
             auto* chart = new ChartView(w, d, t);
             connect(chart, &ChartView::build_finished, &w, &MainWindow::chart_build_finished);
             return chart;
         },
         false, false, false, true},
    };
    return kinds;
}

const MainWindow::ViewKindEntry* MainWindow::view_kind(ViewKind kind) {
    for (const ViewKindEntry& k : view_kinds())
        if (k.kind == kind) return &k;
    // An unlisted kind gives null; make_view then returns null and open_view gives up.
    return nullptr;
}

ViewBase* MainWindow::make_view(ViewKind kind, Document& doc, std::size_t t) {
    const ViewKindEntry* k = view_kind(kind);
    return k ? k->make(*this, doc, t) : nullptr;
}

void MainWindow::chart_build_finished() {
    // Only a close that arrived while a chart was building is repeated here.
    if (!close_after_build_) return;
    // The close runs from the event loop, outside the chart's signal. The flag is cleared first,
    // and closeEvent sets it again if another chart is still building.
    QTimer::singleShot(0, this, [this] {
        close_after_build_ = false;
        close();
    });
}

ViewBase* MainWindow::find_view(Document* doc, std::string_view prefix) {
    for (ViewBase* v : doc->views())
        if (view_name_matches(v->name(), prefix)) return v;
    return nullptr;
}

void MainWindow::focus_view(ViewBase* view) {
    if (QMdiSubWindow* f = frame_of(view)) {
        mdi_->setActiveSubWindow(f);
        view->setFocus();
    }
}

void MainWindow::title_changed(ViewBase* view) {
    if (QMdiSubWindow* f = frame_of(view)) f->setWindowTitle(view->title());
}

QMdiSubWindow* MainWindow::frame_of(ViewBase* v) const {
    // Only frames still in the area's list are searched, so a frame that has already closed is not
    // found.
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (w->widget() == v) return w;
    return nullptr;
}

std::vector<ViewBase*> MainWindow::views() const {
    std::vector<ViewBase*> out;
    // Creation order, not activation order, so the list is stable.
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (ViewBase* v = view_of(w)) out.push_back(v);
    return out;
}

ViewBase* MainWindow::active_view() const {
    QMdiSubWindow* w = mdi_->activeSubWindow();
    // When the whole main window has lost focus the area has no active frame, and the last one
    // activated stands in.
    if (!w) w = last_active_;
    return view_of(w);
}

void MainWindow::view_activated(QMdiSubWindow* w) {
    // A null frame arrives when the main window itself loses focus; the tool windows and gadgets
    // are then left as they are, and only the actions are refreshed.
    if (w) {
        last_active_ = w;
        // Another view active: the tool windows of the others step back
        // (none when the whole main window merely lost the focus).
        const ViewBase* active = view_of(w);
        for (ViewBase* v : views()) v->set_active(v == active);
    }
    if (ViewBase* v = view_of(w)) set_gadgets(v->kind());
    update_actions();
}

void MainWindow::child_closing(ViewBase* view, bool maximized) {
    // The maximized state is saved for every frame that closes, including during the main window's
    // close.
    save_view_maximized(core_.settings(), view->kind(), maximized);
    if (closing_) return;
    // The view goes when its frame is deleted (later); its document goes
    // as soon as that leaves it without views, not at the next close.
    QObject::connect(view, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (closing_) return;
            remove_empty_documents();
            update_actions();
        });
    });
}

void MainWindow::remove_empty_documents() {
    // Each document without views gets check_remote_list once, guarded by `checked`, and is then
    // erased; the erase releases the shared_ptr holding it.
    for (auto it = docs_.begin(); it != docs_.end();) {
        Document* d = it->get();
        if (!d->views().empty()) {
            ++it;
            continue;
        }
        if (!d->checked) {
            d->checked = true;
            core_.check_remote_list(d->path(), [this](const Question& q) { return presenter_->ask(q); });
        }
        it = docs_.erase(it);
    }
}

void MainWindow::close_document(Document* doc) {
    std::vector<QMdiSubWindow*> frames;
    // The frames are gathered first, so the loop does not walk doc->views() while frames close; a
    // frame whose view refuses may_close stays, and the document with it.
    for (ViewBase* v : doc->views())
        if (QMdiSubWindow* f = frame_of(v)) frames.push_back(f);
    for (QMdiSubWindow* f : frames) f->close();
    // Only a document that already has no views (its view was never made) is removed here;
    // otherwise removal waits for the destroyed callbacks.
    if (doc->views().empty()) remove_empty_documents();
}

// ---------------------------------------------------------------------------
// Closing

void MainWindow::closeEvent(QCloseEvent* e) {
    // The flag is set before views are asked, so a close refused during a chart build is tried
    // again when the build finishes.
    for (ViewBase* v : views())
        if (auto* c = qobject_cast<ChartView*>(v); c && c->building()) close_after_build_ = true;
    // A single refusing view cancels the whole close, and nothing is saved.
    for (ViewBase* v : views())
        if (!v->may_close()) {
            e->ignore();
            return;
        }
    closing_ = true;
    for (const auto& d : docs_) {
        if (d->checked) continue;
        d->checked = true;
        core_.check_remote_list(d->path(), [this](const Question& q) { return presenter_->ask(q); });
    }
    Settings::MainWindow w;
    // x and y of the frame, height and width of the window.
    const QRect r = windowState() == Qt::WindowNoState || normal_rect_.isNull() ? QRect(pos(), size()) : normal_rect_;
    w.x = r.x();
    w.y = r.y();
    w.height = r.height();
    w.width = r.width();
    w.maximized = isMaximized();
    core_.settings().save_main_window(w);
    // The frames are deleted rather than closed, so their closeEvent and child_closing do not run,
    // and each maximized state is saved here instead.
    for (QMdiSubWindow* f : mdi_->subWindowList())
        if (ViewBase* v = view_of(f)) save_view_maximized(core_.settings(), v->kind(), f->isMaximized());
    delete_frames();
    docs_.clear();
    if (nuc_list_) nuc_list_->hide();
    e->accept();
}

// ---------------------------------------------------------------------------
// Dropped files

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    // Any drag carrying URLs is accepted; URLs that are not local files are dropped only in
    // dropEvent.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    std::vector<std::string> paths;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) paths.push_back(ss(u.toLocalFile()));
    e->acceptProposedAction();
    drop_files(paths);
}

// ---------------------------------------------------------------------------
// Commands

bool MainWindow::command_enabled(int id) const {
    // Shell commands and the six recent entries are always enabled; closing and saving the view
    // size need an active view, and every other command is up to the active view's handles.
    if (std::find(std::begin(kShellCommands), std::end(kShellCommands), id) != std::end(kShellCommands)) return true;
    if (id >= cmd::Recent1 && id <= cmd::Recent6) return true;
    ViewBase* v = active_view();
    if (id == cmd::FileClose || id == cmd::SaveViewSize) return v != nullptr;
    return v && v->handles(id);
}

bool MainWindow::command_handled(int id) const {
    if (std::find(std::begin(kShellCommands), std::end(kShellCommands), id) != std::end(kShellCommands)) return true;
    if ((id >= cmd::Recent1 && id <= cmd::Recent6) || id == cmd::FileClose || id == cmd::SaveViewSize) return true;
    const ViewBase* v = active_view();
    // Unlike command_enabled, this asks installed, so a command can be present in a view yet
    // disabled.
    return v && v->installed(id);
}

void MainWindow::command(int id) {
    // A disabled command does nothing, even when it is called directly.
    if (!command_enabled(id)) return;
    if (id >= cmd::Recent1 && id <= cmd::Recent6) {
        const bool shift = shift_held();
        // Recent1 to Recent6 map to 1 to 6: Recent3 gives 3.
        if (auto r = core_.cm_recent(id - cmd::Recent1 + 1, shift, sink_)) open_request(*r);
        return;
    }
    switch (id) {
    case cmd::FileOpen: cm_file_open(); break;
    case cmd::OpenChart: cm_open_chart(); break;
    case cmd::NewChart: cm_new_chart(); break;
    case cmd::SelectNucleus: cm_select_nucleus(); break;
    case cmd::Exit: close(); break;
    case cmd::FileClose:
        if (ViewBase* v = active_view()) close_document(&v->document());
        break;
    case cmd::InternetDatabase:
        // Only when the switch to the remote database succeeds are the cached catalog and the
        // nuclide list's copy of it dropped and the database checked again.
        if (core_.cm_use_remote_db()) {
            catalog_.reset();
            if (nuc_list_) nuc_list_->set_catalog(nullptr);
            check_database();
        }
        break;
    case cmd::LocalDatabase: cm_show_database(); break;
    case cmd::InternetReferences: core_.cm_use_remote_nsr(); break;
    case cmd::LocalReferences: cm_show_nsr_database(); break;
    case cmd::DebugMode: core_.toggle_debug(std::time(nullptr)); break;
    case cmd::SaveViewSize: cm_save_view_size(); break;
    case cmd::ResetSettings: cm_reset_settings(); break;
    case cmd::ReportBug: cm_report_bug(); break;
    case cmd::GetNews: cm_get_news(); break;
    case cmd::ImportEnsdf: cm_import_ensdf(); break;
    case cmd::StartPage: show_start_page(true); break;
    case cmd::OpenSample: open_sample_database(); break;
    case cmd::PageSetup: print::page_setup(this, core_.settings(), &sink_); break;
    case cmd::IncludeOnPage: print::include_on_page(this, core_.settings(), &sink_); break;
    case cmd::Information:
        sink_.report("About Kestrova",
                     "Kestrova Version " + std::string(kVersionText) +
                         "\nA viewer of evaluated nuclear structure and decay data (ENSDF).\n\nApplication "
                         "directory: " +
                         core_.app_dir(),
                     Severity::Information);
        break;
    case cmd::Help:
        sink_.report("Kestrova Help",
                     "Open a data file with File > Open local file, or choose a nuclide of the database with "
                     "File > Select Nucleus.\nThe Selection menu narrows a view to a data set, levels or bands "
                     "and switches between level scheme, table and band plot.\nConfiguration > Nuclear data "
                     "source chooses where the database is.",
                     Severity::Information);
        break;
    default:
        // Commands not listed above go to the active view, if there is one.
        if (ViewBase* v = active_view()) v->command(id);
        break;
    }
    // After every command the source checks and the action states are refreshed.
    update_source_checks();
    update_actions();
}

void MainWindow::cm_file_open() {
    FileRequest r;
    r.caption = "Open";
    r.directory = qs(core_.settings().cwd());
    std::vector<std::size_t> shown;
    // At most 40 templates are listed. Their ';'-separated patterns become space-separated for the
    // dialog, so "*.a;*.b" shows as "*.a *.b".
    for (std::size_t i = 0; i < kTemplates.size() && i < 40; ++i) {
        QString patterns = qs(kTemplates[i].filter);
        patterns.replace(';', ' ');
        r.filters << qs(kTemplates[i].description) + " (" + patterns + ")";
        shown.push_back(i);
    }
    r.filters << "All files (*)";
    // Filter 1 is the second template's, preselected.
    r.selected_filter = 1;
    const auto c = presenter_->open_file(r);
    if (!c) return;
    const std::string path = ss(QDir::fromNativeSeparators(c->path));
    // The "All files" entry comes right after the templates, so its index equals shown.size().
    if (c->filter >= static_cast<int>(shown.size())) {
        // "All files": the name chooses the view, as on the command line
        // (Shift: a table).
        open_by_name(path, shift_held());
        core_.settings().set_cwd_from_file(path);
        return;
    }
    const std::size_t t =
        shown.at(static_cast<std::size_t>(std::clamp(c->filter, 0, static_cast<int>(shown.size()) - 1)));
    core_.set_current_file(path);
    open_request(OpenRequest{path, t});
    core_.settings().set_cwd_from_file(path);
}

void MainWindow::cm_open_chart() {
    // The dialog opens in the application directory and proposes "blank.chr".
    FileRequest r{"Open chart", qs(core_.app_dir()), "blank.chr", dialog_filters("Nuclide charts (*.chr)|*.CHR|"), 0};
    if (const auto c = presenter_->open_file(r)) open_by_name(ss(c->path));
}

// "New chart...": the chart designed in the wizard is saved where the user
// says (proposed: beside the chart in view, else beside the bundled charts,
// whose databases it needs) and opened unbuilt, ready to be built.
void MainWindow::cm_new_chart() {
    std::string dir;
    // The directory of the active chart's document is proposed first.
    if (ViewBase* v = active_view(); v && v->kind() == ViewKind::Chart) dir = directory_of(v->document().path());
    if (dir.empty()) dir = bundled_charts(common::directory_of(common::current_executable())).value_or(core_.app_dir());
    chart::qt::ChartWizard wizard(chart::qt::chart_databases_in(dir), this);
    if (wizard.exec() != QDialog::Accepted) return;
    const chart::ChartDesign design = wizard.design();
    FileRequest r{"Save As", qs(dir), "new-chart.chr", {"Nuclide charts (*.chr)", "All files (*)"}, 0};
    const auto c = presenter_->save_file(r);
    if (!c) return;
    const std::string path = ss(QDir::fromNativeSeparators(c->path));
    std::string error;
    // If the designed chart cannot be written, the error is reported and nothing is opened.
    if (!chart::WriteFileAtomic(path, chart::DesignedChartText(design, sink_), error)) {
        sink_.report("Kestrova -- File error", "Couldn't write \"" + path + "\": " + error, Severity::Error);
        return;
    }
    open_by_name(path);
}

void MainWindow::cm_save_view_size() {
    ViewBase* v = active_view();
    QMdiSubWindow* f = v ? frame_of(v) : nullptr;
    if (!f) return;
    // A level view writes its client size and its column positions.
    if (v->save_own_size()) return;
    // A maximized frame saves its normal geometry, so the saved size is the one it restores to.
    const QSize s = f->isMaximized() ? f->normalGeometry().size() : f->size();
    save_view_size(core_.settings(), v->kind(), s.height(), s.width());
}

void MainWindow::cm_reset_settings() {
    const ViewFontSizes sizes = core_.reset_to_default_settings();
    // The reset font sizes are applied to the active view only.
    if (ViewBase* v = active_view()) v->set_font_sizes(sizes);
}

}  // namespace kestrova::shell::qt
