#pragma once
// A chart of the nuclides as a plain model: the parameter record of its
// "BUILD:" section, its display settings and colour scheme ("INIT:"), its
// nuclides with their text lines and values ("CHART:"), and the chart and
// decay databases it reads.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/chart_color.hpp"
#include "chart/expression.hpp"
#include "chart/text_rules.hpp"
#include "common/diagnostics.hpp"

namespace kestrova::chart {

inline constexpr int kChains = 350;

struct ChartNuclide {
    int a = 0, z = 0;
    std::string symbol;  // two characters, as stored
    std::vector<std::string> lines;
    std::array<std::int64_t, 3> offset{-1, -1, -1};  // record of database 0, 1, 2
    int colour_index = 15;
    double value = kUndefined;
    int apar = 0, bpar = 0, epar = 0, adau = 0, bdau = 0, edau = 0;
    int n() const { return a - z; }
};

struct Definition {
    std::string name;
    std::string text;
    std::vector<Token> code;
    std::string error;  // non-empty: refused, kept only to be written back
    long line = 0;      // the line of the chart file it was read from
};

struct ChartParams {
    std::string ttl;
    std::string userfn;
    bool has_userfn = false;
    int dbp = 0;
    std::vector<std::string> dbfn{"nerith"};
    std::string coloraccordingto;
    bool has_colour = false;
    std::vector<std::string> findstr;
    std::vector<Definition> defs;
    int amn = -1, amx = 500, zmn = -1, zmx = 500, nmn = -1, nmx = 500;
    int isomer = 0;
    bool evena = false, odda = false, evenz = false, oddz = false, evenn = false, oddn = false;
    bool useensdf = false;
    int ids = 0;  // SelectDS: a data set number, or -1 All ... -6 NGThermal, -7 DecayOrAdopted
    int iband = 0;
    int displ = 0;
    std::vector<int> levelout, gammaout;
    bool dsout = false, bandout = false;
    int slopeout = -1;
    double tmn = -0.01, tmx = kUndefined, elmn = -0.01, elmx = kUndefined, egmn = -0.01, egmx = kUndefined;
    int nsp = 0;
    std::array<double, 5> spin{};
    std::array<int, 5> spinsign{};
    int keepfrom = 0, keepto = 0;
    // MaxOut(ITEM): of a nuclide's data lines only the one with the largest
    // ITEM (an item of LevelOut or GammaOut: "RI" keeps the strongest gamma).
    std::string maxout;
    std::string outfn;
    bool has_outfn = false;
};

// One chart database held in memory; record offsets point into `text`.
struct ChartDatabase {
    std::string path;
    std::string text;
    bool open = false;
};

class Chart {
public:
    Chart();

    // Title and display settings of "INIT:".
    int font_size = 15, data_font_size = 10, title_font_size = 45;
    int legend_title_font_size = 30, legend_font_size = 15;
    int box_w = 80, box_h = 80;
    std::array<int, 4> title_box{0, 0, -1, -1};
    std::array<int, 4> legend_box{0, 0, -1, -1};
    ChartColor color;
    ChartParams params;

    std::string path;  // the chart file
    // Where chart databases are looked for, in order; empty: `db_dir` alone.
    std::vector<std::string> db_dirs;
    // Where the first database was found (its decay database lies beside it).
    std::string db_dir;
    bool built = false;  // a "CHART:" section was read
    bool chart_created = false;
    bool decay_db = false;
    int database_problems = 0;  // chart databases missing or unreadable when opened
    int nmax = 0, zmax = 0;
    std::vector<int> lowest_z_per_n, lowest_n_per_z;
    std::vector<std::string> field_names;
    std::array<ChartDatabase, 3> db;
    std::vector<std::vector<ChartNuclide>> chains;
    double fmin = kUndefined, fmax = -kUndefined;
    // The colouring range the colour scheme dialog set, kept while the
    // chart is not loaded or built again (then the values' range is).
    std::optional<std::pair<double, double>> colour_range;

    ChartNuclide* FindNuclide(int a, int z);
    const ChartNuclide* FindNuclide(int a, int z) const;
    const ChartNuclide* FindNZ(int n, int z) const;
    ChartNuclide& AddNuclide(int a, int z, std::string symbol);
    void AddToLimits(int n, int z);
    std::size_t NuclideCount() const;

    // Databases.
    bool OpenChartDB(int i, DiagnosticSink& sink);
    // 0 success, 1 cannot open, 2 no "[" line, 3 no "]" line, 4 not a
    // chart database (not text, or no data line names a nuclide). Every
    // failure but 1 says so under the file's path (1 has said so already).
    int InitChartDB(int i, DiagnosticSink& sink);
    // Indexes database i whose text is already in `db[i]`.
    int IndexChartDB(int i);
    // The named values of the nuclide's record in database 0 (isomer
    // `params.isomer`), with the definitions evaluated after them. The
    // record line's data text goes to `data_text` when given.
    std::vector<Variable> LoadRecord(const ChartNuclide& n, std::string* data_text = nullptr) const;
    Value LookupValue(const ChartNuclide& n, std::string_view name, int dn, int dz, int i) const;
    bool LoadDecayDB(DiagnosticSink& sink);
    void ParseDecayDB(std::string_view text);

    // Values from the lines of every nuclide, then the bins.
    void ComputeValues();
    void ComputeBins();
    // Coloured by `quantity` as a new choice of field is: equal ranges, no
    // user limits, no rounding; values and bins computed again.
    void ColourBy(const std::string& quantity);
};

// Items of a data line after its first ":".
void ParseRecordItems(std::string_view data, std::vector<Variable>& out);

// The evaluator's view of one nuclide of a chart.
class NuclideSource final : public EvalSource {
public:
    NuclideSource(const Chart& chart, const ChartNuclide& n, const std::vector<Variable>& vars)
        : chart_(chart), n_(n), vars_(vars) {}
    int a() const override { return n_.a; }
    int z() const override { return n_.z; }
    Value variable(std::string_view name) const override { return FindVariable(vars_, name); }
    Value lookup(std::string_view name, int db, int dn, int dz) const override {
        return chart_.LookupValue(n_, name, dn, dz, db);
    }

private:
    const Chart& chart_;
    const ChartNuclide& n_;
    const std::vector<Variable>& vars_;
};

// Chart files.
inline constexpr const char* kCalcCaption = "ERROR Calculation Error";

// Reads a chart file and sets the chart up (databases indexed, decay
// database read, values and bins computed). False when the file cannot be
// read; a chart with faulty parts still opens, with messages.
bool OpenChart(const std::string& path, const std::string& db_dir, Chart& chart, DiagnosticSink& sink);
// The same, the databases looked for in each of `db_dirs` in turn.
bool OpenChart(const std::string& path, const std::vector<std::string>& db_dirs, Chart& chart, DiagnosticSink& sink);
// Where a chart's databases are looked for: the chart's own folder, then
// `further` (the application directory, then the installed charts folder),
// empty entries and repeats left out.
std::vector<std::string> DatabaseFolders(const std::string& chart_path, const std::vector<std::string>& further);
// Parses chart text (no databases); `path` locates relative output files.
void ReadChartText(std::string_view text, Chart& chart, DiagnosticSink& sink);
void ReadInit(std::string_view text, Chart& chart);
// `first_line` is the file's line number of the text's first line: messages
// name the chart file's own lines.
void ReadBuild(std::string_view text, Chart& chart, DiagnosticSink& sink, long first_line = 1);
void LoadChart(std::string_view text, Chart& chart);
std::string WriteInit(const Chart& chart);
std::string WriteBuild(const Chart& chart);
std::string SaveChartText(const Chart& chart);
// Writes the whole chart beside `path` and renames over it.
bool SaveChart(const Chart& chart, const std::string& path, DiagnosticSink& sink);

// Column widths of the LevelOut items ("E", "ED", "JPI", "JJ", "T", "TD") and
// the GammaOut items ("E", "ED", "ELI", "ELF", "JPII", "JPIF", "RI", "RID",
// "IA"), in that order: the build writes them right-aligned, readers find
// them there. IA is a gamma's absolute intensity: photons per 100 decays of
// the parent (RI x NR x BR of the normalization record) in a decay data set;
// in any other data set RI in the units of the level populations, each
// level populated by 1 plus the intensities of the gammas that feed it.
inline constexpr int kLevelItemWidths[] = {12, 15, 12, 12, 12, 15};
inline constexpr int kGammaItemWidths[] = {12, 15, 12, 12, 12, 12, 12, 15, 12};

// The value of an output item of the recipe's LevelOut (or, without one,
// GammaOut) list, named without regard to case ("E", "RI", "T", ...), in a
// nuclide's first data line: the line after " Number of data found:". Lets
// ColorAccordingTo(E) colour a chart of the first 2+ levels by their
// energy. Items are read by their column: numbers by the value rule, "T"
// and "TD" as half-lives in seconds. False when the recipe writes no such
// item or the nuclide has no data line or no number there.
bool OutputItemValue(const ChartParams& p, const std::vector<std::string>& lines, std::string_view name, double& value);
// MaxOut: keeps of the data lines only the first with the largest value of
// the item `p.maxout`, and counts it as the one datum found; a nuclide none
// of whose data lines has a value there keeps no data lines.
void KeepLargestDataLine(const ChartParams& p, std::vector<std::string>& lines);

// Where an "OutToFile" name leads: relative names under the chart's
// directory; false with a reason for absolute names, "..", the chart itself
// and the names of chart files and databases (".chr", ".dat", ".dcy").
bool ResolveOutFile(const std::string& chart_path, const std::string& outfn, std::string& resolved, std::string& error);
// Whether the lines of a build may replace the file at `path`: false with a
// reason when it is a chart file or a chart database (read from its text,
// whatever its name) or the chart itself.
bool MayReplaceWithLines(const std::string& path, const std::string& chart_path, std::string& error);

}  // namespace kestrova::chart
