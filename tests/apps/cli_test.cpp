// kestrova-cli as a user runs it: datasets, dump and check.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace fs = std::filesystem;
using kestrova::test::card;
using kestrova::test::lines;

namespace {

using CliRun = kestrova::test::CommandRun;
using kestrova::test::run_cli;

// Each test gets its own scratch directory under the system temp path, created in SetUp and
// removed with everything in it by TearDown.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps two test processes running at once from sharing or
        // deleting each other's directory.
        dir_ = fs::temp_directory_path() / ("kestrova-cli-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writes `text` as a file in the scratch directory and returns its path for a command line;
    // binary mode keeps every byte as given, with no newline translation.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path dir_;
};

// The sample file holds two data sets, the adopted levels and the EC decay, as the datasets test
// below expects.
const std::string kSample = std::string(KESTROVA_SOURCE_DIR) + "/tests/data/098Ru.ens";

}  // namespace

// "datasets" prints a JSON array with one object per data set, in file order; the index-0 entry is
// then checked for every field name the command gives.
TEST_F(CliTest, DatasetsListsEveryDataSet) {
    const CliRun r = run_cli("datasets " + kSample);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["dsid"], "ADOPTED LEVELS, GAMMAS");
    EXPECT_EQ(j[1]["dsid"], "98RH EC DECAY (8.7 M)");
    EXPECT_EQ(j[1]["A"], 98);
    EXPECT_EQ(j[1]["Z"], 44);
    EXPECT_EQ(j[1]["symbol"], "Ru");
    // Only the second data set's offset is checked, and only to be past zero, since it follows the
    // first data set in the file.
    EXPECT_GT(j[1]["offset"].get<long long>(), 0);
    for (const char* key : {"index", "dsid", "A", "Z", "symbol", "letter", "offset"})
        EXPECT_TRUE(j[0].contains(key)) << key;
}

// "--ds 1" picks the second data set, the EC decay, because data set indices count from 0.
TEST_F(CliTest, DumpGivesTheParsedDataSet) {
    const CliRun r = run_cli("dump " + kSample + " --ds 1");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    for (const char* key : {"nucid", "dsid", "decay_type", "levels", "gammas", "decays", "nsr_keys", "xrefs", "bands",
                            "gamma_order", "first_feeding", "parents", "normalization", "comments", "title_markup"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["decay_type"], 3);
    EXPECT_EQ(j["title_markup"], "{+98}Rh |e decay (8.7 min)");
    ASSERT_EQ(j["decays"].size(), 3u);
    EXPECT_EQ(j["decays"][0]["E"], "5057");  // computed from the parent's Q value
    EXPECT_EQ(j["decays"][1]["level"], 1);
    for (const char* key : {"E", "energy", "J", "T", "flag", "ms", "q", "band", "first_gamma", "first_decay", "xref",
                            "E_markup", "T_markup"})
        EXPECT_TRUE(j["levels"][0].contains(key)) << key;
    for (const char* key : {"E", "energy", "initial", "final", "RI", "M"})
        EXPECT_TRUE(j["gammas"][0].contains(key)) << key;
    for (const char* key : {"kind", "record_type", "flag", "text"}) EXPECT_TRUE(j["comments"][0].contains(key)) << key;
    // first_feeding holds one entry more than there are levels.
    EXPECT_EQ(j["first_feeding"].size(), j["levels"].size() + 1);
}

// Exit status: an index past the file's data sets is refused, a file that cannot be read gives 2,
// and a readable file with no data set gives 1 with a message.
TEST_F(CliTest, DumpRefusesBadRequests) {
    EXPECT_NE(run_cli("dump " + kSample + " --ds 7").status, 0);
    EXPECT_EQ(run_cli("dump " + (dir_ / "missing.ens").string()).status, 2);
    // The string is built with an explicit length so that its embedded NUL bytes are written
    // instead of ending the text.
    const CliRun bin = run_cli("dump " + write("binary.ens", std::string("\x01\x02\xff\xfe\0\0garbage", 12)));
    EXPECT_EQ(bin.status, 1);
    EXPECT_NE(bin.out.find("no data set found"), std::string::npos) << bin.out;
}

// The file's lines are the identification (1), five parent records (2 to 6), a level at 0 (7) and
// a level whose energy field "1200+50+X" is refused (8); messages are reported as file:line and do
// not change the exit status.
TEST_F(CliTest, CheckReportsMessagesWithFileAndLine) {
    const std::string parent = card({{1, " 60CO"}, {8, "P"}, {10, "0.0"}, {65, "2823"}});
    const std::string text =
        lines({card({{1, " 60NI"}, {10, "60CO B- DECAY"}}), parent, parent, parent, parent, parent,
               card({{1, " 60NI"}, {8, "L"}, {10, "0"}}), card({{1, " 60NI"}, {8, "L"}, {10, "1200+50+X"}})});
    const std::string f = write("bad.ens", text);
    const CliRun r = run_cli("check --jobs 1 " + f);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(f + ":6: Ensdf::AddPRec(): ERROR: nPRec>1 or pptr=0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(f + ":8: Kestrova: Error in energy field of level record"), std::string::npos) << r.out;
    // The summary is read from the last "checked"; rfind(prefix, 0) == 0 tests that it starts with
    // the prefix.
    const std::string last = r.out.substr(r.out.rfind("checked"));
    EXPECT_EQ(last.rfind("checked 1 files, 1 data sets, 2 levels, 0 gammas, 0 decays, 1 comments in ", 0), 0u) << last;

    const CliRun js = run_cli("check --json " + f + " " + kSample);
    ASSERT_EQ(js.status, 0) << js.out;
    const auto j = nlohmann::json::parse(js.out);
    EXPECT_EQ(j["total"]["datasets"], 3);
    EXPECT_EQ(j["files"][0]["diagnostics"].size(), 2u);
    EXPECT_EQ(j["files"][0]["diagnostics"][0]["line"], 6);
}

// One path that does not exist makes the whole run exit 2, even when the other files check without
// trouble.
TEST_F(CliTest, CheckExitStatus) {
    EXPECT_EQ(run_cli("check " + kSample).status, 0);
    EXPECT_EQ(run_cli("check " + kSample + " " + (dir_ / "missing").string()).status, 2);
    // A directory is read file by file; an empty file has no data set.
    write("empty.ens", "");
    write("sample.ens",
          lines({card({{1, " 60NI"}, {10, "ADOPTED LEVELS"}}), card({{1, " 60NI"}, {8, "L"}, {10, "0"}})}));
    const CliRun r = run_cli("check " + dir_.string());
    EXPECT_EQ(r.status, 0) << r.out;
    // Both files count as checked although only sample.ens gives a data set.
    EXPECT_NE(r.out.find("checked 2 files, 1 data sets, 1 levels"), std::string::npos) << r.out;
}

// The file in the hidden directory is skipped: the two files counted are top.ens and the one in
// the range directory.
TEST_F(CliTest, CheckReadsDirectoriesWithEveryDirectoryBelow) {
    // An imported store keeps its files in range directories; hidden work
    // directories are not data.
    const std::string ni =
        lines({card({{1, " 60NI"}, {10, "ADOPTED LEVELS"}}), card({{1, " 60NI"}, {8, "L"}, {10, "0"}})});
    fs::create_directories(dir_ / "ensdf2" / "a060_069");
    fs::create_directories(dir_ / "ensdf2" / ".kestrova-import-x");
    write("ensdf2/a060_069/060Ni.enx", ni);
    write("ensdf2/.kestrova-import-x/060Ni.enx", ni);
    write("top.ens", ni);
    const CliRun r = run_cli("check " + dir_.string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("checked 2 files, 2 data sets, 2 levels"), std::string::npos) << r.out;
}

// The version line starts with "kestrova-cli 2."; each argument list below is a usage error: no
// command, an unknown command, a missing file, a non-numeric or missing --ds, a missing --jobs
// value and an unknown option.
TEST_F(CliTest, VersionAndOptionErrors) {
    const CliRun v = run_cli("--version");
    EXPECT_EQ(v.status, 0) << v.out;
    EXPECT_EQ(v.out.rfind("kestrova-cli 2.", 0), 0u) << v.out;
    EXPECT_EQ(run_cli("--help").status, 0);
    // Every option error exits 1, as the help says.
    for (const std::string& args :
         std::vector<std::string>{"", "frobnicate", "dump", "dump " + kSample + " --ds x", "check --jobs",
                                  "datasets " + kSample + " --what", "select " + kSample + " --ds"}) {
        EXPECT_EQ(run_cli(args).status, 1) << args;
    }
}

TEST_F(CliTest, OutputLostToAFullDiskIsAFailure) {
    // Each command that prints to standard output exits non-zero when it
    // cannot be written, and says so.
    for (const std::string& args :
         std::vector<std::string>{"datasets " + kSample, "dump " + kSample, "check --json " + kSample,
                                  "check " + kSample, "select " + kSample + " --yrast"}) {
        // The shell applies the redirections left to right: standard error goes to the captured
        // output, then standard output goes to /dev/full, where every write fails with "no space
        // left".
        const CliRun r = kestrova::test::run_command(std::string(KESTROVA_CLI) + " " + args + " 2>&1 >/dev/full");
        EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
        EXPECT_NE(r.out.find("could not be written"), std::string::npos) << args << "\n" << r.out;
    }
}

// Every JSON output goes through one writer: a data set whose identification
// and band title hold Latin-1 bytes gives valid JSON (the bytes replaced)
// from every command, never an abort.
TEST_F(CliTest, JsonOfTextThatIsNotUtf8) {
    // Shorthand for card in the long list below.
    const auto C = [](std::initializer_list<std::pair<int, std::string>> p) { return card(p); };
    const std::string f = write("latin1.ens", lines({
                                                  C({{1, "156DY"}, {10, "ADOPTED LEVELS, GAMMAS (caf\xe9)"}}),
                                                  C({{1, "156DY"}, {7, "C"}, {8, "L"}, {10, "BAND(A)$bande \xe0 K=0"}}),
                                                  C({{1, "156DY"}, {8, "L"}, {10, "0"}, {22, "0+"}, {77, "A"}}),
                                                  C({{1, "156DY"}, {8, "L"}, {10, "100"}, {22, "2+"}, {77, "A"}}),
                                                  C({{1, "156DY"}, {8, "G"}, {10, "100"}, {22, "100"}}),
                                                  C({{1, "156DY"}, {8, "L"}, {10, "300"}, {22, "4+"}, {77, "A"}}),
                                                  C({{1, "156DY"}, {8, "G"}, {10, "200"}, {22, "100"}}),
                                              }));
    // FILE is replaced by the file's path; standard error is dropped so that only standard output
    // is parsed as JSON.
    const char* commands[] = {"bandplot FILE --json",     "bandplot FILE --band A --json",
                              "table FILE --format json", "gate FILE --gate 0:1000 --json",
                              "select FILE --band A",     "dump FILE"};
    for (const char* command : commands) {
        std::string args = command;
        args.replace(args.find("FILE"), 4, f);
        const CliRun r = run_cli(args + " 2>/dev/null");
        SCOPED_TRACE(command);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NO_THROW((void)nlohmann::json::parse(r.out)) << r.out;
    }
    // The data set's identification holds the Latin-1 byte 0xE9; in the JSON it becomes EF BF BD,
    // the UTF-8 form of the replacement character U+FFFD.
    const auto plot = nlohmann::json::parse(run_cli("bandplot " + f + " --json 2>/dev/null").out);
    EXPECT_EQ(plot["series"][0]["name"], "ADOPTED LEVELS, GAMMAS (caf\xef\xbf\xbd)");
}

// Pictures past the pixel budget are refused up front, nothing written: the
// chart zoomed 20 times over 16 x 16 boxes (28,800 pixels square), and a
// BoxSize near the int range, which gave a negative picture size before.
TEST_F(CliTest, ChartPicturesWithinThePixelBudget) {
    // The chart and its two companion files are copied into the scratch directory, where the
    // edited chart file is also written.
    const fs::path charts = fs::path(KESTROVA_SOURCE_DIR) / "data" / "chart";
    for (const char* f : {"half-life.chr", "nerith.dat", "nerith.dcy"}) fs::copy_file(charts / f, dir_ / f);
    std::string chr;
    {
        std::ifstream in(dir_ / "half-life.chr", std::ios::binary);
        chr.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The 14 characters replaced are exactly "BoxSize(80,80)".
    const std::size_t at = chr.find("BoxSize(80,80)");
    ASSERT_NE(at, std::string::npos);
    const std::string huge = write("huge-boxes.chr", chr.replace(at, 14, "BoxSize(2000000000,2000000000)"));
    struct Case {
        std::string args;
        const char* says;
    };
    // The first case zooms a 16 x 16 box region 20 times; the other two use the file whose box
    // size is near the int range, once whole and once with a region.
    const Case cases[] = {
        {(dir_ / "half-life.chr").string() + " --zoom 20 --region 80:95,60:75", "million pixels allowed"},
        {huge, "larger than a picture may be"},
        {huge + " --region 80:95,60:75", "larger than a picture may be"},
    };
    for (const Case& c : cases) {
        // Each case is tried for both picture formats: exit status 1, the expected message, and no
        // output file created.
        for (const char* ext : {"png", "svg"}) {
            const fs::path out = dir_ / (std::string("x.") + ext);
            const CliRun r = run_cli("chart " + c.args + " --out " + out.string());
            EXPECT_EQ(r.status, 1) << c.args << ": " << r.out;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}
