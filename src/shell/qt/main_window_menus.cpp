// The main window's actions, menus and tool bar: one action per command of
// the command table, enabled by the focused view; the view's switches show
// whether they are on.

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <functional>
#include <set>
#include <utility>

#include "shell/commands.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/start_page.hpp"
#include "shell/view_support.hpp"

namespace kestrova::shell::qt {

namespace {

// Doubles each ampersand, so a label such as "A&B" shows its ampersand instead of Qt making the
// next letter a mnemonic. Only the recent-file entries use it.
QString escaped_label(const std::string& label) { return qs(label).replace("&", "&&"); }

}  // namespace

// Makes one action per command-table entry, stored in actions_ by id, with the window as parent.
// Recent1 and AlwaysNewWindow get no action here, so action() returns null for them. The recent
// entries get their own actions in rebuild_recent_menu. An entry with empty text is labelled with
// its button text. The id kept in the action's data is read back by tool_bar_ids and
// command_states.
void MainWindow::build_actions() {
    for (const Command& c : command_table()) {
        if (c.id == cmd::Recent1 || c.id == cmd::AlwaysNewWindow) continue;
        auto* a = new QAction(qs(c.text.empty() ? c.button : c.text), this);
        a->setStatusTip(qs(c.hint));
        a->setToolTip(qs(c.hint));
        if (!c.button.empty()) a->setIconText(qs(c.button));
        a->setData(c.id);
        // The lambda captures the id by value, so every trigger reaches command() with this
        // entry's id.
        const int id = c.id;
        connect(a, &QAction::triggered, this, [this, id] { command(id); });
        actions_[c.id] = a;
    }
    // The two groups are exclusive by default, so checking Local unchecks Internet in the same
    // pair. update_source_checks then sets the starting state from core_.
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
    // Dereferences action() without a null check, so all five of these ids must be in the command
    // table.
    update_source_checks();
}

// Returns nullptr for an id that has no action, such as the two skipped in build_actions.
QAction* MainWindow::action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Each menu is filled from a list of ids in which kSeparator stands for a separator line. The
// Sorting and Window menus are refilled in aboutToShow, so their contents follow the focused view
// and the open sub-windows at the moment they open.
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
    // rebuild_recent_menu inserts the recent entries before this separator, so they sit between
    // the printing group and Exit.
    recent_separator_ = file_menu_->addSeparator();
    file_menu_->addAction(action(cmd::Exit));
    // The recent list is rebuilt each time File opens. This lambda also calls update_actions, so
    // File is left out of the loop at the end.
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
    // Cleared and refilled on every show from the active view's sort_items. With no active view
    // the menu stays empty. Each item is enabled only when that view handles its command.
    connect(sort_menu_, &QMenu::aboutToShow, this, [this] {
        sort_menu_->clear();
        ViewBase* v = active_view();
        if (!v) return;
        for (const table::MenuItem& item : v->sort_items()) {
            const int id = item.command;
            QAction* a = sort_menu_->addAction(QString::fromStdString(item.label), this, [this, id] { command(id); });
            a->setData(id);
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
        // These two actions reuse the Print and PrintPreview ids but carry the chart's own texts.
        // They are not in actions_, so update_actions enables them separately through
        // chart_print_actions_. The status tip is copied from the shared action.
        QAction* a = chart_menu_->addAction(text, this, [this, id = id] { command(id); });
        a->setStatusTip(action(id)->statusTip());
        a->setData(id);
        chart_print_actions_.push_back(a);
    }
    // FileSaveAs and SaveViewSize also appear in other menus as the same QAction objects, so their
    // enabled state and text change everywhere at once.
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
    // The source and debug checks are read again from core_ before the menu shows.
    connect(config, &QMenu::aboutToShow, this, [this] {
        update_source_checks();
        update_actions();
    });

    window_menu_ = bar->addMenu("&Window");
    // Rebuilt on each show: Cascade, Tile, then one checkable entry per sub-window, numbered from
    // 1 as a mnemonic, with the active one checked. For example, windows titled A and B give "&1
    // A" and "&2 B".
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
    add(help, {cmd::Information, cmd::Help, cmd::StartPage, cmd::OpenSample, kSeparator, cmd::GetNews, cmd::ReportBug});

    // File and Configuration are not in this list because their own aboutToShow lambdas already
    // call update_actions.
    for (QMenu* m : {edit_menu_, view_menu_, chart_menu_, help})
        connect(m, &QMenu::aboutToShow, this, &MainWindow::update_actions);
}

// Returns the chart menu, after refreshing enabled states, only for a view kind whose entry has
// chart_menu set. Returns null for an unknown kind or any other kind.
QMenu* MainWindow::view_menu(ViewKind kind) {
    const ViewKindEntry* k = view_kind(kind);
    if (!k || !k->chart_menu) return nullptr;
    update_actions();
    return chart_menu_;
}

// Each Local action is set to the negation of its Internet action, so exactly one of each pair is
// checked. Debug is checked for any nonzero debug level.
void MainWindow::update_source_checks() {
    action(cmd::InternetDatabase)->setChecked(core_.use_internet_db());
    action(cmd::LocalDatabase)->setChecked(!core_.use_internet_db());
    action(cmd::InternetReferences)->setChecked(core_.use_internet_nsr());
    action(cmd::LocalReferences)->setChecked(!core_.use_internet_nsr());
    action(cmd::DebugMode)->setChecked(core_.debug() != 0);
}

// Enables each action by command_enabled. When the active view reports a state for an id, that
// action becomes checkable, takes the state, and is recorded in view_switches_. When no view
// reports it any more, an action once recorded is unchecked and made plain again. Actions never
// recorded keep their check state, which keeps the data-source and debug checks intact.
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
    const ViewKindEntry* k = v ? view_kind(v->kind()) : nullptr;
    // With no active view, all four menus are hidden. Sorting is also hidden when the view offers
    // no sort items.
    view_menu_->menuAction()->setVisible(k && k->selection_menu);
    sort_menu_->menuAction()->setVisible(k && k->sorting_menu && !v->sort_items().empty());
    edit_menu_->menuAction()->setVisible(k && k->edit_menu);
    chart_menu_->menuAction()->setVisible(k && k->chart_menu);
    // The Save View Size text depends on the active view's kind, and on nullopt when no view is
    // active.
    if (QAction* a = action(cmd::SaveViewSize))
        a->setText(qs(save_view_size_text(v ? std::optional<ViewKind>(v->kind()) : std::nullopt)));
}

// The old recent actions are taken out of the menu and passed to deleteLater, which frees them
// from the event loop rather than at once. The new ones are inserted before recent_separator_ in
// the order core_ gives, and each status tip is the command hint followed by the path.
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
    // The first call always builds the tool bar. Later calls rebuild it only when the kind
    // changes, and never while closing_ is set. Ids with no action are skipped.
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

// Reads the tool bar back in order, giving kSeparator for a separator and the stored command id
// for any other action.
std::vector<int> MainWindow::tool_bar_ids() const {
    std::vector<int> out;
    for (QAction* a : tool_bar_->actions()) out.push_back(a->isSeparator() ? kSeparator : a->data().toInt());
    return out;
}

}  // namespace kestrova::shell::qt

namespace kestrova::shell::qt {

// Refreshes the actions first, then walks the menu bar and the tool bar depth-first. The seen set
// reports each QAction once, even one that sits in several menus or on the tool bar. The walk
// needs std::function because the lambda calls itself for submenus.
std::vector<MainWindow::CommandState> MainWindow::command_states() {
    update_actions();
    std::vector<CommandState> out;
    std::set<QAction*> seen;
    std::function<void(const QList<QAction*>&)> add = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->isSeparator() || !seen.insert(a).second) continue;
            if (QMenu* m = a->menu()) {
                // Hidden menus, such as Sorting for a view without sort items, are not walked.
                if (a->isVisible()) {
                    // Menus filled as they open are filled now.
                    emit m->aboutToShow();
                    add(m->actions());
                }
                continue;
            }
            // Entries without data, such as Cascade, Tile and the window list, are left out.
            if (!a->data().isValid()) continue;
            const int id = a->data().toInt();
            CommandState c;
            c.id = id;
            c.text = a->text();
            c.shortcut = a->shortcut().toString();
            c.enabled = a->isEnabled();
            // checked stays unset for an action that is not checkable.
            if (a->isCheckable()) c.checked = a->isChecked();
            c.handled = command_handled(id);
            out.push_back(c);
        }
    };
    add(menuBar()->actions());
    add(tool_bar_->actions());
    return out;
}

}  // namespace kestrova::shell::qt
