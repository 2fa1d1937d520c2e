// kestrova-cli chart: the chart drawn into SVG, PNG and PDF files, decay
// chains as JSON, and refusals of bad options.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "chart/chart.hpp"
#include "chart/chart_view.hpp"
#include "chart_fixture.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace kestrova::chart {
namespace {

// Runs the kestrova-cli chart command on a chart saved by the fixture, and checks what the command
// writes. SetUp opens the bundled half-life chart with its values and saves it as built.chr in a
// per-process temporary folder. If that chart cannot be opened, every test is skipped. run puts
// that file and the bundled database folder in front of each command, so each test passes only the
// options it is testing. Image files are judged by their leading signature bytes, read back with
// slurp. JSON chains are compared with DecayChains walked over the same in-memory chart, and bad
// options must exit with status 1 and a matching message.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ChartCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Tests inside one process run one after another, and TearDown empties the folder
        // between them.
        dir_ = fs::temp_directory_path() / ("kestrova-chart-cli-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // GTEST_SKIP in SetUp also skips the test body, so a missing bundled chart skips every
        // test here instead of failing them.
        if (!test::open_half_life_with_values(chart_)) GTEST_SKIP() << "the bundled half-life chart cannot be opened";
        CollectingSink sink;
        // The chart is saved so that the CLI reads it from disk; run always names this built.chr.
        ASSERT_TRUE(SaveChart(chart_, (dir_ / "built.chr").string(), sink));
    }
    void TearDown() override { fs::remove_all(dir_); }

    test::CommandRun run(const std::string& args) {
        // The chart path and --db-dir come first and the test's own options last, so an empty args
        // adds only a trailing space.
        return test::run_cli("chart " + (dir_ / "built.chr").string() + " --db-dir " + test::bundled_charts().string() +
                             " " + args);
    }
    std::string out(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    Chart chart_;
};

TEST_F(ChartCli, WritesEachFormatOfTheWholeChartAndARegion) {
    struct Case {
        const char* name;
        const char* args;
        const char* magic;
    } const cases[] = {{"whole.png", "", "\x89PNG"},
                       {"whole.svg", "", "<?xml"},
                       {"whole.pdf", "", "%PDF"},
                       {"region.pdf", "--region 120:130,78:86 --legend", "%PDF"},
                       {"zoomed.png", "--zoom 0.25 --no-legend", "\x89PNG"},
                       {"field.svg", "--field LogT --region 0:20,0:20", "<?xml"}};
    for (const auto& c : cases) {
        // The extension of the --out name picks the format written.
        const auto r = run(std::string(c.args) + " --out " + out(c.name));
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.out;
        // rfind at position 0 can only match at the very start, so this checks that the file
        // begins with the format's signature.
        EXPECT_EQ(slurp(out(c.name)).rfind(c.magic, 0), 0u) << c.name;
    }
}

using kestrova::test::kSanitized;

TEST_F(ChartCli, EveryBundledChartInEachFormat) {
    int charts = 0;
    for (const auto& e : fs::directory_iterator(test::bundled_charts())) {
        // Only .chr files count as charts.
        if (e.path().extension() != ".chr") continue;
        // Under the sanitizers one chart stands for all.
        if (kSanitized && e.path().filename() != "half-life.chr") {
            // Charts skipped under the sanitizers are still counted, so the minimum below holds in
            // both kinds of build.
            ++charts;
            continue;
        }
        ++charts;
        for (const auto& [ext, magic] : {std::pair{".png", "\x89PNG"}, {".svg", "<?xml"}, {".pdf", "%PDF"}}) {
            const std::string to = out(e.path().stem().string() + ext);
            // These runs pass no --db-dir, unlike run, and zoom 0.1 keeps each picture small.
            const auto r = test::run_cli("chart " + e.path().string() + " --zoom 0.1 --out " + to);
            ASSERT_EQ(r.status, 0) << e.path() << ": " << r.out;
            EXPECT_EQ(slurp(to).rfind(magic, 0), 0u) << to;
        }
    }
    // At least eight charts must be found, so an empty or wrong data folder fails instead of
    // passing with nothing tried.
    EXPECT_GE(charts, 8);
}

TEST_F(ChartCli, SvgHoldsEveryLabelOfTheRegion) {
    const auto r = run("--region 120:130,78:86 --out " + out("r.svg"));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string svg = slurp(out("r.svg"));
    int labels = 0;
    for (const auto& chain : chart_.chains)
        for (const auto& n : chain) {
            // The filter mirrors the --region option: its first range, 120:130, bounds n(), and
            // its second, 78:86, bounds z.
            if (n.n() < 120 || n.n() > 130 || n.z < 78 || n.z > 86) continue;
            ++labels;
            // A label is searched as the whole text between > and <, so a match inside longer text
            // does not count.
            EXPECT_NE(svg.find(">" + NuclideLabelText(n) + "<"), std::string::npos) << NuclideLabelText(n);
        }
    // More than 60 labels keeps the check from passing on a region that is nearly empty.
    EXPECT_GT(labels, 60);
    // Nuclides well outside the region are not drawn.
    EXPECT_EQ(svg.find(">238U<"), std::string::npos);
    EXPECT_EQ(svg.find(">60Co<"), std::string::npos);
}

TEST_F(ChartCli, ChainsAsJsonMatchTheDecayDatabase) {
    struct Case {
        const char* chain;
        const char* start;
        std::uint8_t mask;
        int a, z;
    } const cases[] = {{"238U:daughters", "238U", kDaughters, 238, 92},
                       {"60Co:both", "60Co", kDaughters | kParents, 60, 27},
                       {"u238", "238U", kDaughters, 238, 92}};
    for (const auto& c : cases) {
        // The third case spells the start in lower case with the symbol first, and it must still
        // resolve to 238U.
        const auto r = run(std::string("--json --chain ") + c.chain);
        ASSERT_EQ(r.status, 0) << r.out;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["start"], c.start);
        std::set<std::pair<int, int>> got;
        for (const auto& n : j["nuclides"]) {
            got.insert({n["A"].get<int>(), n["Z"].get<int>()});
            // Each listed symbol must equal ElementLabel for that nuclide's Z.
            EXPECT_EQ(n["symbol"], ElementLabel(n["Z"].get<int>()));
        }
        DecayChains d;
        d.mask = c.mask;
        // DecayChains walks the same chart with the mask the chain suffix implies: daughters only,
        // or daughters and parents for both.
        ASSERT_TRUE(d.Click(chart_, c.a, c.z));
        std::set<std::pair<int, int>> want;
        for (const auto& p : d.Marked())
            if (p != std::pair<int, int>{c.a, c.z}) want.insert(p);
        EXPECT_EQ(got, want) << c.chain;
    }
    const auto u = nlohmann::json::parse(run("--json --chain 238U:daughters").out);
    ASSERT_FALSE(u["nuclides"].empty());
    // The list opens with 234Th (A 234, Z 90), which is 238U less one alpha: A falls by 4 and Z by
    // 2.
    EXPECT_EQ(u["nuclides"][0], (nlohmann::json{{"A", 234}, {"Z", 90}, {"symbol", "Th"}}));
    bool lead = false;
    std::set<std::pair<int, int>> series;
    for (const auto& n : u["nuclides"]) {
        // A 206 with Z 82 is 206Pb, the stable end of the series.
        lead = lead || (n["A"] == 206 && n["Z"] == 82);
        series.insert({n["A"].get<int>(), n["Z"].get<int>()});
    }
    EXPECT_TRUE(lead);
    // The uranium series as observed: 234Th's alpha decay ("A ?" in NUBASE)
    // is only possible, so neither 230Ra nor 230Ac belongs to it.
    for (const auto& member : {std::pair{234, 91}, std::pair{234, 92}, std::pair{230, 90}, std::pair{226, 88},
                               std::pair{222, 86}, std::pair{210, 84}})
        EXPECT_TRUE(series.count(member)) << member.first << " " << member.second;
    EXPECT_FALSE(series.count({230, 88}));
    EXPECT_FALSE(series.count({230, 89}));
    const auto co = nlohmann::json::parse(run("--json --chain 60Co:both").out);
    std::set<std::pair<int, int>> got;
    for (const auto& n : co["nuclides"]) got.insert({n["A"].get<int>(), n["Z"].get<int>()});
    EXPECT_TRUE(got.count({60, 28}));  // its beta daughter
    EXPECT_TRUE(got.count({60, 26}));  // its beta parent
    // A chain drawn into a picture.
    const auto drawn = run("--chain 238U:daughters --region 120:150,78:94 --out " + out("chain.png"));
    // Here --chain is combined with --region and --out; only the exit status is checked, not the
    // picture.
    EXPECT_EQ(drawn.status, 0) << drawn.out;
}

TEST_F(ChartCli, RefusesBadOptions) {
    struct Case {
        const char* args;
        const char* says;
    } const cases[] = {
        {"--out x.gif", "must end in .svg, .png or .pdf"},
        {"", "give --out"},
        {"--region 10:5,1:2 --out r.png", "--region wants"},
        {"--region 1:2 --out r.png", "--region wants"},
        {"--chain 238U:sideways --json", "--chain wants"},
        {"--chain Xx --json", "--chain wants"},
        {"--chain 999U --json", "is not on the chart"},
        {"--zoom -1 --out z.png", "--zoom must"},
        {"--zoom 50 --out z.png", "--zoom must"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.args);
        // Status 1 marks a refused option, and the output must contain the expected phrase.
        EXPECT_EQ(r.status, 1) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    // A chart file that does not exist is a different failure, with status 2 instead of 1. It runs
    // without --db-dir.
    const auto missing = test::run_cli("chart " + out("none.chr") + " --out " + out("n.png"));
    EXPECT_EQ(missing.status, 2) << missing.out;
}

}  // namespace
}  // namespace kestrova::chart
