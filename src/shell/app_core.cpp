/*
 * Carries the once-per-run state between the window code and the settings file. init_global reads
 * the run's settings and opens the debug log. The command line and hand-overs from other starts
 * queue names, which do_command_line turns into OpenRequests. The data-source commands switch
 * between the server and local directories and write each choice back at once, passing keys that
 * belong together as one list so they reach the file in one write. debug_ joins the log number
 * with flag bits and is nonzero while logging is on.
 */
#include "shell/app_core.hpp"

#include <filesystem>
#include <system_error>

#include "common/paths.hpp"
#include "shell/handover.hpp"

namespace kestrova::shell {

namespace fs = std::filesystem;

namespace {

// "-" (or nothing) stands for no directory.
std::optional<std::string> directory_setting(std::string v) {
    // Empty and "-" both read as unset; the choose_local_* methods write "-" to store that.
    if (v.empty() || v == "-") return std::nullopt;
    return v;
}

// The CD-ROM drive letter the database texts name; there are no drive
// letters here, so it is always the first candidate.
constexpr char kDriveLetter = 'D';

// Each "%c" pair becomes the letter; a '%' before anything else, or at the end, is copied
// unchanged.
std::string with_drive(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'c') {
            out += kDriveLetter;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

int next_debug_number(int n) {
    // Successive runs cycle through log numbers 1..7; 7, negatives and larger values wrap to 1.
    if (n == 0) return 0;
    if (n >= 1 && n <= 6) return n + 1;
    return 1;
}

int run_log_number(int n) { return (n >= 1 && n <= 7) ? n : 1; }

AppCore::AppCore(std::string app_dir) : settings_(std::move(app_dir)) {
    // Temporary files of a settings write killed before its rename.
    settings_.file().remove_stale_temporaries();
}

void AppCore::init_global(std::time_t now) {
    const int n = settings_.get_int(key::Debug);
    // What the start writes back goes into the file in one write.
    std::vector<Settings::KeyValue> write_back{{key::Debug, std::to_string(next_debug_number(n))}};
    // Example: Debug=3 writes back 4, logs to log.3 and sets debug_ to 3 plus the flag bits.
    // Debug=9 writes back 1 and logs to log.1. Debug=0 opens no log and leaves debug_ at 0.
    debug_ = 0;
    if (n != 0) {
        const int number = run_log_number(n);
        log_.open(join_path(app_dir(), "log." + std::to_string(number)));
        log_.write(version_line(now));
        debug_ = number + debug_flag_bits(settings_);
        log_.print("TMyApp::InitGlobal()   Debug=%d,", debug_);
    }

    catalog_dir_ = directory_setting(settings_.get(key::CatalogDir));
    if (catalog_dir_ && debug_) log_.print(" CatalogDir=\"%s\",", catalog_dir_->c_str());
    nsr_dir_ = directory_setting(settings_.get(key::NSRDir));
    if (nsr_dir_ && debug_) log_.print(" NSRDir=\"%s\",", nsr_dir_->c_str());

    // Each yes/no setting is written back as read, in the same batch as Debug; is_yes decides the
    // flag.
    const auto read_back = [&](const Key& k) {
        std::string v = settings_.get(k);
        const bool yes = is_yes(v);
        write_back.push_back({k, std::move(v)});
        return yes;
    };
    use_internet_db_ = read_back(key::UseInternetDB);
    use_internet_nsr_ = read_back(key::UseInternetNSR);
    start_maximized_ = read_back(key::SetupMaximized);
    settings_.set(write_back);
    colours_ = levelscheme::level_colours(settings_);
    if (debug_) log_.write("\n");
}

bool AppCore::toggle_debug(std::time_t now) {
    if (debug_ != 0) {
        log_.write("\nDEBUG TURNED OFF\n");
        log_.close();
        debug_ = 0;
        settings_.set(key::Debug, "0");
        return false;
    }
    debug_ = 1 + debug_flag_bits(settings_);
    // A log that is already open stays in use; otherwise one named "LOG" is opened, not log.<n>.
    if (!log_.is_open()) log_.open(join_path(app_dir(), "LOG"));
    log_.write(version_line(now));
    settings_.set(key::Debug, "1");
    return true;
}

std::string AppCore::working_directory() const {
    // An explicit directory wins. When the process's own cannot be found, current_path sets ec and
    // returns an empty path, so the result is empty.
    if (!cwd_.empty()) return cwd_;
    std::error_code ec;
    return fs::current_path(ec).generic_string();
}

void AppCore::set_command_line(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        std::string name = command_line_name(arg);
        if (name.empty()) continue;
        // Once a name has been left out, every later name is left out too until do_command_line
        // reports. The pending names therefore stay a leading run of the arguments, and
        // first_left_out_ keeps the first name that missed.
        if (names_left_out_ > 0 || pending_.size() >= kMaxPendingNames) {
            if (names_left_out_++ == 0) first_left_out_ = name;
            continue;
        }
        pending_.add(std::move(name));
    }
}

std::vector<OpenRequest> AppCore::do_command_line(DiagnosticSink& sink) {
    // The count is reported once and reset, so the next batch starts without the earlier gap.
    if (names_left_out_ > 0) {
        notify(sink, kAppTitle,
               std::to_string(names_left_out_) + " file name(s) on the command line were not opened: at most " +
                   std::to_string(kMaxPendingNames) + " are taken at a time." +
                   (first_left_out_.empty() ? std::string() : " First left out: \"" + first_left_out_ + "\"."),
               Severity::Warning);
        names_left_out_ = 0;
        first_left_out_.clear();
    }
    return open_pending(pending_.take(), working_directory(), sink, current_file_);
}

std::vector<OpenRequest> AppCore::receive_handover(std::string_view payload, DiagnosticSink& sink,
                                                   std::size_t open_views) {
    Handover h = decode_handover(payload);
    // A malformed payload still gives the names it yielded; only a trace line tells of it.
    if (debug_ && !h.well_formed)
        log_.print("TMyApp::EvCopyData() malformed request, %zu name(s) taken\n", h.names.size());
    for (std::string& name : h.names) {
        if (names_left_out_ > 0 || pending_.size() >= kMaxPendingNames) {
            if (names_left_out_++ == 0) first_left_out_ = name;
            if (debug_) log_.write("TMyApp::EvCopyData() pending list full, name dropped\n");
            continue;
        }
        pending_.add(std::move(name));
    }
    // Names the hand-over itself could not carry add to the same count, which do_command_line
    // reports.
    names_left_out_ += h.left_out;
    std::vector<OpenRequest> requests = do_command_line(sink);
    // With 60 views open, room is 64-60 = 4, so six requests keep the first four, report two and
    // name requests[4]. With 64 or more views open, room is 0.
    const std::size_t room = open_views < kMaxHandoverViews ? kMaxHandoverViews - open_views : 0;
    if (requests.size() <= room) {
        handover_cap_reported_ = false;
        return requests;
    }
    std::string text = std::to_string(requests.size() - room) +
                       " file(s) handed over by another start of the program " +
                       "were not opened: " + std::to_string(kMaxHandoverViews) + " views are open. First left out: \"" +
                       requests[room].path + "\".";
    // Only the first overflow goes through report; later ones are only recorded until a hand-over
    // fits whole again.
    if (handover_cap_reported_) {
        sink.record(Diagnostic{std::string(kAppTitle), std::move(text), Severity::Warning, 0});
    } else {
        handover_cap_reported_ = true;
        sink.report(std::string(kAppTitle), std::move(text), Severity::Warning);
    }
    requests.resize(room);
    return requests;
}

std::optional<OpenRequest> AppCore::cm_command_line(std::string_view name, bool shift, DiagnosticSink& sink) {
    return open_by_name(name, shift, app_dir(), working_directory(), sink, current_file_);
}

std::optional<OpenRequest> AppCore::cm_recent(int n, bool shift, DiagnosticSink& sink) {
    return cm_command_line(recent_file(settings_, n), shift, sink);
}

std::vector<RecentEntry> AppCore::recent_menu() {
    std::vector<RecentEntry> entries = recent_menu_entries(settings_);
    if (debug_ & debug_bit::PrintInitMenu) {
        log_.print("TMyApp::EvInitMenu()   NumberOfFiles=%d, shown=%zu\n", settings_.recent_count(), entries.size());
        for (const RecentEntry& e : entries) log_.print("   %d \"%s\"\n", e.command, e.path.c_str());
    }
    return entries;
}

bool AppCore::cm_use_remote_db() {
    // Already remote: nothing is written, and false tells the caller to keep its catalog.
    if (use_internet_db_) return false;
    use_internet_db_ = true;
    settings_.set(key::UseInternetDB, "yes");
    return true;
}

void AppCore::cm_use_remote_nsr() {
    if (use_internet_nsr_) return;
    use_internet_nsr_ = true;
    settings_.set(key::UseInternetNSR, "yes");
}

namespace {

std::string dialog_directory(const std::optional<std::string>& chosen, const std::string& app_dir,
                             std::string_view sub) {
    // A stored directory wins; otherwise app_dir/<sub> when it is a directory, else app_dir. An
    // error from is_directory counts as no directory.
    if (chosen) return *chosen;
    std::error_code ec;
    const std::string d = join_path(app_dir, sub);
    return fs::is_directory(d, ec) ? d : app_dir;
}

}  // namespace

DatabaseDialog AppCore::catalog_dialog() const {
    return DatabaseDialog{
        dialog_directory(catalog_dir_, app_dir(), "ensdf"),
        "catalog.log",
        "Catalog files (*.log)|*.LOG|",
        "log",
        std::string(text::kCatalogPromptCaption),
        with_drive("Please open \"catalog.log\". This file shows where the ENSDF database\r\nis stored. If the "
                   "database is on the NERITH CD-ROM, \"catalog.log\" is in \"%c:\\ENSDF\\\"\r\nwhere %c: is "
                   "your CD-ROM drive"),
    };
}

DatabaseDialog AppCore::nsr_dialog() const {
    return DatabaseDialog{
        dialog_directory(nsr_dir_, app_dir(), "nsr"),
        "authors.lis",
        "Authors files (*.lis)|*.LIS|",
        "lis",
        std::string(text::kNsrPromptCaption),
        with_drive("Please open \"authors.lis\". This file shows where \r\nthe NSR database is stored. If your "
                   "database is on\r\nthe NERITH CD-ROM, \"authors.lis\" is in \"%c:\\NSR\\\"\r\nwhere %c: is "
                   "your CD-ROM drive"),
    };
}

bool AppCore::choose_local_catalog(const std::string& path, DiagnosticSink& sink) {
    // An unreadable file changes nothing: the source and directory stay as they were.
    if (!readable_file(path)) {
        notify(sink, kAppTitle, text::kCatalogCantOpen, Severity::Error);
        return false;
    }
    use_internet_db_ = false;
    const std::string dir = directory_of(path);
    catalog_dir_ = directory_setting(dir);
    // A path with no directory part stores "-", which reads back as unset, matching catalog_dir_
    // just set.
    settings_.set({{key::UseInternetDB, "no"}, {key::CatalogDir, dir.empty() ? std::string("-") : dir}});
    return true;
}

void AppCore::choose_local_nsr(const std::string& path) {
    use_internet_nsr_ = false;
    // A path with no directory part keeps the previous nsr_dir_; NSRDir mirrors whatever nsr_dir_
    // then holds.
    if (const std::string dir = directory_of(path); !dir.empty()) nsr_dir_ = dir;
    settings_.set({{key::NSRDir, nsr_dir_ ? *nsr_dir_ : std::string("-")}, {key::UseInternetNSR, "no"}});
}

CatalogPlan AppCore::select_nucleus(bool catalog_open, bool local_dialog_done, DiagnosticSink& sink) const {
    if (catalog_open) return {CatalogStep::ShowNuclideList, {}};
    if (use_internet_db_) {
        const std::string path = join_path(app_dir(), "catalog0.log");
        std::error_code ec;
        // A fetched catalog under 200 bytes is fetched again. The !ec test is needed because on
        // error file_size returns the largest value, which passes the size test.
        if (readable_file(path) && fs::file_size(path, ec) >= 200 && !ec) return {CatalogStep::OpenCatalog, path};
        return {CatalogStep::RequestCatalog, "catalog0.log"};
    }
    // A configured directory whose catalog.log cannot be read cancels with a message instead of
    // offering the dialog.
    if (catalog_dir_) {
        const std::string path = join_path(*catalog_dir_, "catalog.log");
        if (readable_file(path)) return {CatalogStep::OpenCatalog, path};
        notify(sink, kAppTitle, text::kCatalogDirCantOpen, Severity::Error);
        return {CatalogStep::Cancelled, {}};
    }
    // The dialog is offered once; when asked again after it, the answer is the no-database
    // message.
    if (!local_dialog_done) return {CatalogStep::ChooseLocalDatabase, {}};
    notify(sink, kAppTitle, text::kNoDatabase, Severity::Error);
    return {CatalogStep::Cancelled, {}};
}

void AppCore::catalog_refused(const std::string& path) {
    const std::string fetched = join_path(app_dir(), "catalog0.log");
    std::error_code ec;
    // Only the fetched copy is removed, matched by exact text or by equivalent(). If equivalent
    // fails, for example for a missing path, it returns false and nothing is removed.
    if (path != fetched && !fs::equivalent(path, fetched, ec)) return;
    fs::remove(fetched, ec);
    if (debug_) log_.print("TMyApp::CmSelectNucleus() refused catalog \"%s\" removed\n", fetched.c_str());
}

std::optional<OpenRequest> AppCore::report_bug(const ScreenFacts& screen, std::time_t now, DiagnosticSink& sink) {
    const auto facts = collect_system_facts();
    if (!facts) {
        // Without system facts no report is written, and the failure goes only to the log.
        log_.write("TMyApp::ReportBug() ERROR uname() failed\n");
        return std::nullopt;
    }
    const auto path = write_bug_report(app_dir(), bug_report_text(*facts, screen, debug_, now), sink);
    if (!path) return std::nullopt;
    return request_for(*path, *path, false, sink);
}

ViewFontSizes AppCore::reset_to_default_settings() const {
    settings_.set({{key::LevelFontSize, "13"},
                   {key::GammaFontSize, "11"},
                   {key::DecayFontSize, "13"},
                   {key::LevelViewSize, "300,500"},
                   {key::TableFontSize, "13"},
                   {key::TableColumnWidth, "105"},
                   {key::TableViewSize, "300,500"},
                   {key::XYHW, "0,0,300,600"}});
    return ViewFontSizes{};
}

}  // namespace kestrova::shell
