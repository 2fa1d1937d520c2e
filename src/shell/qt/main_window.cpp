#include "shell/qt/main_window.hpp"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <ctime>

#include "common/paths.hpp"
#include "ensdf/importer.hpp"
#include "ensdf/qt/nuclide_list_window.hpp"
#include "levelscheme/qt/level_view.hpp"
#include "nsr/byte_source.hpp"
#include "print/qt/print_commands.hpp"
#include "remote/keys.hpp"
#include "remote/qt/line_client.hpp"
#include "remote/remote_files.hpp"
#include "shell/commands.hpp"
#include "shell/first_start.hpp"
#include "shell/keys.hpp"
#include "shell/qt/editor_view.hpp"
#include "shell/qt/internet_source.hpp"
#include "shell/qt/reference_frame.hpp"
#include "shell/qt/start_page.hpp"
#include "shell/view_support.hpp"

namespace kestrova::shell::qt {

// The child frame of one view: writes the view's "Maximized" when it closes.
class ChildFrame final : public QMdiSubWindow {
public:
    ChildFrame(MainWindow& main, ViewBase* view) : main_(main), view_(view) {
        setWidget(view);
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(view->title());
    }
    ViewBase* view() const { return view_; }

protected:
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

namespace {

ViewBase* view_of(QMdiSubWindow* w) { return w ? qobject_cast<ViewBase*>(w->widget()) : nullptr; }

bool shift_held() { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }

QString escaped_label(const std::string& label) { return qs(label).replace("&", "&&"); }

// Commands the main window answers by itself.
constexpr int kShellCommands[] = {
    cmd::SelectNucleus,   cmd::OpenChart,        cmd::Help,          cmd::Information,
    cmd::DebugMode,       cmd::InternetDatabase, cmd::LocalDatabase, cmd::InternetReferences,
    cmd::LocalReferences, cmd::ResetSettings,    cmd::ReportBug,     cmd::Exit,
    cmd::FileOpen,        cmd::PageSetup,        cmd::IncludeOnPage, cmd::ImportEnsdf,
    cmd::StartPage,       cmd::GetNews,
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
    central_ = new QStackedWidget(this);
    central_->addWidget(mdi_);
    central_->addWidget(start_page_);
    setCentralWidget(central_);
    connect(start_page_, &StartPage::openSampleRequested, this, [this] { open_sample_database(); });
    connect(start_page_, &StartPage::importRequested, this, [this] { command(cmd::ImportEnsdf); });
    connect(start_page_, &StartPage::chooseFolderRequested, this, &MainWindow::cm_choose_database_folder);
    connect(start_page_, &StartPage::closeRequested, this, [this] { show_start_page(false); });
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindow::view_activated);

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
    core_.report_unsaved_settings_to(&sink_);
}

MainWindow::~MainWindow() {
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
    for (QMdiSubWindow* w : mdi_->findChildren<QMdiSubWindow*>()) frames.emplace_back(w);
    for (const QPointer<QMdiSubWindow>& w : frames) delete w.data();
}

// ---------------------------------------------------------------------------
// Actions and menus

void MainWindow::build_actions() {
    for (const Command& c : command_table()) {
        if (c.id == cmd::Recent1 || c.id == cmd::AlwaysNewWindow) continue;
        auto* a = new QAction(qs(c.text.empty() ? c.button : c.text), this);
        a->setStatusTip(qs(c.hint));
        a->setToolTip(qs(c.hint));
        if (!c.button.empty()) a->setIconText(qs(c.button));
        a->setData(c.id);
        const int id = c.id;
        connect(a, &QAction::triggered, this, [this, id] { command(id); });
        actions_[c.id] = a;
    }
    action(cmd::DebugMode)->setCheckable(true);
    for (int id : {cmd::InternetDatabase, cmd::LocalDatabase, cmd::InternetReferences, cmd::LocalReferences})
        action(id)->setCheckable(true);
    auto* db = new QActionGroup(this);
    db->addAction(action(cmd::InternetDatabase));
    db->addAction(action(cmd::LocalDatabase));
    auto* nsr = new QActionGroup(this);
    nsr->addAction(action(cmd::InternetReferences));
    nsr->addAction(action(cmd::LocalReferences));
    action(cmd::Exit)->setShortcut(QKeySequence::Quit);
    action(cmd::FileOpen)->setShortcut(QKeySequence::Open);
    update_source_checks();
}

QAction* MainWindow::action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::build_menus() {
    QMenuBar* bar = menuBar();
    const auto add = [this](QMenu* m, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == kSeparator)
                m->addSeparator();
            else
                m->addAction(action(id));
        }
    };
    file_menu_ = bar->addMenu("&File");
    add(file_menu_, {cmd::FileOpen, cmd::OpenChart, cmd::NewChart, cmd::SelectNucleus, cmd::ImportEnsdf, kSeparator,
                     cmd::FileSaveAs, cmd::FileClose, kSeparator, cmd::Print, cmd::PrintPreview, cmd::PageSetup,
                     cmd::IncludeOnPage, kSeparator});
    recent_separator_ = file_menu_->addSeparator();
    file_menu_->addAction(action(cmd::Exit));
    connect(file_menu_, &QMenu::aboutToShow, this, [this] {
        rebuild_recent_menu();
        update_actions();
    });

    edit_menu_ = bar->addMenu("&Edit");
    add(edit_menu_,
        {cmd::EditUndo, kSeparator, cmd::EditCut, cmd::EditCopy, cmd::EditPaste, cmd::EditDelete, cmd::EditClear,
         kSeparator, cmd::EditFind, cmd::EditFindNext, cmd::EditReplace, kSeparator, cmd::SendBugReport});
    view_menu_ = bar->addMenu("&Selection");
    add(view_menu_, {cmd::SelectDataSet, cmd::ResetSelection, cmd::SelectLevels, cmd::SelectBands, kSeparator,
                     cmd::ViewLevel, cmd::ViewTable, cmd::ViewPlot, kSeparator, cmd::TableLevels, cmd::TableGammas,
                     cmd::TableBetas, cmd::TableAlphas, cmd::TableEC, kSeparator, cmd::AddWindow, cmd::GetReference});
    // The sort commands of the focused table's mode, with the direction
    // the next click gives.
    sort_menu_ = bar->addMenu("&Sorting");
    connect(sort_menu_, &QMenu::aboutToShow, this, [this] {
        sort_menu_->clear();
        ViewBase* v = active_view();
        if (!v) return;
        for (const table::MenuItem& item : v->sort_items()) {
            const int id = item.command;
            QAction* a = sort_menu_->addAction(QString::fromStdString(item.label), this, [this, id] { command(id); });
            a->setEnabled(v->handles(id));
        }
    });

    // The chart window's commands; its right button shows this menu too.
    chart_menu_ = bar->addMenu("&Chart");
    add(chart_menu_,
        {cmd::SetScale, cmd::ZoomIn, cmd::ZoomOut, kSeparator, cmd::DecayChain, cmd::ColourScheme, cmd::HideData,
         cmd::SelectField, kSeparator, cmd::BuildChart, cmd::CancelBuild, kSeparator, cmd::IdFontSize,
         cmd::TitleFontSize, cmd::DataFontSize, cmd::LegendTitleFontSize, cmd::LegendFontSize, kSeparator});
    // Printing the chart itself has texts of its own in this menu.
    for (const auto& [text, id] :
         {std::pair{"&Chart...", cmd::Print}, std::pair{"&Preview Chart...", cmd::PrintPreview}}) {
        QAction* a = chart_menu_->addAction(text, this, [this, id = id] { command(id); });
        a->setStatusTip(action(id)->statusTip());
        a->setData(id);
        chart_print_actions_.push_back(a);
    }
    add(chart_menu_, {cmd::PrintNavigation, cmd::PreviewNavigation, kSeparator, cmd::NavigationWindow, cmd::OpenEditor,
                      cmd::AddView, kSeparator, cmd::FileSave, cmd::FileSaveAs, cmd::SaveViewSize});

    QMenu* config = bar->addMenu("&Configuration");
    QMenu* data = config->addMenu("Nuclear data source");
    add(data, {cmd::InternetDatabase, cmd::LocalDatabase});
    QMenu* refs = config->addMenu("R&eference data source");
    add(refs, {cmd::InternetReferences, cmd::LocalReferences});
    add(config,
        {kSeparator, cmd::DebugMode, kSeparator, cmd::SaveViewSize, cmd::ResetSettings, kSeparator, cmd::LevelFontSize,
         cmd::GammaFontSize, cmd::DecayFontSize, cmd::TableFontSize, cmd::TableColumnWidth});
    connect(config, &QMenu::aboutToShow, this, [this] {
        update_source_checks();
        update_actions();
    });

    window_menu_ = bar->addMenu("&Window");
    connect(window_menu_, &QMenu::aboutToShow, this, [this] {
        window_menu_->clear();
        window_menu_->addAction("&Cascade", mdi_, &QMdiArea::cascadeSubWindows);
        window_menu_->addAction("&Tile", mdi_, &QMdiArea::tileSubWindows);
        window_menu_->addSeparator();
        int n = 0;
        for (QMdiSubWindow* w : mdi_->subWindowList()) {
            QAction* a = window_menu_->addAction(QString("&%1 %2").arg(++n).arg(w->windowTitle()));
            a->setCheckable(true);
            a->setChecked(w == mdi_->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
        }
    });

    QMenu* help = bar->addMenu("&Help");
    add(help, {cmd::Information, cmd::Help, cmd::StartPage, kSeparator, cmd::GetNews, cmd::ReportBug});

    for (QMenu* m : {edit_menu_, view_menu_, chart_menu_, help})
        connect(m, &QMenu::aboutToShow, this, &MainWindow::update_actions);
}

QMenu* MainWindow::view_menu(ViewKind kind) {
    if (kind != ViewKind::Chart) return nullptr;
    update_actions();
    return chart_menu_;
}

void MainWindow::update_source_checks() {
    action(cmd::InternetDatabase)->setChecked(core_.use_internet_db());
    action(cmd::LocalDatabase)->setChecked(!core_.use_internet_db());
    action(cmd::InternetReferences)->setChecked(core_.use_internet_nsr());
    action(cmd::LocalReferences)->setChecked(!core_.use_internet_nsr());
    action(cmd::DebugMode)->setChecked(core_.debug() != 0);
}

bool MainWindow::command_enabled(int id) const {
    if (std::find(std::begin(kShellCommands), std::end(kShellCommands), id) != std::end(kShellCommands)) return true;
    if (id >= cmd::Recent1 && id <= cmd::Recent6) return true;
    ViewBase* v = active_view();
    if (id == cmd::FileClose || id == cmd::SaveViewSize) return v != nullptr;
    return v && v->handles(id);
}

void MainWindow::update_actions() {
    ViewBase* v = active_view();
    for (auto& [id, a] : actions_) {
        a->setEnabled(command_enabled(id));
        // The view's switches (decay chain, hidden data) show whether they are on.
        if (const auto on = v ? v->checked(id) : std::nullopt) {
            a->setCheckable(true);
            a->setChecked(*on);
            view_switches_.insert(id);
        } else if (view_switches_.count(id)) {
            a->setChecked(false);
            a->setCheckable(false);
        }
    }
    for (QAction* a : chart_print_actions_) a->setEnabled(command_enabled(a->data().toInt()));
    const bool data_view =
        v && (v->kind() == ViewKind::LevelScheme || v->kind() == ViewKind::Table || v->kind() == ViewKind::Plot);
    view_menu_->menuAction()->setVisible(data_view);
    sort_menu_->menuAction()->setVisible(v && v->kind() == ViewKind::Table && !v->sort_items().empty());
    edit_menu_->menuAction()->setVisible(v && v->kind() == ViewKind::Editor);
    chart_menu_->menuAction()->setVisible(v && v->kind() == ViewKind::Chart);
    if (QAction* a = action(cmd::SaveViewSize))
        a->setText(qs(save_view_size_text(v ? std::optional<ViewKind>(v->kind()) : std::nullopt)));
}

void MainWindow::rebuild_recent_menu() {
    for (QAction* a : recent_actions_) {
        file_menu_->removeAction(a);
        a->deleteLater();
    }
    recent_actions_.clear();
    for (const RecentEntry& e : core_.recent_menu()) {
        auto* a = new QAction(escaped_label(e.label), file_menu_);
        a->setStatusTip(qs(find_command(e.command)->hint) + ": " + qs(e.path));
        a->setData(e.command);
        const int id = e.command;
        connect(a, &QAction::triggered, this, [this, id] { command(id); });
        file_menu_->insertAction(recent_separator_, a);
        recent_actions_.push_back(a);
    }
}

// ---------------------------------------------------------------------------
// Tool bar

void MainWindow::set_gadgets(std::optional<ViewKind> kind) {
    if (gadgets_set_ && (closing_ || kind == gadgets_kind_)) return;
    gadgets_set_ = true;
    gadgets_kind_ = kind;
    tool_bar_->clear();
    for (int id : toolbar_layout(kind)) {
        if (id == kSeparator)
            tool_bar_->addSeparator();
        else if (QAction* a = action(id))
            tool_bar_->addAction(a);
    }
}

std::vector<int> MainWindow::tool_bar_ids() const {
    std::vector<int> out;
    for (QAction* a : tool_bar_->actions()) out.push_back(a->isSeparator() ? kSeparator : a->data().toInt());
    return out;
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
    if (shown_ && windowState() == Qt::WindowNoState) normal_rect_ = QRect(pos(), size());
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (shown_ && windowState() == Qt::WindowNoState) normal_rect_ = QRect(pos(), size());
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!shown_) {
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
    for (const OpenRequest& r : core_.receive_handover(p, sink_, views().size())) open_request(r);
}

void MainWindow::open_by_name(const std::string& name, bool shift) {
    if (auto r = core_.cm_command_line(name, shift, sink_)) open_request(*r);
}

void MainWindow::drop_files(const std::vector<std::string>& paths) {
    for (const OpenRequest& r : core_.drop_files(paths, sink_)) open_request(r);
}

ViewBase* MainWindow::open_request(const OpenRequest& r) {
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
    ViewBase* v = open_view(d, r.template_index);
    if (!v) close_document(d);
    return v;
}

ViewBase* MainWindow::open_view(Document* doc, std::size_t t) {
    if (!doc || t >= kTemplates.size()) return nullptr;
    show_start_page(false);
    ViewBase* view = nullptr;
    switch (kTemplates[t].view) {
    case ViewKind::Chart: {
        auto* chart = new ChartView(*this, *doc, t);
        // A close of the main window asked for during a build happens when it ends.
        connect(chart, &ChartView::build_finished, this, [this] {
            if (close_after_build_)
                QTimer::singleShot(0, this, [this] {
                    close_after_build_ = false;
                    close();
                });
        });
        view = chart;
        break;
    }
    case ViewKind::Editor: view = new EditorView(*this, *doc, t); break;
    case ViewKind::LevelScheme:
    case ViewKind::Table:
    case ViewKind::Plot: view = new CommonView(*this, *doc, t); break;
    }
    const ViewFrame f = frame_new_view(core_.settings(), view->kind(), height(), width());
    auto* frame = new ChildFrame(*this, view);
    const int step = 26 * static_cast<int>(mdi_->subWindowList().size() % 8);
    mdi_->addSubWindow(frame);
    frame->resize(std::max(f.width, 100), std::max(f.height, 80));
    frame->move(step, step);  // cascaded
    view->setup_window();
    frame->setWindowTitle(view->title());
    if (f.maximized)
        frame->showMaximized();
    else
        frame->show();
    mdi_->setActiveSubWindow(frame);
    view_activated(frame);
    if (auto* e = qobject_cast<EditorView*>(view)) {
        connect(e->editor(), &QPlainTextEdit::copyAvailable, this, &MainWindow::update_actions);
        connect(e->editor(), &QPlainTextEdit::undoAvailable, this, &MainWindow::update_actions);
    }
    return view;
}

ViewHandover MainWindow::get_prev() {
    ViewHandover h = std::move(prev_);
    prev_ = ViewHandover{};
    return h;
}

ViewBase* MainWindow::find_view(Document* doc, std::string_view prefix) {
    for (ViewBase* v : doc->views())
        if (view_name_matches(v->name(), prefix)) return v;
    return nullptr;
}

void MainWindow::focus_view(ViewBase* view) {
    // The switch that found this view handed nothing over.
    prev_ = ViewHandover{};
    if (QMdiSubWindow* f = frame_of(view)) {
        mdi_->setActiveSubWindow(f);
        view->setFocus();
    }
}

void MainWindow::title_changed(ViewBase* view) {
    if (QMdiSubWindow* f = frame_of(view)) f->setWindowTitle(view->title());
}

QMdiSubWindow* MainWindow::frame_of(ViewBase* v) const {
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (w->widget() == v) return w;
    return nullptr;
}

std::vector<ViewBase*> MainWindow::views() const {
    std::vector<ViewBase*> out;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (ViewBase* v = view_of(w)) out.push_back(v);
    return out;
}

ViewBase* MainWindow::active_view() const {
    QMdiSubWindow* w = mdi_->activeSubWindow();
    if (!w) w = last_active_;
    return view_of(w);
}

void MainWindow::view_activated(QMdiSubWindow* w) {
    if (w) last_active_ = w;
    if (ViewBase* v = view_of(w)) set_gadgets(v->kind());
    update_actions();
}

void MainWindow::child_closing(ViewBase* view, bool maximized) {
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
    for (ViewBase* v : doc->views())
        if (QMdiSubWindow* f = frame_of(v)) frames.push_back(f);
    for (QMdiSubWindow* f : frames) f->close();
    if (doc->views().empty()) remove_empty_documents();
}

// ---------------------------------------------------------------------------
// Closing

void MainWindow::closeEvent(QCloseEvent* e) {
    for (ViewBase* v : views())
        if (auto* c = qobject_cast<ChartView*>(v); c && c->building()) close_after_build_ = true;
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

void MainWindow::command(int id) {
    if (!command_enabled(id)) return;
    if (id >= cmd::Recent1 && id <= cmd::Recent6) {
        const bool shift = shift_held();
        if (auto r = core_.cm_recent(id - cmd::Recent1 + 1, shift, sink_)) open_request(*r);
        return;
    }
    switch (id) {
    case cmd::FileOpen: cm_file_open(); break;
    case cmd::OpenChart: cm_open_chart(); break;
    case cmd::SelectNucleus: cm_select_nucleus(); break;
    case cmd::Exit: close(); break;
    case cmd::FileClose:
        if (ViewBase* v = active_view()) close_document(&v->document());
        break;
    case cmd::InternetDatabase:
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
        if (ViewBase* v = active_view()) v->command(id);
        break;
    }
    update_source_checks();
    update_actions();
}

void MainWindow::cm_file_open() {
    FileRequest r;
    r.caption = "Open";
    r.directory = qs(core_.settings().cwd());
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < kTemplates.size() && i < 40; ++i) {
        QString patterns = qs(kTemplates[i].filter);
        patterns.replace(';', ' ');
        r.filters << qs(kTemplates[i].description) + " (" + patterns + ")";
        shown.push_back(i);
    }
    r.filters << "All files (*)";
    r.selected_filter = 1;
    const auto c = presenter_->open_file(r);
    if (!c) return;
    const std::string path = ss(QDir::fromNativeSeparators(c->path));
    if (c->filter >= static_cast<int>(shown.size())) {
        // "All files": the name chooses the view, as on the command line.
        open_by_name(path);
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
    FileRequest r{"Open chart", qs(core_.app_dir()), "blank.chr", dialog_filters("Nuclide charts (*.chr)|*.CHR|"), 0};
    if (const auto c = presenter_->open_file(r)) open_by_name(ss(c->path));
}

void MainWindow::cm_show_database() {
    const DatabaseDialog d = core_.catalog_dialog();
    presenter_->show(Diagnostic{d.prompt_caption, d.prompt_text, Severity::Information});
    FileRequest r{"Open", qs(d.directory), qs(d.proposed_name), dialog_filters(d.filter), 0};
    const auto c = presenter_->open_file(r);
    if (!c) return;
    const std::string path = ss(QDir::fromNativeSeparators(c->path));
    if (!core_.choose_local_catalog(path, sink_)) return;
    auto catalog = std::make_unique<ensdf::Catalog>();
    if (catalog->Open(path, sink_)) {
        catalog_ = std::move(catalog);
    } else {
        catalog_.reset();
    }
    if (nuc_list_) nuc_list_->set_catalog(catalog_.get());
    if (catalog_) show_start_page(false);  // a database is in use now
}

void MainWindow::cm_show_nsr_database() {
    const DatabaseDialog d = core_.nsr_dialog();
    presenter_->show(Diagnostic{d.prompt_caption, d.prompt_text, Severity::Information});
    FileRequest r{"Open", qs(d.directory), qs(d.proposed_name), dialog_filters(d.filter), 0};
    if (const auto c = presenter_->open_file(r)) core_.choose_local_nsr(ss(QDir::fromNativeSeparators(c->path)));
}

void MainWindow::cm_select_nucleus() {
    bool dialog_done = false;
    for (;;) {
        const CatalogPlan plan = core_.select_nucleus(catalog_ != nullptr, dialog_done, sink_);
        switch (plan.step) {
        case CatalogStep::ShowNuclideList: show_nuclide_window(); return;
        case CatalogStep::OpenCatalog: {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            auto catalog = std::make_unique<ensdf::Catalog>();
            const bool ok = catalog->Open(plan.path, sink_);
            QApplication::restoreOverrideCursor();
            if (!ok) return;
            catalog_ = std::move(catalog);
            show_nuclide_window();
            return;
        }
        case CatalogStep::RequestCatalog: internet().start(remote::kCatalog, plan.path); return;
        case CatalogStep::ChooseLocalDatabase:
            cm_show_database();
            dialog_done = true;
            continue;
        case CatalogStep::Cancelled: return;
        }
    }
}

void MainWindow::show_nuclide_window() {
    if (!nuc_list_) {
        nuc_list_ = new ensdf::qt::NuclideListWindow(catalog_.get(), sink_, this);
        // The mass number of the nuclide last opened, else the catalog's first.
        const int last = core_.settings().get_int(key::LastMassNumber);
        nuc_list_->set_mass_number(last >= 1 && last <= ensdf::kCatalogMaxMass ? last
                                   : catalog_                                  ? first_listed_mass(*catalog_, 0)
                                                                               : 1);
        connect(nuc_list_, &ensdf::qt::NuclideListWindow::chosen, this, &MainWindow::nuclide_chosen);
        nuc_list_->move(geometry().topLeft() + QPoint(40, 80));
    } else {
        nuc_list_->set_catalog(catalog_.get());
    }
    nuc_list_->show();
    nuc_list_->raise();
    nuc_list_->activateWindow();
}

void MainWindow::nuclide_chosen(int A, int Z, int kind) {
    (void)core_.settings().set(key::LastMassNumber, std::to_string(A));
    ensdf::Store store(core_.catalog_dir().value_or(""));
    store.define = [this](ensdf::Store& s) {
        cm_show_database();
        if (core_.catalog_dir()) s.set_root(*core_.catalog_dir());
    };
    const ensdf::NuclideChoice c = ensdf::choose_nuclide(A, Z, kind, core_.use_internet_db(), store, sink_);
    switch (c.action) {
    case ensdf::NuclideChoice::Action::Local: open_by_name(c.path); break;
    case ensdf::NuclideChoice::Action::Remote:
        // Asked for by the names of the server's tree, which are those of the
        // local database: a server on a file system that tells letter case
        // apart would not find the lower-cased names.
        fetch_data_file(ensdf::relative_path(kind, A, Z));
        break;
    case ensdf::NuclideChoice::Action::None: break;
    }
}

InternetSource& MainWindow::internet() {
    if (!internet_) {
        internet_ = new InternetSource(core_.settings(), this);
        connect(internet_, &InternetSource::progress, this,
                [this](const QString& text) { statusBar()->showMessage(text); });
        connect(internet_, &InternetSource::arrived, this, &MainWindow::transfer_arrived);
        connect(internet_, &InternetSource::failed, this, &MainWindow::transfer_failed);
    }
    return *internet_;
}

ReferenceFrame& MainWindow::references() {
    if (!references_) {
        references_ = new ReferenceFrame(core_, *presenter_, sink_, this);
        references_->set_fetch_authors([this] { internet().start(remote::kAuthorList, "authors0.lis"); });
    }
    return *references_;
}

void MainWindow::show_references(const std::string& keyref) { references().show_keyref(keyref); }

void MainWindow::fetch_data_file(const std::string& remote) {
    const std::string target = internet().target(remote::kDataFile, remote);
    // A file open in a document is never rewritten underneath it: its view
    // comes to the front instead.
    for (const auto& d : docs_)
        if (!target.empty() && d->path() == target && !d->views().empty()) {
            focus_view(d->views().front());
            return;
        }
    internet().start(remote::kDataFile, remote);
}

void MainWindow::transfer_arrived(int kind, const QString& path) {
    statusBar()->clearMessage();
    const std::string p = ss(path);
    switch (kind) {
    case remote::kCatalog: {
        auto catalog = std::make_unique<ensdf::Catalog>();
        if (!catalog->Open(p, sink_)) return;
        catalog_ = std::move(catalog);
        show_nuclide_window();
        break;
    }
    case remote::kDataFile:
        core_.note_received_file(p);
        open_by_name(p);
        break;
    case remote::kAuthorList: references().author_list_arrived(path); break;
    default: break;
    }
    update_actions();
}

void MainWindow::transfer_failed(int kind, const QString& message) {
    statusBar()->clearMessage();
    if (kind == remote::kAuthorList && references_) references_->author_list_failed();
    // A server's "-ERROR" answer is its own message, not a network failure.
    const bool refused = remote::refused_reply(ss(message)).has_value();
    sink_.report(refused ? std::string(remote::kRefusedCaption) : "Kestrova - Network Error", ss(message),
                 Severity::Error);
}

void MainWindow::cm_report_bug() {
    ScreenFacts facts;
    if (QScreen* s = screen()) {
        facts.width = s->geometry().width();
        facts.height = s->geometry().height();
        facts.bits_per_pixel = s->depth();
    }
    if (auto r = core_.report_bug(facts, std::time(nullptr), sink_)) open_request(*r);
}

// "Get News" on the line protocol: the answer of the news server is kept as
// "news.txt" in the application directory and shown in the editor. A refusal
// ("-ERROR...") is shown as the server's message and nothing is written.
void MainWindow::cm_get_news() {
    const remote::Endpoint e = remote::endpoint(core_.settings(), remote::kNews);
    std::string reply, error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = remote::ask_line_server(e.host, e.port, "Get News", reply, error);
    QApplication::restoreOverrideCursor();
    statusBar()->clearMessage();
    if (!ok) {
        sink_.report("Kestrova - Network Error", error, Severity::Error);
        return;
    }
    if (const auto refused = remote::refused_reply(reply)) {
        sink_.report(std::string(remote::kRefusedCaption), *refused, Severity::Error);
        return;
    }
    const std::string path = *remote::local_target(remote::kNews, core_.app_dir(), "");
    if (!nsr::write_file_atomic(path, reply, error)) {
        sink_.report("Kestrova - File error", error, Severity::Error);
        return;
    }
    open_by_name(path);
}

void MainWindow::cm_save_view_size() {
    ViewBase* v = active_view();
    QMdiSubWindow* f = v ? frame_of(v) : nullptr;
    if (!f) return;
    // A level view writes its client size and its column positions.
    if (auto* level = f->findChild<levelscheme::qt::LevelView*>()) {
        level->scheme().save_view_size();
        return;
    }
    const QSize s = f->isMaximized() ? f->normalGeometry().size() : f->size();
    save_view_size(core_.settings(), v->kind(), s.height(), s.width());
}

void MainWindow::cm_reset_settings() {
    const ViewFontSizes sizes = core_.reset_to_default_settings();
    if (ViewBase* v = active_view()) {
        v->set_font_sizes(sizes);
        if (QMdiSubWindow* f = frame_of(v))
            if (auto* level = f->findChild<levelscheme::qt::LevelView*>()) {
                level->scheme().reset_columns();
                level->viewport()->update();
            }
    }
}

// ---------------------------------------------------------------------------
// The way to data: start page, import, sample

namespace {

constexpr const char* kImportCaption = "Import ENSDF files";

// Shows an import's progress in a dialog whose Cancel stops it.
class DialogObserver final : public ensdf::ImportObserver {
public:
    DialogObserver(QProgressDialog& dialog, MainWindow& window) : dialog_(dialog), window_(window) {}
    void started(std::size_t files) override {
        dialog_.setMaximum(static_cast<int>(files) + 1);  // the last step puts the database in place
        dialog_.setValue(0);
    }
    void file_read(std::size_t done, std::size_t total, const std::string& path, long) override {
        dialog_.setLabelText(QString("Reading %1 (%2 of %3)")
                                 .arg(qs(common::last_component(path)))
                                 .arg(static_cast<qulonglong>(done))
                                 .arg(static_cast<qulonglong>(total)));
        dialog_.setValue(static_cast<int>(done));
        emit window_.importProgress(static_cast<int>(done), static_cast<int>(total));
    }
    bool cancel_requested() override {
        QCoreApplication::processEvents();
        return dialog_.wasCanceled();
    }

private:
    QProgressDialog& dialog_;
    MainWindow& window_;
};

}  // namespace

bool MainWindow::start_page_shown() const { return central_->currentWidget() == start_page_; }

void MainWindow::show_start_page(bool show) {
    if (show) {
        const DatabaseState st = database_state(core_);
        start_page_->set_reason(st.usable ? QString() : qs(st.reason));
        start_page_->set_sample_available(
            sample_sources(common::directory_of(common::current_executable())).has_value());
    }
    central_->setCurrentWidget(show ? static_cast<QWidget*>(start_page_) : mdi_);
}

void MainWindow::check_database() {
    if (!database_state(core_).usable && views().empty()) show_start_page(true);
}

bool MainWindow::use_catalog(const std::string& path) {
    if (!core_.choose_local_catalog(path, sink_)) return false;
    auto catalog = std::make_unique<ensdf::Catalog>();
    if (!catalog->Open(path, sink_)) {
        catalog_.reset();
        if (nuc_list_) nuc_list_->set_catalog(nullptr);
        return false;
    }
    catalog_ = std::move(catalog);
    if (nuc_list_) nuc_list_->set_catalog(catalog_.get());
    update_source_checks();
    return true;
}

void MainWindow::cm_import_ensdf() {
    FileRequest r;
    r.caption = "Import ENSDF files";
    r.directory = qs(core_.settings().cwd());
    r.filters << "ENSDF files (ensdf.* *.ens *.ENS *.enx *.ENX *.dat *.DAT)"
              << "All files (*)";
    r.selected_filter = 1;
    const QStringList chosen = presenter_->open_files_or_folder(r);
    if (chosen.isEmpty()) return;
    std::vector<std::string> sources;
    for (const QString& c : chosen) sources.push_back(ss(QDir::fromNativeSeparators(c)));
    if (import_sources(sources)) show_nuclide_window();
}

bool MainWindow::import_sources(const std::vector<std::string>& sources, const std::string& root_or_empty) {
    const std::string root = root_or_empty.empty() ? import_root(core_) : root_or_empty;
    QProgressDialog dialog("Reading the ENSDF files...", "Cancel", 0, 1, this);
    dialog.setObjectName("importProgress");
    dialog.setWindowTitle(kImportCaption);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.show();
    import_progress_ = &dialog;
    DialogObserver observer(dialog, *this);
    ensdf::ImportOptions options;
    options.sources = sources;
    options.root = root;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ensdf::ImportResult result = ensdf::import_ensdf(options, &observer);
    QApplication::restoreOverrideCursor();
    import_progress_ = nullptr;
    dialog.hide();
    switch (result.outcome) {
    case ensdf::ImportOutcome::Done: break;
    case ensdf::ImportOutcome::Cancelled:
        statusBar()->showMessage("Import cancelled; the database \"" + qs(result.root) + "\" is as it was");
        return false;
    case ensdf::ImportOutcome::Refused:
    case ensdf::ImportOutcome::IoFailed:
        sink_.report(kImportCaption, result.error + "; the database \"" + result.root + "\" is as it was",
                     Severity::Error);
        return false;
    case ensdf::ImportOutcome::NotPublished: sink_.report(kImportCaption, result.error, Severity::Error); return false;
    }
    for (const std::string& note : result.notes) sink_.record(Diagnostic{kImportCaption, note, Severity::Information});
    if (!use_catalog(ensdf::catalog_file_of(result.root))) return false;
    statusBar()->showMessage(QString("Imported %1 data sets of %2 nuclides from %3 files into \"%4\"")
                                 .arg(result.datasets)
                                 .arg(static_cast<qulonglong>(result.nuclides))
                                 .arg(result.files)
                                 .arg(qs(result.root)));
    show_start_page(false);
    return true;
}

bool MainWindow::open_sample_database() {
    const std::string root = sample_root(core_);
    const std::string catalog = ensdf::catalog_file_of(root);
    if (!common::readable_file(catalog)) {
        const auto sample = sample_sources(common::directory_of(common::current_executable()));
        if (!sample) {
            sink_.report(std::string(kAppTitle), "The sample files of Kestrova cannot be found.", Severity::Error);
            return false;
        }
        if (!import_sources({*sample}, root)) return false;
    } else if (!use_catalog(catalog)) {
        return false;
    }
    show_start_page(false);
    show_nuclide_window();
    return true;
}

void MainWindow::cm_choose_database_folder() {
    const std::string start = core_.catalog_dir().value_or(core_.app_dir());
    const auto dir = presenter_->choose_folder("Choose a database folder", qs(start));
    if (!dir) return;
    const std::string catalog = ensdf::catalog_file_of(ss(QDir::fromNativeSeparators(*dir)));
    if (!common::readable_file(catalog)) {
        sink_.report(std::string(kAppTitle),
                     "The folder \"" + ss(*dir) +
                         "\" holds no catalog.log: it is not a Kestrova database.\nImport ENSDF files into it to "
                         "make one.",
                     Severity::Error);
        return;
    }
    if (!use_catalog(catalog)) return;
    show_start_page(false);
    show_nuclide_window();
}

}  // namespace kestrova::shell::qt
