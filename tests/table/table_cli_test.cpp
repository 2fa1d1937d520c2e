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
    const auto text = run_cli("table " + file_ + " --mode gammas --sort 7");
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
