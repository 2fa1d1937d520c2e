// Charts built over the real 2023-11 distribution, imported here with
// kestrova-cli import: the yrast slopes against a fit computed here, the
// output forms against the data sets' own records, and the bundled charts,
// whose CHART sections the build must give again byte for byte.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "chart/chart.hpp"
#include "chart/chart_build.hpp"
#include "chart/chart_design.hpp"
#include "chart/slope.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"
#include "ensdf/store.hpp"
#include "ensdf/values.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestrova::chart;
using kestrova::CollectingSink;

// The bundled chart recipes and chart databases.
const std::string kDataDir = std::string(KESTROVA_SOURCE_DIR) + "/data/chart";

// Under the sanitizers only mass chains up to 40 are imported; otherwise the bound admits any
// mass.
constexpr int kLastMass = kestrova::test::kSanitized ? 40 : 999;  // a slice under the sanitizers

fs::path distribution() { return kestrova::test::shared_data() / "ensdf" / "nndc-2023-11"; }

// Single quotes keep paths with spaces as one argument in the command strings passed to run_cli.
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The distribution (mass chains up to kLastMass) imported once into a
// temporary store, removed when the tests end.
class ImportedStore : public ::testing::Environment {
public:
    // Registered with gtest during static initialisation; AddGlobalTestEnvironment takes
    // ownership, and the returned pointer is kept so tests can reach the store.
    static ImportedStore* instance;
    void TearDown() override {
        // Removes the parent of the store, i.e. the whole temporary directory, including files
        // tests write beside the store (slopes.txt, saved.chr, designed.chr). Nothing is removed
        // when the import did not succeed.
        if (!root_.empty()) fs::remove_all(root_.parent_path());
    }
    // Empty, with the reason in `why`, when there is no distribution.
    const fs::path& root(std::string& why) {
        // The import runs at most once per process, on first use; later calls return the cached
        // root or the cached reason, so a failed import is not retried by every test.
        if (!tried_) {
            tried_ = true;
            if (!fs::is_directory(distribution())) {
                why_ = "no ENSDF distribution under " + distribution().string();
            } else {
                const fs::path dir =
                    fs::path(::testing::TempDir()) / ("kestrova-build-store-" + std::to_string(::getpid()));
                fs::remove_all(dir);
                fs::create_directories(dir);
                std::string args = "import";
                for (const auto& e : fs::directory_iterator(distribution())) {
                    const std::string ext = e.path().extension().string();
                    // The extension is taken as the mass after its dot, and only four-character
                    // extensions are considered: ".040" gives 40 and is imported under the
                    // sanitizers, while ".152" is imported only when kLastMass is 999.
                    if (ext.size() == 4 && std::atoi(ext.c_str() + 1) <= kLastMass) args += " " + quote(e.path());
                }
                // A non-zero exit status keeps root_ empty and stores the command output as the
                // reason tests will print when skipping.
                const auto r = kestrova::test::run_cli(args + " --to " + quote(dir / "db"));
                if (r.status == 0)
                    root_ = dir / "db";
                else
                    why_ = "import failed: " + r.out;
            }
        }
        why = why_;
        return root_;
    }

private:
    bool tried_ = false;
    fs::path root_;
    std::string why_;
};
ImportedStore* ImportedStore::instance =
    static_cast<ImportedStore*>(::testing::AddGlobalTestEnvironment(new ImportedStore));

// Declares why_ and the named path in the enclosing scope, so it can appear once per test body. A
// missing distribution or a failed import skips the test instead of failing it.
#define NEED_STORE(root)                                       \
    std::string why_;                                          \
    const fs::path root = ImportedStore::instance->root(why_); \
    if (root.empty()) GTEST_SKIP() << why_;

// A chart that fails to open is recorded as a failed expectation, but the partly filled chart is
// still returned, so the caller goes on.
Chart open_chart(const std::string& path, CollectingSink& sink) {
    Chart c;
    EXPECT_TRUE(OpenChart(path, kDataDir, c, sink));
    return c;
}

// Keeps every default of BuildObserver; used where progress and missing-file questions do not
// matter to the test.
class Quiet : public BuildObserver {};

// ---- independent readings of the records -----------------------------------

std::string col(const std::string& card, int from, int to) {
    // Reads 1-based inclusive card columns, e.g. col(card, 10, 19) takes card.substr(9, 10), then
    // trims spaces on both sides. A card shorter than `from` gives an empty string, and substr
    // clamps a card that ends inside the range.
    if (static_cast<int>(card.size()) < from) return {};
    std::string s = card.substr(from - 1, to - from + 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return s.substr(b);
}

// The cards of the first data set of a nuclide's file, and every
// identification record of the file.
struct FileCards {
    std::vector<std::string> first;
    std::vector<std::string> ids;
    // The final level of each gamma of the first data set as the reader
    // places it (its E text; empty when unplaced).
    std::vector<std::string> finals;
};
FileCards cards_of(const fs::path& root, int a, int z) {
    FileCards f;
    // The file is read twice: once card by card here, independently of the reader, and once below
    // through the reader to learn where it placed each gamma.
    std::ifstream in(kestrova::ensdf::store_path(root.string(), 0, a, z));
    std::string line;
    bool in_first = true, at_start = true;
    while (std::getline(in, line)) {
        // A carriage return is dropped so files with CRLF endings split into the same cards.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A card blank in all 80 columns ends a data set. Only the first data set's cards go to
        // `first`, and the next non-blank card starts a new data set.
        if (col(line, 1, 80).empty()) {
            if (!at_start) in_first = false;
            at_start = true;
            continue;
        }
        // At the start of a data set, blank columns 6-9 mark an identification record; its data
        // set identifier in columns 10-39 is kept for every data set of the file.
        if (at_start && col(line, 6, 9).empty()) f.ids.push_back(col(line, 10, 39));
        at_start = false;
        if (in_first) f.first.push_back(line);
    }
    std::string text, error;
    if (kestrova::ensdf::read_file(kestrova::ensdf::store_path(root.string(), 0, a, z), text, error)) {
        const auto index = kestrova::ensdf::scan_datasets(text);
        // An empty index or a failed parse leaves `finals` empty. A negative `final` means the
        // gamma was not placed, and is stored as "".
        if (auto e = index.empty() ? nullptr : kestrova::ensdf::parse_dataset(text, index, 0, true, nullptr))
            for (const auto& g : e->gammas())
                f.finals.push_back(g.final >= 0 ? e->levels()[static_cast<std::size_t>(g.final)].E : "");
    }
    return f;
}

bool is_record(const std::string& card, char type) {
    // Columns 6 and 7 must be blank and column 8 is the record type. This excludes continuation
    // cards (column 6 set) and comment cards (column 7 'C'), e.g. band comments.
    return card.size() >= 8 && card[5] == ' ' && card[6] == ' ' && card[7] == type;
}

// The first spin written in a J text; -1 without a digit.
double first_spin_of(const std::string& j) {
    // Only the first number counts: "(3/2)-" gives 3 halved to 1.5, "2+" gives 2, "5/2,7/2" gives
    // 2.5, and a text without digits, such as "+", gives -1.
    const std::size_t d = j.find_first_of("0123456789");
    if (d == std::string::npos) return -1;
    double v = std::atoi(j.c_str() + d);
    const std::size_t after = j.find_first_not_of("0123456789", d);
    if (after != std::string::npos && j.compare(after, 2, "/2") == 0) v /= 2;
    return v;
}

std::string f12(const std::string& s) {
    char b[64];
    // Right-aligns in 12 columns as the build's output items are written. A longer text is not
    // shortened by the format, only by the 64-byte buffer.
    std::snprintf(b, sizeof b, "%12s", s.c_str());
    return b;
}

std::vector<std::string> counted(std::vector<std::string> lines) {
    // No header for no data, so a nuclide with nothing found is expected to have no lines at all.
    if (lines.empty()) return lines;
    lines.insert(lines.begin(), " Number of data found: " + std::to_string(lines.size()));
    return lines;
}

struct RecordCase {
    const char* what;
    int a, z;
    const char* build;
    // Computes the lines the build should give, from the FileCards read independently above.
    std::vector<std::string> (*expected)(const FileCards&);
};

std::vector<std::string> levels_e_jpi_t(const FileCards& f) {
    std::vector<std::string> out;
    for (const auto& c : f.first)
        if (is_record(c, 'L')) out.push_back(f12(col(c, 10, 19)) + f12(col(c, 22, 39)) + f12(col(c, 40, 49)));
    return out;
}

// Mirrors FindLevel(spin={2,4}): the first level of spin 2, then the first level of spin 4 after
// it, parity ignored. The 0.1 tolerance compares the parsed spins. Without a 4 after a 2 the
// result is empty.
std::vector<std::string> first_4_after_2(const FileCards& f) {
    bool two = false;
    for (const auto& c : f.first) {
        if (!is_record(c, 'L')) continue;
        const double j = first_spin_of(col(c, 22, 39));
        if (!two && std::fabs(j - 2) < 0.1)
            two = true;
        else if (two && std::fabs(j - 4) < 0.1)
            return {f12(col(c, 10, 19))};
    }
    return {};
}

std::vector<std::string> alpha_decay_ids(const FileCards& f) {
    std::vector<std::string> out;
    for (const auto& id : f.ids)
        if (id.find(" A DECAY") != std::string::npos || id.find(" A-DECAY") != std::string::npos ||
            id.rfind("A DECAY", 0) == 0)
            out.push_back(id);
    return out;
}

// The band comment named GS or GROUND (its flag and its text after "$"),
// then its levels by their flag in column 77.
std::vector<std::string> ground_band(const FileCards& f) {
    std::vector<std::string> out;
    std::set<char> flags;
    for (const auto& c : f.first) {
        const std::string t = col(c, 10, 80);
        // A band comment has 'C' in column 7 and 'L' in column 8, and text starting "BAND(". t[5]
        // is the character after the parenthesis, so "BAND(A)$GS BAND" gives flag 'A' and name "GS
        // BAND".
        if (c.size() > 8 && c[6] == 'C' && c[7] == 'L' && t.rfind("BAND(", 0) == 0 && t.size() > 7) {
            std::string name = col(t.substr(t.find('$') + 1), 1, 80);
            std::string upper;
            for (char ch : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // The name is upper-cased first, so "gs band" and "Ground" also match.
            if (FindWord(upper, "GS") != std::string::npos || FindWord(upper, "GROUND") != std::string::npos) {
                flags.insert(t[5]);
                out.push_back(name);
            }
        }
    }
    for (const auto& c : f.first)
        if (is_record(c, 'L') && c.size() >= 77 && flags.count(c[76])) out.push_back(f12(col(c, 10, 19)));
    return out;
}

// Each gamma with the level it follows and the level the reader placed it
// on; "Unplaced" when it has none.
std::vector<std::string> gammas_e_ri_eli_elf(const FileCards& f) {
    std::vector<std::string> out;
    std::string eli;
    std::size_t g = 0;
    for (const auto& c : f.first) {
        if (is_record(c, 'L')) {
            // Each gamma card follows the level it de-excites, so the last level seen gives its
            // initial energy.
            eli = col(c, 10, 19);
        } else if (is_record(c, 'G')) {
            // Gamma records and the reader's gammas are paired by order; a gamma beyond the
            // reader's count is treated as unplaced.
            const std::string elf = g < f.finals.size() ? f.finals[g] : std::string();
            ++g;
            out.push_back(f12(col(c, 10, 19)) + f12(col(c, 22, 29)) + f12(elf.empty() ? "Unplaced" : eli) +
                          f12(elf.empty() ? " " : elf));
        }
    }
    // A count that differs from the reader's is appended as an extra line, so the comparison fails
    // and shows both counts.
    if (g != f.finals.size()) out.push_back("<the reader counts " + std::to_string(f.finals.size()) + " gammas>");
    return out;
}

TEST(ChartBuildRealData, OutputFormsReadAsTheRecords) {
    NEED_STORE(root);
    const RecordCase cases[] = {
        {"LevelOut(E,JPI,T) of 12C", 12, 6, "LevelOut(E,JPI,T)\n", levels_e_jpi_t},
        {"LevelOut(E,JPI,T) of 40CA", 40, 20, "LevelOut(E,JPI,T)\n", levels_e_jpi_t},
        {"FindLevel(spin={2,4}) of 24MG", 24, 12, "FindLevel(spin={2,4})\nLevelOut(E)\n", first_4_after_2},
        {"FindLevel(spin={2,4}) of 152SM", 152, 62, "FindLevel(spin={2,4})\nLevelOut(E)\n", first_4_after_2},
        {"SelectDS(ADecay) of 208PB", 208, 82, "SelectDS(ADecay)\nDSOut\n", alpha_decay_ids},
        {"SelectDS(ADecay) of 238U", 238, 92, "SelectDS(ADecay)\nDSOut\n", alpha_decay_ids},
        {"SelectDS(ADecay) of 234TH", 234, 90, "SelectDS(ADecay)\nDSOut\n", alpha_decay_ids},
        {"SelectBand(GS) of 34S", 34, 16, "SelectBand(GS)\nBandOut\nLevelOut(E)\n", ground_band},
        {"SelectBand(GS) of 21NA", 21, 11, "SelectBand(GS)\nBandOut\nLevelOut(E)\n", ground_band},
        {"GammaOut(E,RI,ELI,ELF) of 12C", 12, 6, "GammaOut(E,RI,ELI,ELF)\n", gammas_e_ri_eli_elf},
        {"GammaOut(E,RI,ELI,ELF) of 20NE", 20, 10, "GammaOut(E,RI,ELI,ELF)\n", gammas_e_ri_eli_elf},
    };
    int run = 0;
    for (const auto& c : cases) {
        // Cases above the imported masses are skipped; `run` checks below that enough of them
        // remained.
        if (c.a > kLastMass) continue;
        ++run;
        Chart ch;
        CollectingSink sink;
        ch.db_dir = kDataDir;
        // The recipe holds one Nucleus line and the case's items, e.g.
        // "Nucleus(A=12,Z=6)\nLevelOut(E,JPI,T)\n" between BUILD: and END BUILD.
        ReadChartText(std::string("TITLE: t\nBUILD:\nNucleus(A=") + std::to_string(c.a) + ",Z=" + std::to_string(c.z) +
                          ")\n" + c.build + "END BUILD\n",
                      ch, sink);
        ch.InitChartDB(0, sink);
        BuildOptions o;
        o.store_root = root.string();
        Quiet q;
        const BuildResult r = Rebuild(ch, o, q, sink);
        EXPECT_EQ(r.outcome, BuildOutcome::Done) << c.what;
        EXPECT_EQ(r.processed, 1) << c.what;
        // sink.items.front() is only streamed when the expectation fails, that is, when the sink
        // is non-empty.
        EXPECT_TRUE(sink.items.empty()) << c.what << ": " << sink.items.front().text;
        const ChartNuclide* n = ch.FindNuclide(c.a, c.z);
        ASSERT_NE(n, nullptr) << c.what;
        // The expected lines come from the card reading, never from the build, so both sides are
        // computed independently.
        const auto expected = counted(c.expected(cards_of(root, c.a, c.z)));
        EXPECT_FALSE(expected.empty()) << c.what << ": the case shows nothing";
        EXPECT_EQ(n->lines, expected) << c.what;
    }
    EXPECT_GT(run, 5);
}

// ---- yrast slopes ----------------------------------------------------------

struct Points {
    std::vector<double> x, y;
};

// The yrast levels of spin > 0 of a nuclide's first data set.
Points yrast_points(const fs::path& root, int a, int z) {
    Points p;
    std::string text, error;
    if (!kestrova::ensdf::read_file(kestrova::ensdf::store_path(root.string(), 0, a, z), text, error)) return p;
    const auto index = kestrova::ensdf::scan_datasets(text);
    if (index.empty()) return p;
    auto e = kestrova::ensdf::parse_dataset(text, index, 0, true, nullptr);
    if (!e || e->nLevel() <= 1) return p;
    kestrova::ensdf::SelectLevelFilter f;
    // The levels marked selected by SelectBand are the points; other marks are skipped below.
    const auto sel = e->SelectBand(1, f);
    for (int i = 0; i < e->nLevel(); ++i) {
        if (sel.level_marks[static_cast<std::size_t>(i)] != kestrova::ensdf::kLevelSelected) continue;
        const auto& l = e->levels()[static_cast<std::size_t>(i)];
        const double j = first_spin_of(l.J);
        // Spin 0 and a J without digits (-1) are dropped. x is J(J+1), so the 4+ level gives x =
        // 20 and y is its energy.
        if (j > 0) {
            p.x.push_back(j * (j + 1));
            p.y.push_back(l.energy);
        }
    }
    return p;
}

// The points of the top ten units of spin, once the top spin reaches 10.
Points window(const Points& p) {
    Points used;
    if (p.x.empty()) return used;
    const double top = *std::max_element(p.x.begin(), p.x.end());
    // Inverts x = J(J+1): J = sqrt(x + 1/4) - 1/2, so x = 20 gives sqrt(20.25) - 0.5 = 4.
    const double jt = std::sqrt(top + 0.25) - 0.5;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        const double j = std::sqrt(p.x[i] + 0.25) - 0.5;
        // Below a top spin of 10 every point is kept; otherwise only spins of at least top - 10,
        // with 1e-6 allowed for rounding. A top spin of 38 keeps spins 28 and up.
        if (jt < 10 || j >= jt - 10 - 1e-6) used.x.push_back(p.x[i]), used.y.push_back(p.y[i]);
    }
    return used;
}

bool slope_line(const ChartNuclide& n, double& intercept, double& slope) {
    for (const auto& l : n.lines)
        if (std::sscanf(l.c_str(), " intercept=%lf, Slope=%lf", &intercept, &slope) == 2) return true;
    return false;
}

TEST(ChartBuildRealData, YrastSlopeOverTheDistribution) {
    NEED_STORE(root);
    CollectingSink sink;
    Chart ch = open_chart(kDataDir + "/yrast-slope.chr", sink);
    // Keeps the build within the imported masses; nuclides above them would have no files.
    ch.params.amx = std::min(ch.params.amx, kLastMass);
    BuildOptions o;
    o.store_root = root.string();
    Quiet q;
    const BuildResult r = Rebuild(ch, o, q, sink);
    ASSERT_EQ(r.outcome, BuildOutcome::Done);
    int with = 0, without = 0, lone_top = 0;
    for (const auto& chain : ch.chains)
        for (const auto& n : chain) {
            if (n.a > kLastMass) continue;
            const Points p = yrast_points(root, n.a, n.z);
            double b = 0, s = 0;
            const bool has = slope_line(n, b, s);
            // A fit needs two spins among the top ten units of spin: a
            // lone top spin far above the rest (a misprint such as
            // "(37-/2)" for 37/2 in 123Te) gives none.
            const bool fits = p.x.size() >= 3 && window(p).x.size() >= 2;
            // These nuclides have enough points but no fit, and are compared with the build's
            // count of singular fits below.
            if (p.x.size() >= 3 && !fits) ++lone_top;
            EXPECT_EQ(has, fits) << n.a << n.symbol << " with " << p.x.size() << " points";
            if (has) {
                ++with;
                // Only a rising yrast line colours its nuclide.
                if (s > 0) {
                    EXPECT_NEAR(n.value, s, 1e-5 * (std::fabs(s) + 1)) << n.a << n.symbol;
                } else {
                    // A falling or flat slope is written as a line but leaves the value undefined,
                    // at or above kUndefined.
                    EXPECT_GE(n.value, kUndefined) << n.a << n.symbol << " slope " << s;
                }
            } else {
                ++without;
                EXPECT_GE(n.value, kUndefined) << n.a << n.symbol;
            }
        }
    // Both rising and falling fits write a slope line, so together they must equal the nuclides
    // found with one.
    EXPECT_EQ(with, r.slopes + r.falling);
    EXPECT_EQ(lone_top, r.singular);
    EXPECT_LE(lone_top, 3);
    EXPECT_GT(with, kLastMass >= 238 ? 1000 : 50);
    EXPECT_GT(without, 0);

    // Four nuclides against a plain fit of the same points.
    for (auto [a, z] : {std::pair{12, 6}, {152, 62}, {208, 82}, {238, 92}}) {
        if (a > kLastMass) continue;
        Points p = yrast_points(root, a, z);
        ASSERT_GE(p.x.size(), 3u) << a;
        const Points used = window(p);
        // The same least-squares line the build should compute, on the windowed points, in long
        // double to keep the reference exact.
        long double mx = 0, my = 0;
        for (std::size_t i = 0; i < used.x.size(); ++i) mx += used.x[i], my += used.y[i];
        mx /= used.x.size();
        my /= used.x.size();
        long double sxy = 0, sxx = 0;
        for (std::size_t i = 0; i < used.x.size(); ++i)
            sxy += (used.x[i] - mx) * (used.y[i] - my), sxx += (used.x[i] - mx) * (used.x[i] - mx);
        // slope = Sxy / Sxx and intercept = mean(y) - slope * mean(x).
        const double slope = static_cast<double>(sxy / sxx), intercept = static_cast<double>(my - sxy / sxx * mx);
        const ChartNuclide* n = ch.FindNuclide(a, z);
        ASSERT_NE(n, nullptr);
        double b = 0, s = 0;
        ASSERT_TRUE(slope_line(*n, b, s)) << a;
        // Relative tolerance with an absolute floor, so a slope or intercept near zero is still
        // compared sensibly.
        EXPECT_NEAR(s, slope, 2e-6 * std::fabs(slope) + 1e-6) << a;
        EXPECT_NEAR(b, intercept, 2e-6 * std::fabs(intercept) + 1e-6) << a;
        if (a == 12) {
            // The top spin of 12C is below 10, so the window keeps all of its points.
            EXPECT_EQ(used.x.size(), p.x.size());  // every point of 12C counts
        }
    }
}

// The command line gives the same lines, in the output file.
TEST(ChartBuildRealData, CommandLineWritesTheLines) {
    NEED_STORE(root);
    // Files beside the store live in the temporary directory and go with it at teardown.
    const fs::path out = root.parent_path() / "slopes.txt";
    const fs::path saved = root.parent_path() / "saved.chr";
    const auto r = kestrova::test::run_cli("chart " + quote(kDataDir + "/yrast-slope.chr") + " --build --db " +
                                           quote(root) + " --lines " + quote(out) + " --save " + quote(saved));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("built:"), std::string::npos) << r.out;
    const std::string text = read(out);
    EXPECT_EQ(text.rfind("TITLE:Yrast slope: energy against J(J+1) (keV)\n", 0), 0u);
    EXPECT_NE(text.find("\n12C (Z=6): Number of data found:"), std::string::npos);
    EXPECT_NE(text.find("Slope="), std::string::npos);
    CollectingSink sink;
    Chart again = open_chart(saved.string(), sink);
    const ChartNuclide* c12 = again.FindNuclide(12, 6);
    ASSERT_NE(c12, nullptr);
    double b = 0, s = 0;
    EXPECT_TRUE(slope_line(*c12, b, s));
    EXPECT_NEAR(c12->value, s, 1e-5);  // coloured by the slope when read again

    // No database: a message and a failure, nothing written.
    const auto none = kestrova::test::run_cli("chart " + quote(kDataDir + "/yrast-slope.chr") + " --build --db " +
                                              quote(root / "no-such") + " --lines " + quote(out.string() + "2"));
    EXPECT_NE(none.status, 0);
    EXPECT_FALSE(fs::exists(out.string() + "2"));
}

// A chart designed by choices builds as a recipe would: the first 2+ level
// of the even-even nuclei of A 20-40, the others left empty.
TEST(ChartBuildRealData, DesignedChartBuilds) {
    NEED_STORE(root);
    ChartDesign d;
    d.title = "First 2+ levels, A 20-40";
    d.a = "20-40";
    d.z_parity = d.n_parity = NumberParity::Even;
    d.spins = "2";
    d.level_items = {"E", "JPI"};
    CollectingSink sink;
    const fs::path path = root.parent_path() / "designed.chr";
    // The designed text is written to a file and opened like any recipe, so the design is checked
    // through the same reading path as bundled charts.
    std::ofstream(path, std::ios::binary) << DesignedChartText(d, sink);
    Chart c = open_chart(path.string(), sink);
    ASSERT_FALSE(c.built);
    BuildOptions o;
    o.store_root = root.string();
    Quiet q;
    const BuildResult r = Rebuild(c, o, q, sink);
    EXPECT_EQ(r.outcome, BuildOutcome::Done);
    EXPECT_TRUE(sink.items.empty()) << sink.items.front().text;
    // A nuclide missing from the chart gives a non-empty marker, so the empty checks below also
    // require that the nuclide is present.
    const auto lines = [&](int a, int z) {
        const ChartNuclide* n = c.FindNuclide(a, z);
        return n ? n->lines : std::vector<std::string>{"<not on the chart>"};
    };
    EXPECT_EQ(lines(24, 12), (std::vector<std::string>{" Number of data found: 1", "    1368.667          2+"}));
    EXPECT_EQ(lines(40, 20).size(), 2u);
    EXPECT_NE(lines(40, 20)[1].find("3904."), std::string::npos) << lines(40, 20)[1];
    EXPECT_TRUE(lines(24, 11).empty());  // odd-odd
    EXPECT_TRUE(lines(42, 20).empty());  // beyond the range
}

// ---- the bundled charts ----------------------------------------------------

std::string chart_section(const std::string& text) {
    // Everything from the CHART: line to the end; the newline before it is dropped by at + 1. A
    // text without that line gives an empty string.
    const std::size_t at = text.find("\nCHART:\n");
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

TEST(ChartBuildRealData, BundledChartsAreWhatTheBuildGives) {
    std::string why;
    // The recipes over ENSDF need the whole distribution (not imported
    // under the sanitizers); the charts of the chart database need none.
    const bool whole = kLastMass >= 300 && fs::is_directory(distribution());
    const fs::path root = whole ? ImportedStore::instance->root(why) : fs::path();
    int compared = 0;
    for (const auto& e : fs::directory_iterator(kDataDir)) {
        if (e.path().extension() != ".chr") continue;
        const std::string text = read(e.path());
        const std::string bundled = chart_section(text);
        EXPECT_FALSE(bundled.empty()) << e.path() << " has no CHART section";
        CollectingSink sink;
        Chart ch = open_chart(e.path().string(), sink);
        const bool needs_ensdf = ch.params.useensdf || ch.params.dsout;
        // Charts that read ENSDF data are skipped without a store; charts built from the chart
        // database alone are still compared.
        if (needs_ensdf && root.empty()) continue;
        BuildOptions o;
        o.store_root = root.string();
        o.lines_path = "-";
        Quiet q;
        const BuildResult r = Rebuild(ch, o, q, sink);
        ASSERT_EQ(r.outcome, BuildOutcome::Done) << e.path();
        // Only the CHART section is compared, so differences in the recipe part do not matter.
        EXPECT_EQ(chart_section(SaveChartText(ch)), bundled) << e.path() << ": rebuild with scripts/build-charts.sh";
        ++compared;
    }
    // At least eight charts must have been compared, whether or not a store was available.
    EXPECT_GE(compared, 8);
}

}  // namespace
