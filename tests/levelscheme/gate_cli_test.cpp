// kestrova-cli gate and the gate options of scheme: the JSON contract,
// the operations applied in order, and refusals of bad options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "scheme_test_support.hpp"

namespace fs = std::filesystem;

namespace kestrova::levelscheme {
namespace {

using test::DataSet;

// Each test writes a small 60Co decay data set to its own temporary directory, runs the CLI on
// that file, and removes the directory afterwards.
class GateCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test runs that happen at the same time out of each
        // other's files.
        dir_ = fs::temp_directory_path() / ("kestrova-gate-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // 2505.7 -> 1332.5 -> 0, 2505.7 -> 2158.6 -> 1332.5, 2158.6 -> 0.
        DataSet d("60CO B- DECAY (1925.28 D)");
        d.level("0", "0+", "STABLE").level("1332.5", "2+", "0.9 PS").gamma("1332.5");
        d.level("2158.6", "2+").gamma("826.1").gamma("2158.6");
        d.level("2505.7", "4+", "3.3 PS").gamma("1173.2").gamma("347.1");
        file_ = (dir_ / "co60.ens").string();
        // Binary mode writes the text without newline translation.
        std::ofstream(file_, std::ios::binary) << d.text();
    }
    void TearDown() override { fs::remove_all(dir_); }

    kestrova::test::CommandRun gate(const std::string& args) {
        return kestrova::test::run_cli("gate " + file_ + " " + args);
    }
    nlohmann::json json(const std::string& args) {
        const auto r = gate(args + " --json");
        EXPECT_EQ(r.status, 0) << r.out;
        // With exceptions off, output that is not JSON parses to a discarded value, so the
        // is_object check fails instead of the test throwing.
        return nlohmann::json::parse(r.out, nullptr, false);
    }

    fs::path dir_;
    std::string file_;
};

TEST_F(GateCli, JsonOfGatesAndCoincidences) {
    struct Case {
        const char* args;
        const char* description;
        int selected;
        std::vector<int> states;  // 1332.5, 826.1, 2158.6, 1173.2, 347.1
    };
    // selected is the number of nonzero states. A state of 1 is shown, 2 is a gate that is not
    // shown, and 3 is a gate that is also shown. For example, {2,1,0,1,1} has four nonzero
    // entries.
    const std::vector<Case> cases = {
        {"--gate 1000:1200", "G1", 1, {0, 0, 0, 1, 0}},
        {"--gate 1000:1200,300:400", "Or(G1,G1)", 2, {0, 0, 0, 1, 1}},
        {"--gate 1173:1174 --coin and", "Coin(1173g)", 2, {1, 0, 0, 2, 0}},
        {"--gate 1332:1333 --coin or", "Coin(1332g)", 4, {2, 1, 0, 1, 1}},
        // 826 is not in coincidence with 1173: And keeps only the gates.
        {"--gate 1173:1174,826:827 --coin and", "AndCoin(826g,1173g)", 2, {0, 2, 0, 2, 0}},
        {"--gate 1173:1174,826:827 --coin or", "OrCoin(826g,1173g)", 4, {1, 2, 0, 2, 1}},
        {"--gate 347:348,826:827 --coin and --window 1us", "AndCoin(826g,347g,1us)", 3, {1, 2, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const nlohmann::json j = json(c.args);
        ASSERT_TRUE(j.is_object());
        // The object must hold exactly these three keys and nothing else.
        EXPECT_EQ(j.size(), 3u);
        EXPECT_EQ(j["description"], c.description);
        EXPECT_EQ(j["selected"], c.selected);
        EXPECT_EQ(j["states"].get<std::vector<int>>(), c.states);
    }
}

TEST_F(GateCli, RefusesBadOptions) {
    // The refused options are a reversed range, a single number, non-numbers, a trailing comma, an
    // unknown mode, a window without a unit or with an unknown one, and a --ds of 9.
    for (const char* args : {"--gate 200:100", "--gate 100", "--gate a:b", "--gate 1:2,", "--gate 1:2 --coin xor",
                             "--gate 1:2 --window 100", "--gate 1:2 --window 5parsecs", "--gate 1:2 --ds 9"}) {
        SCOPED_TRACE(args);
        const auto r = gate(args);
        EXPECT_NE(r.status, 0);
        // Every refusal puts this prefix on its message.
        EXPECT_NE(r.out.find("kestrova-cli gate: "), std::string::npos) << r.out;
    }
    EXPECT_NE(gate("").status, 0);  // --gate is required
}

TEST_F(GateCli, SchemeDrawsOnlyTheGatedGammas) {
    const std::string svg = (dir_ / "g.svg").string();
    const auto r = kestrova::test::run_cli("scheme " + file_ + " --gate 1173:1174 --coin and --out " + svg);
    // Without the drawing backend, the scheme command cannot write an SVG.
    if (r.out.find("built without Qt") != std::string::npos) GTEST_SKIP() << "kestrova-cli built without Qt";
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(svg);
    std::stringstream s;
    s << in.rdbuf();
    // Gamma labels appear as element text right after '>'. Hidden gammas must not appear anywhere
    // in the file.
    for (const char* shown : {"1173.2", "1332.5"}) EXPECT_NE(s.str().find(">" + std::string(shown)), std::string::npos);
    for (const char* hidden : {"826.1", "347.1"}) EXPECT_EQ(s.str().find(hidden), std::string::npos) << hidden;
    // 2158.6 is a level's label, not a gamma's.
    const std::size_t first = s.str().find(">2158.6");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(s.str().find(">2158.6", first + 1), std::string::npos);
    // The scheme command refuses a reversed range just as gate does.
    const auto bad = kestrova::test::run_cli("scheme " + file_ + " --gate 9:1 --out " + svg);
    EXPECT_NE(bad.status, 0);
}

}  // namespace
}  // namespace kestrova::levelscheme
