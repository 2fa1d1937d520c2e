// Chart files: sections, the parameter record, save and reopen, and the
// faults a chart file must not cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <cmath>

#include "chart/chart.hpp"
#include "chart/chart_build.hpp"
#include "chart/legend.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova::chart;
using kestrova::CollectingSink;

namespace {

// Tests reading, writing and saving chart files, whose text is split into TITLE, INIT, BUILD and
// CHART sections. read_chart sets a chart path before ReadChartText runs, since OutToFile names
// are checked against that path. read_build wraps a body in a minimal TITLE and BUILD section.
// ChartDir gives each test its own temporary folder: write returns the path it wrote, and read
// goes through ReadWholeFile. Round trips compare the text from WriteBuild, WriteInit and
// SaveChartText, and the bundled charts are opened, saved, reopened and saved again with the same
// bytes.
const std::string kDataDir = std::string(KESTROVA_SOURCE_DIR) + "/data/chart";

Chart read_chart(const std::string& text, CollectingSink& sink, const std::string& path = "/charts/x.chr") {
    Chart c;
    c.path = path;
    ReadChartText(text, c, sink);
    return c;
}

Chart read_build(const std::string& body, CollectingSink& sink) {
    return read_chart("TITLE: t\nBUILD:\n" + body + "END BUILD\n", sink);
}

class ChartDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kestrova-chart-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    std::string read(const fs::path& p) {
        std::string t, e;
        ReadWholeFile(p.string(), t, e);
        return t;
    }
    fs::path dir_;
};

}  // namespace

TEST(ChartFile, NucleusAndRanges) {
    CollectingSink sink;
    Chart c = read_build(
        "Nucleus(A=100-150,Even-Even)\nFindGamma(e=1.5e-3-2)\nFindLevel(t=-2000)\n"
        "KeepLines(2-5)\n",
        sink);
    EXPECT_EQ(c.params.amn, 100);
    EXPECT_EQ(c.params.amx, 150);
    EXPECT_TRUE(c.params.evenz && c.params.evenn);
    EXPECT_DOUBLE_EQ(c.params.egmn, 1.5e-3);
    EXPECT_DOUBLE_EQ(c.params.egmx, 2);
    // A range with nothing before its dash, such as -2000, stores -1 as the lower bound and 2000
    // as the upper.
    EXPECT_DOUBLE_EQ(c.params.tmn, -1);
    EXPECT_DOUBLE_EQ(c.params.tmx, 2000);
    EXPECT_EQ(c.params.keepfrom, 2);
    // keepto holds 6, one more than written, yet WriteBuild prints the command back as 2-5.
    EXPECT_EQ(c.params.keepto, 6);
    EXPECT_NE(WriteBuild(c).find("KeepLines(2-5)\n"), std::string::npos);

    // Keys are read in any letter case. After both lines A runs from 100 to 500, and the odd flags
    // set by the first line remain.
    c = read_build("Nucleus(Odd-Odd,a=100-)\nNucleus(all)\n", sink);
    EXPECT_TRUE(c.params.oddz && c.params.oddn);
    EXPECT_EQ(c.params.amn, 100);
    EXPECT_EQ(c.params.amx, 500);
    // z=-150 reads as -1 to 150, like the ranges above; n=% is not a range and raises a PlaceLimit
    // message.
    c = read_build("Nucleus(z=-150)\nNucleus(n=%)\n", sink);
    EXPECT_EQ(c.params.zmn, -1);
    EXPECT_EQ(c.params.zmx, 150);
    // All three reads share one sink, so a single message in total means that only n=% was
    // refused.
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "An error occured in PlaceLimit()");
}

TEST(ChartFile, SpinsDatabasesAndTitle) {
    CollectingSink sink;
    Chart c = read_build("FindLevel(spin={3/2,+5/2})\nDataBase(ensdf)\n", sink);
    ASSERT_EQ(c.params.nsp, 2);
    // 3/2 is read as 1.5. A leading + sets spinsign to 1, no sign leaves it 0, and WriteBuild
    // prints the list back as typed.
    EXPECT_DOUBLE_EQ(c.params.spin[0], 1.5);
    EXPECT_EQ(c.params.spinsign[0], 0);
    EXPECT_DOUBLE_EQ(c.params.spin[1], 2.5);
    EXPECT_EQ(c.params.spinsign[1], 1);
    EXPECT_NE(WriteBuild(c).find("FindLevel(spin={3/2,+5/2})\n"), std::string::npos);
    // DataBase(ensdf) leaves dbp at 0 with no user file name, and nerith as the first database
    // name.
    EXPECT_EQ(c.params.dbp, 0);
    EXPECT_FALSE(c.params.has_userfn);
    EXPECT_EQ(c.params.dbfn.front(), "nerith");

    // An unclosed list still keeps the one spin read before the text ends, and any other database
    // name becomes the first name.
    c = read_build("FindLevel(spin={3/2)\nDataBase(mydata)\n", sink);
    EXPECT_EQ(c.params.nsp, 1);
    EXPECT_DOUBLE_EQ(c.params.spin[0], 1.5);
    EXPECT_EQ(c.params.dbfn.front(), "mydata");

    // A title of 60 characters is cut to 49.
    c = read_chart("TITLE:   " + std::string(60, 'x') + "\n", sink);
    EXPECT_EQ(c.params.ttl.size(), 49u);
}

TEST(ChartFile, ChartSectionAndValues) {
    CollectingSink sink;
    Chart c = read_chart(
        "CHART:\n208PB (Z=82): Number of data found: 12\n12C (Z=6):a\n\tb\n\tc\n"
        "420X (Z=100):\n100Mo(Z=42): 1234.56\n",
        sink);
    const ChartNuclide* pb = c.FindNuclide(208, 82);
    ASSERT_NE(pb, nullptr);
    // The text after the colon, leading space included, becomes the first line. A "Number of data
    // found:" line sets value to its count, 12.
    EXPECT_EQ(pb->lines.front(), " Number of data found: 12");
    EXPECT_DOUBLE_EQ(pb->value, 12);
    // Tab-indented lines continue the previous nuclide, so 12C has the three lines a, b and c, and
    // its value is 3.
    EXPECT_DOUBLE_EQ(c.FindNuclide(12, 6)->value, 3);
    // A line that merely starts with a digit is data, not a count.
    EXPECT_EQ(c.FindNuclide(100, 42)->lines.front(), " 1234.56");
    // Its value is its line count, 1.
    EXPECT_DOUBLE_EQ(c.FindNuclide(100, 42)->value, 1);
    // A = 420 goes to the last chain and cannot be found.
    ASSERT_EQ(c.chains[349].size(), 1u);
    EXPECT_EQ(c.FindNuclide(420, 100), nullptr);

    c = read_chart(
        "BUILD:\nColorAccordingTo(T1/2)\nEND BUILD\nCHART:\n1H (Z=1):x\n\tT1/2=stable\n"
        "2H (Z=1):T1/2=?\n3H (Z=1):T1/2=12.3\n",
        sink);
    // With ColorAccordingTo(T1/2), value comes from that field instead of the line count;
    // T1/2=stable maps to kStable even on a continued line.
    EXPECT_DOUBLE_EQ(c.FindNuclide(1, 1)->value, kStable);
    // "?" is a value nobody knows: undefined, outside the value range.
    EXPECT_DOUBLE_EQ(c.FindNuclide(2, 1)->value, kUndefined);
    // fmin and fmax span the defined values: 12.3 from 3H and kStable from 1H. fmin is compared as
    // a float.
    EXPECT_FLOAT_EQ(static_cast<float>(c.fmin), 12.3f);
    EXPECT_DOUBLE_EQ(c.fmax, kStable);
}

// Labels without Z, or with Z above A, are skipped with their lines.
TEST(ChartFile, LabelsWithoutPlaceAreSkipped) {
    CollectingSink sink;
    Chart c = read_chart("CHART:\n208PB:x\n\ty\n5B (Z=9):x\n-3X (Z=1):x\n4He (Z=2):ok\n", sink);
    // 208PB has no Z, 5B has Z above A, and -3X has a negative A, so only 4He remains. The y that
    // continues 208PB is not given to 4He, which keeps one line.
    EXPECT_EQ(c.NuclideCount(), 1u);
    ASSERT_NE(c.FindNuclide(4, 2), nullptr);
    EXPECT_EQ(c.FindNuclide(4, 2)->lines.size(), 1u);
}

// Sizes out of range are clamped; valid ones read as written.
TEST(ChartFile, InitSizesAreClamped) {
    CollectingSink sink;
    // Each case names the Chart member to check through a pointer to member, read below as
    // chart.*field. FontSize is clamped to 1..28, TitleFontSize to 5..90, and Scale(200) gives a
    // box of 80.
    const struct {
        const char* line;
        int Chart::*field;
        int expected;
    } cases[] = {
        {"FontSize(500)", &Chart::font_size, 28},
        {"FontSize(0)", &Chart::font_size, 1},
        {"FontSize(12)", &Chart::font_size, 12},
        {"DataFontSize(-4)", &Chart::data_font_size, 1},
        {"TitleFontSize(1)", &Chart::title_font_size, 5},
        {"TitleFontSize(200)", &Chart::title_font_size, 90},
        {"LegendTitleFontSize(99)", &Chart::legend_title_font_size, 50},
        {"LegendFontSize(2)", &Chart::legend_font_size, 5},
        {"BoxSize(0,-5)", &Chart::box_w, 1},
        {"BoxSize(0,-5)", &Chart::box_h, 1},
        {"Scale(1)", &Chart::box_w, 1},
        {"Scale(200)", &Chart::box_h, 80},
        {"BoxSize(60,70)", &Chart::box_h, 70},
    };
    for (const auto& c : cases) {
        Chart chart = read_chart(std::string("INIT:\n") + c.line + "\nEND INIT\n", sink);
        EXPECT_EQ(chart.*(c.field), c.expected) << c.line;
    }
    // NumberOfBin is held to 0..15: 99 gives 15 and -3 gives 0. No END INIT is needed.
    EXPECT_EQ(read_chart("INIT:\nNumberOfBin(99)\n", sink).color.nbin, 15);
    EXPECT_EQ(read_chart("INIT:\nNumberOfBin(-3)\n", sink).color.nbin, 0);
    EXPECT_EQ(read_chart("INIT:\nNumberOfBin(7)\n", sink).color.nbin, 7);
}

TEST(ChartFile, InitRoundTrip) {
    CollectingSink sink;
    const std::string init =
        "INIT:\nFontSize(12)\nDataFontSize(9)\nTitleFontSize(40)\nLegendTitleFontSize(20)\nLegendFontSize(14)\n"
        "BoxSize(60,70)\nTitleBox(1,2,3,4)\nLegendBox(5,6,7,8)\nColorAccordingTo(T (s))\nColorSheme(8)\n"
        "ColorUnit(10.000000)\nHSLColorRange(0,200,100,110,120,130)\nHideOutOfRange\nNumberOfBin(2)\n"
        "color0(1,2,3,4.5,4,5)\ncolor1(10,20,30,6,5,7)\ncolor2(242,242,242,0,0,0)\nEND INIT\n";
    Chart c = read_chart(init, sink);
    // The INIT text must come back identical, so every line here is already in the form and order
    // that WriteInit uses, for example ColorUnit with six decimals.
    EXPECT_EQ(WriteInit(c), init);
    EXPECT_TRUE(c.color.keep_user_limits);
    EXPECT_FALSE(c.color.show_central);
    EXPECT_FALSE(c.color.equal_ranges);
    // Bin numbers of 16 or more are ignored.
    c = read_chart("INIT:\ncolor16(1,2,3,4,5,6)\nCOLOR3(9,9,9,1,0,2)\n", sink);
    // COLOR3 is matched in any case and color16 is dropped, which leaves colour[3] at 9,9,9.
    EXPECT_EQ(c.color.colour[3], (Rgb{9, 9, 9}));
}

// A one-sided range keeps its form through save and reload.
TEST(ChartFile, OneSidedRangeSurvivesSave) {
    CollectingSink sink;
    Chart c = read_build("FindGamma(e=-2000)\nFindLevel(e=100-)\n", sink);
    EXPECT_DOUBLE_EQ(c.params.egmn, -1);
    EXPECT_DOUBLE_EQ(c.params.egmx, 2000);
    const std::string build = WriteBuild(c);
    EXPECT_NE(build.find("FindGamma(e=-2000)\n"), std::string::npos) << build;
    // substr(7) skips the first seven characters of the written build, the length of "BUILD:\n",
    // and a header is put back before the text is read again.
    Chart again = read_chart("BUILD:\n" + build.substr(7), sink);
    EXPECT_DOUBLE_EQ(again.params.egmx, 2000);
    EXPECT_DOUBLE_EQ(again.params.elmn, 100);
    // The open upper end stays kUndefined; the lower end of -2000 reads as -1, as above.
    EXPECT_DOUBLE_EQ(again.params.elmx, kUndefined);
    EXPECT_EQ(WriteBuild(again), build);
}

// A faulty definition is refused with its message; the chart still opens,
// the other definitions work, and the text is written back as it was.
TEST(ChartFile, FaultyDefinitionIsMarkedNotFatal) {
    CollectingSink sink;
    Chart c =
        read_build("Def(bad=(1+2)\nDef(good=1+2)\nDef(far=\"[[a]]x\"+\"[[b]]x\"+\"[[c]]x\")\nDef(noequals)\n", sink);
    // Def(noequals) has no = and is not kept, which leaves three definitions. bad and far keep
    // their text with an error set.
    ASSERT_EQ(c.params.defs.size(), 3u);
    EXPECT_EQ(c.params.defs[0].error, "Unbalanced ()");
    EXPECT_TRUE(c.params.defs[1].error.empty());
    EXPECT_EQ(c.params.defs[2].error, "Number of database can't be > 3");
    // Three messages arrive in all, the first under kCalcCaption.
    ASSERT_EQ(sink.items.size(), 3u);
    EXPECT_EQ(sink.items[0].caption, kCalcCaption);
    const std::string build = WriteBuild(c);
    EXPECT_NE(build.find("Def(bad=(1+2)\n"), std::string::npos);
    EXPECT_NE(build.find("Def(far=\"[[a]]x\"+\"[[b]]x\"+\"[[c]]x\")\n"), std::string::npos);
}

TEST_F(ChartDir, OutToFileStaysBesideTheChart) {
    CollectingSink sink;
    const std::string path = (dir_ / "c.chr").string();
    Chart c = read_chart("BUILD:\nOutToFile(out put.txt)\n", sink, path);
    // The space is removed from the name: out put.txt becomes output.txt.
    EXPECT_EQ(c.params.outfn, "output.txt");
    std::string resolved, error;
    // ResolveOutFile places the name in the chart's own folder.
    ASSERT_TRUE(ResolveOutFile(path, c.params.outfn, resolved, error));
    EXPECT_EQ(resolved, (dir_ / "output.txt").string());
    // An absolute path, or any path that climbs with .., is refused while reading: has_outfn stays
    // false, with one message each.
    for (const char* bad : {"OutToFile(/etc/passwd)", "OutToFile(../x.txt)", "OutToFile(a/../../x)"}) {
        sink.items.clear();
        Chart b = read_chart(std::string("BUILD:\n") + bad + "\n", sink, path);
        EXPECT_FALSE(b.params.has_outfn) << bad;
        ASSERT_EQ(sink.items.size(), 1u) << bad;
    }
}

TEST_F(ChartDir, SaveReplacesAtomicallyAndFailsSafely) {
    CollectingSink sink;
    Chart c = read_chart("TITLE: x\nCHART:\n4He (Z=2):a\n", sink);
    const std::string path = (dir_ / "c.chr").string();
    write("c.chr", "old");
    // The old content is replaced by exactly what SaveChartText gives.
    ASSERT_TRUE(SaveChart(c, path, sink));
    EXPECT_EQ(read(path), SaveChartText(c));
    // No tmp file remains beside the chart or in the working folder, and the folder holds only
    // c.chr.
    EXPECT_FALSE(fs::exists(dir_ / "tmp"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "tmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    // A target that cannot be replaced: one message, nothing else changed.
    fs::create_directories(dir_ / "d.chr" / "inner");
    EXPECT_FALSE(SaveChart(c, (dir_ / "d.chr").string(), sink));
    EXPECT_EQ(sink.items.size(), 1u);
    EXPECT_TRUE(fs::exists(dir_ / "d.chr" / "inner"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    // A missing parent folder also makes the save fail.
    EXPECT_FALSE(SaveChart(c, (dir_ / "no" / "such.chr").string(), sink));
}

// Every bundled chart opens, saves, reopens and saves the same bytes.
TEST_F(ChartDir, BundledChartsRoundTrip) {
    int charts = 0;
    for (const auto& e : fs::directory_iterator(kDataDir)) {
        if (e.path().extension() != ".chr") continue;
        ++charts;
        CollectingSink sink;
        Chart c;
        ASSERT_TRUE(OpenChart(e.path().string(), kDataDir, c, sink));
        EXPECT_TRUE(sink.items.empty()) << e.path() << ": " << sink.items.front().text;
        // Every bundled chart must show 3343 nuclides and find its decay database.
        EXPECT_EQ(c.NuclideCount(), 3343u);
        EXPECT_TRUE(c.decay_db);
        const std::string first = (dir_ / e.path().filename()).string();
        ASSERT_TRUE(SaveChart(c, first, sink));
        Chart again;
        ASSERT_TRUE(OpenChart(first, kDataDir, again, sink));
        const std::string second = (dir_ / "again.chr").string();
        ASSERT_TRUE(SaveChart(again, second, sink));
        // The first and second saves are compared with each other, not with the source file, so
        // only stability after one save is required.
        EXPECT_EQ(read(first), read(second)) << e.path();
    }
    // Exactly twelve .chr files are expected in the data folder.
    EXPECT_EQ(charts, 12);
}

// Broken charts open, save and reopen without a crash.
TEST_F(ChartDir, BrokenChartsOpenAndSave) {
    // A 10 MiB string is placed in the title, colour name, definition, FindOut and data line.
    const std::string big(10 * 1024 * 1024, 'x');
    std::string binary;
    // All 256 byte values, NUL and line ends among them, go into every section.
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    const std::string cases[] = {
        "TITLE: unbalanced\nBUILD:\nDef(a=((1)\nDef(b=1))\nDef(c=1,2)\nEND BUILD\n",
        "BUILD:\nDef(x=\"[[d1]]a\"+\"[[d2]]a\"+\"[[d3]]a\")\n",
        "TITLE: " + big + "\nINIT:\nColorAccordingTo(" + big + "\nBUILD:\nDef(" + big + "=" + big + ")\nFindOut(" +
            big + ")\nCHART:\n1H (Z=1):" + big + "\n",
        binary + "\nINIT:\n" + binary + "\nBUILD:\n" + binary + "\nCHART:\n" + binary + "\n",
        "INIT:\r\ncolor3(1,2\r\nNumberOfBin(99999999999999)\r\nScale\r\nBUILD:\r\nNucleus(a=\r\nFindLevel(spin={,,,,,,,"
        ",})"
        "\r\nKeepLines(\r\nSlopeOut(\r\nDef(\r\nDef()\r\nCHART:\r\n\t\r\n9999999999X(Z=99999999999):\r\n",
        "BUILD:\nDataBase(../../etc/passwd)\nOutToFile(/tmp/x)\nBUILD\\\n",
    };
    int k = 0;
    for (const auto& text : cases) {
        const std::string path = write("broken" + std::to_string(k++) + ".chr", text);
        CollectingSink sink;
        Chart c;
        // Only that opening and saving succeed is checked; messages in the sink are allowed.
        ASSERT_TRUE(OpenChart(path, kDataDir, c, sink));
        ASSERT_TRUE(SaveChart(c, path, sink));
        Chart again;
        ASSERT_TRUE(OpenChart(path, kDataDir, again, sink));
    }
}

// A scheme written without colour lines takes its colours from its own ramp.
TEST(ChartFile, InitWithoutColoursUsesItsRamp) {
    CollectingSink sink;
    Chart c = read_chart("INIT:\nHSLColorRange(0,200,100,100,120,120)\nNumberOfBin(3)\nEND INIT\n", sink);
    // With three bins, colour[0] takes the ramp's first hue, 0, and colour[2] its last hue, 200,
    // both with the given 100 and 120. The bin after the last, colour[3], gets the undefined grey
    // 242,242,242.
    EXPECT_EQ(c.color.colour[0], HslToRgb(0, 100, 120));
    EXPECT_EQ(c.color.colour[2], HslToRgb(200, 100, 120));
    EXPECT_EQ(c.color.colour[3], (Rgb{242, 242, 242}));
}

// A chart kept away from its databases finds them in the application
// directory, then in the installed charts folder; the decay database lies
// beside the first database found.
TEST_F(ChartDir, DatabasesAreLookedForBesideTheChartThenFurther) {
    fs::create_directories(dir_ / "mine");
    fs::create_directories(dir_ / "app");
    const std::string path = (dir_ / "mine" / "half-life.chr").string();
    fs::copy_file(kDataDir + "/half-life.chr", path);
    // The candidates are the app folder, the data folder twice, and an empty entry. Three folders
    // come back with the chart's own folder first, so the repeat and the empty entry are dropped.
    const std::vector<std::string> folders = DatabaseFolders(path, {(dir_ / "app").string(), kDataDir, kDataDir, ""});
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], (dir_ / "mine").string());
    {
        CollectingSink sink;
        Chart c;
        ASSERT_TRUE(OpenChart(path, folders, c, sink));
        EXPECT_TRUE(sink.items.empty()) << sink.items.front().text;
        EXPECT_EQ(c.database_problems, 0);
        EXPECT_TRUE(c.decay_db);
        // With mine and app holding no databases, the databases are found in kDataDir, and db_dir
        // records it.
        EXPECT_EQ(c.db_dir, kDataDir);
        EXPECT_GT(c.NuclideCount(), 3000u);
    }
    // One in the application directory comes first.
    write("app/nerith.dat", "app\n[\nT\n]\n4He (Z=2):T=stable\n");
    {
        CollectingSink sink;
        Chart c;
        ASSERT_TRUE(OpenChart(path, folders, c, sink));
        EXPECT_EQ(c.db_dir, (dir_ / "app").string());
        // app has no nerith.dcy, so no decay database is loaded.
        EXPECT_FALSE(c.decay_db);
    }
    // Only the chart's own folder: the chart opens without them and says so.
    {
        CollectingSink sink;
        Chart c;
        ASSERT_TRUE(OpenChart(path, (dir_ / "mine").string(), c, sink));
        // database_problems is 1, counting the lookup that failed.
        EXPECT_EQ(c.database_problems, 1);
        EXPECT_FALSE(sink.items.empty());
    }
}

// The lines of a build never replace a chart or a chart database, whatever
// they are called.
TEST_F(ChartDir, OutToFileNeverReplacesAChartOrADatabase) {
    const std::string chart_path = (dir_ / "c.chr").string();
    // The chart database name, the decay database name in any case, and any .chr file are all
    // refused while reading.
    for (const char* bad : {"OutToFile(nerith.dat)", "OutToFile(NERITH.DCY)", "OutToFile(other.chr)"}) {
        CollectingSink sink;
        Chart b = read_chart(std::string("BUILD:\n") + bad + "\n", sink, chart_path);
        EXPECT_FALSE(b.params.has_outfn) << bad;
        EXPECT_EQ(sink.items.size(), 1u) << bad;
    }
    const std::string database = read(kDataDir + "/nerith.dat");
    const std::string chart_text = read(kDataDir + "/abundance.chr");
    write("nerith.dat", database);
    write("db-copy.txt", database);
    write("chart-copy.txt", chart_text);
    write("fine.txt", "an old lines file\n");
    std::string error;
    // MayReplaceWithLines judges the existing content as well as the name. Copies of the database
    // or of a chart under .txt names are refused; an ordinary old file or a new name is allowed.
    EXPECT_FALSE(MayReplaceWithLines((dir_ / "db-copy.txt").string(), chart_path, error));
    EXPECT_FALSE(MayReplaceWithLines((dir_ / "chart-copy.txt").string(), chart_path, error));
    // write returns the path of the chart itself, now filled with chart text.
    EXPECT_FALSE(MayReplaceWithLines(write("c.chr", chart_text), chart_path, error));
    EXPECT_TRUE(MayReplaceWithLines((dir_ / "fine.txt").string(), chart_path, error));
    EXPECT_TRUE(MayReplaceWithLines((dir_ / "new.txt").string(), chart_path, error));
    // A build over the chart database alone.
    for (const char* target : {"db-copy.txt", "chart-copy.txt"}) {
        CollectingSink sink;
        Chart c = read_chart(std::string("BUILD:\nFindOut(T)\nNucleus(A=1-4)\nOutToFile(") + target + ")\n", sink,
                             chart_path);
        // db_dir points at the temp folder, whose nerith.dat is a copy of the database, so the
        // build runs over it.
        c.db_dir = dir_.string();
        ASSERT_EQ(c.InitChartDB(0, sink), 0);
        BuildObserver quiet;
        BuildOptions o;
        const BuildResult r = Rebuild(c, o, quiet, sink);
        // The build completes but the lines file is refused: lines_failed is set and nothing is
        // written.
        EXPECT_TRUE(r.lines_failed) << target;
        EXPECT_FALSE(r.lines_written) << target;
    }
    // All three files stay unchanged, byte for byte.
    EXPECT_EQ(read(dir_ / "db-copy.txt"), database);
    EXPECT_EQ(read(dir_ / "chart-copy.txt"), chart_text);
    EXPECT_EQ(read(dir_ / "nerith.dat"), database);
}

// Saving onto a symbolic link replaces the file it leads to; the link stays.
TEST_F(ChartDir, SaveWritesThroughASymbolicLink) {
    fs::create_directories(dir_ / "real");
    const std::string real = write("real/kept.chr", "old");
    // link.chr is a relative link into real, and link2.chr links to that link, so a save must
    // follow two steps.
    fs::create_symlink(fs::path("real") / "kept.chr", dir_ / "link.chr");
    fs::create_symlink(dir_ / "link.chr", dir_ / "link2.chr");
    CollectingSink sink;
    Chart c = read_chart("TITLE: x\nCHART:\n4He (Z=2):a\n", sink);
    for (const char* name : {"link.chr", "link2.chr"}) {
        ASSERT_TRUE(SaveChart(c, (dir_ / name).string(), sink)) << name;
        EXPECT_TRUE(fs::is_symlink(dir_ / name)) << name;
        EXPECT_EQ(read(real), SaveChartText(c)) << name;
        // The target is reset to old before the next name is tried.
        write("real/kept.chr", "old");
    }
    // A link to a file that does not exist yet: the file is made there.
    fs::create_symlink(fs::path("real") / "new.chr", dir_ / "dangling.chr");
    // A dangling link gets its target created in real, and the link itself is not replaced by a
    // file.
    ASSERT_TRUE(SaveChart(c, (dir_ / "dangling.chr").string(), sink));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.chr"));
    EXPECT_EQ(read(dir_ / "real" / "new.chr"), SaveChartText(c));
}

// Rounded legend limits never read "-0".
TEST(ChartLegend, NoMinusZero) {
    const struct {
        float unit;
        double lo, hi;
    } cases[] = {{100, -1, 1100}, {10, -4.9, 100}, {40, -3, 500}};
    for (const auto& k : cases) {
        ChartColor cc;
        cc.unit = k.unit;
        cc.nbin = 12;
        cc.show_central = false;
        // Rounding -0.3 units gives a zero without a minus sign.
        EXPECT_FALSE(std::signbit(cc.Round(-0.3 * k.unit))) << k.unit;
        // Each case starts just below zero, where a rounded lower limit would reach zero.
        cc.AutoChartColor(k.lo, k.hi, {});
        for (int i = 0; i < cc.nbin; ++i)
            EXPECT_EQ(LegendLabel(cc, i).find("-0,"), std::string::npos) << LegendLabel(cc, i);
        // The first bin's label begins "(0,", so its lower limit prints as plain 0.
        EXPECT_EQ(LegendLabel(cc, 0).rfind("(0,", 0), 0u) << LegendLabel(cc, 0);
    }
    // FormatG prints negative zero as 0.
    EXPECT_EQ(FormatG(-0.0), "0");
}

// Named bins and the legend's own title are read, shown and written back.
TEST(ChartLegend, NamedBinsAndTitle) {
    CollectingSink sink;
    // The seventh field of a colour line names its bin, and LegendTitle sets the legend's title.
    // The bin after the last, color2 here, reads Undef.
    Chart c = read_chart(
        "TITLE: t\nINIT:\nLegendTitle(main decay mode)\nColorSheme(5)\nNumberOfBin(2)\n"
        "color0(0,0,0,0,-0.5,0.5,stable)\ncolor1(250,220,60,1,0.5,1.5,β+/EC)\n"
        "color2(242,242,242,0,0,0)\nEND INIT\n",
        sink);
    EXPECT_EQ(LegendLabel(c.color, 0), "stable");
    EXPECT_EQ(LegendLabel(c.color, 1), "β+/EC");
    EXPECT_EQ(LegendLabel(c.color, 2), "Undef.");
    EXPECT_EQ(LegendTitle(c), "main decay mode");
    const std::string init = WriteInit(c);
    EXPECT_NE(init.find("color1(250,220,60,1,0.5,1.5,β+/EC)\n"), std::string::npos) << init;
    EXPECT_NE(init.find("LegendTitle(main decay mode)\n"), std::string::npos) << init;
    // Colouring by another quantity drops them.
    c.ColourBy("T");
    EXPECT_EQ(LegendTitle(c), "T");
    EXPECT_EQ(LegendLabel(c.color, 0).find("stable"), std::string::npos);
}
