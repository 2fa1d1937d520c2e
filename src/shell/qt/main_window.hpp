#pragma once
// The main frame: title "Kestrova", menus, tool bar, status bar with the
// commands' hints, and the MDI area with one child frame per view. It owns
// the documents, carries out what AppCore decides (which file to open with
// which template), and answers the shell's commands.

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "ensdf/store.hpp"
#include "shell/app_core.hpp"
#include "shell/open_by_name.hpp"
#include "shell/qt/message_presenter.hpp"
#include "shell/qt/views.hpp"

class QAction;
class QActionGroup;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressDialog;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace kestrova::ensdf::qt {
class NuclideListWindow;
}

namespace kestrova::shell::qt {

class StartPage;
class InternetSource;
class ReferenceFrame;

// Whether Shift is held now: a file opened by name opens as a table.
bool shift_held();

class MainWindow final : public QMainWindow, public ViewHost {
    Q_OBJECT
public:
    MainWindow(AppCore& core, MessagePresenter& presenter, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the window as the settings say: "XYHW", maximized when
    // "Maximized" began with "y" at start-up.
    void show_initial();

    // ---- opening files ----
    // Opens the pending names of the command line.
    void do_command_line();
    // A request from a later start of the program.
    void receive_handover(const QByteArray& payload);
    // Opens one file by name (recent files, charts, the nuclide window).
    void open_by_name(const std::string& name, bool shift = false);
    // Carries out a decision of AppCore: a document and its first view.
    ViewBase* open_request(const OpenRequest& r, ViewHandover h = {});
    // Dropped files.
    void drop_files(const std::vector<std::string>& paths);

    // ---- commands ----
    void command(int id);
    bool command_enabled(int id) const;
    // Whether a handler for `id` is installed: the frame's own, or the
    // focused view's (enabled now or not).
    bool command_handled(int id) const;
    // Every command the menu bar and the tool bar offer now, as the window
    // holds it (menus and switches brought up to date first).
    struct CommandState {
        int id = 0;
        QString text;
        QString shortcut;
        bool enabled = false;
        std::optional<bool> checked;
        bool handled = false;
    };
    std::vector<CommandState> command_states();
    QAction* action(int id) const;
    // Rebuilds the recent-files entries of the File menu (as when it opens).
    void rebuild_recent_menu();
    const std::vector<QAction*>& recent_actions() const { return recent_actions_; }
    QMenu* file_menu() const { return file_menu_; }
    QToolBar* tool_bar() const { return tool_bar_; }
    // The tool bar's command ids in order (separators as 0).
    std::vector<int> tool_bar_ids() const;

    // ---- the way to data ----
    // Imports ENSDF files or folders into `root` (by default the configured
    // local database, else a new one in the application directory) with a
    // progress dialog and Cancel, then makes it the local database in use.
    // A failed or cancelled import leaves the database in use as it was.
    bool import_sources(const std::vector<std::string>& sources, const std::string& root = {});
    // The start page: shown while no usable database is configured, and
    // from the Help menu.
    void show_start_page(bool show);
    bool start_page_shown() const;
    StartPage* start_page() const { return start_page_; }
    // Shows the start page when the configured database cannot be used.
    void check_database();
    // Imports the bundled sample (once) and uses it.
    bool open_sample_database();
    // The progress dialog of the import running, for tests.
    QProgressDialog* import_progress() const { return import_progress_; }

    // ---- state for tests and diagnostics ----
    QMdiArea* mdi() const { return mdi_; }
    std::vector<ViewBase*> views() const;
    ViewBase* active_view() const;
    const std::vector<std::shared_ptr<Document>>& documents() const { return docs_; }
    ensdf::qt::NuclideListWindow* nuclide_window() const { return nuc_list_; }
    const ensdf::Catalog* catalog() const { return catalog_.get(); }
    QMdiSubWindow* frame_of(ViewBase* v) const;
    // The transfers of the Internet source (made on first use).
    InternetSource& internet();
    // The reference window and author search (made on first use).
    ReferenceFrame& references();

    // ---- ViewHost ----
    AppCore& core() override { return core_; }
    DiagnosticSink& sink() override { return sink_; }
    MessagePresenter& presenter() override { return *presenter_; }
    QWidget* main_widget() override { return this; }
    ViewBase* open_view(Document* doc, std::size_t template_index, ViewHandover h = {}) override;
    ViewBase* open_file(const OpenRequest& request, ViewHandover h = {}) override {
        return open_request(request, std::move(h));
    }
    ViewBase* find_view(Document* doc, std::string_view prefix) override;
    void focus_view(ViewBase* view) override;
    void title_changed(ViewBase* view) override;
    void show_references(const std::string& keyref) override;
    void open_file(const std::string& path) override { open_by_name(path); }
    QMenu* view_menu(ViewKind kind) override;
    QMenu* chart_menu() const { return chart_menu_; }

signals:
    void firstShown();
    // Source file `done` of `total` of an import has been read.
    void importProgress(int done, int total);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    // A kind of view: how it is made, and which menus come with it.
    struct ViewKindEntry {
        ViewKind kind;
        ViewBase* (*make)(MainWindow& w, Document& doc, std::size_t template_index);
        bool selection_menu = false;  // "&Selection" (data-set views)
        bool sorting_menu = false;    // "&Sorting" (tables)
        bool edit_menu = false;       // "&Edit" (the editor)
        bool chart_menu = false;      // "&Chart"
    };
    // Every kind of view, the only place that tells them apart.
    static std::span<const ViewKindEntry> view_kinds();
    static const ViewKindEntry* view_kind(ViewKind kind);

private:
    friend class ChildFrame;

    ViewBase* make_view(ViewKind kind, Document& doc, std::size_t template_index);
    // A chart view's build ended: a close of the window asked for during
    // the build happens now.
    void chart_build_finished();

    void build_actions();
    void build_menus();
    void update_actions();
    void view_activated(QMdiSubWindow* w);
    void set_gadgets(std::optional<ViewKind> kind);
    void child_closing(ViewBase* view, bool maximized);
    void remove_empty_documents();
    void close_document(Document* doc);
    void delete_frames();

    void cm_file_open();
    void cm_open_chart();
    void cm_new_chart();
    void cm_show_database();
    void cm_show_nsr_database();
    void cm_select_nucleus();
    void show_nuclide_window();
    void nuclide_chosen(int A, int Z, int kind);
    void cm_report_bug();
    void cm_get_news();
    void cm_import_ensdf();
    void cm_choose_database_folder();
    bool use_catalog(const std::string& path);
    void fetch_data_file(const std::string& remote);
    void transfer_arrived(int kind, const QString& path);
    void transfer_failed(int kind, const QString& message);
    void cm_save_view_size();
    void cm_reset_settings();
    void update_source_checks();

    AppCore& core_;
    MessagePresenter* presenter_;
    PresenterSink sink_;
    QMdiArea* mdi_ = nullptr;
    QStackedWidget* central_ = nullptr;
    StartPage* start_page_ = nullptr;
    QProgressDialog* import_progress_ = nullptr;
    QToolBar* tool_bar_ = nullptr;
    QMenu* file_menu_ = nullptr;
    QMenu* view_menu_ = nullptr;
    QMenu* chart_menu_ = nullptr;  // shown for chart views
    QMenu* sort_menu_ = nullptr;
    QMenu* edit_menu_ = nullptr;
    QMenu* window_menu_ = nullptr;
    QAction* recent_separator_ = nullptr;  // the separator above "E&xit"
    std::map<int, QAction*> actions_;
    std::set<int> view_switches_;                // commands a view has shown as switches
    std::vector<QAction*> chart_print_actions_;  // "&Chart...", "&Preview Chart..."
    std::vector<QAction*> recent_actions_;
    std::vector<std::shared_ptr<Document>> docs_;
    std::optional<ViewKind> gadgets_kind_;
    bool gadgets_set_ = false;
    bool closing_ = false;
    bool close_after_build_ = false;  // the window closes when the chart build ends
    bool shown_ = false;
    std::unique_ptr<ensdf::Catalog> catalog_;
    ensdf::qt::NuclideListWindow* nuc_list_ = nullptr;
    InternetSource* internet_ = nullptr;
    QToolButton* transfer_cancel_ = nullptr;  // in the status bar while a transfer runs
    bool fetch_shift_ = false;                // Shift was held when the nuclide's file was asked for
    ReferenceFrame* references_ = nullptr;
    QPointer<QMdiSubWindow> last_active_;
    QRect normal_rect_;  // the placement "XYHW" keeps while the window is maximized
};

}  // namespace kestrova::shell::qt
