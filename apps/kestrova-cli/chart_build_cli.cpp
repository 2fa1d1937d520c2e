// kestrova-cli chart FILE.chr --build [--db ROOT] [--lines FILE] [--save FILE.chr]

#include "chart_build_cli.hpp"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "chart/chart.hpp"
#include "chart/chart_build.hpp"
#include "cli_support.hpp"
#include "common/paths.hpp"
#include "common/settings.hpp"

namespace kestrova::cli {

namespace {

constexpr const char* kPrefix = "kestrova-cli chart: ";

// On a terminal, one line of progress is rewritten in place; otherwise a line is printed every
// tenth mass chain. Missing files are answered with SkipAll and errors with continue, so the build
// never waits for input.
class StderrProgress final : public chart::BuildObserver {
public:
    StderrProgress() : tty_(isatty(STDERR_FILENO) != 0) {}
    // Ends a rewritten progress line so that later output starts on a fresh line.
    ~StderrProgress() override {
        if (tty_ && shown_) std::fputc('\n', stderr);
    }
    void progress(int a, const chart::ChartNuclide& n) override {
        last_ = chart::ProcessingText(a, n);
        if (tty_) {
            // Padding to 24 characters covers what is left of a longer earlier text, as long as
            // that text fits in 24.
            std::fprintf(stderr, "\r%s%-24s", kPrefix, last_.c_str());
            shown_ = true;
        }
    }
    void chain_done(int a) override {
        // Without a terminal, one line every ten mass chains.
        if (!tty_ && !last_.empty() && a % 10 == 0) {
            std::fprintf(stderr, "%sA=%d reached (%s)\n", kPrefix, a, last_.c_str());
            last_.clear();
        }
    }
    bool cancel_requested() override { return InterruptGuard::interrupted(); }
    chart::MissingChoice missing_nuclides(const chart::ChartNuclide&, const std::string& path) override {
        // Breaks the progress line so the message does not run into it.
        if (tty_ && shown_) std::fputc('\n', stderr);
        std::fprintf(stderr, "%sno ENSDF file \"%s\": every nuclide without a file is skipped\n", kPrefix,
                     path.c_str());
        return chart::MissingChoice::SkipAll;
    }
    bool continue_after_error(const std::string& text) override {
        std::fprintf(stderr, "%s%s: continuing with the next\n", kPrefix, text.c_str());
        return true;
    }

private:
    bool tty_;
    bool shown_ = false;
    std::string last_;
};

// The viewer's local database: "CatalogDir" of its settings file.
std::string configured_store() {
    const common::Settings settings(common::application_directory());
    std::string dir = settings.get(common::key::CatalogDir);
    // A configured "-" stands for no database and gives an empty root.
    return dir == "-" ? std::string() : dir;
}

}  // namespace

void add_chart_build_options(CLI::App& sub, ChartBuildCliOptions& o) {
    sub.add_flag("--build", o.build, "build the chart from its recipe");
    sub.add_option("--db", o.db, "root of the ENSDF database (default: the viewer's configured local database)");
    sub.add_option("--lines", o.lines, "write the built chart's lines to FILE");
    sub.add_option("--save", o.save, "save the built chart to FILE.chr");
}

int run_chart_build_cli(chart::Chart& c, const ChartBuildCliOptions& o) {
    chart::BuildOptions options;
    options.store_root = o.db.empty() ? configured_store() : o.db;
    options.lines_path = o.lines;
    // A root is needed only when the chart uses ENSDF or dsout.
    if (options.store_root.empty() && (c.params.useensdf || c.params.dsout)) {
        std::fprintf(stderr, "%sno ENSDF database: give --db ROOT or configure one in the viewer\n", kPrefix);
        return kExitBadInput;
    }
    if (!options.store_root.empty() && !std::filesystem::is_directory(options.store_root)) {
        std::fprintf(stderr, "%s%s is not a directory\n", kPrefix, options.store_root.c_str());
        return kExitIo;
    }
    StderrSink sink(c.path);
    chart::BuildResult r;
    {
        // The guard and the progress object live only for the build, so the progress line is ended
        // before the summary is printed.
        InterruptGuard guard({SIGINT});  // Ctrl-C stops the build at the next chain
        StderrProgress progress;
        r = chart::Rebuild(c, options, progress, sink);
    }
    // A refused build prints no summary and skips saving.
    if (r.outcome == chart::BuildOutcome::Refused) return kExitBadInput;
    std::fprintf(stderr,
                 "%s%s: %d nuclides processed up to A=%d, %d slopes (%d more not rising), %d without an ENSDF file\n",
                 kPrefix,
                 r.outcome == chart::BuildOutcome::Done        ? "built"
                 : r.outcome == chart::BuildOutcome::Cancelled ? "interrupted"
                                                               : "aborted",
                 r.processed, r.last_chain, r.slopes, r.falling, r.missing);
    // The chart is saved even after a cancel or an abort, keeping what was built. I/O failures
    // outrank those outcomes: a cancelled build that saves gives 130, while a failed save gives
    // kExitIo.
    int rc = 0;
    if (r.lines_failed) rc = kExitIo;
    if (!o.save.empty() && !chart::SaveChart(c, o.save, sink)) rc = kExitIo;
    if (rc == 0 && r.outcome == chart::BuildOutcome::Cancelled) rc = kExitInterrupted;
    if (rc == 0 && r.outcome == chart::BuildOutcome::Aborted) rc = kExitBadInput;
    return rc;
}

}  // namespace kestrova::cli
