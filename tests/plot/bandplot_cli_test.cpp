// kestrova-cli bandplot: the JSON contract, the pictures, and refusals of
// bad input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "../levelscheme/scheme_test_support.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace kestrova::plot {
namespace {

using kestrova::test::run_cli;
using levelscheme::test::DataSet;

// Each test gets a fresh directory named after the process id, holding one data file written from
// a DataSet. TearDown deletes the whole directory, so the file count in WritesPicturesInPlace
// starts from that single file.
class BandPlotCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kestrova-bandplot-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // Band A holds 0, 100, 300, 500 and 800 keV at spins 0 to 8. Its slopes are 50, 100, 100
        // and 150 keV per spin, so MoI2 is 1000 / ((100 - 50) / 2) = 40, then a zero denominator,
        // then 40 again. Band B has three levels at spins 2, 3 and 4.
        DataSet d("ADOPTED LEVELS, GAMMAS", "156DY");
        d.band('A', "K=0 ground band").band('B', "Gamma band");
        // Band A has equal slopes in the middle: MoI2 40, none, 40.
        d.level("0", "0+", "", 'A').level("100", "2+", "", 'A').level("300", "4+", "", 'A');
        d.level("500", "6+", "", 'A').level("600", "2+", "", 'B').level("700", "3+", "", 'B');
        d.level("800", "8+", "", 'A').level("850", "4+", "", 'B');
        file_ = (dir_ / "dy156.ens").string();
        std::ofstream(file_) << d.text();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The caller's options are appended verbatim after the data file, so a test can include
    // quoting and 2>/dev/null as its own text.
    std::string args(const std::string& rest) const { return "bandplot " + file_ + " " + rest; }
    fs::path dir_;
    std::string file_;
};

// MoI2 has lag 2, so band A's five levels give three points at the middle spins 2, 4 and 6. The y
// array keeps a null in place of the missing value, so x and y stay the same length.
TEST_F(BandPlotCli, JsonNamesNullsAndEqualLengths) {
    const auto r = run_cli(args("--band A --band B --y MoI2 --json 2>/dev/null"));
    ASSERT_EQ(r.status, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["x"], "Spin");
    EXPECT_EQ(j["y"], "MoI2");
    ASSERT_EQ(j["series"].size(), 2u);
    const auto& a = j["series"][0];
    EXPECT_EQ(a["band"], "A");
    EXPECT_EQ(a["name"], "K=0 ground band");
    EXPECT_EQ(a["color"], "#c7454d");
    EXPECT_EQ(a["x"], nlohmann::json::parse("[2.0, 4.0, 6.0]"));
    ASSERT_EQ(a["y"].size(), 3u);
    EXPECT_TRUE(a["y"][1].is_null());
    EXPECT_DOUBLE_EQ(a["y"][2].get<double>(), 40.0);
    const auto& b = j["series"][1];
    EXPECT_EQ(b["band"], "B");
    EXPECT_EQ(b["x"].size(), b["y"].size());

    // Without bands: one series, band "", the data set's title, black.
    const auto w = run_cli(args("--json 2>/dev/null"));
    ASSERT_EQ(w.status, 0) << w.out;
    const auto k = nlohmann::json::parse(w.out);
    ASSERT_EQ(k["series"].size(), 1u);
    EXPECT_EQ(k["series"][0]["band"], "");
    EXPECT_EQ(k["series"][0]["name"], "ADOPTED LEVELS, GAMMAS");
    EXPECT_EQ(k["series"][0]["color"], "#000000");
    // With no band selected, every one of the eight levels is plotted against the default
    // quantity, so the series has eight y values.
    EXPECT_EQ(k["series"][0]["y"].size(), 8u);
}

TEST_F(BandPlotCli, WritesPicturesInPlace) {
    // The same options run once per picture; only the extension of --out differs.
    for (const char* name : {"plot.png", "plot.svg", "plot.pdf"}) {
        const fs::path out = dir_ / name;
        const auto r =
            run_cli(args("--band A --band B --x 'I(I+1)' --line 10,12 --range x=0:80 --out " + out.string()));
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_TRUE(fs::exists(out)) << name;
        EXPECT_GT(fs::file_size(out), 500u) << name;
    }
    // The PNG file has to start with the eight-byte PNG signature, and the SVG file has to contain
    // an svg element.
    std::ifstream png(dir_ / "plot.png", std::ios::binary);
    std::string head(8, '\0');
    png.read(head.data(), 8);
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
    std::ostringstream svg;
    svg << std::ifstream(dir_ / "plot.svg").rdbuf();
    EXPECT_NE(svg.str().find("<svg"), std::string::npos);
    // Nothing but the pictures and the data file is left behind.
    int files = 0;
    for (const auto& f : fs::directory_iterator(dir_)) {
        (void)f;
        ++files;
    }
    // Four files means the data file plus the three pictures, with nothing else left in the
    // directory.
    EXPECT_EQ(files, 4);
}

TEST_F(BandPlotCli, RefusesBadInput) {
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Each case gives its expected exit status and a piece of the message. A failed write exits
    // with 2; every other refusal exits with 1.
    const Case cases[] = {
        {"--band Z --json", 1, "no band \"Z\""},
        {"--x Omega --json", 1, "Omega is defined only for bands"},
        {"--band A --range x=5:1 --json", 1, "--range must read"},
        {"--band A --range z=0:1 --json", 1, "--range must read"},
        {"--band A --line 10 --json", 1, "--line must read"},
        {"--band A", 1, "give --out FILE or --json"},
        {"--band A --out " + (dir_ / "plot.gif").string(), 1, "must end in .svg, .png or .pdf"},
        {"--band A --out /nonexistent-dir/plot.png", 2, "could not be written"},
        {"--ds 7 --json", 1, "--ds must be below"},
        // Within the documented sizes, but 400 million pixels: refused up
        // front, nothing drawn or written.
        {"--band A --width 20000 --height 20000 --out " + (dir_ / "huge.png").string(), 1, "million pixels"},
        {"--band A --width 20000 --height 20000 --out " + (dir_ / "huge.svg").string(), 1, "million pixels"},
    };
    for (const Case& c : cases) {
        const auto r = run_cli(args(c.args));
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
    // The oversized requests were refused before any file was created, so neither output exists.
    EXPECT_FALSE(fs::exists(dir_ / "huge.png"));
    EXPECT_FALSE(fs::exists(dir_ / "huge.svg"));
}

}  // namespace
}  // namespace kestrova::plot
