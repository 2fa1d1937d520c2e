#pragma once
// What the subcommands of kestrova-cli share: messages on standard error and
// loading one data set of a file.

#include <csignal>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"

namespace kestrova::cli {

// For as long as it lives, the given signals only set a flag, which a long
// command (a chart build, an import) reads between its steps to stop there.
class InterruptGuard {
public:
    explicit InterruptGuard(std::initializer_list<int> signals);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
    // One of the signals arrived while a guard lived.
    static bool interrupted();

private:
    std::vector<int> signals_;
    std::vector<struct sigaction> previous_;
};

// Prints each message as FILE:LINE: caption: text on standard error.
class StderrSink final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    explicit StderrSink(std::string file) : file_(std::move(file)) {}
    void report(const Diagnostic& d) override;

private:
    std::string file_;
};

struct LoadedDataSet {
    std::string text;
    std::vector<ensdf::DS> index;
    std::unique_ptr<ensdf::Ensdf> ensdf;
};

inline constexpr int kExitBadInput = 1;  // no such data set, bad options
inline constexpr int kExitIo = 2;        // the file could not be read

// Reads `file`, scans it and parses data set `ds`; on failure says why on
// standard error (each line starting with `prefix`) and returns the exit
// status, else 0.
int load_dataset(const std::string& file, std::size_t ds, const char* prefix, LoadedDataSet& out);

// The level filter dialog's fields from a --levels list (emin=KEV, emax=,
// tmin=S, tmax=, jmin=J, jmax=; ticks yrast, even, odd, nospin, positive,
// negative, noparity, norelative, nooffset); false with a message when an
// item is not understood.
bool parse_level_options(std::string_view options, ensdf::LevelDialogInput& in, std::string& error);

// The band of data set `ds` (`e`) that `name` gives on the command line: a
// flag character or the start of the band's text. When none matches, says
// so on standard error ("no band ... it has N bands") and returns -1.
int find_band(const ensdf::Ensdf& e, std::size_t ds, std::string_view name, const char* prefix);
// The level filter of --yrast, or of several --band names (one column or
// series each; none: the whole data set); nullopt after the message when a
// name matches no band.
std::optional<ensdf::SelectLevelFilter> band_filter(const ensdf::Ensdf& e, std::size_t ds,
                                                    const std::vector<std::string>& bands, bool yrast,
                                                    const char* prefix);
// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// a failed write (a full disk, a file-size limit) leaves whatever was there.
// Every write and the close are checked; on failure the new file
// is removed, `error` says why and false is returned.
bool write_file_beside(const std::string& path, std::string_view bytes, std::string& error);
// Flushes and closes standard output; false (after saying so on standard
// error) when anything written to it was lost.
bool finish_stdout();

// Where the chart databases of chart `file` are looked for: `db_dir` alone
// when given; else the chart's own folder, the application directory and the
// installed charts folder (<prefix>/share/kestrova/chart, or the checkout's
// data/chart when the program runs from its build tree), as the viewer does.
std::vector<std::string> chart_database_folders(const std::string& file, const std::string& db_dir);

}  // namespace kestrova::cli
