#pragma once
// Building a chart: its recipe (the "BUILD:" section) run over every nuclide
// of the chart. Named values come from the chart databases and definitions;
// data sets, bands, levels and gammas from each nuclide's file of the ENSDF
// store. The window (or the command line) only connects to BuildObserver:
// progress, cancellation between mass chains, and the one question a build
// may ask.

#include <string>
#include <string_view>
#include <vector>

#include "chart/chart.hpp"
#include "common/diagnostics.hpp"

namespace kestrova::chart {

inline constexpr const char* kAlreadyBuildingCaption = "Kestrova";
inline constexpr const char* kAlreadyBuildingText =
    "Already building another chart. Please wait until it has finished.";
inline constexpr const char* kEnsdfDBCaption = "Chart::EnsdfDB()";

// What to do with nuclides of the chart that have no file in the store.
enum class MissingChoice {
    SkipAll,  // "skip all missing": they get no lines, the build goes on
    Abort,    // end the build (what was built is kept)
};

// What a build tells its caller and asks it. Every member has a default, so
// a caller overrides only what it shows.
class BuildObserver {
public:
    virtual ~BuildObserver() = default;
    // A nuclide passed the nucleus filter and is being processed (the
    // window's status text "Processing %d%s"; ProcessingText()).
    virtual void progress(int a, const ChartNuclide& n) {
        (void)a;
        (void)n;
    }
    // Mass chain `a` is done (the window lets its events run here).
    virtual void chain_done(int a) { (void)a; }
    // Asked before every mass chain; true stops the build there.
    virtual bool cancel_requested() { return false; }
    // The first nuclide without a file in the store: asked once per build;
    // the answer holds for every later one. `path` is where the file should be.
    virtual MissingChoice missing_nuclides(const ChartNuclide& n, const std::string& path) {
        (void)n;
        (void)path;
        return MissingChoice::SkipAll;
    }
    // A data set or band of a nuclide could not be selected (`text` names
    // it): true goes on with the next, false ends the build.
    virtual bool continue_after_error(const std::string& text) {
        (void)text;
        return true;
    }
};

struct BuildOptions {
    // Root of the ENSDF store (the directory of "catalog.log").
    std::string store_root;
    // Where the lines go: empty takes the chart's "OutToFile" name (beside
    // the chart); "-" writes no file even when the chart names one.
    std::string lines_path;
};

enum class BuildOutcome {
    Done,
    Cancelled,  // stopped between chains at the caller's request
    Aborted,    // a question was answered "abort", or the store is unusable
    Refused,    // another chart was building
};

struct BuildResult {
    BuildOutcome outcome = BuildOutcome::Done;
    int last_chain = -1;  // the last mass chain processed
    int processed = 0;    // nuclides that passed the filter
    int missing = 0;      // nuclides without a file, skipped
    int slopes = 0;       // nuclides that got a slope (a positive one: it colours them)
    int falling = 0;      // fits whose slope is not positive: kept in the lines, no colour
    int singular = 0;     // fits with too few distinct spins
    std::string lines_path;
    bool lines_written = false;
    bool lines_failed = false;  // a lines file was wanted and could not be written
    bool ok() const { return outcome == BuildOutcome::Done && !lines_failed; }
};

// Whether some chart of the program is building now.
bool AnyChartBuilding();

// What a build did, in a line for the status bar: nuclides processed,
// those without a data file, slopes, fits without two distinct spins.
std::string BuildSummaryText(const BuildResult& r);

// "Processing %d%s".
std::string ProcessingText(int a, const ChartNuclide& n);

// The nucleus filter of the "BUILD:" section.
bool PassesNucleusFilter(const ChartParams& p, int a, int z);

// Builds the chart (Rebuild): every nuclide whose mass number lies in the
// A range loses its lines; those passing the filter get them afresh, with
// their values, and the colour bins are recomputed. A cancelled or aborted
// build keeps what it built; later chains keep what they had. While one
// build runs, another is refused with kAlreadyBuildingText (as a warning to
// `sink`). The lines file is written beside its target and renamed when the
// build ends; a build that did not finish marks its first line as partial.
// The chart changes throughout: a caller that runs the build on another
// thread reads the chart only after it returns (the observer's calls come
// from the building thread).
BuildResult Rebuild(Chart& chart, const BuildOptions& options, BuildObserver& observer, DiagnosticSink& sink);

// The first data set of a nuclide's file (its DSIDs in order) that a
// recipe's data-set choice (`ChartParams::ids`: an index, or one of the
// kinds -1 any, -2 decays, -3 alpha, -4 beta-minus, -5 EC, -6 thermal
// capture, -7 decays or else the adopted one) takes; -1 when none.
int first_dataset_taken(int ids, const std::vector<std::string>& dsids);

}  // namespace kestrova::chart
