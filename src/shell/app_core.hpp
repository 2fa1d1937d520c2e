#pragma once
// What exists once per run of the program, without the windows: the
// application directory and its settings file, the debug log, the choice of
// data sources, the names waiting to be opened, the file last opened by
// name, and the files received from the server.
//
// The window program owns one AppCore. Operations that open files return
// OpenRequests (path and template) for it to carry out; messages go to the
// DiagnosticSink it passes; questions go through an Ask callback.
//
// Start-up, in order:
//   AppCore core(application_directory());
//   core.init_global(std::time(nullptr));
//   -- a second instance sends encode_handover(args, cwd) and exits --
//   core.set_command_line(args);
//   ... main window built ...
//   for (auto& r : core.do_command_line(sink)) open r.path with kTemplates[r.template_index];

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/debug_log.hpp"
#include "common/diagnostics.hpp"
#include "common/settings.hpp"
#include "levelscheme/keys.hpp"
#include "shell/bug_report.hpp"
#include "shell/messages.hpp"
#include "shell/open_by_name.hpp"
#include "shell/recent_files.hpp"

namespace kestrova::shell {

// The next value of "General"/"Debug": 0 stays 0, 1..6 count up, 7 and
// anything out of range start again at 1.
int next_debug_number(int n);

// The log number a run uses for a "Debug" value n other than 0: n itself
// for 1..7, otherwise 1 (so that a hand-edited value cannot set flag bits).
int run_log_number(int n);

// Everything a file dialog for choosing a local database needs.
struct DatabaseDialog {
    std::string directory;          // where the dialog starts
    std::string proposed_name;      // "catalog.log" / "authors.lis"
    std::string filter;             // "Catalog files (*.log)|*.LOG|"
    std::string default_extension;  // "log" / "lis"
    std::string prompt_caption;     // shown (OK only) before the dialog
    std::string prompt_text;
};

// What "Select Nucleus" needs before the nuclide list can be shown.
enum class CatalogStep {
    ShowNuclideList,      // a catalog is open
    OpenCatalog,          // open `path` (the catalog), then show the list
    RequestCatalog,       // fetch `path` ("catalog0.log") from the server; the list opens when it arrives
    ChooseLocalDatabase,  // run "Local database"; then ask again with local_dialog_done
    Cancelled,            // a message was given
};
struct CatalogPlan {
    CatalogStep step = CatalogStep::Cancelled;
    std::string path;
};

// The views hand-overs from other instances may fill the window with.
inline constexpr std::size_t kMaxHandoverViews = 64;

class AppCore {
public:
    explicit AppCore(std::string app_dir);

    const std::string& app_dir() const { return settings_.app_dir(); }
    const Settings& settings() const { return settings_; }
    // Where "Settings cannot be saved" goes (once per run); nullptr: nowhere.
    void report_unsaved_settings_to(DiagnosticSink* sink) { settings_.report_unsaved_to(sink); }
    DebugLog& log() { return log_; }

    // ---- start-up ----

    // Reads the settings of the run, in this order: "Debug" (written back as
    // next_debug_number), the log "log.<n>" with the version line and the
    // flag bits, "CatalogDir", "NSRDir", "UseInternetDB", "UseInternetNSR"
    // and "Maximized" (each written back as read), the six drawing colours.
    void init_global(std::time_t now);

    int debug() const { return debug_; }
    bool use_internet_db() const { return use_internet_db_; }
    bool use_internet_nsr() const { return use_internet_nsr_; }
    const std::optional<std::string>& catalog_dir() const { return catalog_dir_; }
    const std::optional<std::string>& nsr_dir() const { return nsr_dir_; }
    bool start_maximized() const { return start_maximized_; }
    const levelscheme::DrawingColours& colours() const { return colours_; }

    // Debug mode (command 46): switches logging off (writing "\nDEBUG TURNED
    // OFF\n" first) or on (log "LOG" in the application directory, version
    // line, flag bits re-read); "Debug" becomes "0" or "1". True when on.
    bool toggle_debug(std::time_t now);

    // ---- opening by name ----

    // The working directory relative names are taken against; the process's
    // own unless set.
    void set_working_directory(std::string dir) { cwd_ = std::move(dir); }
    std::string working_directory() const;

    // The program's arguments become the pending names (at most eleven);
    // how many were left out is told by the next do_command_line.
    void set_command_line(const std::vector<std::string>& args);
    const PendingNames& pending() const { return pending_; }

    // Opens the pending names (see open_pending).
    std::vector<OpenRequest> do_command_line(DiagnosticSink& sink);

    // A request from a second instance: its names join the pending names
    // (while there is room) and are opened at once. The window program
    // brings the main window to the front.
    // `open_views` views are open already: no more than kMaxHandoverViews
    // in all are opened; the names left out are reported, once until a
    // hand-over is taken whole again (a flood of requests gives one message).
    std::vector<OpenRequest> receive_handover(std::string_view payload, DiagnosticSink& sink,
                                              std::size_t open_views = 0);

    // Opens one file by name (see open_by_name); `shift`: Shift is held.
    std::optional<OpenRequest> cm_command_line(std::string_view name, bool shift, DiagnosticSink& sink);

    // Recent-files command n (1..6, commands 38..43).
    std::optional<OpenRequest> cm_recent(int n, bool shift, DiagnosticSink& sink);

    // Dropped files.
    std::vector<OpenRequest> drop_files(const std::vector<std::string>& paths, DiagnosticSink& sink) {
        return open_dropped(paths, sink);
    }

    // The file last opened by name or through File Open.
    const std::string& current_file() const { return current_file_; }
    void set_current_file(std::string path) { current_file_ = std::move(path); }

    // ---- recent files ----

    // A document was constructed: the current file leaves the recent list.
    void rm_current_file() { remove_recent(settings_, current_file_); }
    // A file arrived from the server during this run.
    void note_received_file(std::string path) { remote_.add(std::move(path)); }
    const RemoteList& remote_list() const { return remote_; }
    // The main frame closes: once per open document, in the document manager's order.
    // The document of `path` goes back to the recent list too.
    RemoteOutcome check_remote_list(std::string_view path, const Ask& ask) {
        const RemoteOutcome r = shell::check_remote_list(settings_, remote_, path, ask);
        note_closed_file(settings_, path);
        return r;
    }
    // A document of `path` was made (noted so that a killed run does not lose it).
    void document_opened(std::string_view path) { note_open_file(settings_, path); }
    // At the start of the first instance: files a killed run left open go back to the recent list.
    int recover_open_files() { return shell::recover_open_files(settings_); }
    // The File menu's recent entries (traced with the PrintInitMenu bit).
    std::vector<RecentEntry> recent_menu();

    // ---- data sources ----

    // Command 49. True when the source changed: the catalog in use must be
    // closed and forgotten.
    bool cm_use_remote_db();
    // Command 51.
    void cm_use_remote_nsr();
    // Command 50: the dialog, then choose_local_catalog with the chosen
    // path. True when the local catalog is taken: the caller closes the
    // previous catalog and opens this one. A file that cannot be read gives
    // "The catalog.log can't be opened, operation canceled!".
    DatabaseDialog catalog_dialog() const;
    bool choose_local_catalog(const std::string& path, DiagnosticSink& sink);
    // Command 52.
    DatabaseDialog nsr_dialog() const;
    void choose_local_nsr(const std::string& path);
    // Command 17: how to come by a catalog.
    CatalogPlan select_nucleus(bool catalog_open, bool local_dialog_done, DiagnosticSink& sink) const;
    // The catalog at `path` was refused: a copy fetched from the server
    // (catalog0.log of the application directory) is removed, so that the
    // next Select Nucleus fetches it again. A local catalog is left alone.
    void catalog_refused(const std::string& path);

    // ---- other commands ----

    // Command 170: the view sizes and font sizes and the main window's
    // placement go back to their defaults, and nothing else; returns the
    // font sizes the issuing view takes.
    ViewFontSizes reset_to_default_settings() const;

    // Writes "bugreprt.txt" and returns the request that opens it in the
    // editor; nothing (and a message, or a trace line) on failure.
    std::optional<OpenRequest> report_bug(const ScreenFacts& screen, std::time_t now, DiagnosticSink& sink);

private:
    Settings settings_;
    DebugLog log_;
    int debug_ = 0;
    bool use_internet_db_ = true;
    bool use_internet_nsr_ = true;
    bool start_maximized_ = true;
    std::optional<std::string> catalog_dir_;
    std::optional<std::string> nsr_dir_;
    levelscheme::DrawingColours colours_{};
    PendingNames pending_;
    std::size_t names_left_out_ = 0;  // command-line names past the pending list's room
    std::string first_left_out_;
    bool handover_cap_reported_ = false;
    std::string current_file_;
    RemoteList remote_;
    std::string cwd_;
};

}  // namespace kestrova::shell
