// kestrova-cli select: bands, the yrast line and level filters as JSON, and
// clear refusals of bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace fs = std::filesystem;
using kestrova::test::card;
using kestrova::test::lines;

namespace {

// Outcome of one select run: the exit status, standard output holding the JSON, and standard error
// read back from a file.
struct SelectRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

class SelectCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named by process id, so separate test processes do not share it; every
        // test in the fixture reuses it and TearDown removes it.
        dir_ = fs::temp_directory_path() / ("kestrova-select-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // L makes a level card: the nucleus id at column 1, L at 8, the energy at 10, spin and
        // parity at 22, and at 77 a letter tying the level to the BAND comment of that letter, or
        // a blank for no band.
        const auto L = [](const std::string& e, const std::string& j, char flag) {
            return card({{1, " 60NI"}, {8, "L"}, {10, e}, {22, j}, {77, std::string(1, flag)}});
        };
        const auto G = [](const std::string& e) { return card({{1, " 60NI"}, {8, "G"}, {10, e}}); };
        // B makes a level comment card (C at 7, L at 8) naming a band as BAND(letter)$title;
        // --band 'Side band' matches the title text, and the title reappears in the output.
        const auto B = [](const std::string& text) { return card({{1, " 60NI"}, {7, "C"}, {8, "L"}, {10, text}}); };
        file_ = (dir_ / "bands.ens").string();
        // Five levels, 0, 500, 700, 900 and 950 keV, and five gammas, each under the level it
        // leaves: 500 from 500, 200 and 333 from 700, 200 from 900, and 950 from 950. The mark
        // arrays below follow this order.
        std::ofstream(file_, std::ios::binary) << lines({
            card({{1, " 60NI"}, {10, "48CA(18O,4NG)"}}),
            B("BAND(A)$Ground-state band"),
            B("BAND(B)$Side band, a=0"),
            L("0", "0+", 'A'),
            L("500", "2+", 'A'),
            G("500"),
            L("700", "3-", 'B'),
            G("200"),
            G("333"),  // no level 367 keV: unplaced
            L("900", "5-", 'B'),
            G("200"),
            L("950", "2+", ' '),
            G("950"),
        });
    }
    void TearDown() override { fs::remove_all(dir_); }

    SelectRun run(const std::string& args) {
        SelectRun r;
        const fs::path err = dir_ / "stderr.txt";
        const std::string cmd = std::string(KESTROVA_CLI) + " select " + args + " 2>" + err.string();
        // run_command captures only standard output. Standard error goes to the file, which 2>
        // truncates on each run, so err never holds an earlier run's text.
        const auto run = kestrova::test::run_command(cmd);
        r.out = run.out;
        r.status = run.status;
        std::ostringstream s;
        s << std::ifstream(err).rdbuf();
        r.err = s.str();
        return r;
    }

    fs::path dir_;
    std::string file_;
};

}  // namespace

// Worked case for --band 'Side band': levels 700 and 900 get mark 1, and level 500 gets 2 as the
// end of the 200 keV gamma from 700. The gammas 200, 333 and 200 are marked, giving gamma_count 3
// and the range 500 to 900.
TEST_F(SelectCli, PrintsTheMarksOfEachKindOfSelection) {
    const struct {
        std::string args;
        std::vector<int> level_marks;
        std::vector<int> gamma_marks;
        int gamma_count;
        double eMin, eMax;
        std::string title;
    } cases[] = {
        {"--band A", {1, 1, 0, 0, 0}, {16385, 0, 0, 0, 0}, 1, 0, 500, " 60NI:Ground-state band"},
        {"--band 'Side band'", {0, 2, 1, 1, 0}, {0, 16385, 16385, 16385, 0}, 3, 500, 900, " 60NI:Side band, a=0"},
        {"--yrast", {1, 1, 1, 1, 0}, {16385, 16385, 16385, 16385, 0}, 4, 0, 900, " 60NI:Yrast for all spin"},
        {"--levels 'emin=600, emax=1000, negative'",
         {0, 2, 1, 1, 0},
         {0, 16385, 16385, 16385, 0},
         3,
         500,
         900,
         " 60NI:Select Levels"},
        {"--levels jmin=5/2,even", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0, " 60NI:Select Levels"},
        {"--levels yrast,positive", {1, 1, 0, 0, 0}, {16385, 0, 0, 0, 0}, 1, 0, 500, " 60NI:Yrast(+) for all spin"},
        {"--levels ''", {1, 1, 1, 1, 1}, {16385, 16385, 16385, 16385, 16385}, 5, 0, 950, " 60NI:Select Levels"},
    };
    // With yrast,positive only 0+ at 0 and 2+ at 500 are kept; 950 is also 2+ but lies above 500,
    // so it is not yrast. jmin=5/2,even matches no level, leaving every mark, eMin and eMax at 0.
    for (const auto& c : cases) {
        const SelectRun r = run(file_ + " " + c.args);
        ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
        const auto j = nlohmann::json::parse(r.out);
        // Exactly six keys, so an extra or a missing field fails here.
        EXPECT_EQ(j.size(), 6u) << c.args;
        EXPECT_EQ(j["level_marks"].get<std::vector<int>>(), c.level_marks) << c.args;
        EXPECT_EQ(j["gamma_marks"].get<std::vector<int>>(), c.gamma_marks) << c.args;
        EXPECT_EQ(j["gamma_count"].get<int>(), c.gamma_count) << c.args;
        EXPECT_DOUBLE_EQ(j["eMin"].get<double>(), c.eMin) << c.args;
        EXPECT_DOUBLE_EQ(j["eMax"].get<double>(), c.eMax) << c.args;
        EXPECT_EQ(j["title"].get<std::string>(), c.title) << c.args;
    }
}

TEST_F(SelectCli, UnplacedGammaIsReportedOnStandardError) {
    // Band B holds level 700, whose 333 keV gamma has no level at 700-333=367 keV. The run still
    // succeeds with valid JSON, and the warning goes only to standard error.
    const SelectRun r = run(file_ + " --band B");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(nlohmann::json::accept(r.out)) << r.out;
    EXPECT_NE(r.err.find("Final level is undefined for Gamma 333"), std::string::npos) << r.err;
}

TEST_F(SelectCli, RefusesBadInputWithAMessage) {
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {(dir_ / "missing.ens").string() + " --yrast", 2, "missing.ens"},
        {file_ + " --ds 3 --yrast", 1, "--ds must be below"},
        {file_ + " --band Z", 1, "no band \"Z\""},
        {file_ + " --band ''", 1, "no band"},
        {file_ + " --levels emin=abc", 1, "needs a number"},
        {file_ + " --levels colour=red", 1, "unknown --levels item"},
        {file_ + " --levels tall", 1, "unknown --levels item"},
        {file_, 1, "give one of"},
    };
    // Each refusal leaves standard output empty; a missing file exits with 2 and every other bad
    // input with 1.
    for (const auto& c : cases) {
        const SelectRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    // Two selections at once are refused by the option parser.
    EXPECT_NE(run(file_ + " --yrast --band A").status, 0);
}
