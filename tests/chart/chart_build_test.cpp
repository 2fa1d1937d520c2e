// Building charts: the slope fit, the nucleus filter, and whole builds over
// small stores written here (the output forms, the one question about
// missing files, cancelling, the one-build rule, the lines file).

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "chart/chart.hpp"
#include "chart/chart_build.hpp"
#include "chart/legend.hpp"
#include "chart/slope.hpp"
#include "ensdf/store.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestrova::chart;
using kestrova::CollectingSink;
using kestrova::Diagnostic;
using kestrova::test::card;

const std::string kDataDir = std::string(KESTROVA_SOURCE_DIR) + "/data/chart";

// A plain least-squares line through every point given, in long double.
std::pair<double, double> plain_fit(const std::vector<double>& x, const std::vector<double>& y) {
    long double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
    mx /= x.size();
    my /= y.size();
    long double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    const long double slope = sxy / sxx;
    return {static_cast<double>(my - slope * mx), static_cast<double>(slope)};
}

// The fit's x coordinate: jj(2) = 6, jj(4) = 20, jj(6) = 42.
double jj(double j) { return j * (j + 1); }

// ---------------------------------------------------------------------------
// The fit.

TEST(SlopeFit, UsesTheTopTenUnitsOfSpinOnlyFromSpinTenOn) {
    struct Case {
        const char* what;
        std::vector<double> spins;
        double lowest_spin_used;  // the points fitted are those from this spin on
    };
    std::vector<double> to38;
    // Even spins 0, 2, ..., 38: twenty points.
    for (int j = 0; j <= 38; j += 2) to38.push_back(j);
    const Case cases[] = {
        // Below spin 10 every point counts (the threshold used to drop them all
        // for a top spin of 4, and low spins up to 8.5).
        {"top spin 4", {2, 3, 4}, 2},
        {"top spin 6 (12C-like)", {1, 2, 3, 4, 6}, 1},
        {"top spin 8.5", {0.5, 2.5, 4.5, 6.5, 8.5}, 0.5},
        {"top spin 10", {2, 4, 6, 8, 10}, 2},
        // From spin 10 on: (J - 9)(J - 10) - 1 = 28 * 29 - 1 for J = 38.
        {"even spins 0..38", to38, 28},
        {"top spin 20", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, 10},
    };
    for (const auto& c : cases) {
        std::vector<double> x, y, xu, yu;
        for (double j : c.spins) {
            x.push_back(jj(j));
            // Not quite a straight line, so that the points used matter.
            y.push_back(13.0 * jj(j) + 0.02 * jj(j) * jj(j) + 5 * j);
            // xu and yu hold the subset the fit is expected to use, and plain_fit of them is the
            // reference.
            if (j >= c.lowest_spin_used) xu.push_back(x.back()), yu.push_back(y.back());
        }
        const auto fit = Slope(x, y);
        ASSERT_TRUE(fit) << c.what;
        const auto [intercept, slope] = plain_fit(xu, yu);
        // `used` reports how many points went into the fit, so the window is checked directly and
        // not only through the slope.
        EXPECT_EQ(fit->used, static_cast<int>(xu.size())) << c.what;
        EXPECT_NEAR(fit->slope, slope, 1e-9 * std::fabs(slope)) << c.what;
        EXPECT_NEAR(fit->intercept, intercept, 1e-7 * (std::fabs(intercept) + 1)) << c.what;
    }
}

TEST(SlopeFit, SingularAndWeighted) {
    const std::vector<double> same{6, 6, 6}, y{1000, 1500, 2000};
    // No fit when x has no spread (all 6), and none for a single point or no points.
    EXPECT_FALSE(Slope(same, y));
    EXPECT_FALSE(Slope(std::vector<double>{6}, std::vector<double>{1}));
    EXPECT_FALSE(Slope(std::vector<double>{}, std::vector<double>{}));
    // Large x far from the origin: no cancellation.
    const std::vector<double> far{1e6, 1e6 + 2, 1e6 + 4}, yf{1, 2, 3};
    ASSERT_TRUE(Slope(far, yf));
    EXPECT_NEAR(Slope(far, yf)->slope, 0.5, 1e-9);
    // A point with a large uncertainty barely counts.
    const std::vector<double> x{0, 1, 2, 3}, yw{0, 1, 2, 30}, w{1, 1, 1, 1e6};
    // The third argument carries uncertainties: a point with 1e6 gets a weight small enough that
    // the line runs through the first three points, slope 1.
    const auto fit = Slope(x, yw, w);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->slope, 1.0, 1e-6);
    // For x = 0, 1, 2 the deviations from the mean 1 are -1, 0, 1, so Sxx = 2 and the slope
    // uncertainty is sqrt(1/2).
    EXPECT_NEAR(fit->slope_unc, std::sqrt(1.0 / 2.0), 1e-6);  // three unit weights at 0, 1, 2
}

// ---------------------------------------------------------------------------
// The nucleus filter, on real nuclides.

TEST(NucleusFilter, FlagsAndRanges) {
    struct Case {
        const char* build;
        int a, z;
        bool taken;
    };
    // N is A - Z, e.g. 208,82 gives N = 126, and 235,92 gives N = 143, odd. "A=-20" has an open
    // lower bound and "A=200-" an open upper one.
    const Case cases[] = {
        {"Nucleus(Even-Even)", 12, 6, true},       {"Nucleus(Even-Even)", 13, 6, false},
        {"Nucleus(Even-Even)", 14, 7, false},      {"Nucleus(Odd-Odd)", 14, 7, true},
        {"Nucleus(Odd-Odd)", 12, 6, false},        {"Nucleus(Even-A)", 208, 82, true},
        {"Nucleus(Even-A)", 209, 83, false},       {"Nucleus(Odd-A)", 209, 83, true},
        {"Nucleus(Odd-Z)", 209, 83, true},         {"Nucleus(Odd-Z)", 208, 82, false},
        {"Nucleus(Even-Z)", 208, 82, true},        {"Nucleus(Odd-N)", 235, 92, true},
        {"Nucleus(Odd-N)", 238, 92, false},        {"Nucleus(Even-N)", 238, 92, true},
        {"Nucleus(A=100-150)", 152, 62, false},    {"Nucleus(A=100-152)", 152, 62, true},
        {"Nucleus(Z=82)", 208, 82, true},          {"Nucleus(Z=82)", 209, 83, false},
        {"Nucleus(N=126)", 208, 82, true},         {"Nucleus(N=126)", 207, 82, false},
        {"Nucleus(A=200-,Even-Z)", 238, 92, true}, {"Nucleus(A=-20)", 12, 6, true},
        {"Nucleus(A=-20)", 238, 92, false},        {"Nucleus(all)", 238, 92, true},
    };
    for (const auto& c : cases) {
        Chart chart;
        CollectingSink sink;
        // A recipe with just the Nucleus line; only the parsed parameters are tested, and no build
        // runs.
        ReadChartText(std::string("BUILD:\n") + c.build + "\nEND BUILD\n", chart, sink);
        EXPECT_EQ(PassesNucleusFilter(chart.params, c.a, c.z), c.taken) << c.build << " " << c.a << "," << c.z;
    }
}

// ---------------------------------------------------------------------------
// Builds over a small store written here.

std::string id(const std::string& nucid, const std::string& dsid) { return card({{1, nucid}, {10, dsid}}); }
std::string level(const std::string& nucid, const std::string& e, const std::string& j, const std::string& t = "",
                  char flag = ' ') {
    // E in column 10, J in 22 and T in 40, the fields read back as columns 10-19, 22-39 and 40-49,
    // plus the band flag in column 77.
    return card({{1, nucid}, {8, "L"}, {10, e}, {22, j}, {40, t}, {77, std::string(1, flag)}});
}
std::string gamma(const std::string& nucid, const std::string& e, const std::string& ri) {
    // E in column 10 and the relative intensity RI in column 22.
    return card({{1, nucid}, {8, "G"}, {10, e}, {22, ri}});
}
std::string band(const std::string& nucid, char flag, const std::string& text) {
    // 'C' in column 7 and 'L' in column 8 make a level comment whose text "BAND(X)$name" ties flag
    // X to the band name.
    return card({{1, nucid}, {7, "C"}, {8, "L"}, {10, std::string("BAND(") + flag + ")$" + text}});
}
std::string data_set(std::initializer_list<std::string> cards) {
    std::string s;
    for (const auto& c : cards) s += c + "\n";
    // The 80 blank columns end the data set, as the reader and cards_of expect.
    return s + std::string(80, ' ') + "\n";
}

class Recorder : public BuildObserver {
public:
    void progress(int a, const ChartNuclide& n) override {
        // Records the progress text of each nuclide, then runs the hook, which lets a test act
        // while the build is running.
        seen.push_back(ProcessingText(a, n));
        if (on_progress) on_progress();
    }
    void chain_done(int a) override { chains.push_back(a); }
    bool cancel_requested() override {
        // Cancels once the last finished chain plus one reaches cancel_before: with 21, chain 20's
        // completion gives 21 >= 21. Before any chain is done it does not cancel.
        return cancel_before >= 0 && !chains.empty() && chains.back() + 1 >= cancel_before;
    }
    MissingChoice missing_nuclides(const ChartNuclide& n, const std::string&) override {
        // Records the mass of each nuclide asked about, so a test can check how many questions
        // were asked.
        asked.push_back(n.a);
        return answer;
    }
    std::vector<std::string> seen;
    std::vector<int> chains, asked;
    int cancel_before = -1;  // asked to stop before this chain
    MissingChoice answer = MissingChoice::SkipAll;
    std::function<void()> on_progress;
};

class BuildDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates concurrent runs; remove_all clears a directory left by an
        // earlier run.
        dir_ = fs::path(::testing::TempDir()) / ("kestrova-build-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "store");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void put(int a, int z, const std::string& text) {
        // Writes a nuclide's file where the build will look for it, creating its directory first.
        const fs::path p = kestrova::ensdf::store_path((dir_ / "store").string(), 0, a, z);
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // A chart of the given nuclides with a recipe, its databases the bundled ones.
    Chart chart(const std::string& build, std::initializer_list<std::tuple<int, int, const char*>> nuclides) {
        Chart c;
        CollectingSink sink;
        // The chart's path lies in dir_, so a relative OutToFile name such as lines.txt is written
        // there.
        c.path = (dir_ / "t.chr").string();
        c.db_dir = kDataDir;
        ReadChartText("TITLE: Test chart\nBUILD:\n" + build + "END BUILD\n", c, sink);
        // front() is only streamed when the expectation fails, i.e. when a diagnostic exists.
        EXPECT_TRUE(sink.items.empty()) << sink.items.front().text;
        for (const auto& [a, z, sym] : nuclides) c.AddNuclide(a, z, sym);
        c.chart_created = true;
        return c;
    }
    // "-" is the default used for lines_path; options("") lets the recipe's OutToFile choose the
    // file.
    BuildOptions options(const std::string& lines = "-") {
        BuildOptions o;
        o.store_root = (dir_ / "store").string();
        o.lines_path = lines;
        return o;
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

std::vector<std::string> lines_of(const Chart& c, int a, int z) {
    // A nuclide missing from the chart gives a one-line marker, so an expected empty list cannot
    // pass for an absent nuclide.
    const ChartNuclide* n = c.FindNuclide(a, z);
    return n ? n->lines : std::vector<std::string>{"<not on the chart>"};
}

// 20NE: a ground-state band 0+ 2+ 4+ 6+ and a side band.
std::string neon() {
    const std::string n = " 20NE";
    // Only the first data set has band comments, flags and gammas. Each gamma follows the level it
    // de-excites, e.g. 2613.8 follows 4247.7, and the two B levels give the negative-parity
    // entries.
    return data_set({id(n, "ADOPTED LEVELS, GAMMAS"), band(n, 'A', "GS BAND"), band(n, 'B', "K=2 band"),
                     level(n, "0", "0+", "STABLE", 'A'), level(n, "1633.7", "2+", "0.73 PS", 'A'),
                     gamma(n, "1633.7", "100"), level(n, "4247.7", "4+", "", 'A'), gamma(n, "2613.8", "100"),
                     level(n, "4966", "2-", "", 'B'), gamma(n, "3332", "100"), level(n, "5621", "4-", "", 'B'),
                     gamma(n, "655", "60"), level(n, "8778", "6+", "", 'A'), gamma(n, "4530", "100")}) +
           data_set({id(n, "20NA B+ DECAY"), level(n, "0", "0+"), level(n, "1633.7", "2+")}) +
           data_set({id(n, "16O(A,A) E=LOW"), level(n, "0", "0+")});
}

TEST_F(BuildDir, ItemFormsAndSelections) {
    put(20, 10, neon());
    struct Case {
        const char* build;
        std::vector<std::string> lines;
    };
    // In LevelOut(ED,JJ,...) JJ is J(J+1): 0 for 0+, 6.00 for 2+, 20.00 for 4+ and 42.00 for 6+.
    // "-4" asks for spin 4 with negative parity, giving 5621. The 0.73 ps half-life, 7.3e-13 s,
    // lies inside 1e-13-1e-11. Gammas in 2000-4000 keV are 2613.8 and 3332.
    const Case cases[] = {
        {"SelectBand(Yrast)\nLevelOut(E,JPI)\n",
         {" Number of data found: 4", "           0          0+", "      1633.7          2+",
          "      4247.7          4+", "        8778          6+"}},
        {"SelectBand(GS)\nBandOut\nLevelOut(ED,JJ,T,TD)\n",
         {" Number of data found: 5", "GS BAND", "             0         0.00      STABLE        STABLE ",
          "        1633.7         6.00     0.73 PS       0.73 PS ",
          "        4247.7        20.00" + std::string(27, ' '), "          8778        42.00" + std::string(27, ' ')}},
        // A spin asked for without a parity matches either; the search ends
        // with the first match of the last spin of the list.
        {"FindLevel(spin={2,4})\nLevelOut(E)\n", {" Number of data found: 1", "      4247.7"}},
        {"FindLevel(spin={2,-4})\nLevelOut(E)\n", {" Number of data found: 1", "        5621"}},
        {"FindLevel(spin=2)\nLevelOut(E,JPI)\n", {" Number of data found: 1", "      1633.7          2+"}},
        {"FindLevel(e=1000-5000)\nLevelOut(E)\n",
         {" Number of data found: 3", "      1633.7", "      4247.7", "        4966"}},
        {"FindLevel(t=1e-13-1e-11)\nLevelOut(E)\n", {" Number of data found: 1", "      1633.7"}},
        {"GammaOut(E,RI,ELI,ELF,JPII,JPIF)\nFindGamma(e=2000-4000)\n",
         {" Number of data found: 2", "      2613.8         100      4247.7      1633.7          4+          2+",
          "        3332         100        4966      1633.7          2-          2+"}},
        {"SelectDS(All)\nDSOut\n",
         {" Number of data found: 3", "ADOPTED LEVELS, GAMMAS", "20NA B+ DECAY", "16O(A,A) E=LOW"}},
        // Today's data sets write beta-minus decay "B- DECAY".
        {"SelectDS(BDecay)\nDSOut\n", {}},
        // EC decay data sets include beta-plus decay, written "B+ DECAY" in some.
        {"SelectDS(ECDecay)\nDSOut\n", {" Number of data found: 1", "20NA B+ DECAY"}},
        {"SelectDS(Decay)\nDSOut\n", {" Number of data found: 1", "20NA B+ DECAY"}},
    };
    // Each case builds a new chart over the same store, so one case's output cannot leak into the
    // next.
    for (const auto& c : cases) {
        Chart ch = chart(c.build, {{20, 10, "NE"}});
        Recorder r;
        CollectingSink sink;
        const BuildResult res = Rebuild(ch, options(), r, sink);
        EXPECT_EQ(res.outcome, BuildOutcome::Done) << c.build;
        EXPECT_TRUE(sink.items.empty()) << c.build << sink.items.front().text;
        EXPECT_EQ(lines_of(ch, 20, 10), c.lines) << c.build;
    }
}

TEST_F(BuildDir, BetaMinusDecayDataSetsAreFound) {
    const std::string n = " 20NE";
    put(20, 10,
        data_set({id(n, "ADOPTED LEVELS")}) + data_set({id(n, "20F B- DECAY (11.0 S)")}) +
            data_set({id(n, "20NA B+ DECAY")}));
    Chart ch = chart("SelectDS(BDecay)\nDSOut\n", {{20, 10, "NE"}});
    Recorder r;
    CollectingSink sink;
    Rebuild(ch, options(), r, sink);
    // The identifier with a half-life in parentheses still matches, while the B+ data set does
    // not.
    EXPECT_EQ(lines_of(ch, 20, 10), (std::vector<std::string>{" Number of data found: 1", "20F B- DECAY (11.0 S)"}));
}

// Thermal neutron capture data sets as they are written: the target's
// letters before "(N,G)", "E=THERMAL" or "E=TH" or no energy at all; not
// resonances.
TEST_F(BuildDir, ThermalCaptureDataSetsAreFound) {
    const std::string n = " 60NI";
    put(60, 28,
        data_set({id(n, "ADOPTED LEVELS, GAMMAS")}) + data_set({id(n, "59NI(N,G) E=THERMAL")}) +
            data_set({id(n, "59NI(N,G) E=TH")}) + data_set({id(n, "59NI(N,G) E=RES")}) +
            data_set({id(n, "59NI(N,G) E=2 KEV")}) + data_set({id(n, "59NI(N,G)")}) +
            data_set({id(n, "59NI(N,G),(N,N):RESONANCES")}) + data_set({id(n, "59NI(N,G):EN=10-80 KEV")}) +
            data_set({id(n, "59NI(N,G) RES")}) +
            data_set({id(n, "60CU EC DECAY")}));
    Chart ch = chart("SelectDS(NGThermal)\nDSOut\n", {{60, 28, "NI"}});
    Recorder r;
    CollectingSink sink;
    Rebuild(ch, options(), r, sink);
    // The matching data sets keep their order in the file.
    EXPECT_EQ(lines_of(ch, 60, 28), (std::vector<std::string>{" Number of data found: 3", "59NI(N,G) E=THERMAL",
                                                              "59NI(N,G) E=TH", "59NI(N,G)"}));
}

// The strongest gamma by absolute intensity: of the decay data sets (RI x NR x
// BR), or of the adopted data set with the level populations where the
// nuclide has no decay data set.
TEST_F(BuildDir, StrongestGammaByAbsoluteIntensity) {
    const std::string ni = " 60NI";
    // Columns 10 and 32 of the N card hold the scaling factors multiplied into RI. For 60Cu that
    // is 176 x 0.5 = 88, below 60Co's 99.9826 x 1.0 x 1.0; 60Co's other gamma, 99.85, is also
    // lower.
    put(60, 28,
        data_set({id(ni, "ADOPTED LEVELS, GAMMAS"), level(ni, "0", "0+"), level(ni, "1332.5", "2+"),
                  gamma(ni, "1332.5", "100"), level(ni, "2505.7", "4+"), gamma(ni, "1173.2", "100")}) +
            data_set({id(ni, "60CO B- DECAY (1925.28 D)"), card({{1, ni}, {8, "N"}, {10, "1.0"}, {32, "1.0"}}),
                      level(ni, "0", "0+"), level(ni, "1332.5", "2+"), gamma(ni, "1332.5", "99.9826"),
                      level(ni, "2505.7", "4+"), gamma(ni, "1173.2", "99.85")}) +
            data_set({id(ni, "60CU EC DECAY (23.7 M)"), card({{1, ni}, {8, "N"}, {10, "0.5"}, {32, "1.0"}}),
                      level(ni, "0", "0+"), level(ni, "1332.5", "2+"), gamma(ni, "1332.5", "176")}));
    const std::string o = " 18O ";
    put(18, 8,
        data_set({id(o, "ADOPTED LEVELS, GAMMAS"), level(o, "0", "0+"), level(o, "1982", "2+"), gamma(o, "1982", "40"),
                  level(o, "3555", "4+"), gamma(o, "1573", "100"), gamma(o, "3555", "50")}) +
            data_set({id(o, "16O(T,P)"), level(o, "0", "0+")}));
    Chart ch = chart("SelectDS(DecayOrAdopted)\nGammaOut(E,IA)\nMaxOut(IA)\nColorAccordingTo(E)\n",
                     {{60, 28, "NI"}, {18, 8, "O "}});
    Recorder r;
    CollectingSink sink;
    ASSERT_EQ(Rebuild(ch, options(), r, sink).outcome, BuildOutcome::Done);
    auto row = [](const char* e, const char* ia) {
        char line[64];
        std::snprintf(line, sizeof line, "%12s%12s", e, ia);
        return std::string(line);
    };
    // 60Co's 1332.5 keV gamma (99.98 per 100 decays) beats 60Cu's (176 x 0.5).
    EXPECT_EQ(lines_of(ch, 60, 28), (std::vector<std::string>{" Number of data found: 1", row("1332.5", "99.98")}));
    EXPECT_NEAR(ch.FindNuclide(60, 28)->value, 1332.5, 1e-3);
    // 18O: the 1982 keV gamma carries what its level gets from above (1 + 2/3),
    // more than the 1573 keV gamma of the higher level, strongest by RI.
    EXPECT_EQ(lines_of(ch, 18, 8), (std::vector<std::string>{" Number of data found: 1", row("1982", "1.667")}));
    // The recipe is written back with its new item names in the order read.
    EXPECT_EQ(WriteBuild(ch).find("SelectDS(DecayOrAdopted)\nGammaOut(E,IA)\n") != std::string::npos, true);
}

// An energy with an offset has no value to colour by; an exponent is a number.
TEST(OutputItems, OffsetEnergiesHaveNoValue) {
    ChartParams p;
    // Level output of E and JPI, in that order.
    p.levelout = {0, 2};  // E, JPI
    const struct {
        const char* e;
        bool has;
        double value;
    } cases[] = {{"0+X", false, 0},        {"X", false, 0},       {"1234.5+Y", false, 0}, {"Y+56", false, 0},
                 {"1633.7", true, 1633.7}, {"1.2E3", true, 1200}, {"(2010)", true, 2010}, {"SN+123", false, 0}};
    for (const auto& c : cases) {
        char line[64];
        // A line laid out as the build writes it: E in the first 12 columns and JPI in the next
        // 12.
        std::snprintf(line, sizeof line, "%12s%12s", c.e, "(2+)");
        const std::vector<std::string> lines{" Number of data found: 1", line};
        double v = -1;
        // An energy relative to an unknown level ("+X", "SN+123") has no value, while a bracketed
        // or exponent form is still a number: "(2010)" gives 2010 and "1.2E3" gives 1200.
        EXPECT_EQ(OutputItemValue(p, lines, "E", v), c.has) << c.e;
        if (c.has) {
            EXPECT_NEAR(v, c.value, 1e-3) << c.e;
        }
    }
}

TEST_F(BuildDir, YrastSlopeGivesALineAndTheValue) {
    put(20, 10, neon());
    const std::string o = " 18O ";
    put(18, 8, data_set({id(o, "ADOPTED LEVELS"), level(o, "0", "0+"), level(o, "1982", "2+")}));
    Chart ch = chart("SlopeOut(0)\nLevelOut(E)\nSelectBand(Yrast)\n", {{18, 8, "O "}, {20, 10, "NE"}});
    Recorder r;
    CollectingSink sink;
    const BuildResult res = Rebuild(ch, options(), r, sink);
    ASSERT_EQ(res.outcome, BuildOutcome::Done);
    // Only 20NE gets a slope; 18O has a single point of spin above 0.
    EXPECT_EQ(res.slopes, 1);
    // 20NE: the yrast levels of spin > 0 are 2+, 4+ and 6+ (the 2- and 4-
    // lie above the 2+ and 4+).
    const auto [intercept, slope] = plain_fit({6, 20, 42}, {1633.7, 4247.7, 8778});
    const auto ne = lines_of(ch, 20, 10);
    ASSERT_FALSE(ne.empty());
    double b = 0, m = 0;
    // The slope line is the last of the nuclide's lines, after the level energies.
    ASSERT_EQ(std::sscanf(ne.back().c_str(), " intercept=%lf, Slope=%lf", &b, &m), 2) << ne.back();
    EXPECT_NEAR(b, intercept, 1e-4);  // the energies are read as floats
    EXPECT_NEAR(m, slope, 1e-5);
    EXPECT_NEAR(ch.FindNuclide(20, 10)->value, slope, 1e-6);
    // 18O: one point of spin > 0: no slope, no value; its lines stay.
    EXPECT_EQ(lines_of(ch, 18, 8),
              (std::vector<std::string>{" Number of data found: 2", "           0", "        1982"}));
    EXPECT_GE(ch.FindNuclide(18, 8)->value, kUndefined);
    // The slope output changes the colouring item to "slope$".
    EXPECT_EQ(ch.params.coloraccordingto, "slope$");
    // The colours follow the slope, also when the chart is read again.
    EXPECT_LT(ch.FindNuclide(20, 10)->colour_index, ch.color.nbin);
    Chart again;
    // Reading the saved text must restore the value from the slope line rather than lose it.
    ReadChartText(SaveChartText(ch), again, sink);
    EXPECT_NEAR(again.FindNuclide(20, 10)->value, slope, 1e-5);
}

// ColorAccordingTo may name an item of the ENSDF part's lines: the nuclide's
// value is that item of its first data line, in the build and when the
// chart is read again; what has no such line or number stays undefined.
TEST_F(BuildDir, ColourByAnItemOfTheLines) {
    put(20, 10, neon());
    const std::string o = " 18O ";
    put(18, 8, data_set({id(o, "ADOPTED LEVELS"), level(o, "0", "0+"), level(o, "3555", "4+")}));
    struct Case {
        const char* build;
        double ne, o;  // 20NE, 18O; kUndefined: no value
    };
    const Case cases[] = {
        {"FindLevel(spin={2})\nLevelOut(E,JPI)\nColorAccordingTo(E)\n", 1633.7, kUndefined},
        {"FindLevel(spin={2})\nLevelOut(JPI,E)\nColorAccordingTo(e)\n", 1633.7, kUndefined},  // second column
        {"FindLevel(spin={2})\nLevelOut(E,JPI)\nColorAccordingTo(JPI)\n", 2, kUndefined},
        {"SelectBand(GS)\nBandOut\nLevelOut(ED,T)\nColorAccordingTo(T)\n", 1e30, kUndefined},    // "STABLE" in seconds
        {"FindLevel(e=1000-5000)\nLevelOut(E,T)\nColorAccordingTo(T)\n", 0.73e-12, kUndefined},  // 18O: no T
        {"GammaOut(E,RI)\nFindGamma(e=2000-4000)\nColorAccordingTo(RI)\n", 100, kUndefined},
        {"FindLevel(spin={2})\nLevelOut(E)\nColorAccordingTo(RI)\n", kUndefined, kUndefined},  // not written
    };
    for (const auto& c : cases) {
        Chart ch = chart(c.build, {{18, 8, "O "}, {20, 10, "NE"}});
        Recorder r;
        CollectingSink sink;
        ASSERT_EQ(Rebuild(ch, options(), r, sink).outcome, BuildOutcome::Done) << c.build;
        Chart again;
        ReadChartText(SaveChartText(ch), again, sink);
        // The same values are required both from the build and from reading the saved chart back.
        for (const Chart* x : {&ch, &again}) {
            const char* when = x == &ch ? " (built)" : " (read again)";
            EXPECT_NEAR(x->FindNuclide(20, 10)->value, c.ne, 1e-6 * std::fabs(c.ne)) << c.build << when;
            EXPECT_NEAR(x->FindNuclide(18, 8)->value, c.o, 1e-6 * std::fabs(c.o)) << c.build << when;
        }
        // Only a defined value has to land in a colour bin.
        if (c.ne < kUndefined) {
            EXPECT_LT(ch.FindNuclide(20, 10)->colour_index, ch.color.nbin) << c.build;
        }
    }
}

// MaxOut(ITEM) keeps the data line with the largest ITEM (the first of
// equals), counted as the one datum found; a nuclide none of whose lines has
// a value there keeps none. It is written back as it was read.
TEST_F(BuildDir, MaxOutKeepsTheLineWithTheLargestItem) {
    const std::string o = " 18O ";
    put(18, 8,
        data_set({id(o, "ADOPTED LEVELS, GAMMAS"), level(o, "0", "0+"), level(o, "1982.07", "2+"),
                  gamma(o, "1982.07", "35"), level(o, "3554.8", "4+"), gamma(o, "1572.7", "100"),
                  gamma(o, "3554.8", "12"), level(o, "3633", "0+"), gamma(o, "1651", "")}));
    const std::string f = " 20F ";
    put(20, 9,
        data_set({id(f, "ADOPTED LEVELS, GAMMAS"), level(f, "0", "2+"), level(f, "656", "3+"),
                  gamma(f, "656", "")}));  // no intensity
    put(20, 10, neon());
    struct Case {
        const char* build;
        std::vector<std::string> o, f, ne;
    };
    // RI case: 18O's intensities 35, 100, 12 and blank give 1572.7; 20F's only gamma has no
    // intensity, so nothing is kept and no header is written; 20NE has four gammas of 100 and
    // keeps the first, 1633.7. The lower-case "e" is accepted. Band names stay above the kept
    // line.
    const Case cases[] = {
        {"GammaOut(E,RI)\nMaxOut(RI)\n",
         {" Number of data found: 1", "      1572.7         100"},
         {},
         {" Number of data found: 1", "      1633.7         100"}},  // four of 100: the first
        {"LevelOut(E,JPI)\nMaxOut(e)\n",
         {" Number of data found: 1", "        3633          0+"},
         {" Number of data found: 1", "         656          3+"},
         {" Number of data found: 1", "        8778          6+"}},
        {"SelectBand(GS)\nBandOut\nLevelOut(E)\nMaxOut(E)\n",
         {},
         {},
         {" Number of data found: 1", "GS BAND", "        8778"}},
        {"LevelOut(E)\nMaxOut(RI)\n",  // not an item of the lines: nothing changes
         {" Number of data found: 4", "           0", "     1982.07", "      3554.8", "        3633"},
         {" Number of data found: 2", "           0", "         656"},
         {" Number of data found: 6", "           0", "      1633.7", "      4247.7", "        4966", "        5621",
          "        8778"}},
    };
    for (const auto& c : cases) {
        Chart ch = chart(c.build, {{18, 8, "O "}, {20, 9, "F "}, {20, 10, "NE"}});
        Recorder r;
        CollectingSink sink;
        ASSERT_EQ(Rebuild(ch, options(), r, sink).outcome, BuildOutcome::Done) << c.build;
        EXPECT_EQ(lines_of(ch, 18, 8), c.o) << c.build;
        EXPECT_EQ(lines_of(ch, 20, 9), c.f) << c.build;
        EXPECT_EQ(lines_of(ch, 20, 10), c.ne) << c.build;
        if (!c.ne.empty()) {
            // After MaxOut one datum is left, so colouring by the count gives 1.
            EXPECT_EQ(ch.FindNuclide(20, 10)->value, 1) << c.build;  // coloured by the count
        }
        Chart again;
        ReadChartText(SaveChartText(ch), again, sink);
        // MaxOut must be written back and read again unchanged.
        EXPECT_EQ(WriteBuild(again), WriteBuild(ch));
        EXPECT_EQ(again.params.maxout, ch.params.maxout);
    }
}

TEST_F(BuildDir, ASingularFitIsOnlyRecorded) {
    const std::string n = " 20NE";
    // Every level of spin above 0 is a 2+, so all x equal jj(2) = 6, the spread is zero and no
    // line can be fitted.
    put(20, 10,
        data_set({id(n, "ADOPTED LEVELS"), level(n, "0", "0+"), level(n, "1000", "2+"), level(n, "1500", "2+"),
                  level(n, "2000", "2+")}));
    class Recording : public kestrova::DiagnosticSink {
    public:
        using DiagnosticSink::report;
        void report(const Diagnostic& d) override { shown.push_back(d); }
        // record holds diagnostics kept without being shown; a singular fit must go only there.
        void record(const Diagnostic& d) override { recorded.push_back(d); }
        std::vector<Diagnostic> shown, recorded;
    } sink;
    Chart ch = chart("SlopeOut(0)\nLevelOut(E)\n", {{20, 10, "NE"}});
    Recorder r;
    const BuildResult res = Rebuild(ch, options(), r, sink);
    EXPECT_EQ(res.outcome, BuildOutcome::Done);
    EXPECT_EQ(res.singular, 1);
    EXPECT_TRUE(sink.shown.empty());
    ASSERT_EQ(sink.recorded.size(), 1u);
    EXPECT_EQ(sink.recorded[0].caption, kSingularFitCaption);
    EXPECT_NE(sink.recorded[0].text.find("Determinant = 0 when doing regression"), std::string::npos);
    // Five lines: the count and four level energies, with no slope line.
    EXPECT_EQ(lines_of(ch, 20, 10).size(), 5u);  // no slope line
    EXPECT_GE(ch.FindNuclide(20, 10)->value, kUndefined);
}

TEST_F(BuildDir, MissingFilesAreAskedAboutOnce) {
    put(20, 10, neon());
    for (MissingChoice answer : {MissingChoice::SkipAll, MissingChoice::Abort}) {
        // Only 20NE has a file; 16O, 18O and 22NE do not.
        Chart ch = chart("LevelOut(E)\nFindLevel(e=1000-2000)\n",
                         {{16, 8, "O "}, {18, 8, "O "}, {20, 10, "NE"}, {22, 10, "NE"}});
        // Stale lines and a stale value are planted, so the test can tell whether the build
        // cleared them.
        ch.FindNuclide(22, 10)->lines = {"old"};
        ch.FindNuclide(18, 8)->value = 5;
        Recorder r;
        r.answer = answer;
        CollectingSink sink;
        const BuildResult res = Rebuild(ch, options(), r, sink);
        // Only the first missing nuclide, in chain 16, prompts a question, whatever the answer.
        EXPECT_EQ(r.asked, std::vector<int>{16});
        EXPECT_TRUE(sink.items.empty()) << sink.items.front().text;
        EXPECT_TRUE(lines_of(ch, 16, 8).empty());
        if (answer == MissingChoice::SkipAll) {
            EXPECT_EQ(res.outcome, BuildOutcome::Done);
            EXPECT_EQ(res.missing, 3);
            EXPECT_EQ(lines_of(ch, 20, 10), (std::vector<std::string>{" Number of data found: 1", "      1633.7"}));
            EXPECT_TRUE(lines_of(ch, 22, 10).empty());
            // Rebuilt without data: no value left over from before.
            EXPECT_GE(ch.FindNuclide(18, 8)->value, kUndefined);
        } else {
            EXPECT_EQ(res.outcome, BuildOutcome::Aborted);
            EXPECT_TRUE(lines_of(ch, 20, 10).empty());
            // Abort stops at chain 16, so 20NE is never built and 22NE keeps its earlier lines.
            EXPECT_EQ(lines_of(ch, 22, 10), std::vector<std::string>{"old"});  // a later chain keeps its lines
        }
    }
}

TEST_F(BuildDir, CancelStopsBetweenChainsKeepsWhatWasBuiltAndRecolours) {
    put(20, 10, neon());
    put(22, 10, data_set({id(" 22NE", "ADOPTED LEVELS"), level(" 22NE", "0", "0+"), level(" 22NE", "1274", "2+")}));
    Chart ch = chart("LevelOut(E)\nOutToFile(lines.txt)\n", {{20, 10, "NE"}, {22, 10, "NE"}});
    ch.FindNuclide(22, 10)->lines = {"old"};
    Recorder r;
    // Cancels right after chain 20 finishes, before chain 22 starts.
    r.cancel_before = 21;  // asked once chain 20 is done
    CollectingSink sink;
    const BuildResult res = Rebuild(ch, options(""), r, sink);
    EXPECT_EQ(res.outcome, BuildOutcome::Cancelled);
    EXPECT_EQ(res.last_chain, 20);
    EXPECT_EQ(r.seen, std::vector<std::string>{"Processing 20NE"});
    // Seven lines: the count and the six levels of the first data set; the value 6 below is that
    // count.
    EXPECT_EQ(lines_of(ch, 20, 10).size(), 7u);
    EXPECT_EQ(lines_of(ch, 22, 10), std::vector<std::string>{"old"});
    // Colours recomputed: the built nuclide has a bin, the count of undefined is fresh.
    EXPECT_EQ(ch.FindNuclide(20, 10)->value, 6);
    EXPECT_LT(ch.FindNuclide(20, 10)->colour_index, ch.color.nbin);
    // The lines written so far, marked as partial in the first line.
    ASSERT_TRUE(res.lines_written);
    EXPECT_EQ(res.lines_path, (dir_ / "lines.txt").string());
    const std::string text = read(dir_ / "lines.txt");
    EXPECT_EQ(text.substr(0, text.find('\n')), "TITLE:Test chart (partial: build cancelled after A=20)");
    EXPECT_NE(text.find("\n20NE (Z=10): Number of data found: 6\n           0\n"), std::string::npos);
    EXPECT_EQ(text.find("22NE"), std::string::npos);
    // Only the lines file and the store remain in the directory, so no temporary file is left
    // behind after cancelling.
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_TRUE(e.path().filename() == "lines.txt" || e.path().filename() == "store") << e.path();

    // A whole build writes the plain title and every nuclide.
    Recorder whole;
    const BuildResult done = Rebuild(ch, options(""), whole, sink);
    EXPECT_EQ(done.outcome, BuildOutcome::Done);
    const std::string all = read(dir_ / "lines.txt");
    EXPECT_EQ(all.substr(0, all.find('\n')), "TITLE:Test chart");
    EXPECT_NE(all.find("\n22NE (Z=10): Number of data found: 2\n           0\n        1274\n"), std::string::npos);
}

TEST_F(BuildDir, LinesThatCannotBeWrittenAreAFailure) {
    put(20, 10, neon());
    // A directory already sits at the lines path, so the lines file cannot be written there.
    fs::create_directories(dir_ / "taken.txt" / "inside");
    Chart ch = chart("LevelOut(E)\n", {{20, 10, "NE"}});
    Recorder r;
    CollectingSink sink;
    const BuildResult res = Rebuild(ch, options((dir_ / "taken.txt").string()), r, sink);
    EXPECT_EQ(res.outcome, BuildOutcome::Done);
    EXPECT_TRUE(res.lines_failed);
    // The build itself is Done, but ok() is false because the lines failed; one diagnostic reports
    // it, and the directory is left as it was.
    EXPECT_FALSE(res.ok());
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_TRUE(fs::is_directory(dir_ / "taken.txt" / "inside"));
}

TEST_F(BuildDir, ASecondBuildWhileOneRunsIsRefused) {
    put(20, 10, neon());
    Chart ch = chart("LevelOut(E)\n", {{20, 10, "NE"}});
    Chart other = chart("LevelOut(E)\n", {{20, 10, "NE"}});
    other.FindNuclide(20, 10)->lines = {"kept"};
    Recorder r;
    CollectingSink inner_sink;
    BuildResult inner;
    // Starts a second build from inside the first one's progress callback, while AnyChartBuilding
    // reports a build in progress.
    r.on_progress = [&] {
        EXPECT_TRUE(AnyChartBuilding());
        Recorder r2;
        inner = Rebuild(other, options(), r2, inner_sink);
    };
    CollectingSink sink;
    const BuildResult res = Rebuild(ch, options(), r, sink);
    EXPECT_EQ(res.outcome, BuildOutcome::Done);
    EXPECT_EQ(inner.outcome, BuildOutcome::Refused);
    ASSERT_EQ(inner_sink.items.size(), 1u);
    EXPECT_EQ(inner_sink.items[0].caption, "Kestrova");
    EXPECT_EQ(inner_sink.items[0].text, "Already building another chart. Please wait until it has finished.");
    EXPECT_EQ(inner_sink.items[0].severity, kestrova::Severity::Warning);
    // The refused build leaves the other chart's lines untouched.
    EXPECT_EQ(other.FindNuclide(20, 10)->lines, std::vector<std::string>{"kept"});
    EXPECT_EQ(lines_of(ch, 20, 10).size(), 7u);  // the running build was not affected
    // Once it has ended, the next build runs.
    EXPECT_FALSE(AnyChartBuilding());
    Recorder r3;
    EXPECT_EQ(Rebuild(other, options(), r3, sink).outcome, BuildOutcome::Done);
}

TEST_F(BuildDir, NamedValuesFromTheChartDatabase) {
    // Def defines SnMeV from Sn: 18720.72 / 1000 = 18.72072, written as "18.7207". An unknown name
    // writes no line.
    Chart ch = chart("Def(SnMeV=Sn/1000)\nFindOut(Sn)\nFindOut(SnMeV)\nFindOut(NoSuchName)\n", {{12, 6, "C "}});
    // The nuclide's record offsets come from the database as it is reopened.
    Recorder r;
    CollectingSink sink;
    const BuildResult res = Rebuild(ch, options(), r, sink);
    EXPECT_EQ(res.outcome, BuildOutcome::Done);
    EXPECT_EQ(lines_of(ch, 12, 6), (std::vector<std::string>{" Sn=18720.72", " SnMeV=18.7207"}));
    EXPECT_EQ(ch.params.coloraccordingto, "Sn");  // the first FindOut colours the chart
    EXPECT_NEAR(ch.FindNuclide(12, 6)->value, 18720.72, 0.01);
}

// A value computed from a stable half-life reads "stable" in the box and
// falls in the half-life chart's "stable" bin; a measured one stays a number.
TEST_F(BuildDir, StableHalfLifeReadsStable) {
    CollectingSink sink;
    Chart ch;
    ASSERT_TRUE(OpenChart(kDataDir + "/half-life.chr", kDataDir, ch, sink));
    // Limits the build to masses 208-210 to keep it short.
    ch.params.amn = 208;
    ch.params.amx = 210;
    Recorder r;
    ASSERT_EQ(Rebuild(ch, options(), r, sink).outcome, BuildOutcome::Done);
    const ChartNuclide* pb = ch.FindNuclide(208, 82);
    ASSERT_NE(pb, nullptr);
    ASSERT_FALSE(pb->lines.empty());
    EXPECT_EQ(pb->lines.front(), " LogT=stable");
    EXPECT_EQ(LegendLabel(ch.color, pb->colour_index), "stable");
    const ChartNuclide* po = ch.FindNuclide(210, 84);  // 138.376 d
    ASSERT_NE(po, nullptr);
    // 138.376 d is about 1.196e7 s, whose base-10 logarithm is about 7.08, consistent with the
    // "7.0" prefix.
    EXPECT_EQ(po->lines.front().rfind(" LogT=7.0", 0), 0u) << po->lines.front();
    EXPECT_NE(LegendLabel(ch.color, po->colour_index), "stable");
    // Saved and read again, the line still colours it as stable.
    Chart again;
    ReadChartText(SaveChartText(ch), again, sink);
    const ChartNuclide* pb2 = again.FindNuclide(208, 82);
    ASSERT_NE(pb2, nullptr);
    EXPECT_EQ(LegendLabel(again.color, pb2->colour_index), "stable");
}

TEST_F(BuildDir, CommandLine) {
    put(20, 10, neon());
    // The chart database files are copied beside the recipe written into dir_.
    for (const char* f : {"nerith.dat", "nerith.dcy"}) fs::copy_file(kDataDir + "/" + f, dir_ / f);
    const fs::path recipe = dir_ / "ne.chr";
    std::ofstream(recipe) << "TITLE: Neon\nBUILD:\nNucleus(A=20,Z=10)\nFindLevel(e=1000-5000)\nLevelOut(E)\n"
                             "OutToFile(ne.txt)\nEND BUILD\n";
    auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };
    const auto r = kestrova::test::run_cli("chart " + q(recipe) + " --build --db " + q(dir_ / "store") + " --save " +
                                           q(dir_ / "saved.chr"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("built: 1 nuclides processed"), std::string::npos) << r.out;
    EXPECT_EQ(read(dir_ / "ne.txt"),
              "TITLE:Neon\n20Ne (Z=10): Number of data found: 3\n      1633.7\n      4247.7\n        4966\n");
    // In the saved chart each data line of a nuclide is prefixed by a tab.
    EXPECT_NE(read(dir_ / "saved.chr").find("\n20Ne (Z=10): Number of data found: 3\n\t      1633.7\n"),
              std::string::npos);
    // --lines names another file; the chart's own is left alone.
    fs::remove(dir_ / "ne.txt");
    // With --lines the named file is written instead of the recipe's OutToFile file, which stays
    // absent.
    EXPECT_EQ(kestrova::test::run_cli("chart " + q(recipe) + " --build --db " + q(dir_ / "store") + " --lines " +
                                      q(dir_ / "other.txt"))
                  .status,
              0);
    EXPECT_TRUE(fs::exists(dir_ / "other.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "ne.txt"));

    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    // Exit status 1 when there is nothing to do, 2 when the database or chart path is bad; each
    // also prints a message.
    const Case refused[] = {
        {"chart " + q(recipe), 1, "nothing to do"},
        {"chart " + q(recipe) + " --build --db " + q(dir_ / "none"), 2, "is not a directory"},
        {"chart " + q(dir_ / "missing.chr") + " --build --db " + q(dir_ / "store"), 2, "Can't open chart"},
    };
    for (const auto& c : refused) {
        const auto rr = kestrova::test::run_cli(c.args);
        EXPECT_EQ(rr.status, c.status) << c.args << "\n" << rr.out;
        EXPECT_NE(rr.out.find(c.says), std::string::npos) << rr.out;
    }
}

}  // namespace
