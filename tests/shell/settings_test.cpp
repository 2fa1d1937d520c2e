/*
 * Tests the settings layer and application start-up against a real settings file in a fresh
 * TempDir. It covers the parsers for colours, integers, lists and yes-flags, the defaults Settings
 * gives when keys or the whole file are absent, the exact text written back, and the debug log.
 * AppCore is built on the same directory; init_global reads the [General] debug value and flags,
 * opens a numbered log, writes the next debug value back, and reads the database and drawing
 * settings. sample_time supplies a fixed local time so log headers compare as exact strings. A
 * sink attached with report_unsaved_settings_to receives a single message when the file cannot be
 * written.
 */
#include "common/settings.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/debug_log.hpp"
#include "levelscheme/keys.hpp"
#include "shell/app_core.hpp"
#include "shell_test_support.hpp"

namespace kestrova::shell {
namespace {

using levelscheme::DrawingColours;
using levelscheme::level_colour;
using levelscheme::level_colours;
using levelscheme::LevelColour;
using test::read_file;
using test::TempDir;
using test::write_file;

// 2024-03-05 14:07:09 local time.
std::time_t sample_time() {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from zero, so these fields give the time in the comment
    // above; tm_isdst = -1 lets mktime decide whether daylight saving applies.
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 7;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(Settings, ColourParsing) {
    struct Case {
        const char* text;
        Rgb fallback;
        Rgb want;
    };
    // Used as the fallback. Words and empty text return the whole fallback, while partial text
    // takes only its missing components from it.
    const Rgb gamma{150, 0, 0};
    const std::vector<Case> cases = {
        {"10,20,30", {}, {10, 20, 30}},
        {" 10, 20, 30", {}, {10, 20, 30}},              // blanks before a number, as %d skips them
        {"300,-1,256", {}, {44, 255, 0}},               // modulo 256
        {"99999999999999999999,0,0", {}, {255, 0, 0}},  // exact modulo, however long
        {"red", gamma, gamma},                          // no number: the fallback
        {"", gamma, gamma},
        {"200", gamma, {200, 0, 0}},  // the rest from the fallback
        {"1,2", {7, 8, 9}, {1, 2, 9}},
        {"1 ,2,3", {7, 8, 9}, {1, 8, 9}},  // the comma must follow the number
        {"+5,6,7x", {}, {5, 6, 7}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_colour(c.text, c.fallback), c.want) << c.text;
}

TEST(Settings, DrawingColoursFromFile) {
    TempDir dir;
    const Settings s(dir.str());
    EXPECT_EQ(level_colours(s), (DrawingColours{Rgb{0, 0, 0}, Rgb{0, 0, 0}, Rgb{190, 190, 190}, Rgb{0, 0, 255},
                                                Rgb{255, 0, 0}, Rgb{0, 150, 0}}));
    write_file(s.file().path(), "[LevelDrawing]\nGammaColor=red\nLevelColor=blue\nGammaTextColor=1,2,3\n");
    // An unreadable GammaColor falls back to 150,0,0, not to the 255,0,0 among the file-less
    // defaults, while an unreadable LevelColor falls back to black.
    EXPECT_EQ(level_colour(s, LevelColour::Gamma), (Rgb{150, 0, 0}));  // not the written default 255,0,0
    EXPECT_EQ(level_colour(s, LevelColour::Level), (Rgb{0, 0, 0}));
    EXPECT_EQ(level_colour(s, LevelColour::GammaText), (Rgb{1, 2, 3}));
}

TEST(Settings, NumbersAndFlags) {
    struct IntCase {
        const char* text;
        int want;
    };
    // parse_int skips leading blanks, stops at the first non-digit, gives 0 when there is no
    // number, and saturates at the int limits instead of wrapping.
    for (const IntCase& c : std::vector<IntCase>{{"6", 6},
                                                 {"  -3x", -3},
                                                 {"abc", 0},
                                                 {"", 0},
                                                 {"99999999999", 2147483647},
                                                 {"-99999999999", -2147483647 - 1}})
        EXPECT_EQ(parse_int(c.text), c.want) << c.text;
    // clamp_recent_count keeps the count within 0..6.
    for (const IntCase& c : std::vector<IntCase>{{"-4", 0}, {"0", 0}, {"1", 1}, {"5", 5}, {"6", 6}, {"9", 6}})
        EXPECT_EQ(clamp_recent_count(parse_int(c.text)), c.want) << c.text;
    // scan_int_list stops at the first item that is not a number and keeps the items read before
    // it.
    EXPECT_EQ(scan_int_list("1,2,300,600", 4), (std::vector<int>{1, 2, 300, 600}));
    EXPECT_EQ(scan_int_list("1,2,x,600", 4), (std::vector<int>{1, 2}));
    // is_yes accepts Yes and y, but rejects no and text with a leading blank.
    EXPECT_TRUE(is_yes("Yes"));
    EXPECT_TRUE(is_yes("y"));
    EXPECT_FALSE(is_yes("no"));
    EXPECT_FALSE(is_yes(" yes"));
}

TEST(Settings, DefaultsWithoutFile) {
    TempDir dir;
    const Settings s(dir.str());
    // Absent keys give built-in defaults, where - is the value for no directory and no recent
    // file.
    EXPECT_EQ(s.get(key::UseInternetDB), "yes");
    EXPECT_EQ(s.get(key::CatalogDir), "-");
    EXPECT_EQ(s.get(key::LevelColumns), "29,110,662,759");
    EXPECT_EQ(s.get(key::PlotYQuantity), "Energy");
    EXPECT_EQ(s.get(key::RecentFile[5]), "-");
    EXPECT_DOUBLE_EQ(s.get_double(key::TopMargin), 1.0);
    EXPECT_DOUBLE_EQ(s.get_double(key::LeftMargin), 0.75);
    EXPECT_EQ(s.cwd(), dir.str());
    const Settings::MainWindow w = s.main_window();
    // XYHW order is x, y, height, width; with no file, the window also defaults to maximized.
    EXPECT_EQ(std::vector<int>({w.x, w.y, w.height, w.width}), std::vector<int>({0, 0, 300, 600}));
    EXPECT_TRUE(w.maximized);
    EXPECT_FALSE(test::exists(s.file().path()));  // reading creates nothing
}

TEST(Settings, WrittenValues) {
    TempDir dir;
    const Settings s(dir.str());
    // Each write creates the file if needed and appends a new section in the order the writes
    // happen. Doubles are written with six decimals, and set_cwd_from_file keeps only the
    // directory part of the path.
    EXPECT_TRUE(s.set_double(key::TopMargin, 0.5));
    EXPECT_TRUE(s.set_cwd_from_file("/home/user/data/60co.ens"));
    s.save_main_window({10, 20, 480, 640, false});
    EXPECT_EQ(read_file(s.file().path()),
              "[Print]\nTopMargin=0.500000\n"
              "[General]\nCWD=/home/user/data\n"
              "[Setup Window]\nMaximized=no\nXYHW=10,20,480,640\n");
    write_file(s.file().path(), "[General]\nCWD=/home/user/data/\n[Print]\nTopMargin=wide\n");
    // Reading drops a trailing /, and an unparsable double gives the default 1.0 rather than 0.
    EXPECT_EQ(s.cwd(), "/home/user/data");
    EXPECT_DOUBLE_EQ(s.get_double(key::TopMargin), 1.0);
}

TEST(Settings, ResetToDefaultsWritesTheSizesOnly) {
    TempDir dir;
    const Settings s(dir.str());
    write_file(s.file().path(), "[Level View]\nLevelFontSize=20\nx1x2x4x6=1,2,3,4\n[Table View]\nFontSize=9\n");
    // Only the view font sizes, view sizes, column width and window XYHW are written. Keys already
    // present are overwritten in place, new keys go at the end of their section, and unrelated
    // keys such as x1x2x4x6 stay.
    const ViewFontSizes f = AppCore(dir.str()).reset_to_default_settings();
    EXPECT_EQ(std::vector<int>({f.level, f.gamma, f.decay, f.table}), std::vector<int>({13, 11, 13, 13}));
    EXPECT_EQ(read_file(s.file().path()),
              "[Level View]\nLevelFontSize=13\nx1x2x4x6=1,2,3,4\nGammaFontSize=11\nDecayFontSize=13\n"
              "ViewHeightWidth=300,500\n"
              "[Table View]\nFontSize=13\nColumnWidth=105\nViewHeightWidth=300,500\n"
              "[Setup Window]\nXYHW=0,0,300,600\n");
}

TEST(DebugLog, VersionLineAndTimeText) {
    // Same 25-character layout as asctime: the day is padded with a blank to two places and the
    // text ends in a newline.
    const std::string t = standard_time_text(sample_time());
    EXPECT_EQ(t, "Tue Mar  5 14:07:09 2024\n");
    EXPECT_EQ(t.size(), 25u);
    // version_line puts the program name and version before the time text and adds one more
    // newline.
    EXPECT_EQ(version_line(sample_time()), "Kestrova Version 2.23 Tue Mar  5 14:07:09 2024\n\n");
}

TEST(DebugLog, AbsentLogToleratesWrites) {
    TempDir dir;
    DebugLog log;
    // open fails because the directory does not exist; write and print are still called on the
    // closed log, which stays closed.
    EXPECT_FALSE(log.open(dir / "no/such/dir/log.1"));
    log.write("x");
    log.print("%d", 1);
    EXPECT_FALSE(log.is_open());
}

// Start-up over successive runs: the log number cycles and each run logs to its own file.
TEST(ShellStartup, DebugCyclesOverRunsWithItsLogs) {
    TempDir dir;
    const Settings s(dir.str());
    write_file(s.file().path(), "[General]\nDebug=6\n");
    struct Start {
        int debug;
        const char* log;
        const char* written;
    };
    // Each run logs to log.N for its Debug value N and writes back the next value, with 7 wrapping
    // to 1. The runs share one directory, so each reads what the one before wrote.
    const std::vector<Start> runs = {{6, "log.6", "7"}, {7, "log.7", "1"}, {1, "log.1", "2"}};
    for (const Start& r : runs) {
        AppCore core(dir.str());
        core.init_global(sample_time());
        EXPECT_EQ(core.debug(), r.debug);
        EXPECT_EQ(core.log().path(), dir / r.log);
        EXPECT_EQ(s.get(key::Debug), r.written);
    }
    // Only the first run's log is checked: the version line, a blank line and the InitGlobal line
    // with its debug value.
    EXPECT_EQ(read_file(dir / "log.6"),
              "Kestrova Version 2.23 Tue Mar  5 14:07:09 2024\n\nTMyApp::InitGlobal()   Debug=6,\n");
}

TEST(ShellStartup, DebugValuesAndFlagBits) {
    struct Case {
        const char* general;
        int debug;        // this run's debug value
        const char* log;  // "" for none
        const char* written;
    };
    // A missing, zero or non-numeric Debug turns logging off and flags are then ignored. With
    // logging on, each set flag adds its own bit to the debug value; empty flag text turns a flag
    // on, and text beginning with 0 leaves it off. Debug values of -3 and 40 both log to log.1 and
    // write 1 back.
    const std::vector<Case> cases = {
        {"", 0, "", "0"},
        {"Debug=0\nPrintLptr=1\n", 0, "", "0"},  // the bits need logging on
        {"Debug=2\nPrintInitMenu=yes\nPrintReadLine=1\n", 2 + 32 + 32768, "log.2", "3"},
        {"Debug=1\nPrintGptr=\nPrintWSResult=0x\n", 1 + 2048, "log.1", "2"},  // "" does not begin with "0"
        {"Debug=-3\n", 1, "log.1", "1"},                                      // out of range: log 1, no stray bits
        {"Debug=40\n", 1, "log.1", "1"},
        {"Debug=seven\n", 0, "", "0"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "kestrova.ini", std::string("[General]\n") + c.general);
        AppCore core(dir.str());
        core.init_global(sample_time());
        EXPECT_EQ(core.debug(), c.debug) << c.general;
        // A log file is expected exactly when the case names one.
        EXPECT_EQ(core.log().is_open(), *c.log != 0) << c.general;
        if (*c.log) {
            EXPECT_TRUE(test::exists(dir / c.log)) << c.general;
        }
        EXPECT_EQ(core.settings().get(key::Debug), c.written) << c.general;
    }
}

TEST(ShellStartup, ReadsAndWritesBackInOrder) {
    TempDir dir;
    write_file(dir / "kestrova.ini",
               "[General]\nDebug=3\n[ENSDF DATABASE]\nCatalogDir=/cd/ensdf\nUseInternetDB=No\n"
               "[NSR DATABASE]\nNSRDir=-\n[LevelDrawing]\nGammaColor=red\n");
    AppCore core(dir.str());
    core.init_global(sample_time());
    // NSRDir=- reads as no directory; a missing UseInternetNSR reads as yes and is written into
    // its section. Debug goes from 3 to 4, Maximized=yes is added in a new section at the end, and
    // GammaColor keeps its text though it reads as 150,0,0.
    EXPECT_EQ(core.catalog_dir(), "/cd/ensdf");
    EXPECT_EQ(core.nsr_dir(), std::nullopt);
    EXPECT_FALSE(core.use_internet_db());
    EXPECT_TRUE(core.use_internet_nsr());
    EXPECT_TRUE(core.start_maximized());
    EXPECT_EQ(core.colours()[static_cast<int>(LevelColour::Gamma)], (Rgb{150, 0, 0}));
    EXPECT_EQ(read_file(dir / "kestrova.ini"),
              "[General]\nDebug=4\n[ENSDF DATABASE]\nCatalogDir=/cd/ensdf\nUseInternetDB=No\n"
              "[NSR DATABASE]\nNSRDir=-\nUseInternetNSR=yes\n[LevelDrawing]\nGammaColor=red\n"
              "[Setup Window]\nMaximized=yes\n");
    EXPECT_EQ(read_file(dir / "log.3"),
              "Kestrova Version 2.23 Tue Mar  5 14:07:09 2024\n\n"
              "TMyApp::InitGlobal()   Debug=3, CatalogDir=\"/cd/ensdf\",\n");
}

TEST(ShellStartup, LogThatCannotBeCreatedIsAbsent) {
    TempDir dir;
    write_file(dir / "kestrova.ini", "[General]\nDebug=2\n");
    std::filesystem::create_directory(dir / "log.2");  // in the way of the log file
    AppCore core(dir.str());
    core.init_global(sample_time());
    // Logging stays off, but the debug value is still taken and the next one is still written.
    EXPECT_EQ(core.debug(), 2);
    EXPECT_FALSE(core.log().is_open());
    EXPECT_EQ(core.settings().get(key::Debug), "3");
}

TEST(DebugLog, ToggleOffAndOn) {
    TempDir dir;
    write_file(dir / "kestrova.ini", "[General]\nDebug=5\nPrintLptr=1\n");
    AppCore core(dir.str());
    core.init_global(sample_time());
    // Turning off writes 0 and adds a closing line to log.5. Turning on starts again at 1 and
    // keeps the PrintLptr bit, 1024 here since 1029 = 5 + 1024. It logs to a file named LOG rather
    // than a numbered one.
    EXPECT_FALSE(core.toggle_debug(sample_time()));
    EXPECT_EQ(core.debug(), 0);
    EXPECT_EQ(core.settings().get(key::Debug), "0");
    EXPECT_EQ(read_file(dir / "log.5"),
              "Kestrova Version 2.23 Tue Mar  5 14:07:09 2024\n\nTMyApp::InitGlobal()   Debug=1029,\n"
              "\nDEBUG TURNED OFF\n");
    EXPECT_TRUE(core.toggle_debug(sample_time()));
    EXPECT_EQ(core.debug(), 1 + 1024);
    EXPECT_EQ(core.settings().get(key::Debug), "1");
    EXPECT_EQ(core.log().path(), dir / "LOG");
    EXPECT_EQ(read_file(dir / "LOG"), "Kestrova Version 2.23 Tue Mar  5 14:07:09 2024\n\n");
}

TEST(ShellStartup, SettingsThatCannotBeSavedAreReportedOnce) {
    struct Case {
        const char* what;
        std::function<std::string(TempDir&)> make;  // gives the application directory
    };
    // Three ways to make the settings file unwritable: its directory path is a file, the file
    // holds more than kMaxIniBytes, or the file is read-only.
    const std::vector<Case> cases = {
        {"the application directory is a file",
         [](TempDir& d) {
             write_file(d / "home", "not a directory");
             return std::string(d / "home");
         }},
        {"the settings file is too large",
         [](TempDir& d) {
             write_file(d / "kestrova.ini", "[General]\nDebug=1\n" + std::string(kMaxIniBytes, ';'));
             return d.str();
         }},
        {"the settings file is write-protected",
         [](TempDir& d) {
             write_file(d / "kestrova.ini", "[General]\nDebug=0\n");
             ::chmod((d / "kestrova.ini").c_str(), 0444);
             return d.str();
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        AppCore core(c.make(dir));
        core.init_global(sample_time());  // writes before there is anyone to tell
        CollectingSink sink;
        core.report_unsaved_settings_to(&sink);
        core.settings().set(key::XYHW, "1,2,3,4");
        core.settings().save_main_window(Settings::MainWindow{});
        // init_global's failed writes happen before the sink is attached and reach no one; of the
        // two failing writes after that, only one message arrives.
        ASSERT_EQ(sink.items.size(), 1u) << c.what;
        EXPECT_NE(sink.items[0].text.find("Settings cannot be saved"), std::string::npos) << sink.items[0].text;
        // Detached here because sink is declared after core and is destroyed before it.
        core.report_unsaved_settings_to(nullptr);
    }
    {
        TempDir dir;  // saved fine: nothing said
        AppCore core(dir.str());
        CollectingSink sink;
        core.report_unsaved_settings_to(&sink);
        core.init_global(sample_time());
        core.settings().set(key::XYHW, "1,2,3,4");
        EXPECT_TRUE(sink.items.empty());
    }
}

TEST(ShellStartup, RemovesTemporariesOfAKilledSettingsWrite) {
    TempDir dir;
    write_file(dir / "kestrova.ini", "[General]\nDebug=0\n");
    const std::string left = dir / ".kestrova.ini.tmp-Q1w2E3";
    write_file(left, "[General]\nDe");
    // Constructing AppCore alone removes a leftover settings temporary that is two hours old,
    // while the settings file keeps its text.
    std::filesystem::last_write_time(left, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    AppCore core(dir.str());
    EXPECT_FALSE(test::exists(left));
    EXPECT_EQ(read_file(dir / "kestrova.ini"), "[General]\nDebug=0\n");
}

}  // namespace
}  // namespace kestrova::shell
