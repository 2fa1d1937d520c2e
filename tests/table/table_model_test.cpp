// Table model: columns, rows, cells, markers, sort keys, text export.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../levelscheme/scheme_test_support.hpp"
#include "gfx/recording_canvas.hpp"
#include "table/table_json.hpp"
#include "table/table_layout.hpp"
#include "table/table_model.hpp"

namespace kestrova::table {
namespace {

using levelscheme::test::DataSet;

// Records in display order.
std::vector<int> shown(const TableModel& m) {
    // Maps each display position through record(), so expectations are data-set record numbers.
    // For example, {0, 3, 1, 2} means the fourth record is shown second.
    std::vector<int> out;
    for (int row : m.order()) out.push_back(m.record(static_cast<std::size_t>(row)));
    return out;
}

// Returns -1 when the current mode shows no column of that kind. Callers that cast the result to
// size_t must know the column exists.
int column_of(const TableModel& m, ColumnKind k) {
    for (std::size_t c = 0; c < m.columns().size(); ++c)
        if (m.columns()[c].kind == k) return static_cast<int>(c);
    return -1;
}

// Empty fields are kept, and a trailing separator yields a final empty string: split("a\n", '\n')
// gives {"a", ""}. The export test relies on this to check that the text ends in a newline.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Removes trailing spaces only, because the text export pads cells on the right up to their column
// width.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A level record with S in columns 65-74.
DataSet& level_s(DataSet& d, const std::string& E, const std::string& S) {
    // Record fields are placed by card column: 8 holds the record type, 10 the energy and 65 the S
    // value.
    return d.record({{8, "L"}, {10, E}, {65, S}});
}

DataSet& gamma_rec(DataSet& d, const std::string& E, const std::string& RI, const std::string& CC = "",
                   const std::string& M = "", const std::string& DRI = "") {
    // An empty argument leaves its card columns blank, so RI, DRI, M and CC read as missing for
    // that gamma.
    return d.record({{8, "G"}, {10, E}, {22, RI}, {30, DRI}, {32, M}, {56, CC}});
}

TEST(TableColumns, CheckBoxPairsAndGreyBoxes) {
    struct Case {
        std::uint32_t selected, available, bit, expected;
        const char* what;
    };
    // Used as the available mask so that no box is grey and only the pairing rules decide the
    // result.
    const std::uint32_t all = 0x3ffffff;
    const Case cases[] = {
        {bits::E | bits::dE, all, bits::E, 0, "unchecking E unchecks dE"},
        {0, all, bits::dRI, bits::RI | bits::dRI, "checking dRI checks RI"},
        {bits::RI | bits::dRI, all, bits::dRI, bits::RI, "unchecking dRI keeps RI"},
        {0, bits::E, bits::T, 0, "a grey box cannot be selected"},
        {0, all, bits::Comment, bits::Comment, "Comment has no pair"},
        {bits::Comment, all, bits::Xref, bits::Comment | bits::Xref, "Xref is not Comment's uncertainty"},
    };
    // toggle_column_bit returns the whole new selection. For example, unchecking E from E|dE gives
    // 0, because dE cannot stay selected without its value.
    for (const Case& c : cases)
        EXPECT_EQ(toggle_column_bit(Mode::Gamma, c.selected, c.available, c.bit), c.expected) << c.what;
}

// Only a value and its own uncertainty are coupled: the band flag is no
// uncertainty of L, nor J(f) of J(i); the alpha table's HF and dHF (the same
// bits) are a pair.
TEST(TableColumns, OnlyValueAndUncertaintyAreCoupled) {
    // The mode decides which bits form a pair: in Mode::Alpha the L and Band bits are HF and dHF
    // and are coupled, while in Mode::Level the same bits are independent.
    struct Case {
        Mode mode;
        std::uint32_t selected, bit, expected;
        const char* what;
    };
    const std::uint32_t all = 0x3ffffff;
    const Case cases[] = {
        {Mode::Level, bits::L | bits::Band, bits::L, bits::Band, "unchecking L keeps the band"},
        {Mode::Level, 0, bits::Band, bits::Band, "checking the band leaves L unchecked"},
        {Mode::Gamma, bits::JPI | bits::JPIF, bits::JPI, bits::JPIF, "unchecking J(i) keeps J(f)"},
        {Mode::Gamma, 0, bits::JPIF, bits::JPIF, "checking J(f) leaves J(i) unchecked"},
        {Mode::Alpha, bits::L | bits::Band, bits::L, 0, "unchecking HF unchecks dHF"},
        {Mode::Alpha, 0, bits::Band, bits::L | bits::Band, "checking dHF checks HF"},
        {Mode::Level, 0, bits::dS, bits::S | bits::dS, "checking dS checks S"},
    };
    for (const Case& c : cases) EXPECT_EQ(toggle_column_bit(c.mode, c.selected, all, c.bit), c.expected) << c.what;
}

TEST(TableColumns, AvailableMaskFollowsTheContent) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+", "STABLE").level("1332.5", "2+").gamma("1332.5");
    auto e = d.build();
    // Built from the data set alone; the other two constructor arguments are left null and false,
    // as in every test here.
    TableModel m(e.get(), nullptr, false);
    // The mask marks the columns the data set can fill. With no L, S, band, cross-reference or
    // comment data, those bits stay clear, while each uncertainty bit checked here comes with its
    // value's bit.
    const std::uint32_t lv = m.CheckEmptyFields(Mode::Level);
    EXPECT_EQ(lv & (bits::E | bits::dE | bits::Eg | bits::dEg | bits::JPI | bits::T | bits::dT),
              bits::E | bits::dE | bits::Eg | bits::dEg | bits::JPI | bits::T | bits::dT);
    EXPECT_EQ(lv & (bits::L | bits::S | bits::Band | bits::Xref | bits::Comment), 0u);
    const std::uint32_t g = m.CheckEmptyFields(Mode::Gamma);
    EXPECT_TRUE(g & bits::JPIF);
    EXPECT_FALSE(g & bits::RI);
    // Beta mode is only offered when the data set has B records.
    EXPECT_FALSE(m.mode_available(Mode::Beta));
    // Columns in display order.
    m.select(Mode::Level);
    ASSERT_GE(m.columns().size(), 4u);
    EXPECT_EQ(m.columns()[0].header, "E{-level}");
    EXPECT_EQ(m.columns()[1].header, "E{-|g}");
    EXPECT_EQ(m.columns()[2].header, "J|p");
    EXPECT_EQ(m.title(), "Levels for ADOPTED LEVELS, GAMMAS");
}

TEST(TableSort, EnergyTwiceReversesAndEqualKeysKeepTheirOrder) {
    DataSet d("ADOPTED LEVELS");
    d.level("0", "0+").level("500", "2+").level("500", "4+").level("100", "1-");
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    // The default is key 1, level energy increasing, and the sort is stable: the two 500 keV
    // records keep the order 1 then 2.
    EXPECT_EQ(shown(m), (std::vector<int>{0, 3, 1, 2}));  // equal energies in data-set order
    EXPECT_EQ(m.current_sort(), 1);
    // Sorting again by the current key turns the direction, and current_sort() reports this as a
    // negative key. The two 500 keV records still read 1 then 2, so the result is a re-sort and
    // not a reversed list.
    m.sort(1);
    EXPECT_EQ(m.current_sort(), -1);
    EXPECT_EQ(shown(m), (std::vector<int>{1, 2, 3, 0}));
    // A second key keeps the first key's order among its equal keys.
    m.sort(1);
    // Key 12 is the half-life, and no record has one. Every key is missing and equal, so the
    // stable sort keeps the order from the key 1 sort.
    m.sort(12);  // no half-lives: every key missing, order kept
    EXPECT_EQ(shown(m), (std::vector<int>{0, 3, 1, 2}));
}

TEST(TableSort, SpinParityGroupsKeepTheirOrderInBothDirections) {
    DataSet d("ADOPTED LEVELS");
    d.level("0", "3-").level("10", "").level("20", "4+").level("30", "(5)").level("40", "2+").level("50", "1-");
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    // First click: positive parity 2+, 4+, then negative 1-, 3-, then "(5)" with no parity, then
    // the blank J. The second click reverses values within each group while the groups keep their
    // places: 4+, 2+, 3-, 1-, (5), blank.
    m.sort(4);
    EXPECT_EQ(shown(m), (std::vector<int>{4, 2, 5, 0, 3, 1}));
    m.sort(4);
    EXPECT_EQ(shown(m), (std::vector<int>{2, 4, 0, 5, 3, 1}));
}

TEST(TableSort, MissingValuesLastLargeAndSmallValuesInOrder) {
    // RI: most intense first on the first click, missing RI last both ways.
    // CC: 4.88E6 is the largest; 0.0002 and 0.0005 are not equal.
    DataSet d("ADOPTED LEVELS, GAMMAS", " 78RB");
    d.level("0", "0+").level("100", "2+");
    gamma_rec(d, "100", "50", "4.88E6");
    gamma_rec(d, "90", "", "0.0005");
    gamma_rec(d, "80", "100", "0.0002");
    gamma_rec(d, "70", "2", "");
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    m.select(Mode::Gamma);
    // The first click on RI puts the strongest first: 100 (record 2), 50, 2, then the gamma with
    // no RI. On the second click, 2, 50, 100 come first and the missing RI still comes last.
    m.sort(7);
    EXPECT_EQ(shown(m), (std::vector<int>{2, 0, 3, 1}));
    m.sort(7);
    EXPECT_EQ(shown(m), (std::vector<int>{3, 0, 2, 1}));
    // The first click on key 16 (CC) is increasing: 0.0002, 0.0005, 4.88E6, then the missing CC.
    // This shows that small values are not rounded into a tie and that the exponent form is read
    // as the largest.
    m.sort(16);
    EXPECT_EQ(shown(m), (std::vector<int>{2, 1, 0, 3}));
    m.sort(16);
    EXPECT_EQ(shown(m), (std::vector<int>{0, 1, 2, 3}));
}

TEST(TableSort, MissingSFactorIsLastInBothDirections) {
    DataSet d("59NI(D,P)");
    level_s(d, "0", "2.0");
    level_s(d, "100", "");
    level_s(d, "200", "0.5");
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    // S increasing on the first click gives 0.5 (record 2) then 2.0, and the blank S comes last.
    // The reversed order is 2.0, 0.5, still with the blank last.
    m.sort(13);
    EXPECT_EQ(shown(m), (std::vector<int>{2, 0, 1}));
    m.sort(13);
    EXPECT_EQ(shown(m), (std::vector<int>{0, 2, 1}));
}

TEST(TableSort, StableFirstOnTheFirstClickOnHalfLife) {
    DataSet d("ADOPTED LEVELS");
    d.level("0", "0+", "STABLE").level("100", "2+", "1.5 PS").level("200", "4+").level("300", "1+", "3 NS");
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    // The first half-life click is decreasing: STABLE, 3 NS, 1.5 PS, then the level with no T. The
    // menu then offers the increasing sort, and the second click gives 1.5 PS, 3 NS, STABLE, with
    // the missing T still last.
    m.sort(12);
    EXPECT_EQ(shown(m), (std::vector<int>{0, 3, 1, 2}));
    bool increase_shown = false;
    for (const auto& item : m.sort_menu())
        if (item.key == 12) increase_shown = item.label == "By T (increase)";
    EXPECT_TRUE(increase_shown);
    m.sort(12);
    EXPECT_EQ(shown(m), (std::vector<int>{1, 3, 0, 2}));
}

// A menu entry says what it does to the values, and "KEY"/"KEY-" of the
// command line sort the values increasing/decreasing for every key, those
// whose first click puts the largest first (RI, T) too.
TEST(TableSort, LabelsAndDirectionsSayWhatHappensToTheValues) {
    DataSet d("ADOPTED LEVELS, GAMMAS", " 78RB");
    d.level("0", "0+", "STABLE").level("100", "2+", "1.5 PS").level("300", "1+", "3 NS");
    gamma_rec(d, "200", "50");
    gamma_rec(d, "300", "100");
    gamma_rec(d, "150", "2");
    auto e = d.build();
    // Returns an empty string when the mode's menu has no entry for the key, so a missing entry
    // fails the comparison instead of throwing.
    auto label = [](const TableModel& m, int key) {
        for (const auto& item : m.sort_menu())
            if (item.key == key) return item.label;
        return std::string();
    };
    TableModel m(e.get(), nullptr, false);
    m.select(Mode::Gamma);
    // The label names what the next click will do, so before any click on RI it reads decrease,
    // and after that click it reads increase.
    EXPECT_EQ(label(m, 7), "By RI (decrease)");  // the first click: strongest first
    m.sort(7);
    EXPECT_EQ(shown(m), (std::vector<int>{1, 0, 2}));
    EXPECT_FALSE(m.sorted_increasing());
    EXPECT_EQ(label(m, 7), "By RI (increase)");
    m.sort(7);
    EXPECT_EQ(shown(m), (std::vector<int>{2, 0, 1}));
    EXPECT_TRUE(m.sorted_increasing());
    EXPECT_EQ(label(m, 2), "By gamma Energy (increase)");

    // sort_by_value sets the direction directly, whatever a key's first click would do. For
    // example, Level key 12 increasing gives 1.5 PS (record 1), 3 NS (record 2), STABLE (record
    // 0).
    struct Case {
        Mode mode;
        int key;
        bool increasing;
        std::vector<int> records;
    };
    const Case cases[] = {
        {Mode::Gamma, 7, true, {2, 0, 1}},  {Mode::Gamma, 7, false, {1, 0, 2}}, {Mode::Gamma, 2, true, {2, 0, 1}},
        {Mode::Gamma, 2, false, {1, 0, 2}}, {Mode::Level, 12, true, {1, 2, 0}}, {Mode::Level, 12, false, {0, 2, 1}},
        {Mode::Level, 1, false, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.increasing ? "" : "-"));
        TableModel t(e.get(), nullptr, false);
        t.select(c.mode);
        t.sort_by_value(c.key, c.increasing);
        EXPECT_EQ(shown(t), c.records);
        EXPECT_EQ(t.sorted_increasing(), c.increasing);
        // The same key again (a header click) turns the direction.
        t.sort(c.key);
        EXPECT_EQ(t.sorted_increasing(), !c.increasing);
    }
}

// A gamma read before the first level belongs to no level: "Unplaced", and
// no level energy, J or T in the cells, the exports and the sort keys. A
// gamma under a level keeps that level when its final level is not found;
// its final J reads "?".
TEST(TableGammas, InitialLevelOfGammasWithoutAFinalLevel) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.gamma("999.9");  // before any level
    d.level("0", "0+", "STABLE").level("1332.5", "2+", "0.7 PS").gamma("1332.5").gamma("500.0");
    auto e = d.build();
    // gammas()[2] is the 500.0 keV gamma from the 1332.5 keV level; 1332.5 - 500.0 = 832.5 matches
    // no level, so its final index is -1.
    ASSERT_EQ(e->gammas()[2].final, -1);  // 832.5 keV: no level there
    TableModel m(e.get(), nullptr, false);
    m.select(Mode::Gamma);
    ASSERT_EQ(m.row_count(), 3u);
    struct Want {
        int record;
        const char* E;
        const char* J;
        const char* JF;
        bool has_T;
    };
    const Want wants[] = {
        {0, "Unplaced", "", "", false},
        {1, "1332.5", "2+", "0+", true},
        {2, "1332.5", "2+", "?", true},
    };
    const auto cols = m.export_columns();
    std::vector<ExportRow> rows = m.export_rows();
    // Returns "(none)" when the record or the column is absent, so that case is not mistaken for
    // an empty exported value.
    auto export_of = [&](int record, const std::string& name) {
        for (const ExportRow& r : rows)
            if (r.record == record)
                for (std::size_t k = 0; k < cols.size(); ++k)
                    if (cols[k].name == name) return r.values[k];
        return std::string("(none)");
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.record);
        // cell() and record() take a row index in data-set order, while display order lives only
        // in order(). This is why row 0 is record 0 here, even though the gamma view is sorted by
        // energy.
        const std::size_t row = static_cast<std::size_t>(w.record);  // rows in data-set order
        ASSERT_EQ(m.record(row), w.record);
        EXPECT_EQ(m.cell(row, static_cast<std::size_t>(column_of(m, ColumnKind::LevelE))), w.E);
        EXPECT_EQ(m.cell(row, static_cast<std::size_t>(column_of(m, ColumnKind::JPII))), w.J);
        EXPECT_EQ(m.cell(row, static_cast<std::size_t>(column_of(m, ColumnKind::JPIF))), w.JF);
        EXPECT_EQ(m.cell(row, static_cast<std::size_t>(column_of(m, ColumnKind::T))).empty(), !w.has_T);
        // The cell shows "Unplaced", but the export leaves E empty for that gamma.
        EXPECT_EQ(export_of(w.record, "E"), w.record == 0 ? "" : w.E);
        EXPECT_EQ(export_of(w.record, "JPI(I)"), w.J);
        EXPECT_EQ(export_of(w.record, "JPI(F)"), w.JF);
        EXPECT_EQ(export_of(w.record, "T").empty(), !w.has_T);
    }
    const std::string json = table_json(m).dump();
    // The dump must contain no string that is exactly "0". This works because no other cell in
    // this data set is "0", and the unplaced gamma's E must not be filled with the ground-state
    // energy.
    EXPECT_EQ(json.find("\"0\""), std::string::npos) << json;  // no ground-state energy for the unplaced gamma
    // By level energy and by J(i) the unplaced gamma is last both ways.
    for (int key : {1, 5}) {
        m.sort(key);
        EXPECT_EQ(shown(m).back(), 0) << key;
        m.sort(key);
        EXPECT_EQ(shown(m).back(), 0) << key;
    }
}

TEST(TableGammas, UnplacedGammaShowsUnplacedAndSortsByFinalSpinAsZero) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.gamma("999.9");  // before any level: unplaced
    d.level("0", "0+").level("1332.5", "2+").gamma("1332.5").level("2000", "4+").gamma("667.5");
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    m.select(Mode::Gamma);
    ASSERT_EQ(m.row_count(), 3u);
    const int el = column_of(m, ColumnKind::LevelE);
    ASSERT_GE(el, 0);
    EXPECT_EQ(m.cell(0, static_cast<std::size_t>(el)), "Unplaced");
    EXPECT_EQ(shown(m), (std::vector<int>{2, 0, 1}));  // by gamma energy
    // Under key 6 the unplaced gamma and the gamma to 0+ both count as 0. The stable sort then
    // keeps record 0 before record 1, and record 2 (to 2+) comes last.
    m.sort(6);                                         // unplaced: 0; to 0+: 0; to 2+: 4
    EXPECT_EQ(shown(m), (std::vector<int>{0, 1, 2}));
    // Mend: JPI(F) of the unplaced gamma is empty in the export too.
    const std::string text = m.export_text();
    const auto lines = split(text, '\n');
    ASSERT_GE(lines.size(), 5u);
    const auto header = split(lines[1], '\t');
    int jf = -1;
    for (std::size_t k = 0; k < header.size(); ++k)
        if (trimmed(header[k]) == "JPI(F)") jf = static_cast<int>(k);
    ASSERT_GE(jf, 0);
    for (int i : {2, 3, 4}) {
        const auto cells = split(lines[static_cast<std::size_t>(i)], '\t');
        // Rows are found by their gamma energy because the text follows display order, not record
        // order.
        const bool unplaced = trimmed(cells[0]).rfind("999.9", 0) == 0;
        EXPECT_EQ(trimmed(cells[static_cast<std::size_t>(jf)]).empty(), unplaced) << lines[static_cast<std::size_t>(i)];
    }
}

TEST(TableDecays, DecayBeforeAnyLevelHasNoLevel) {
    DataSet d("238PA B- DECAY", "238U ");
    // A parent record (type P) for 238PA; the first B record follows it before any level exists.
    d.record({{1, "238PA"}, {8, "P"}, {10, "0"}, {22, "(3-)"}, {40, "2.27 M"}, {65, "3460"}});
    d.record({{8, "B"}, {10, "1000"}, {22, "5"}});  // before any level
    d.level("0", "0+", "4.468E9 Y");
    d.record({{8, "B"}, {10, "3460"}, {22, "10"}});
    auto e = d.build();
    // Both B records count as decays, including the one placed before any level.
    ASSERT_EQ(e->nDecay(), 2);
    TableModel m(e.get(), nullptr, false);
    ASSERT_TRUE(m.mode_available(Mode::Beta));
    m.select(Mode::Beta);
    ASSERT_EQ(m.row_count(), 2u);
    const auto el = static_cast<std::size_t>(column_of(m, ColumnKind::LevelE));
    const auto j = static_cast<std::size_t>(column_of(m, ColumnKind::J));
    const auto t = static_cast<std::size_t>(column_of(m, ColumnKind::T));
    EXPECT_EQ(m.cell(0, el), "Unplaced");
    EXPECT_EQ(m.cell(0, j), "");
    EXPECT_EQ(m.cell(0, t), "");
    // Keys 1 and 4 (level energy and J); the unplaced decay must end up last in each direction.
    for (int key : {1, 4}) {
        m.sort(key);
        EXPECT_EQ(shown(m).back(), 0) << key;
        m.sort(key);
        EXPECT_EQ(shown(m).back(), 0) << -key;
    }
    // Export: J and T empty.
    const auto lines = split(m.export_text(), '\n');
    for (const auto& line : lines)
        if (line.rfind("1000", 0) == 0) {
            const auto cells = split(line, '\t');
            ASSERT_GE(cells.size(), 4u);
            EXPECT_EQ(trimmed(cells[2]), "");
            EXPECT_EQ(trimmed(cells[3]), "");
        }
}

TEST(TableMarkers, FlaggedCommentInCellUnflaggedInHeader) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    // A flagged comment: "(A)" on the E field ties it to G records that carry flag A.
    d.record({{7, "C"}, {8, "G"}, {10, "E(A)$from the (n,g) work"}});
    // An unflagged field comment, which attaches to the RI column header instead of to any cell.
    d.record({{7, "C"}, {8, "G"}, {10, "RI$relative to 1332"}});
    d.level("0", "0+").level("1332.5", "2+");
    // Flag A in card column 77 links this gamma's Eg cell to the E(A) comment.
    d.record({{8, "G"}, {10, "1332.5"}, {22, "100"}, {77, "A"}});
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    m.select(Mode::Gamma);
    const auto eg = static_cast<std::size_t>(column_of(m, ColumnKind::EG));
    const auto ri = static_cast<std::size_t>(column_of(m, ColumnKind::RI));
    const std::string& cell = m.cell(0, eg);
    // A marker is the byte '\x04' followed by three hex digits, which parse to the key that
    // link_text() resolves.
    ASSERT_NE(cell.find('\x04'), std::string::npos) << cell;
    const int key = std::stoi(cell.substr(cell.find('\x04') + 1, 3), nullptr, 16);
    EXPECT_EQ(m.link_text(key), "from the (n,g) work");
    EXPECT_EQ(m.columns()[ri].header.rfind("I{-|g}\x04", 0), 0u) << m.columns()[ri].header;
    // A key that matches no link yields kUnknownComment instead of failing.
    EXPECT_EQ(m.link_text(0xfff), std::string(kUnknownComment));
    ASSERT_EQ(m.footnotes().size(), 2u);
}

TEST(TableMarkers, CommentIndicesAbove1023AreNotBandsOrCrossReferences) {
    DataSet d("36S(P,G):RESONANCES", " 37CL");
    // 1100 general comments push the later comments' indices above 1023; three hex digits in a
    // marker still allow codes up to 4095.
    for (int i = 0; i < 1100; ++i) d.record({{7, "C"}, {10, "general remark " + std::to_string(i)}});
    d.record({{7, "C"}, {8, "L"}, {10, "T(A)$the flagged half-life"}});
    d.record({{8, "L"}, {10, "0"}, {22, "3/2+"}, {40, "STABLE"}, {77, "A"}});
    d.record({{7, "C"}, {8, "L"}, {10, "the ground state comment"}});
    auto e = d.build();
    ASSERT_GT(e->nComm(), 1100);
    TableModel m(e.get(), nullptr, false);
    const auto t = static_cast<std::size_t>(column_of(m, ColumnKind::T));
    const std::string& cell = m.cell(0, t);
    ASSERT_NE(cell.find('\x04'), std::string::npos) << cell;
    const int key = std::stoi(cell.substr(cell.find('\x04') + 1, 3), nullptr, 16);
    ASSERT_NE(m.link(key), nullptr);
    EXPECT_EQ(m.link(key)->group, Link::Comment);
    EXPECT_GE(m.link(key)->index, 1100);
    EXPECT_EQ(m.link_text(key), "the flagged half-life");
    // The link stays in the Comment group even though its index is above 1023, and its code still
    // fits the three-digit marker.
    EXPECT_GE(m.link(key)->code(), 1024);
    EXPECT_LT(m.link(key)->code(), 4096);
    // The comments column links the attached comment in the short style.
    m.CmCommSwitchMode();
    const auto cc = static_cast<std::size_t>(column_of(m, ColumnKind::Comments));
    const std::string& comments = m.cell(0, cc);
    ASSERT_EQ(comments.rfind("\x05", 0), 0u) << comments;
    EXPECT_EQ(m.link_text(std::stoi(comments.substr(1, 3), nullptr, 16)), "the ground state comment");
    m.CmCommSwitchMode();
    EXPECT_EQ(m.cell(0, cc), "the ground state comment");
}

TEST(TableExport, LongCellsAreWrittenWholeAndContinuationLinesHoldOnlyTheGammas) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    // The J and T values are longer than a default column, and card column 50 holds T's
    // uncertainty.
    d.record({{8, "L"}, {10, "0"}, {22, "(3/2-,5/2,7/2-)"}, {40, "2.9E19 Y"}, {50, "+42-11"}});
    d.level("500", "2+");
    d.gamma("500").gamma("400").gamma("300");
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    const std::string text = m.export_text();
    auto lines = split(text, '\n');
    ASSERT_EQ(lines.back(), "");
    lines.pop_back();
    // The expected lines are the title, the header and two level rows, plus two continuation lines
    // for the 500 keV level's second and third gammas. The empty string after the final newline
    // has already been dropped.
    ASSERT_EQ(lines.size(), 1u + 1u + 2u + 2u) << text;
    EXPECT_EQ(lines[0], "Levels for ADOPTED LEVELS, GAMMAS");
    const auto header = split(lines[1], '\t');
    ASSERT_EQ(header.size(), 4u) << lines[1];
    // Value and uncertainty share one header cell, padded with spaces to 14 characters; the last
    // column is not padded.
    EXPECT_EQ(header[0], "E dE          ");
    EXPECT_EQ(header[3], "T dT");
    const auto first = split(lines[2], '\t');
    ASSERT_EQ(first.size(), 4u);
    // Cells wider than their column are written whole, not cut.
    EXPECT_EQ(first[2], "(3/2-,5/2,7/2-)");
    EXPECT_EQ(first[3], "2.9E19 Y +42-11");
    const auto second = split(lines[3], '\t');
    EXPECT_EQ(trimmed(second[1]), "500");
    for (int i : {4, 5}) {
        const auto cont = split(lines[static_cast<std::size_t>(i)], '\t');
        ASSERT_EQ(cont.size(), 2u) << lines[static_cast<std::size_t>(i)];
        // A continuation line holds only a blank first column, 14 spaces like the header, and the
        // next gamma; it has no J or T columns.
        EXPECT_EQ(cont[0], std::string(14, ' '));
        EXPECT_EQ(cont[1], i == 4 ? "400" : "300");
    }
    // CSV: value and uncertainty apart, the gammas in one field.
    const std::string csv = m.export_csv();
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "E,dE,Eg,dEg,JPI,T,dT");
    // In CSV a cell with several gammas is one quoted field with newlines inside, and records end
    // with CRLF.
    EXPECT_NE(csv.find("\"500\n400\n300\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"(3/2-,5/2,7/2-)\""), std::string::npos);
    // JSON: the names scripts read.
    const auto j = table_json(m);
    EXPECT_EQ(j["mode"], "levels");
    EXPECT_EQ(j["columns"][0], "E");
    EXPECT_EQ(j["rows"][1]["record"], 1);
    // In JSON the level's gammas are one cell, joined with "\n".
    EXPECT_EQ(j["rows"][1]["cells"][1], "500\n400\n300");
}

TEST(TableExport, SaveWritesBesideAndLeavesTheOldFileOnFailure) {
    const auto dir = std::filesystem::temp_directory_path() / ("kestrova_table_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    const auto ok = (dir / "t.txt").string();
    // save_text returns false and fills error on failure; on success the file holds exactly the
    // given text.
    ASSERT_TRUE(save_text(ok, "abc\n", error)) << error;
    std::ifstream in(ok);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "abc\n");
    // A name that is a directory cannot be replaced; no stray file is left.
    const auto sub = dir / "sub";
    std::filesystem::create_directories(sub);
    EXPECT_FALSE(save_text(sub.string(), "x", error));
    // The error text contains a CRLF and the quoted path, and the directory is left in place.
    EXPECT_EQ(error, "ERROR: Can't open file \r\n\"" + sub.string() + "\" for SaveAs");
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_FALSE(save_text((dir / "missing" / "t.txt").string(), "x", error));
    // Only t.txt and sub remain, so neither failed save left a stray file in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
    std::filesystem::remove_all(dir);
}

TEST(TableGeometryTest, CommandsClampAndRefuse) {
    TableGeometry g;
    // Out-of-range sizes are refused and leave the font size at 13.
    EXPECT_FALSE(g.set_font_size(29));
    EXPECT_FALSE(g.set_font_size(0));
    EXPECT_EQ(g.font_size, 13);
    EXPECT_TRUE(g.set_font_size(20));
    // Widths are clamped to 200 and 100, and any explicit width clears fitted.
    g.set_widths(500, 50);
    EXPECT_EQ(g.column_width, 200);
    EXPECT_EQ(g.comment_width, 100);
    EXPECT_FALSE(g.fitted);
    // reset() sets the column width to 130, not to the 105 used when settings hold no width, and
    // marks the geometry fitted again.
    g.reset();
    EXPECT_EQ(g.column_width, 130);
    EXPECT_TRUE(g.fitted);
}

TEST(TableLayoutTest, FittedColumnsAreTheirWidestCellPlusTheFontSize) {
    DataSet d("ADOPTED LEVELS");
    d.level("0", "0+").level("1332.518", "2+");
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    gfx::RecordingCanvas canvas;
    TableGeometry g;
    TableLayout layout;
    layout.layout(canvas, m, g);
    const auto& x = layout.x();
    const std::size_t n = m.columns().size();
    // x[c + 1] is the left edge of column c and x[n + 1] is the right end, so there are n + 2
    // entries.
    ASSERT_EQ(x.size(), n + 2);
    for (std::size_t c = 0; c < n; ++c)
        EXPECT_EQ(x[c + 2] - x[c + 1], layout.natural_width(c) + (c + 1 < n ? g.font_size : 0)) << c;
    // Rows start at one line height, in display order.
    ASSERT_EQ(layout.rows().size(), 2u);
    EXPECT_EQ(layout.rows()[0].top, g.line_height());
    g.set_widths(90, 300);
    layout.layout(canvas, m, g);
    // With a fixed column width of 90, the first column starts at x = 30 and ends 90 pixels later
    // at 120.
    EXPECT_EQ(layout.x()[1], 30);
    EXPECT_EQ(layout.x()[2], 120);
    // A border dragged narrower than the font size keeps f pixels.
    layout.drag_border(0, layout.x()[1] + 2, m, g);
    EXPECT_EQ(layout.x()[2] - layout.x()[1], g.font_size);
}

TEST(TableLayoutTest, PaintDrawsOnlyRowsInTheRegionAndFindsMarkers) {
    DataSet d("ADOPTED LEVELS");
    d.record({{7, "C"}, {8, "L"}, {10, "J(A)$spin from the angular distribution"}});
    for (int i = 0; i < 50; ++i) d.record({{8, "L"}, {10, std::to_string(i * 100)}, {22, "2+"}, {77, "A"}});
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    gfx::RecordingCanvas canvas;
    TableLayout layout;
    layout.layout(canvas, m, TableGeometry{});
    // The 100 px region holds only the first rows, so far fewer than the 50 rows are drawn as
    // text.
    layout.paint(canvas, m, gfx::Rect{0, 0, 800, 100}, 0, 0);
    int texts = 0;
    for (const auto& r : canvas.records())
        if (r.kind == gfx::RecordingCanvas::Kind::Text) ++texts;
    EXPECT_GT(texts, 0);
    EXPECT_LT(texts, 50);
    // The marker of the first row's J cell.
    const auto j = static_cast<std::size_t>(column_of(m, ColumnKind::J));
    const double x = layout.x()[j + 1];
    int key = -1;
    // The scan moves across the J cell of the first row in half-pixel steps, 8 px below the row
    // top, until marker_at returns a key.
    for (double px = x; px < layout.x()[j + 2] && key < 0; px += 0.5)
        key = layout.marker_at({px, static_cast<double>(layout.rows()[0].top + 8)});
    ASSERT_GE(key, 0);
    EXPECT_EQ(m.link_text(key), "spin from the angular distribution");
}

}  // namespace
// A PN record is read as a comment for its keynumbers; its option in
// column 78 is no general comment (38Ar's adopted gammas showed a lone "6").
// The band cell's JSON text is the band's flag alone, whatever its number.
TEST(TableExport, BandCellIsItsFlag) {
    // Two bands are defined with flags A and B, and each level carries one of those flags.
    DataSet d("ADOPTED LEVELS");
    d.band('A', "Ground-state band").band('B', "Gamma band");
    d.level("0", "0+", "", 'A').level("900", "2+", "", 'B');
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    const auto j = table_json(m);
    std::size_t c = 0;
    while (c < j["columns"].size() && j["columns"][c] != "C") ++c;
    ASSERT_LT(c, j["columns"].size());
    // The JSON band column is named "C", and each cell holds only the band's flag letter.
    EXPECT_EQ(j["rows"][0]["cells"][c], "A");
    EXPECT_EQ(j["rows"][1]["cells"][c], "B");
}

// The blank lines of a tabular comment stay blank lines of the pane: an
// empty entry would read "(null)".
TEST(TablePanes, BlankLinesOfATabularCommentAreNoNull) {
    DataSet d("ADOPTED LEVELS");
    // Card column 7 "t" marks tabular comment lines; the second one has no text.
    d.record({{7, "t"}, {10, "  E(level)   L"}});
    d.record({{7, "t"}});
    d.record({{7, "t"}, {10, "     0       0"}});
    d.level("0", "0+");
    auto e = d.build();
    TableModel m(e.get(), nullptr, false);
    ASSERT_GE(m.general_comments().size(), 3u);
    // A blank line of the tabular comment must be stored non-empty, or MText drawing would show
    // "(null)".
    for (const std::string& entry : m.general_comments()) EXPECT_FALSE(entry.empty());
    gfx::RecordingCanvas canvas;
    for (const std::string& entry : m.general_comments()) {
        mtext::MText t(entry);
        t.draw(canvas, 0, 10);
    }
    EXPECT_EQ(canvas.shown_text().find("(null)"), std::string::npos);
}

TEST(TablePanes, ProductionNormalizationIsNoGeneralComment) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.record({{7, "C"}, {10, "a general remark"}});
    // A PN record with an option of "6" in card column 78 must not become a general comment.
    d.record({{7, "P"}, {8, "N"}, {78, "6"}});
    d.record({{8, "N"}, {10, "1.0"}});
    d.level("0", "0+").level("1332.5", "2+");
    d.record({{8, "G"}, {10, "1332.5"}, {22, "100"}});
    auto e = d.build();
    for (const Mode mode : {Mode::Level, Mode::Gamma}) {
        TableModel m(e.get(), nullptr, false);
        m.select(mode);
        SCOPED_TRACE(static_cast<int>(mode));
        ASSERT_FALSE(m.general_comments().empty());
        for (const std::string& g : m.general_comments()) EXPECT_NE(trimmed(g), "6");
        // In both modes, the last general comment is the ordinary C record's text.
        EXPECT_EQ(m.general_comments().back(), "a general remark");
    }
}

}  // namespace kestrova::table
