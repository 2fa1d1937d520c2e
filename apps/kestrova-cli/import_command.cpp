// kestrova-cli import: the importer of the library (ensdf/importer.hpp) with
// its progress on stderr, Ctrl-C as cancellation and its messages as lines
// "kestrova-cli import: ...".

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "cli_support.hpp"
#include "commands.hpp"
#include "ensdf/importer.hpp"
#include "ensdf/store.hpp"

namespace kestrova::cli {

namespace {

using namespace kestrova::ensdf;

// Every message of this subcommand on stderr starts with this prefix.
constexpr const char* kPrefix = "kestrova-cli import: ";
constexpr int kExitRefused = 1;  // input that cannot be imported
constexpr int kExitIo = 2;       // a file could not be read or written
// 130 is the shell's usual status for a process stopped by SIGINT (128 + 2).
constexpr int kExitInterrupted = 130;

// One line per file on stderr; on a terminal one line rewritten in place.
class Progress final : public ImportObserver {
public:
    // Whether stderr is a terminal is decided once, at construction.
    Progress() : tty_(::isatty(STDERR_FILENO) != 0) {}
    void started(std::size_t files) override { total_ = files; }
    // On a terminal, "\r" and ESC[K erase the current line, so the counter and the file name
    // overwrite the previous ones; otherwise each file gets its own line with the full path and
    // its count of data sets.
    void file_read(std::size_t done, std::size_t total, const std::string& path, long datasets) override {
        const std::string name = std::filesystem::path(path).filename().string();
        if (tty_)
            std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total, name.c_str());
        else
            std::fprintf(stderr, "[%zu/%zu] %s: %ld data sets\n", done, total, path.c_str(), datasets);
    }
    // The importer asks this between files; it reports the flag set by the InterruptGuard's signal
    // handler.
    bool cancel_requested() override { return InterruptGuard::interrupted(); }
    // Erases the last in-place progress line so the messages that follow start on a clean line; it
    // does nothing off a terminal or when no files were announced.
    void done() {
        if (tty_ && total_ > 0) std::fprintf(stderr, "\r\033[K");
    }

private:
    std::size_t total_ = 0;
    bool tty_;
};

// IoFailed and NotPublished both fall through to kExitIo (2).
int exit_status(ImportOutcome outcome) {
    switch (outcome) {
    case ImportOutcome::Done: return 0;
    case ImportOutcome::Refused: return kExitRefused;
    case ImportOutcome::Cancelled: return kExitInterrupted;
    case ImportOutcome::IoFailed:
    case ImportOutcome::NotPublished: break;
    }
    return kExitIo;
}

int run_import(const ImportOptions& options) {
    // A signal only sets a flag: the import stops at the next file and
    // removes what it built.
    InterruptGuard signals({SIGINT, SIGTERM, SIGHUP});
    Progress progress;
    const ImportResult r = import_ensdf(options, &progress);
    progress.done();
    // A NotPublished outcome prints its message without the "nothing changed" tail that the other
    // failures get.
    if (r.outcome == ImportOutcome::NotPublished) {
        std::fprintf(stderr, "%s%s\n", kPrefix, r.error.c_str());
        return exit_status(r.outcome);
    }
    if (!r.ok()) {
        std::fprintf(stderr, "%s%s; nothing changed\n", kPrefix, r.error.c_str());
        return exit_status(r.outcome);
    }
    for (const auto& n : r.notes) std::fprintf(stderr, "%snote: %s\n", kPrefix, n.c_str());
    if (r.above_catalog > 0)
        std::fprintf(stderr,
                     "%snote: %ld nuclides with A above %d are in the tree but not in the catalog, whose records "
                     "end at A=%d\n",
                     kPrefix, r.above_catalog, kCatalogMaxMass, kCatalogMaxMass);
    if (r.crowded > 0)
        std::fprintf(stderr,
                     "%snote: %ld nuclides are in the tree but not in the catalog (more than %d elements "
                     "in one mass chain)\n",
                     kPrefix, r.crowded, kCatalogElements);
    // The byte count is shown in megabytes of 10^6 bytes, with one decimal.
    std::fprintf(stderr,
                 "%s%ld data sets of %zu nuclides and %ld mass-chain data sets from %ld files (%.1f MB) into \"%s\" "
                 "in %.2f s\n",
                 kPrefix, r.datasets, r.nuclides, r.chain_datasets, r.files, static_cast<double>(r.bytes) / 1e6,
                 r.root.c_str(), r.seconds);
    return 0;
}

}  // namespace

// The options live in a shared_ptr because CLI11 writes into its fields during parsing, after this
// function has returned; the runner lambda keeps them alive.
Command add_import_command(CLI::App& app) {
    auto options = std::make_shared<ImportOptions>();
    auto* sub = app.add_subcommand("import",
                                   "Build database 0 of the store (ROOT/ensdf2 and ROOT/catalog.log) from ENSDF files");
    sub->add_option("SOURCE", options->sources, "ENSDF files, or directories whose files are read")->required();
    sub->add_option("--to", options->root, "root directory of the store")->required();
    sub->add_flag("--sync", options->sync, "flush the new tree to the disk before it replaces the old one");
    sub->add_flag("--replace", options->replace,
                  "the store holds only the sources' nuclides (by default their files replace those of the "
                  "same nuclide and the others are kept)");
    return {sub, [options] { return run_import(*options); }};
}

}  // namespace kestrova::cli
