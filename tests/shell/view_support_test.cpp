/*
 * Tests the shell's view helpers. It covers how each kind of view maps to a settings section and
 * size key, and how a new view is framed from defaults or saved values. It covers which data set a
 * view opens on, the text summaries of a data set and its levels, and 8-bit files passing byte for
 * byte through the editor. It also covers clamping of font sizes and window rectangles, and the
 * command table with its tool bars and view switches. Each test builds its own input (a temporary
 * settings directory, hand-made cards, a catalog written in memory) or reads the bundled 98Ru
 * sample, so no test depends on another.
 */
#include "shell/view_support.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "ensdf/dataset_index.hpp"
#include "ensdf/store.hpp"
#include "shell/commands.hpp"
#include "shell_test_support.hpp"

namespace kestrova::shell {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// The editor shares the plot's section and key, and the chart alone uses "HeightWidth". Every kind
// defaults to height 301 for a 400 x 960 window, and the table's default width is 40 narrower than
// the others (801 against 841).
TEST(ShellViewFraming, SectionsKeysAndDefaultSizes) {
    struct Case {
        ViewKind kind;
        std::string_view section, key;
        int height, width;  // default for a 400 x 960 main window
    };
    const Case cases[] = {
        {ViewKind::Table, "Table View", "ViewHeightWidth", 301, 801},
        {ViewKind::LevelScheme, "Level View", "ViewHeightWidth", 301, 841},
        {ViewKind::Plot, "Plot View", "ViewHeightWidth", 301, 841},
        {ViewKind::Editor, "Plot View", "ViewHeightWidth", 301, 841},
        {ViewKind::Chart, "Chart", "HeightWidth", 301, 841},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section));
        EXPECT_EQ(view_section(c.kind), c.section);
        EXPECT_EQ(view_size_key(c.kind), c.key);
        const ViewFrame f = default_view_frame(c.kind, 400, 960);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.width, c.width);
    }
}

// Reading goes through the view's own section, so the editor picks up the "[Plot View]" values.
TEST(ShellViewFraming, ReadsSizeAndMaximizedFromTheViewsSection) {
    TempDir dir;
    Settings s(dir.str());
    // Nothing written: the default size, not maximized, and nothing written by reading.
    ViewFrame f = frame_new_view(s, ViewKind::Table, 400, 960);
    EXPECT_EQ(f.height, 301);
    EXPECT_EQ(f.width, 801);
    EXPECT_FALSE(f.maximized);
    // Framing a view only reads the settings: it must not create the ini file.
    EXPECT_FALSE(test::exists(dir / "kestrova.ini"));

    // "[Plot View]" carries only a height, so the width falls back to the default. "Maximized" is
    // set with both "yes" and "Yes", and both must read as true.
    write_file(dir / "kestrova.ini",
               "[Table View]\nViewHeightWidth=250,640\nMaximized=yes\n[Plot View]\nViewHeightWidth=123\n"
               "[Chart]\nHeightWidth=700,900\nMaximized=Yes\n");
    f = frame_new_view(s, ViewKind::Table, 400, 960);
    EXPECT_EQ(f.height, 250);
    EXPECT_EQ(f.width, 640);
    EXPECT_TRUE(f.maximized);
    // "123" has no width part: the height is taken and the width stays at 841, and with no
    // Maximized key in that section the view is not maximized.
    f = frame_new_view(s, ViewKind::Editor, 400, 960);  // the editor sizes itself as a plot view
    EXPECT_EQ(f.height, 123);
    EXPECT_EQ(f.width, 841);
    EXPECT_FALSE(f.maximized);
    f = frame_new_view(s, ViewKind::Chart, 400, 960);
    EXPECT_EQ(f.height, 700);
    EXPECT_TRUE(f.maximized);
}

// Saving must edit the hand-written file in place. The comment, the CRLF line ends and the other
// keys stay, and new keys go at the end of their section, before its blank line. A missing section
// ("[Plot View]", written for the editor) is added at the end of the file, also with CRLF. The
// size is written height first, and false is written "no".
TEST(ShellViewFraming, SavingWritesOnlyTheViewsKeys) {
    TempDir dir;
    const std::string hand = "; mine\r\n[Level View]\r\nLevelFontSize=15\r\n\r\n[Other]\r\nx=1\r\n";
    write_file(dir / "kestrova.ini", hand);
    Settings s(dir.str());
    save_view_size(s, ViewKind::LevelScheme, 320, 540);
    save_view_maximized(s, ViewKind::LevelScheme, true);
    save_view_maximized(s, ViewKind::Editor, false);
    EXPECT_EQ(read_file(dir / "kestrova.ini"),
              "; mine\r\n[Level View]\r\nLevelFontSize=15\r\nViewHeightWidth=320,540\r\nMaximized=yes\r\n\r\n"
              "[Other]\r\nx=1\r\n[Plot View]\r\nMaximized=no\r\n");
}

// Data sets identified only by their dsid, which is all initial_dataset matches names against.
std::vector<ensdf::DS> three_datasets() {
    std::vector<ensdf::DS> v(3);
    v[0].dsid = "ADOPTED LEVELS, GAMMAS";
    v[1].dsid = "98RH EC DECAY (8.7 M)";
    v[2].dsid = "96MO(A,2NG)";
    return v;
}

// A name that is the leading part of a dsid ("98RH EC" or just "98RH") picks that data set and
// wins over any index. An index out of range or a name that matches nothing falls back to the
// first data set.
TEST(ShellViewBinding, InitialDataSet) {
    const auto idx = three_datasets();
    struct Case {
        std::optional<int> index;
        std::optional<std::string_view> name;
        int want;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0},  // nothing handed over: the first
        {2, std::nullopt, 2},             // an index
        {7, std::nullopt, 0},             // an index out of range
        {std::nullopt, "98RH EC", 1},     // a name
        {2, "98RH", 1},                   // a name wins over an index
        {std::nullopt, "NO SUCH", 0},     // an unknown name
        {std::nullopt, "", 0},            // an empty name
    };
    for (const Case& c : cases) EXPECT_EQ(initial_dataset(c.index, c.name, idx), c.want);
    // An empty list has no first data set, so the answer is -1.
    EXPECT_EQ(initial_dataset(std::nullopt, std::nullopt, {}), -1);
}

TEST(ShellViewSummary, SampleDataSets) {
    std::string text, error;
    ASSERT_TRUE(ensdf::read_file(std::string(KESTROVA_SOURCE_DIR) + "/tests/data/098Ru.ens", text, error));
    const auto idx = ensdf::scan_datasets(text);
    ASSERT_GE(idx.size(), 2u);

    auto adopted = ensdf::parse_dataset(text, idx, 0, true, nullptr);
    ASSERT_NE(adopted, nullptr);
    auto all = adopted->SelectLevels(nullptr);
    auto lines = dataset_summary(*adopted, all);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Data set: 98RU ADOPTED LEVELS, GAMMAS");
    EXPECT_EQ(lines[1], std::to_string(adopted->nLevel()) + " levels, " + std::to_string(adopted->nGamma()) +
                            " gammas, " + std::to_string(adopted->nDecay()) + " decays, " +
                            std::to_string(adopted->nComm()) + " comments, 2 bands");
    // rfind at position 0 returning 0 is a prefix test, since the total after "of" is not pinned
    // here.
    EXPECT_EQ(lines[2].rfind("Shown: " + std::to_string(adopted->nLevel()) + " of ", 0), 0u) << lines[2];
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "Q record: Q-=-1800 40, SN=10200 5, SP=7300 6, QA=-1100 30 (2021WA16)"),
        lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "NSR keynumbers: " + std::to_string(adopted->nNSRKey()));

    const auto levels = level_lines(*adopted, all);
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(adopted->nLevel()));
    // A level line is energy, uncertainty, spin-parity and half-life. The ground state has no
    // gammas, and the 652.4 level lists its gamma energies after "gammas".
    EXPECT_EQ(levels[0], "  0.0            0+             STABLE");
    EXPECT_EQ(levels[1], "  652.4      3   2+             5.2 PS 4     gammas 652.4");

    auto decay = ensdf::parse_dataset(text, idx, 1, true, nullptr);
    ASSERT_NE(decay, nullptr);
    ensdf::SelectLevelFilter band = ensdf::band_filter("Z");  // selects nothing
    lines = dataset_summary(*decay, decay->SelectLevels(&band));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Parent 98Rh: E=0.0, J=(2)+, T=8.7 M 2, Q=5057 10"), lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(lines[2].rfind("Shown: 0 of ", 0), 0u) << lines[2];
}

// The card lambda builds an 80-column line with " 60NI" in columns 1 to 5, then places each text
// at its 1-based column. Column 8 holds the record type (L or G) and column 10 the energy.
TEST(ShellViewSummary, GammasListedUnderTheirInitialLevel) {
    // Gammas in the order of the text under their own level, those hidden
    // by the selection left out, an unplaced gamma under none.
    auto card = [](int col, std::string a, int col2 = 0, std::string b = "") {
        std::string line(80, ' ');
        line.replace(0, 5, " 60NI");
        line.replace(static_cast<std::size_t>(col - 1), a.size(), a);
        if (col2) line.replace(static_cast<std::size_t>(col2 - 1), b.size(), b);
        return line + "\n";
    };
    std::string text = card(10, "ADOPTED LEVELS, GAMMAS");
    text += card(8, "L", 10, "0");
    text += card(8, "L", 10, "100");
    text += card(8, "G", 10, "100");
    text += card(8, "L", 10, "250");
    text += card(8, "G", 10, "150");
    text += card(8, "G", 10, "250");
    text += card(8, "G", 10, "77");
    const auto idx = ensdf::scan_datasets(text);
    ASSERT_EQ(idx.size(), 1u);
    auto e = ensdf::parse_dataset(text, idx, 0, true, nullptr);
    ASSERT_NE(e, nullptr);
    // Selecting with no filter marks every level and gamma as shown.
    ensdf::LevelSelection sel = e->SelectLevels(nullptr);
    std::vector<std::string> lines = level_lines(*e, sel);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].find("gammas"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("gammas 100"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("gammas 150, 250"), std::string::npos) << lines[2];
    // gamma_marks has one entry per gamma in text order, so index 1 is the 150 keV gamma under the
    // 250 level. Hiding it must drop it from that level's list while keeping the 250 keV gamma.
    ASSERT_EQ(sel.gamma_marks.size(), 4u);
    sel.gamma_marks[1] = ensdf::kGammaNotShown;
    lines = level_lines(*e, sel);
    EXPECT_NE(lines[2].find("gammas 250"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].find("150"), std::string::npos) << lines[2];
}

// Trailing spaces and CR are cut, and empty lines in the middle are kept. The final line feed adds
// no empty line, the count caps the lines taken, each line is cut to 100 characters, and empty
// text gives no lines.
TEST(ShellViewSummary, FirstLines) {
    EXPECT_EQ(first_lines("a  \r\nb\n\nc\n", 10), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(first_lines("a\nb\nc", 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(first_lines(std::string(150, 'x'), 1)[0].size(), 100u);
    EXPECT_TRUE(first_lines("", 3).empty());
}

// The catalog is written in memory and loaded back. Each entry reports the mass given to it when
// it was added, and an entry past the end or an empty catalog gives 1.
TEST(ShellNuclideWindow, FirstListedMass) {
    ensdf::CatalogWriter w;
    ASSERT_TRUE(w.Add(0, 98, 44));
    ASSERT_TRUE(w.Add(1, 60, 27));
    ensdf::Catalog c;
    CollectingSink sink;
    ASSERT_TRUE(c.Load(w.bytes(), "catalog.log", sink));
    EXPECT_EQ(first_listed_mass(c, 0), 98);
    EXPECT_EQ(first_listed_mass(c, 1), 60);
    EXPECT_EQ(first_listed_mass(c, 2), 1);
    EXPECT_EQ(first_listed_mass(ensdf::Catalog(), 0), 1);
}

// Bytes 0x80 to 0x9F follow the Windows-1252 table (0x80 shows as the euro sign, 0x93 and 0x94 as
// curly quotes). A byte that table leaves undefined, such as 0x81, shows as the code point of the
// same number. Only the first line end sets crlf, so in "a\nb\r\n" the later CRLF stays in the
// shown text as "\r\n".
TEST(ShellEditor, FilesKeepTheirBytesThroughTheEditor) {
    // 8-bit text and its line ends come back byte for byte; what the editor
    // shows is the characters those bytes stand for.
    struct Case {
        std::string bytes;
        std::string shown;
        bool crlf;
    };
    const std::vector<Case> cases = {
        {"E=1.2 \xb5s, 90\xb0 \xb1 3\r\nnext\r\n", "E=1.2 \u00b5s, 90\u00b0 \u00b1 3\nnext\n", true},
        {"\x80 \x93q\x94 \x81\n\xff", "\u20ac \u201cq\u201d \u0081\n\u00ff", false},
        {"a\nb\r\n", "a\nb\r\n", false},  // the first line end decides
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const EditorText t = editor_text_of_file(c.bytes);
        EXPECT_EQ(t.utf8, c.shown);
        EXPECT_EQ(t.crlf, c.crlf);
        // Converting back with the same crlf flag must give the original bytes exactly, the empty
        // file included.
        EXPECT_EQ(file_bytes_of_editor_text(t.utf8, t.crlf), c.bytes);
    }
    // Typed characters 8-bit text cannot hold become "?".
    EXPECT_EQ(file_bytes_of_editor_text("\u03b3 \u00e9\n", true), "? \xe9\r\n");
}

// A font size from 1 to 28 is kept, and anything else, including 0, negatives and the int limits,
// gives the default passed in (13 here).
TEST(ShellSettingsNumbers, FontSizesAndTheMainWindowHeldToWhatCanBeUsed) {
    for (const auto& [size, want] : std::vector<std::pair<int, int>>{
             {1, 1}, {28, 28}, {0, 13}, {29, 13}, {-5, 13}, {INT_MAX, 13}, {INT_MIN, 13}}) {
        EXPECT_EQ(held_font_size(size, 13), want) << size;
    }
    // Two screens side by side: 1920 x 1050 at the origin and 1280 x 1024 starting at x 1920.
    // Rectangles are x, y, width, height.
    const std::vector<ScreenRect> two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    struct Case {
        ScreenRect saved, want;
    };
    // A huge size is cut to the first screen with its corner kept. A window off every screen, far
    // to the left, or with its top above a screen is moved to 0,0 with its size kept.
    const Case cases[] = {
        {{10, 20, 300, 600}, {10, 20, 300, 600}},              // as saved
        {{2000, 10, 600, 800}, {2000, 10, 600, 800}},          // on the second screen
        {{0, 0, 2147483647, 2147483647}, {0, 0, 1920, 1050}},  // no larger than a screen
        {{5000, 5000, 300, 600}, {0, 0, 300, 600}},            // off every screen
        {{-2000000000, 100, 300, 600}, {0, 0, 300, 600}},      // far to the left
        {{100, -400, 300, 600}, {0, 0, 300, 600}},             // title bar above the screen
    };
    for (const Case& c : cases) {
        const ScreenRect got = hold_to_screens(c.saved, two);
        EXPECT_EQ(got, c.want) << c.saved.x << "," << c.saved.y << " -> " << got.x << "," << got.y << " " << got.width
                               << "x" << got.height;
    }
    // With no screens known, the saved rectangle comes back unchanged.
    EXPECT_EQ(hold_to_screens({1, 2, 3, 4}, {}), (ScreenRect{1, 2, 3, 4}));
}

// Lone LF becomes CRLF, an existing CRLF is not doubled, a missing final line end is added, and
// empty text stays empty.
TEST(ShellEditor, BugReportFileText) {
    EXPECT_EQ(bug_report_file_text("a\nb"), "a\r\nb\r\n");
    EXPECT_EQ(bug_report_file_text("a\r\n\nb\n"), "a\r\n\r\nb\r\n");
    EXPECT_EQ(bug_report_file_text(""), "");
    // 3 keynumber lines at 16 pixels give 64, while 100 lines give 400, far below 100 x 16.
    EXPECT_EQ(keynumber_window_height(3, 16), 64);
    EXPECT_EQ(keynumber_window_height(100, 16), 400);
}

// Command ids must be unique and every command must carry a hint. Every id on every view's tool
// bar must resolve to a command with a button label.
TEST(ShellCommands, TableAndToolBars) {
    std::set<int> ids;
    for (const Command& c : command_table()) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        EXPECT_FALSE(c.hint.empty()) << c.id;
    }
    // Every button has a command with a label.
    for (ViewKind k : {ViewKind::Chart, ViewKind::LevelScheme, ViewKind::Table, ViewKind::Plot, ViewKind::Editor})
        for (int id : toolbar_layout(k))
            if (id != kSeparator) {
                const auto c = find_command(id);
                ASSERT_TRUE(c) << id;
                EXPECT_FALSE(c->button.empty()) << id;
            }
    EXPECT_EQ(find_command(41)->hint, "Open this file");
    EXPECT_FALSE(find_command(12345));

    const std::vector<int> plot = toolbar_layout(ViewKind::Plot);
    // The table's bar has 15 entries and ends with 23 and 29, the reverse of the plot's ending.
    // With no view, the plot's bar is used.
    EXPECT_EQ(plot, (std::vector<int>{19, 17, 16, 0, 24337, 24340, 0, 29, 23}));
    const std::vector<int> table = toolbar_layout(ViewKind::Table);
    EXPECT_EQ(std::vector<int>(table.end() - 2, table.end()), (std::vector<int>{23, 29}));
    EXPECT_EQ(table.size(), 7u + 6u + 2u);
    EXPECT_EQ(toolbar_layout(std::nullopt), plot);
}

// Ids 240 to 242 switch between views and 16 is not a switch. A view name matches a prefix
// case-insensitively but must be at least as long as it ("Tab" fails "Tabl"). The table's template
// prefix finds template 3.
TEST(ShellCommands, ViewSwitches) {
    EXPECT_EQ(view_switch(242)->template_prefix, "Drawing");
    EXPECT_EQ(view_switch(240)->view_prefix, "Tabl");
    EXPECT_EQ(view_switch(241)->template_prefix, "Plot");
    EXPECT_FALSE(view_switch(16));
    EXPECT_TRUE(view_name_matches(view_name(ViewKind::LevelScheme), view_switch(242)->view_prefix));
    EXPECT_TRUE(view_name_matches("table", "Tabl"));
    EXPECT_FALSE(view_name_matches("Tab", "Tabl"));
    EXPECT_EQ(*template_by_description(view_switch(240)->template_prefix), 3u);
}

}  // namespace
}  // namespace kestrova::shell
