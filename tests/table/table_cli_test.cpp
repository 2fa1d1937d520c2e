// kestrova-cli table: the text export as the view saves it, CSV, JSON names,
// sort keys, the level filter and refusals.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace fs = std::filesystem;
using kestrova::test::card;
using kestrova::test::lines;
using kestrova::test::run_cli;

namespace {

class TableCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kestrova-table-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const auto L = [](const std::string& e, const std::string& j, char flag) {
            return card({{1, " 60NI"}, {8, "L"}, {10, e}, {22, j}, {77, std::string(1, flag)}});
        };
        const auto G = [](const std::string& e, const std::string& ri) {
            return card({{1, " 60NI"}, {8, "G"}, {10, e}, {22, ri}});
        };
        file_ = (dir_ / "t.ens").string();
        std::ofstream(file_, std::ios::binary) << lines({
            card({{1, " 60NI"}, {10, "ADOPTED LEVELS, GAMMAS"}}),
            card({{1, " 60NI"}, {7, "C"}, {8, "L"}, {10, "BAND(A)$Ground-state band"}}),
            card({{1, " 60NI"}, {7, "C"}, {8, "G"}, {10, "RI(B)$from (n,g)"}}),
            L("0", "0+", 'A'),
            L("500", "2+", 'A'),
            card({{1, " 60NI"}, {8, "G"}, {10, "500"}, {22, "30"}, {77, "B"}}),
            L("700", "3-", ' '),
            G("200", "100"),
            G("700", ""),
        });
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string file_;
};

TEST_F(TableCli, TextCsvAndJson) {
    const auto text = run_cli("table " + file_ + " --mode gammas --sort 7-");
    ASSERT_EQ(text.status, 0) << text.out;
    std::istringstream in(text.out);
    std::string title, header, first;
    std::getline(in, title);
    std::getline(in, header);
    std::getline(in, first);
    EXPECT_EQ(title, "Gammas for ADOPTED LEVELS, GAMMAS");
    EXPECT_EQ(header.substr(0, 15), "Eg dEg        \t");
    EXPECT_EQ(first.substr(0, 3), "200");  // most intense first

    const auto csv = run_cli("table " + file_ + " --mode gammas --format csv --sort 2-");
    ASSERT_EQ(csv.status, 0) << csv.out;
    EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")), "Eg,dEg,E,dE,JPI(I),JPI(F),RI,dRI");
    EXPECT_EQ(csv.out.substr(csv.out.find("\r\n") + 2, 3), "700");  // descending gamma energy

    const auto json = run_cli("table " + file_ + " --mode gammas --format json --sort 2");
    ASSERT_EQ(json.status, 0) << json.out;
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["mode"], "gammas");
    EXPECT_EQ(j["title"], "Gammas for ADOPTED LEVELS, GAMMAS");
    EXPECT_EQ(j["columns"], nlohmann::json({"Eg", "E", "JPI(I)", "JPI(F)", "RI"}));
    ASSERT_EQ(j["rows"].size(), 3u);
    EXPECT_EQ(j["rows"][0]["record"], 1);
    EXPECT_EQ(j["rows"][0]["cells"][0], "200");
    // The RI marker resolved to the comment's symbol (a dagger).
    EXPECT_EQ(j["rows"][1]["cells"][4], "30\xe2\x80\xa0");
}

// "KEY" sorts the values increasing and "KEY-" decreasing, for every key:
// RI and the level energy alike (a missing RI stays last).
TEST_F(TableCli, SortKeysIncreaseAndDecrease) {
    struct Case {
        const char* sort;
        std::vector<int> records;
    };
    const Case cases[] = {
        {"7", {0, 1, 2}},   // RI 30, 100, none
        {"7-", {1, 0, 2}},  // RI 100, 30, none
        {"2", {1, 0, 2}},   // 200, 500, 700 keV
        {"2-", {2, 0, 1}},
        {"7,1-", {1, 2, 0}},  // by RI, then level energy decreasing: the 700 keV level's gammas first
    };
    for (const Case& c : cases) {
        const auto r = run_cli("table " + file_ + " --mode gammas --format json --sort " + c.sort);
        ASSERT_EQ(r.status, 0) << c.sort << ": " << r.out;
        std::vector<int> records;
        const auto j = nlohmann::json::parse(r.out);
        for (const auto& row : j["rows"]) records.push_back(row["record"]);
        EXPECT_EQ(records, c.records) << c.sort;
    }
}

// The JSON written row by row is the table's JSON object; CSV and text are
// written as they are made too, to a file as to standard output.
TEST_F(TableCli, StreamedFormatsAreWhole) {
    for (const char* mode : {"levels", "gammas"}) {
        const auto json = run_cli(std::string("table ") + file_ + " --mode " + mode + " --format json");
        ASSERT_EQ(json.status, 0) << json.out;
        const auto j = nlohmann::json::parse(json.out);
        EXPECT_EQ(j["mode"], mode);
        EXPECT_FALSE(j["rows"].empty());
        const std::string out = (dir_ / (std::string(mode) + ".json")).string();
        ASSERT_EQ(run_cli(std::string("table ") + file_ + " --mode " + mode + " --format json --out " + out).status, 0);
        std::ifstream in(out);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), json.out);
    }
}

TEST_F(TableCli, OutputFileAndFilter) {
    const std::string out = (dir_ / "levels.txt").string();
    const auto r = run_cli("table " + file_ + " --band A --out " + out);
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    // Two levels of the band: title, header, two rows.
    int n = 0;
    for (char c : ss.str()) n += c == '\n';
    EXPECT_EQ(n, 4) << ss.str();
}

TEST_F(TableCli, Refusals) {
    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--mode alphas", 2, "has no Alpha Table"},
        {"--mode protons", 1, "--mode must be"},
        {"--sort 21", 1, "is not a sort key"},
        {"--columns zz", 1, "--columns needs a mask"},
        {"--format xml", 1, "--format must be"},
        {"--out " + (dir_ / "no" / "such.txt").string(), 2, "Can't open file"},
    };
    for (const Case& c : cases) {
        const auto r = run_cli("table " + file_ + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
}

}  // namespace

namespace {

// The distribution's 152Tm EC decay (8.0 s): its gammas listed before the
// first level are unplaced and carry no level energy, J or T in any export.
TEST(TableCliRealData, UnplacedGammasCarryNoLevel) {
    const fs::path f = kestrova::test::shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.152";
    if (!fs::exists(f)) GTEST_SKIP() << "no shared data at " << f;
    const auto r = run_cli("table " + f.string() + " --ds 84 --mode gammas --format json");
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 300);
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_NE(j["title"].get<std::string>().find("152TM EC DECAY (8.0 S)"), std::string::npos);
    const auto& cols = j["columns"];
    auto col = [&](const char* name) {
        for (std::size_t k = 0; k < cols.size(); ++k)
            if (cols[k] == name) return static_cast<int>(k);
        return -1;
    };
    const int e = col("E"), ji = col("JPI(I)"), eg = col("Eg");
    ASSERT_GE(e, 0);
    ASSERT_GE(eg, 0);
    int unplaced = 0, placed = 0;
    for (const auto& row : j["rows"]) {
        const auto& cells = row["cells"];
        const std::string eg_cell = cells[static_cast<std::size_t>(eg)];
        if (eg_cell.rfind("1063.0", 0) == 0 || eg_cell.rfind("1106.4", 0) == 0) {
            ++unplaced;
            EXPECT_EQ(cells[static_cast<std::size_t>(e)], "") << row;
            if (ji >= 0) {
                EXPECT_EQ(cells[static_cast<std::size_t>(ji)], "") << row;
            }
        } else if (cells[static_cast<std::size_t>(e)] != "") {
            ++placed;
        }
    }
    EXPECT_EQ(unplaced, 2);
    EXPECT_GT(placed, 0);
}

}  // namespace
