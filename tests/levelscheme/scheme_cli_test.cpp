// kestrova-cli scheme: the drawing as SVG, PNG and PDF, and clear refusals
// of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scheme_test_support.hpp"

namespace fs = std::filesystem;

namespace kestrova::levelscheme {
namespace {

using test::DataSet;

// The result of one run: the exit code when the shell exited normally, otherwise -1 (for example
// when a signal ended it), and everything the program wrote to standard error.
struct CliRun {
    int status = -1;
    std::string err;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so a missing
// output fails the comparisons that follow.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
    // Assembles a big-endian 32-bit value; each byte goes through uint8_t first so a char above
    // 0x7f is not sign-extended into the high bits.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    // A PNG opens with an 8-byte signature and the IHDR chunk's 4-byte length and 4-byte type, so
    // width sits at offset 16 and height at 20; data shorter than that gives {0, 0}, which fails
    // the size checks.
    if (png.size() < 24) return {0, 0};
    return {be32(16), be32(20)};
}

class SchemeCli : public ::testing::Test {
protected:
    void SetUp() override {
        // One directory per process id, so parallel test processes keep their files apart;
        // TearDown removes it after each test.
        dir_ = fs::temp_directory_path() / ("kestrova-scheme-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The first data set is a beta-minus decay with a parent record (P), a normalisation (N),
        // two bands, four levels with gammas and two feeding records (B); each pair in a record is
        // a column and the text placed there.
        DataSet d("60CO B- DECAY (1925.28 D)");
        d.record({{1, " 60CO"}, {8, "P"}, {10, "0.0"}, {22, "5+"}, {40, "1925.28 D"}, {65, "2822.8"}});
        d.record({{8, "N"}, {10, "1.0"}, {32, "1.0"}});
        d.band('A', "Ground band").band('B', "Side band");
        d.level("0", "0+", "STABLE", 'A').level("1332.5", "2+", "0.9 PS", 'A').gamma("1332.5");
        d.record({{8, "B"}, {10, "1492"}, {22, "0.12"}, {42, "14.70"}});
        d.level("2158.6", "2+", "", 'B').gamma("826.1").gamma("2158.6");
        d.level("2505.7", "4+", "3.3 PS", 'A').gamma("1173.2").gamma("347.1").gamma("999");
        d.record({{8, "B"}, {10, "317.9"}, {22, "99.88"}, {42, "7.512"}});
        file_ = (dir_ / "co60.ens").string();
        // A second, empty ADOPTED LEVELS data set follows, so the file holds two data sets: --ds 1
        // selects it, and --ds 7 is refused with that count.
        std::ofstream(file_, std::ios::binary) << d.text() << "\n" << DataSet("ADOPTED LEVELS").text();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `shell` runs before the command in the same shell (limits, traps).
    CliRun run(const std::string& args, const std::string& shell = "") {
        CliRun r;
        const fs::path err = dir_ / "stderr.txt";
        // Standard output is thrown away and standard error goes to a file; the shell prefix comes
        // first so limits and traps it sets apply to the program started after it.
        const std::string cmd = shell + std::string(KESTROVA_CLI) + " scheme " + args + " >/dev/null 2>" + err.string();
        const int st = std::system(cmd.c_str());
        // A run ended by a signal reports -1 rather than an exit code, so a run killed for writing
        // past a size limit cannot pass as exit code 2.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        r.err = slurp(err);
        return r;
    }
    // Probes with a real SVG run and looks for this message, which makes every drawing test skip
    // instead of fail on a build that cannot draw.
    bool without_qt() {
        const CliRun r = run(file_ + " --out " + (dir_ / "probe.svg").string());
        return r.err.find("built without Qt") != std::string::npos;
    }
    std::string out(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::string file_;
};

TEST_F(SchemeCli, WritesSvgPngAndPdfByExtension) {
    if (without_qt()) GTEST_SKIP() << "kestrova-cli built without Qt";
    struct Case {
        const char* name;
        const char* magic;
    };
    // The extension picks the format and is matched regardless of case (b.PNG); rfind at position
    // 0 checks only that the file starts with the format's signature.
    for (const Case c : {Case{"a.svg", "<?xml"}, Case{"b.PNG", "\x89PNG"}, Case{"c.pdf", "%PDF"}}) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(file_ + " --legend --parent --out " + out(c.name));
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string data = slurp(out(c.name));
        EXPECT_EQ(data.rfind(c.magic, 0), 0u);
    }
    // The SVG holds the labels of the scheme, the decay data and the box.
    const std::string svg = slurp(out("a.svg"));
    // The half-life "0.9 PS" of the fixture must appear with a lower-case unit, and the decay
    // values from the B records must appear as given.
    for (const char* text : {"1332.5", "2505.7", "0.9 ps", "1173.2", "99.88", "7.512", "2822.8", "Ni"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    // The picture is as tall as the fitted height (a little more, where
    // crowded labels need it) plus room for the box.
    const auto [w, h] = png_size(slurp(out("b.PNG")));
    // With the box's 160 rows added, the height must lie in [1060, 1120); the 60 rows of slack
    // allow for growth where crowded labels need it.
    EXPECT_GE(h, 900u + 160u);
    EXPECT_LT(h, 960u + 160u);
    EXPECT_GE(w, 846u);
}

// The parent box stands in its own room above the scheme: every level's
// line and the decay data's rows lie below it.
TEST_F(SchemeCli, ParentBoxStandsClearOfTheScheme) {
    if (without_qt()) GTEST_SKIP() << "kestrova-cli built without Qt";
    const CliRun r = run(file_ + " --legend --parent --out " + out("parent.svg"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = slurp(out("parent.svg"));
    std::smatch box;
    ASSERT_TRUE(
        std::regex_search(svg, box, std::regex("<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"300\" height=\"150\"")));
    const double box_bottom = std::stod(box[2].str()) + 150;
    double highest_line = 1e9;
    // Two-point polylines; one whose end rows match is horizontal, and one starting right of
    // column 301 lies beyond the box, so it is counted as a level's line.
    const std::regex line("points=\"([0-9.]+),([0-9.]+) ([0-9.]+),([0-9.]+) \"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it)
        if ((*it)[2].str() == (*it)[4].str() && std::stod((*it)[1].str()) > 301)  // right of the box: levels
            highest_line = std::min(highest_line, std::stod((*it)[2].str()));
    EXPECT_LT(box_bottom + 20, highest_line) << "the box reaches down to a level's line";
    // The top level's decay row ("7.512") is drawn below the box too.
    const std::size_t at = svg.find(">7.512<");
    ASSERT_NE(at, std::string::npos);
    std::smatch y;
    const std::string before = svg.substr(0, at);
    // The last "<text" before the value opens the element holding it; the y attribute is read from
    // that tag alone.
    const std::size_t text = before.rfind("<text");
    ASSERT_NE(text, std::string::npos);
    const std::string tag = before.substr(text);
    // Requiring white space before y keeps the pattern from matching attributes that merely end in
    // y.
    ASSERT_TRUE(std::regex_search(tag, y, std::regex("\\sy=\"([0-9.]+)\"")));
    EXPECT_GT(std::stod(y[1].str()), box_bottom);
}

TEST_F(SchemeCli, SelectionsLayersAndHeight) {
    if (without_qt()) GTEST_SKIP() << "kestrova-cli built without Qt";
    struct Case {
        std::string args;
        const char* present;
        const char* absent;
    };
    // A null absent text means only the present text is checked; with --layer 0 the gamma energy
    // 1173.2 must not be drawn while its level 2505.7 is, and --layer -1 draws it.
    const std::vector<Case> cases = {
        {"--band A --band B", "Side band", nullptr},
        {"--band G", "Ground band", "Side band"},  // by the start of its text
        {"--yrast", "2505.7", nullptr},
        {"--layer 0", "2505.7", "1173.2"},
        {"--layer -1 --height 400", "1173.2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = run(file_ + " " + c.args + " --out " + out("s.svg"));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string svg = slurp(out("s.svg"));
        EXPECT_NE(svg.find(c.present), std::string::npos);
        if (c.absent) {
            EXPECT_EQ(svg.find(c.absent), std::string::npos);
        }
    }
}

TEST_F(SchemeCli, RefusesBadInputClearly) {
    if (without_qt()) GTEST_SKIP() << "kestrova-cli built without Qt";
    // A file with no content at all, for the "no data set found" refusal.
    std::ofstream(out("empty.ens")) << "";
    struct Case {
        std::string args;
        int status;  // -1: any failure
        const char* message;
    };
    // Exit code 1 marks bad arguments or unusable data, and 2 a file that cannot be read or
    // written; --band A with --yrast only needs to fail with "excludes".
    const std::vector<Case> cases = {
        {file_ + " --out " + out("x.gif"), 1, "must end in .svg, .png or .pdf"},
        {file_ + " --ds 7 --out " + out("x.png"), 1, "has 2 data sets; --ds must be below that"},
        {file_ + " --band Z --out " + out("x.png"), 1, "no band \"Z\""},
        {file_ + " --band A --yrast --out " + out("x.png"), -1, "excludes"},
        {file_ + " --height 10 --out " + out("x.png"), 1, "--height must lie between"},
        {out("missing.ens") + " --out " + out("x.png"), 2, "missing.ens"},
        {out("empty.ens") + " --out " + out("x.png"), 1, "no data set found"},
        {file_ + " --out " + (dir_ / "no" / "such" / "dir.png").string(), 2, "could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = run(c.args);
        // A negative expected status accepts any non-zero exit code.
        if (c.status < 0)
            EXPECT_NE(r.status, 0) << r.err;
        else
            EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(SchemeCli, AFullDiskLeavesThePreviousFileAndFails) {
    if (without_qt()) GTEST_SKIP() << "kestrova-cli built without Qt";
    // A file-size limit of 4 kB stands in for a full disk: the write fails
    // part way.
    for (const char* name : {"full.svg", "full.png", "full.pdf"}) {
        SCOPED_TRACE(name);
        // Each output is first filled with known text so the test can see whether a failed write
        // touched it.
        std::ofstream(out(name), std::ios::binary) << "previous";
        // Ignoring SIGXFSZ makes the over-limit write fail with an error instead of killing the
        // program, so the program itself must report exit code 2.
        const CliRun r = run(file_ + " --legend --parent --out " + out(name), "trap '' XFSZ; ulimit -f 8; ");
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("could not be written"), std::string::npos) << r.err;
        // The old content must survive, so the new picture may replace the target only after it
        // has been written whole.
        EXPECT_EQ(slurp(out(name)), "previous");
    }
    // Nothing but the fixture and the outputs is left beside them.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(SchemeCli, DataSetWithoutLevelsGivesTheMessage) {
    if (without_qt()) GTEST_SKIP() << "kestrova-cli built without Qt";
    // --ds counts from 0, so 1 selects the empty second data set; it is not an error, and exit
    // code 0 is expected.
    const CliRun r = run(file_ + " --ds 1 --out " + out("none.svg"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("This data set does not contain levels or gammas."), std::string::npos);
    // The same message must reach both standard error and the picture.
    EXPECT_NE(slurp(out("none.svg")).find("This data set does not contain levels or gammas."), std::string::npos);
}

TEST_F(SchemeCli, CrowdedLevelsDrawNoLinesAcrossThePicture) {
    if (without_qt()) GTEST_SKIP() << "kestrova-cli built without Qt";
    // 300 levels 3 keV apart fitted to 150 rows: the labels need far more
    // room, so the scale is fitted to the grown picture and no level's line
    // runs from its label far away to its energy.
    DataSet d("ADOPTED LEVELS");
    // Energies 0, 3, 6, ... 897 keV.
    for (int i = 0; i < 300; ++i) d.level(std::to_string(i * 3));
    std::ofstream(out("crowded.ens")) << d.text();
    const CliRun r = run(out("crowded.ens") + " --height 150 --out " + out("crowded.svg"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = slurp(out("crowded.svg"));
    double longest = 0;
    int lines = 0;
    const std::regex points("points=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), points); it != std::sregex_iterator(); ++it) {
        // Each points attribute is read as x,y pairs; the largest row difference between
        // neighbouring points is the longest vertical run of any line.
        std::istringstream in((*it)[1].str());
        double x, y, last_y = 0;
        char comma;
        for (bool first = true; in >> x >> comma >> y; first = false) {
            if (!first) longest = std::max(longest, std::abs(y - last_y));
            last_y = y;
        }
        ++lines;
    }
    // More lines than levels must be found, so the check cannot pass on a picture that drew too
    // few of them.
    EXPECT_GT(lines, 300);
    EXPECT_LT(longest, 50) << "a line spans " << longest << " rows";
}

TEST_F(SchemeCli, ThousandsOfLevels) {
    if (without_qt()) GTEST_SKIP() << "kestrova-cli built without Qt";
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0");
    // Level 0 plus 2999 levels 3 keV apart, each with two gammas; the 3 keV gamma ends on the
    // level below it.
    for (int i = 1; i < 3000; ++i) d.level(std::to_string(i * 3)).gamma("3").gamma("1.1");
    std::ofstream(out("many.ens")) << d.text();
    const CliRun r = run(out("many.ens") + " --layer -1 --out " + out("many.png"));
    EXPECT_EQ(r.status, 0) << r.err;
    const auto [w, h] = png_size(slurp(out("many.png")));
    // At least 16 rows per level above the lowest: 2999 * 16 = 47984 rows.
    EXPECT_GE(h, 2999u * 16u);
    EXPECT_GT(w, 0u);
}

}  // namespace
}  // namespace kestrova::levelscheme
