/*
 * Gathers what several subcommands share; most functions stand alone, but band_filter relies on
 * find_band. The loading helpers report on standard error after the caller's prefix. They return
 * kExitIo (2) when a file cannot be read and kExitBadInput (1) when its contents cannot be used.
 * Interrupt handling rests on one flag in this file, which every InterruptGuard resets and its
 * handler sets.
 */
#include "cli_support.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chart/chart.hpp"
#include "commands.hpp"
#include "common/paths.hpp"

namespace kestrova::cli {

namespace {
// volatile sig_atomic_t is the kind of object a signal handler may set; one flag serves every
// guard and signal.
volatile std::sig_atomic_t g_interrupted = 0;
// Declared extern "C" because sigaction calls it with C linkage.
extern "C" void on_interrupt(int) { g_interrupted = 1; }
}  // namespace

InterruptGuard::InterruptGuard(std::initializer_list<int> signals) : signals_(signals), previous_(signals.size()) {
    // Cleared so that a signal seen under an earlier guard does not stop the new command.
    g_interrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes interrupted system calls resume instead of failing with EINTR; the command
    // sees the signal only through interrupted().
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &sa, &previous_[i]);
}

InterruptGuard::~InterruptGuard() {
    // Puts back the handlers saved by the constructor, signal by signal.
    for (std::size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &previous_[i], nullptr);
}

bool InterruptGuard::interrupted() { return g_interrupted != 0; }

// Line breaks in the text become spaces, so each message stays on one FILE:LINE line.
void StderrSink::report(const Diagnostic& d) {
    std::string text = d.text;
    for (auto& ch : text)
        if (ch == '\r' || ch == '\n') ch = ' ';
    std::fprintf(stderr, "%s:%ld: %s: %s\n", file_.c_str(), d.line, d.caption.c_str(), text.c_str());
}

namespace {

// Only spaces and tabs are trimmed.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A whole number text: "1200", "1.5e-9", or a fraction "5/2".
bool read_number(std::string_view s, double& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || s.empty()) return false;
    if (p == end) return true;
    if (*p != '/') return false;
    double d = 0;
    auto [q, ec2] = std::from_chars(p + 1, end, d);
    if (ec2 != std::errc() || q != end || d == 0) return false;
    v /= d;
    return true;
}

}  // namespace

// --levels OPTIONS into the dialog's fields; false with a message when an
// item is not understood.
bool parse_level_options(std::string_view options, ensdf::LevelDialogInput& in, std::string& error) {
    // Pointer to the bool member that a tick sets, so one loop can serve every tick name.
    struct Tick {
        std::string_view name;
        bool ensdf::LevelDialogInput::*box;
    };
    static const Tick ticks[] = {
        {"yrast", &ensdf::LevelDialogInput::yrast},
        {"even", &ensdf::LevelDialogInput::even_spin},
        {"odd", &ensdf::LevelDialogInput::odd_spin},
        {"nospin", &ensdf::LevelDialogInput::no_spin},
        {"positive", &ensdf::LevelDialogInput::even_parity},
        {"negative", &ensdf::LevelDialogInput::odd_parity},
        {"noparity", &ensdf::LevelDialogInput::no_parity},
        {"norelative", &ensdf::LevelDialogInput::exclude_relative_spin},
        {"nooffset", &ensdf::LevelDialogInput::exclude_offset_energy},
    };
    struct Field {
        std::string_view name;
        std::string ensdf::LevelDialogInput::*text;
    };
    static const Field fields[] = {
        {"emin", &ensdf::LevelDialogInput::energy_min},    {"emax", &ensdf::LevelDialogInput::energy_max},
        {"tmin", &ensdf::LevelDialogInput::half_life_min}, {"tmax", &ensdf::LevelDialogInput::half_life_max},
        {"jmin", &ensdf::LevelDialogInput::spin_min},      {"jmax", &ensdf::LevelDialogInput::spin_max},
    };
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view item = trim(options.substr(0, comma));
        // Without a comma the rest is the last item, and the loop ends after it.
        options = comma == std::string_view::npos ? std::string_view{} : options.substr(comma + 1);
        // Empty items, as in "yrast,,even" or a trailing comma, are ignored.
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            bool known = false;
            for (const auto& t : ticks)
                if (item == t.name) {
                    // Ticks only ever set a box to true; repeating one is harmless.
                    in.*(t.box) = true;
                    known = true;
                }
            if (!known) {
                error = "unknown --levels item \"" + std::string(item) + "\"";
                return false;
            }
            continue;
        }
        const std::string_view name = trim(item.substr(0, eq));
        const std::string_view value = trim(item.substr(eq + 1));
        const Field* field = nullptr;
        for (const auto& f : fields)
            if (name == f.name) field = &f;
        if (!field) {
            error = "unknown --levels item \"" + std::string(name) + "\"";
            return false;
        }
        double v = 0;
        if (!read_number(value, v)) {
            error = "--levels " + std::string(name) + " needs a number, not \"" + std::string(value) + "\"";
            return false;
        }
        char text[64];
        // The dialog fields hold text, so the number is written back: "5/2" becomes "2.5" and
        // "1.5e-9" becomes "1.5e-09".
        std::snprintf(text, sizeof text, "%.9g", v);
        in.*(field->text) = text;
    }
    return true;
}

int load_dataset(const std::string& file, std::size_t ds, const char* prefix, LoadedDataSet& out) {
    std::string error;
    if (!ensdf::read_file(file, out.text, error)) {
        std::fprintf(stderr, "%s%s\n", prefix, error.c_str());
        return kExitIo;
    }
    out.index = ensdf::scan_datasets(out.text);
    // A readable file with no data set is bad input (1), not an I/O failure (2).
    if (out.index.empty()) {
        std::fprintf(stderr, "%s%s: no data set found\n", prefix, file.c_str());
        return kExitBadInput;
    }
    if (ds >= out.index.size()) {
        std::fprintf(stderr, "%s%s has %zu data sets; --ds must be below that\n", prefix, file.c_str(),
                     out.index.size());
        return kExitBadInput;
    }
    StderrSink sink(file);
    {
        MessageDigest digest(sink, "data set " + std::to_string(ds) + " (" + out.index[ds].dsid + ")");
        out.ensdf = ensdf::parse_dataset(out.text, out.index, ds, false, &digest);
    }
    if (!out.ensdf) {
        std::fprintf(stderr, "%s%s: data set %zu could not be read\n", prefix, file.c_str(), ds);
        return kExitBadInput;
    }
    return 0;
}

bool write_file_beside(const std::string& path, std::string_view bytes, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file lies in the target's own directory, so rename stays on one file system
    // and replaces the target in one step. mkstemp fills in the six Xs.
    std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = path + " could not be written: " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    int e = 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        // Loops because write may store fewer bytes than asked; EINTR simply retries.
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            // A write that stores nothing but sets no error is reported as ENOSPC, so the loop
            // cannot spin forever.
            e = w < 0 ? errno : ENOSPC;
        } else {
            done += static_cast<std::size_t>(w);
        }
    }
    // mkstemp creates the file readable only by its owner; 0644 gives the mode of an ordinary new
    // file.
    if (ok && ::fchmod(fd, 0644) != 0) {
        ok = false;
        e = errno;
    }
    // Close is always called, and its failure is checked because some write errors appear only
    // there.
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = path + " could not be written: " + std::strerror(e);
    }
    return ok;
}

bool finish_stdout() {
    const bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    // Saved before fclose can change errno, so a flush failure is reported with its own cause.
    const int e = errno;
    // Standard output is closed even after a failed flush; nothing may be printed to it
    // afterwards.
    const bool closed = std::fclose(stdout) == 0;
    if (ok && closed) return true;
    std::fprintf(stderr, "kestrova-cli: the output could not be written: %s\n", std::strerror(ok ? errno : e));
    return false;
}

int find_band(const ensdf::Ensdf& e, std::size_t ds, std::string_view name, const char* prefix) {
    // A one-character name is first tried as a band flag, then as a name.
    int band = name.size() == 1 ? ensdf::band_by_flag(e, name[0]) : -1;
    if (band < 0) band = ensdf::band_by_name(e, name);
    if (band < 1) {
        // It reports nBand() minus 1 bands; for example nBand() of 4 prints "it has 3 bands", and
        // 2 prints "1 band".
        std::fprintf(stderr, "%sno band \"%.*s\" in data set %zu (%s); it has %d band%s\n", prefix,
                     static_cast<int>(name.size()), name.data(), ds, e.dsid().c_str(), e.nBand() - 1,
                     e.nBand() == 2 ? "" : "s");
        return -1;
    }
    return band;
}

std::optional<ensdf::SelectLevelFilter> band_filter(const ensdf::Ensdf& e, std::size_t ds,
                                                    const std::vector<std::string>& bands, bool yrast,
                                                    const char* prefix) {
    ensdf::SelectLevelFilter filter;
    // --yrast wins over any --band names.
    if (yrast) return ensdf::yrast_filter();
    if (bands.empty()) return filter;
    std::vector<int> chosen;
    for (const std::string& name : bands) {
        const int band = find_band(e, ds, name, prefix);
        if (band < 1) return std::nullopt;
        chosen.push_back(band);
    }
    // When band_dialog_ok gives no filter, the default filter, the whole data set, is returned.
    if (auto f = ensdf::band_dialog_ok(e, filter, chosen)) filter = *f;
    return filter;
}

Command qt_only_command(CLI::App& app, const std::string& name, const std::string& description) {
    auto* sub = app.add_subcommand(name, description + " (needs the Qt build)");
    // Extra arguments are allowed, so any options still reach the message that Qt is missing.
    sub->allow_extras();
    return {sub, [name] {
                std::fprintf(stderr, "kestrova-cli %s: this kestrova-cli was built without Qt\n", name.c_str());
                return 1;
            }};
}

#ifndef KESTROVA_CHART_DIR
// Without a build-time folder the macro is nullptr, so the test below skips it.
#define KESTROVA_CHART_DIR nullptr
#endif

std::vector<std::string> chart_database_folders(const std::string& file, const std::string& db_dir) {
    if (!db_dir.empty()) return {db_dir};
    namespace fs = std::filesystem;
    std::vector<std::string> further{common::application_directory()};
    const std::string program_dir = common::directory_of(common::current_executable());
    std::vector<fs::path> bundled;
    // The bundled folder sits relative to the executable, for example
    // /opt/k/bin/../share/kestrova/chart.
    if (!program_dir.empty()) bundled.push_back(fs::path(program_dir) / ".." / "share" / "kestrova" / "chart");
    if (KESTROVA_CHART_DIR) bundled.emplace_back(KESTROVA_CHART_DIR);
    for (const auto& dir : bundled) {
        std::error_code ec;
        if (fs::is_directory(dir, ec)) {
            // Only the first bundled folder that exists is added. Normalising turns
            // /opt/k/bin/../share/kestrova/chart into /opt/k/share/kestrova/chart.
            further.push_back(dir.lexically_normal().string());
            break;
        }
    }
    return chart::DatabaseFolders(file, further);
}

}  // namespace kestrova::cli
