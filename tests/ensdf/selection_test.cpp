// Level and band selection: the level test, the marks and energy range of a
// selection, titles, band look-ups, and the OK logic of the two dialogs.
#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/selection.hpp"
#include "ensdf/values.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova;
using namespace kestrova::ensdf;
using kestrova::test::card;
using kestrova::test::lines;
using F = SelectLevelFilter;

namespace {

// Reads the joined cards as one data set with quiet set, so reader messages stay out of the test
// output; the caller owns the returned object.
std::unique_ptr<Ensdf> parse(const std::string& text) {
    EnsdfOptions o;
    o.quiet = true;
    return read_ensdf(text, ' ', o);
}

// The identification card: the nuclide at position 1 and the data-set id at position 10, by
// default a decay data set.
std::string id(const std::string& dsid = "60CO B- DECAY") { return card({{1, " 60NI"}, {10, dsid}}); }
// A level card with its energy at 10, J at 22, half-life at 40 and the band flag at 77; the
// default blank flag leaves the level outside every band, as the 1000-keV level of the banded data
// set shows.
std::string level(const std::string& e, const std::string& j = "", char flag = ' ', const std::string& t = "") {
    return card({{1, " 60NI"}, {8, "L"}, {10, e}, {22, j}, {40, t}, {77, std::string(1, flag)}});
}
// A gamma card carries only its energy; the reader places it under the level before it and finds
// its final level from the energy difference, e.g. 200 from the 200-keV level ends on the ground
// level.
std::string gamma(const std::string& e) { return card({{1, " 60NI"}, {8, "G"}, {10, e}}); }
// A band comment "BAND(flag)$text"; band numbers follow the order of these comments, so the first
// one written is band 1.
std::string band(char flag, const std::string& text) {
    return card({{1, " 60NI"}, {7, "C"}, {8, "L"}, {10, std::string("BAND(") + flag + ")$" + text}});
}
// A band comment whose first card is full (63 characters of `fill`) and a
// continuation card adds "more text".
std::vector<std::string> long_band(char flag, char fill) {
    // The '2' at position 6 makes the second card a continuation of the comment, so the band text
    // grows past 64 characters.
    return {band(flag, std::string(63, fill)), card({{1, " 60NI"}, {6, "2"}, {7, "C"}, {8, "L"}, {10, "more text"}})};
}

// A level filter as the dialog makes it with nothing ticked (every spin
// class and parity), plus `extra` bits.
F levels_filter(std::uint32_t extra = 0) {
    // With every spin class and parity bit set, no level is held back by its J; tests clear bits
    // from here to narrow the filter.
    F f;
    f.Flag = FilterKind::SelectLevels;
    f.bits = F::kSpinClasses | F::kParities | extra;
    return f;
}

// Only marks equal to kLevelSelected count; levels marked 2 (shown as final levels of selected
// gammas) are left out.
std::vector<int> selected(const LevelSelection& s) {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.level_marks.size(); ++i)
        if (s.level_marks[i] == kLevelSelected) out.push_back(static_cast<int>(i));
    return out;
}

}  // namespace

// --- The level test ----------------------------------------------------------

TEST(SelectLevels, YrastKeepsTheFirstLevelOfEachIntegerSpin) {
    // Spins 0, 2, 2, 4: the 150-keV 2+ is the second level of spin 2, so it is the only one off
    // the line (mark 0).
    auto e = parse(lines({id(), level("0", "0+"), level("100", "2+"), level("150", "2+"), level("300", "4+")}));
    F f;
    // Choice 1 fills the passed filter in as the yrast filter and selects with it, which is why
    // the Flag and bits are checked afterwards.
    const LevelSelection s = e->SelectBand(1, f);
    EXPECT_EQ(f.Flag, FilterKind::Yrast);
    EXPECT_EQ(f.bits, 1021u);
    EXPECT_EQ(s.level_marks, (std::vector<int>{1, 1, 0, 1}));
    // The table entry for spin 2 holds index 1, the 100-keV level, and not the later 150-keV level
    // of the same spin.
    EXPECT_EQ(e->yrast_entry(2), 1);
    EXPECT_FLOAT_EQ(s.eMin, 0.0f);
    EXPECT_FLOAT_EQ(s.eMax, 300.0f);
    // A second pass gives the same line: the table starts empty each time.
    EXPECT_EQ(e->SelectBand(1, f).level_marks, s.level_marks);
}

// Integer spins are 1 for 3/2- and 0 for 0-; the empty J and "(+)" have none, so the 0- level at
// index 3 keeps spin 0.
TEST(SelectLevels, YrastLeavesLevelsWithoutSpinOffTheLine) {
    // Neither an empty J nor a parity alone names a spin, so neither claims
    // the spin-0 entry ahead of the 0- level that owns it.
    auto e = parse(lines(
        {id(), level("0", "3/2-"), level("50", ""), level("80", "(+)"), level("120", "0-"), level("200", "201/2+")}));
    F f;
    EXPECT_EQ(selected(e->SelectBand(1, f)), (std::vector<int>{0, 3}));
    EXPECT_EQ(e->yrast_entry(0), 3);
}

// Spin class goes by the integer part of J: 5/2 and 1/2 give 2 and 0 (even), 3/2 and 7/2 give 1
// and 3 (odd); no spin or a parity alone belongs to the no-spin class.
TEST(SelectLevels, SpinClassesUseTheIntegerPartOfTheSpin) {
    const struct {
        const char* J;
        std::uint32_t passes_with;  // the one spin-class bit that lets it through
    } cases[] = {
        {"5/2+", F::kEvenSpin}, {"1/2-", F::kEvenSpin}, {"3/2+", F::kOddSpin}, {"7/2", F::kOddSpin},
        {"(4)+", F::kEvenSpin}, {"3-", F::kOddSpin},    {"", F::kNoSpin},      {"(-)", F::kNoSpin},
    };
    for (const auto& c : cases) {
        auto e = parse(lines({id(), level("0", c.J)}));
        for (const std::uint32_t bit : {F::kEvenSpin, F::kOddSpin, F::kNoSpin}) {
            F f = levels_filter();
            // Only the spin-class bits are replaced, by one bit at a time; the parity bits stay,
            // so the class alone decides.
            f.bits = (f.bits & ~F::kSpinClasses) | bit;
            // Exactly one of the three bits lets each J through.
            EXPECT_EQ(e->TestLevel(&f, 0), bit == c.passes_with) << c.J << " with bit " << bit;
        }
    }
}

// Level 0 is J~4, spin 0 with reference 4; level 1 is J+2, 4 + 2 = 6, so a 6..6 window takes only
// level 1 and 0..0 only level 0.
TEST(SelectLevels, RelativeSpinsAddTheReferenceSpin) {
    // J~4 defines the reference spin and counts as spin 0; J+2 after it is 6.
    auto e = parse(lines({id(), level("0", "J~4"), level("100", "J+2+")}));
    F f = levels_filter(F::kSpinMin | F::kSpinMax);
    f.jmin = f.jmax = 6;
    EXPECT_EQ(selected(e->SelectLevels(&f)), (std::vector<int>{1}));
    f.jmin = f.jmax = 0;
    EXPECT_EQ(selected(e->SelectLevels(&f)), (std::vector<int>{0}));

    // Both levels have relative spins, so excluding them leaves nothing.
    F excluded = levels_filter(F::kExcludeRelativeSpin);
    EXPECT_TRUE(selected(e->SelectLevels(&excluded)).empty());

    // The J~4 level has no parity; a filter that only lets positive parity
    // through must still take its reference spin.
    F positive = levels_filter(F::kSpinMin | F::kSpinMax);
    // Clearing the negative and no-parity bits keeps only positive parity; the unparitied J~4
    // level must still be read, or J+2 would lose its reference and miss 6.
    positive.bits &= ~(F::kNegativeParity | F::kNoParity);
    positive.jmin = positive.jmax = 6;
    EXPECT_EQ(selected(e->SelectLevels(&positive)), (std::vector<int>{1}));
}

// Order matters here: J+2 comes before J~4, so it adds a reference of 0 and is spin 2.
TEST(SelectLevels, ReferenceSpinStartsAtZeroInEveryPass) {
    // J+2 stands before the level that defines the reference spin: it is
    // spin 2 in the first pass and in every later one.
    auto e = parse(lines({id(), level("0", "J+2"), level("100", "J~4")}));
    F f = levels_filter(F::kSpinMin | F::kSpinMax);
    f.jmin = f.jmax = 2;
    EXPECT_EQ(selected(e->SelectLevels(&f)), (std::vector<int>{0}));
    // After the pass the reference spin is 4, taken from the later J~4 level.
    EXPECT_FLOAT_EQ(e->reference_spin(), 4.0f);
    // The second pass starts the reference at 0 again; carried over, it would make J+2 spin 6 and
    // drop it from the 2..2 window.
    EXPECT_EQ(selected(e->SelectLevels(&f)), (std::vector<int>{0}));
}

// Half-lives: stable, 1.2 ns, 5 ms and 3 ps; spins 0, 2, 4, 6 with parities +, +, +, -.
TEST(SelectLevels, WindowsAndExclusions) {
    auto e = parse(lines({id(), level("0", "0+", ' ', "STABLE"), level("100", "2+", ' ', "1.2 NS"),
                          level("X", "4+", ' ', "5 MS"), level("X+200", "6-", ' ', "3 PS")}));
    // Energies: 0, 100, 100.5, 300.5.
    const struct {
        const char* what;
        std::uint32_t bits, drop;
        float emin, emax, tmin, tmax, jmin, jmax;
        std::vector<int> expected;
    } cases[] = {
        {"energy window", F::kEnergyMin | F::kEnergyMax, 0, 50, 200, 0, 0, 0, 0, {1, 2}},
        {"no offset energies", F::kExcludeOffsetEnergy, 0, 0, 0, 0, 0, 0, 0, {0, 1}},
        {"half-life window", F::kHalfLifeMin | F::kHalfLifeMax, 0, 0, 0, 1e-10f, 1, 0, 0, {1, 2}},
        {"half-life minimum", F::kHalfLifeMin, 0, 0, 0, 1e-3f, 0, 0, 0, {0, 2}},
        {"spin window", F::kSpinMin | F::kSpinMax, 0, 0, 0, 0, 0, 2, 4, {1, 2}},
        {"negative parity", 0, F::kPositiveParity | F::kNoParity, 0, 0, 0, 0, 0, 0, {3}},
    };
    // Traced: the 50..200 window takes 100 and 100.5; 1e-10..1 s takes 1.2 ns and 5 ms; a 1e-3
    // minimum alone takes stable and 5 ms; spins 2..4 take levels 1 and 2; only the 6- level has
    // negative parity.
    for (const auto& c : cases) {
        // `drop` clears bits of the all-pass base so a case can leave out parities, not just add
        // windows.
        F f = levels_filter(c.bits);
        f.bits &= ~c.drop;
        // Limits whose bit is not set are ignored: the zero jmax of the other cases does not hold
        // back spin 2, 4 or 6.
        f.emin = c.emin, f.emax = c.emax, f.tmin = c.tmin, f.tmax = c.tmax, f.jmin = c.jmin, f.jmax = c.jmax;
        EXPECT_EQ(selected(e->SelectLevels(&f)), c.expected) << c.what;
    }
}

// --- Marks and energy range --------------------------------------------------

TEST(SelectLevels, FinalLevelsOfSelectedGammasAreShownAndWidenTheRange) {
    // 200 -> 0 and 200 -> 100; only the 200 level passes.
    auto e = parse(lines({id(), level("0", "0+"), level("100", "2+"), level("200", "4+"), gamma("200"), gamma("100"),
                          level("300", "6+"), gamma("100")}));
    // The two gammas of the 200-keV level end on levels 0 and 1; the third, from 300, ends on
    // level 2.
    ASSERT_EQ(e->gammas()[0].final, 0);
    ASSERT_EQ(e->gammas()[1].final, 1);
    F f = levels_filter(F::kEnergyMin | F::kEnergyMax);
    f.emin = 150, f.emax = 250;
    const LevelSelection s = e->SelectLevels(&f);
    // The 200-keV level passes (1), the final levels of its gammas are shown (2), and the 300-keV
    // level is left out (0).
    EXPECT_EQ(s.level_marks, (std::vector<int>{2, 2, 1, 0}));
    // Only the two gammas of the selected level are marked; the 300-keV level's gamma is not.
    EXPECT_EQ(s.gamma_marks, (std::vector<int>{16385, 16385, 0}));
    EXPECT_EQ(s.gamma_count, 2);
    // The shown final level at 0 keV widens the range below the 200-keV selection.
    EXPECT_FLOAT_EQ(s.eMin, 0.0f);
    EXPECT_FLOAT_EQ(s.eMax, 200.0f);
}

// The range is 0..0 when nothing passes or only the ground level does, and is widened down to the
// final level otherwise.
TEST(SelectLevels, EnergyRangeNeverInverted) {
    auto e = parse(lines({id(), level("0", "0+"), level("100", "2+"), level("200", "4+"), gamma("200")}));
    const struct {
        const char* what;
        float emin;
        float eMin, eMax;
    } cases[] = {
        {"nothing passes", 1000, 0, 0},
        {"final level below the selection", 150, 0, 200},
        {"only the ground level", -1, 0, 0},
    };
    for (const auto& c : cases) {
        F f = levels_filter(F::kEnergyMin | F::kEnergyMax);
        // A negative emin stands for the ground-level-only case, which needs the small 0..50
        // window; the other cases use 5000 as the upper limit.
        f.emin = c.emin, f.emax = c.emin < 0 ? 50 : 5000;
        const LevelSelection s = e->SelectLevels(&f);
        EXPECT_FLOAT_EQ(s.eMin, c.eMin) << c.what;
        EXPECT_FLOAT_EQ(s.eMax, c.eMax) << c.what;
        EXPECT_LE(s.eMin, s.eMax) << c.what;
    }
}

// The 5-keV gamma stands before any level; it is still counted and marked.
TEST(SelectLevels, WholeDataSetWithoutFilter) {
    auto e = parse(lines({id(), gamma("5"), level("0", "0+"), level("100", "2+"), gamma("100")}));
    const F complete;
    // A null filter and a default one, whose kind is CompleteDS, give the same whole data set.
    for (const F* f : {static_cast<const F*>(nullptr), &complete}) {
        const LevelSelection s = e->SelectLevels(f);
        EXPECT_EQ(s.level_marks, (std::vector<int>{1, 1}));
        EXPECT_EQ(s.gamma_marks, (std::vector<int>{16385, 16385}));
        EXPECT_EQ(s.gamma_count, 2);
        EXPECT_FLOAT_EQ(s.eMax, 100.0f);
    }
    // A data set without levels gives empty marks and a 0..0 range, from SelectLevels and from the
    // yrast choice alike.
    auto empty = parse(lines({id()}));
    const LevelSelection s = empty->SelectLevels(nullptr);
    EXPECT_TRUE(s.level_marks.empty());
    EXPECT_FLOAT_EQ(s.eMin, 0.0f);
    EXPECT_FLOAT_EQ(s.eMax, 0.0f);
    F y;
    EXPECT_TRUE(empty->SelectBand(1, y).level_marks.empty());
}

TEST(SelectLevels, UnplacedGammasHaveNoFinalLevel) {
    // The 1000 level emits 1000 (to the ground level) and two gammas no
    // level fits (final level -1). Level 0's own unplaced gamma says nothing.
    auto e = parse(lines({id(), level("0", "0+"), gamma("7"), level("1000", "2+"), gamma("500"), gamma("1000"),
                          gamma("333"), level("1500", "4+"), gamma("123")}));
    // Gamma 1 (500 from 1000) and gammas 3 and 4 (333 from 1000, 123 from 1500) fit no level;
    // gamma 2, 1000 from 1000, ends on the ground level.
    ASSERT_EQ(e->gammas()[1].final, -1);
    ASSERT_EQ(e->gammas()[2].final, 0);
    ASSERT_EQ(e->gammas()[3].final, -1);
    ASSERT_EQ(e->gammas()[4].final, -1);

    CollectingSink sink;
    F f = levels_filter(F::kEnergyMin);
    f.emin = 900;
    // With emin 900 the 1000- and 1500-keV levels pass; all four of their gammas are marked,
    // placed or not, and gamma 0 of the ground level is not.
    LevelSelection s = e->SelectLevels(&f, &sink);
    EXPECT_EQ(s.level_marks, (std::vector<int>{2, 1, 1}));  // 2 only through the placed 1000-keV gamma
    EXPECT_EQ(s.gamma_marks, (std::vector<int>{0, 16385, 16385, 16385, 16385}));
    EXPECT_EQ(s.gamma_count, 4);
    // Three unplaced gammas fall in the selection, yet one message reports only the first, the
    // 500-keV gamma.
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "Kestrova");
    EXPECT_EQ(sink.items[0].text, "Final level is undefined for Gamma 500 \r\nfrom Level 1000 (Ensdf::SelectBand())");

    // With only unplaced gammas below it, the lowest level shown is the
    // lowest selected one.
    sink.items.clear();
    // Now only the 1500-keV level passes and its one gamma is unplaced, so nothing widens the
    // range below 1500.
    f.emin = 1200;
    s = e->SelectLevels(&f, &sink);
    EXPECT_EQ(s.level_marks, (std::vector<int>{0, 0, 1}));
    EXPECT_FLOAT_EQ(s.eMin, 1500.0f);
    EXPECT_FLOAT_EQ(s.eMax, 1500.0f);
    EXPECT_EQ(sink.items.size(), 1u);

    sink.items.clear();
    // Only the ground level passes, and its unplaced 7-keV gamma raises no message.
    f.emin = -1;
    f.bits |= F::kEnergyMax;
    f.emax = 10;
    e->SelectLevels(&f, &sink);
    EXPECT_TRUE(sink.items.empty());
}

// --- Bands -------------------------------------------------------------------

namespace {

// Bands A, b and B are numbers 1, 2 and 3; the 200-keV gammas lead from 700 to 500 and from 900 to
// 700, and the 1000-keV level has no band.
std::unique_ptr<Ensdf> banded() {
    return parse(lines({id("48CA(18O,4NG)"), band('A', "Ground-state band"), band('b', "Side band, a=1"),
                        band('B', "Side band, a=0"), level("0", "0+", 'A'), level("500", "2+", 'A'), gamma("500"),
                        level("700", "3-", 'b'), gamma("200"), level("900", "5-", 'B'), gamma("200"),
                        level("1000", "1+"), gamma("1000")}));
}

}  // namespace

TEST(SelectBands, LookupByFlagAndByName) {
    auto e = banded();
    const struct {
        char flag;
        int band;
    } flags[] = {{'A', 1}, {'b', 2}, {'B', 3}, {'a', -1}, {' ', -1}};
    // Flags are compared case by case: 'a' finds no band though 'A' does, and a blank finds none.
    for (const auto& c : flags) EXPECT_EQ(band_by_flag(*e, c.flag), c.band) << c.flag;

    const struct {
        std::string name;
        int band;
    } names[] = {{"Ground", 1},
                 {"Side band", 2},
                 {"Side band, a=0", 3},
                 {"side band", -1},
                 {"Side band, a=0 and more", -1},
                 {"", -1},
                 {"48CA(18O,4NG)", -1},
                 {"Ground-state band " + std::string(80, 'x'), -1}};
    // A name matches a band whose text starts with it, in band order: "Side band" finds band 2
    // before band 3; case differs, longer names, the empty name and the data-set id find nothing.
    for (const auto& c : names) EXPECT_EQ(band_by_name(*e, c.name), c.band) << c.name;

    // Only the first 64 characters of a name are compared.
    const auto q = long_band('Q', 'q');
    auto l = parse(lines({id(), q[0], q[1], level("0", "0+", 'Q')}));
    const std::string& text = l->bands()[1]->ctext;
    ASSERT_GT(text.size(), 64u);
    // Band 1 here is the long band; the 64-character prefix plus "zzz" still matches, while at 63
    // the 'z' lands inside the compared part and fails.
    EXPECT_EQ(band_by_name(*l, text.substr(0, 64) + "zzz"), 1);
    EXPECT_EQ(band_by_name(*l, text.substr(0, 63) + "zzz"), -1);
}

TEST(SelectBands, BandWithTwoFlagCharacters) {
    // "BAND(^G)" puts levels flagged ^ or G in the band; the selection
    // follows the reader's band assignment.
    auto e = parse(lines({id(), band('A', "Ground-state band"),
                          card({{1, " 60NI"}, {7, "C"}, {8, "L"}, {10, "BAND(^G)$Octupole band"}}),
                          level("0", "0+", 'A'), level("100", "3-", 'G'), level("200", "5-", '^')}));
    // The level flagged G was put in band 2 by the reader.
    ASSERT_EQ(e->levels()[1].band, 2);
    F f;
    // Choice 3 is band 2 (choices run one above band numbers); the band's flags, both characters,
    // become selbands.
    EXPECT_EQ(selected(e->SelectBand(3, f)), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.selbands, "^G");
    EXPECT_EQ(e->SetFileInfo(&f), " 60NI:Octupole band");
    EXPECT_EQ(filter_for_selection_text(*e, "Octupole").selbands, "^G");
    // The dialog list marks the band as chosen when the filter's flag is either of its two
    // characters; the label uses its first flag.
    const auto items = band_dialog_items(*e, band_filter("G"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].label, "^: Octupole band");
    EXPECT_TRUE(items[1].selected);
}

TEST(SelectBands, SelectionByText) {
    auto e = banded();
    const struct {
        const char* text;
        FilterKind kind;
        std::string selbands;
    } cases[] = {
        {"yrast", FilterKind::Yrast, ""},
        {"YRAST line", FilterKind::Yrast, ""},
        {"yra", FilterKind::SelectBands, " "},
        {"Side band, a=0", FilterKind::SelectBands, "B"},
        {"no such band", FilterKind::SelectBands, " "},
    };
    // "yrast" matches without regard to case and as a prefix of the text, but "yra" is too short;
    // unknown names give selbands of one blank.
    for (const auto& c : cases) {
        const F f = filter_for_selection_text(*e, c.text);
        EXPECT_EQ(f.Flag, c.kind) << c.text;
        EXPECT_EQ(f.selbands, c.selbands) << c.text;
    }
    // A band that is not there selects nothing, not the levels outside bands.
    const F none = filter_for_selection_text(*e, "no such band");
    EXPECT_TRUE(selected(e->SelectLevels(&none)).empty());
}

TEST(SelectBands, FixedChoices) {
    auto e = banded();
    const struct {
        int choice;
        std::vector<int> marks;
        std::string title;
    } cases[] = {
        {0, {1, 1, 1, 1, 1}, " 60NI:48CA(18O,4NG)"},  {2, {1, 1, 0, 0, 0}, " 60NI:Ground-state band"},
        {3, {0, 2, 1, 0, 0}, " 60NI:Side band, a=1"}, {4, {0, 0, 2, 1, 0}, " 60NI:Side band, a=0"},
        {5, {0, 0, 0, 0, 0}, " 60NI:48CA(18O,4NG)"},  // no band comment 4
        {-3, {0, 0, 0, 0, 0}, " 60NI:48CA(18O,4NG)"},
    };
    // Choice 0 takes every level; choices 2, 3, 4 take bands 1, 2, 3 and mark the final level of
    // each band's gamma 2; choice 5 and negative choices select nothing and keep the data-set
    // title.
    for (const auto& c : cases) {
        F f;
        EXPECT_EQ(e->SelectBand(c.choice, f).level_marks, c.marks) << c.choice;
        EXPECT_EQ(e->SetFileInfo(&f), c.title) << c.choice;
        // SetFileInfo also stores the title it returns, read back by file_info.
        EXPECT_EQ(e->file_info(), c.title);
    }
}

TEST(SelectBands, Titles) {
    auto e = banded();
    // Starts from the full yrast filter and clears `drop`, so each case names the bits it removes.
    auto yrast = [](std::uint32_t drop) {
        F f = yrast_filter();
        f.bits &= ~drop;
        return f;
    };
    F levels;
    levels.Flag = FilterKind::SelectLevels;
    const struct {
        F filter;
        std::string title;
    } cases[] = {
        {levels, " 60NI:Select Levels"},
        {yrast(0), " 60NI:Yrast for all spin"},
        {yrast(F::kNegativeParity | F::kNoParity), " 60NI:Yrast(+) for all spin"},
        {yrast(F::kPositiveParity | F::kNoParity | F::kOddSpin | F::kNoSpin), " 60NI:Yrast(-) even spin or 1/2,5/2..."},
        {yrast(F::kEvenSpin | F::kNoSpin), " 60NI:Yrast odd spin or 3/2,7/2..."},
        {yrast(F::kEvenSpin), " 60NI:Yrast for all spin"},
        {band_filter("bA"), " 60NI:Side band, a=1"},
        {band_filter("zA"), " 60NI:48CA(18O,4NG)"},  // the first flag names no band
        {band_filter(""), " 60NI:48CA(18O,4NG)"},
    };
    // As these cases show, a parity sign appears when one parity is left, and spin words only when
    // one of even or odd is left with no-spin cleared; band titles come from the first flag,
    // falling back to the data-set id.
    for (const auto& c : cases) EXPECT_EQ(e->SetFileInfo(&c.filter), c.title);
    EXPECT_EQ(e->SetFileInfo(nullptr), " 60NI:48CA(18O,4NG)");
}

TEST(SelectBands, DialogListsPreselectsAndChooses) {
    const auto c = long_band('C', 'c');
    auto e = parse(
        lines({id(), band('A', "Ground-state band"), c[0], c[1], level("0", "0+", 'A'), level("100", "1-", 'C')}));
    F current = band_filter("C");
    // Bits set on the current filter are carried unchanged into the chosen filter.
    current.bits = 0x55;
    const auto items = band_dialog_items(*e, current);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, "A: Ground-state band");
    EXPECT_FALSE(items[0].selected);
    // The label holds the first 64 characters of band text, the 63 c's and the line feed joined
    // from the continuation card.
    EXPECT_EQ(items[1].label, "C: " + std::string(63, 'c') + " ");  // the line feed shown as a blank
    EXPECT_TRUE(items[1].selected);

    // An empty choice, and one whose indices both lie outside 1..2, give no filter.
    EXPECT_FALSE(band_dialog_ok(*e, current, {}).has_value());
    EXPECT_FALSE(band_dialog_ok(*e, current, {0, 7}).has_value());
    // Indices are 1-based and their order is kept: item 2 then item 1 gives "CA".
    const auto chosen = band_dialog_ok(*e, current, {2, 1});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Flag, FilterKind::SelectBands);
    EXPECT_EQ(chosen->selbands, "CA");
    EXPECT_EQ(chosen->bits, 0x55u);
    EXPECT_EQ(selected(e->SelectLevels(&*chosen)), (std::vector<int>{0, 1}));
}

// --- The level dialog --------------------------------------------------------

TEST(SelectLevelsDialog, TicksAndFieldsMakeTheFilter) {
    using Tick = void (*)(LevelDialogInput&);
    // With no tick a group lets everything through; ticking a box narrows its group to just the
    // ticked bits, and the yrast tick also sets the yrast kind.
    const struct {
        const char* what;
        Tick tick;
        std::uint32_t bits;
        FilterKind kind;
    } cases[] = {
        {"nothing ticked", [](LevelDialogInput&) {}, F::kSpinClasses | F::kParities, FilterKind::SelectLevels},
        {"only odd parity", [](LevelDialogInput& i) { i.odd_parity = true; }, F::kNegativeParity | F::kSpinClasses,
         FilterKind::SelectLevels},
        {"only even spin", [](LevelDialogInput& i) { i.even_spin = true; }, F::kEvenSpin | F::kParities,
         FilterKind::SelectLevels},
        {"yrast", [](LevelDialogInput& i) { i.yrast = i.no_spin = i.no_parity = true; },
         F::kYrast | F::kNoSpin | F::kNoParity, FilterKind::Yrast},
        {"exclusions", [](LevelDialogInput& i) { i.exclude_relative_spin = i.exclude_offset_energy = true; },
         F::kExcludeRelativeSpin | F::kExcludeOffsetEnergy | F::kSpinClasses | F::kParities, FilterKind::SelectLevels},
    };
    for (const auto& c : cases) {
        LevelDialogInput in;
        c.tick(in);
        const LevelDialogResult r = level_dialog_ok(in);
        EXPECT_EQ(r.filter.bits, c.bits) << c.what;
        EXPECT_EQ(r.filter.Flag, c.kind) << c.what;
    }

    // A field sets its window bit only when it holds a number: the leading blank is skipped and
    // "keV" is left unset.
    LevelDialogInput in;
    in.energy_min = " 1200.5";
    in.energy_max = "keV";  // no digit: not set
    in.half_life_min = "1e-9";
    in.spin_max = "7.5";
    in.new_window = true;
    const LevelDialogResult r = level_dialog_ok(in);
    // The mask keeps only the window bits, of which exactly the three filled fields are set.
    EXPECT_EQ(r.filter.bits & 0xfc00u, F::kEnergyMin | F::kHalfLifeMin | F::kSpinMax);
    EXPECT_FLOAT_EQ(r.filter.emin, 1200.5f);
    EXPECT_FLOAT_EQ(r.filter.tmin, 1e-9f);
    EXPECT_FLOAT_EQ(r.filter.jmax, 7.5f);
    EXPECT_TRUE(r.new_window);
}

// Spins are typed as they are written: a fraction is its value, as the
// command line's --levels reads it.
TEST(SelectLevelsDialog, FieldsReadFractions) {
    // A fraction gives its value; a zero or non-numeric denominator leaves the number before the
    // slash, and text without a number gives nothing.
    const struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"5/2", 2.5f}, {" 15/2", 7.5f},    {"+3/2", 1.5f},
        {"7", 7.0f},   {"2.5", 2.5f},      {"5/0", 5.0f},  // no fraction: the number before it
        {"5/x", 5.0f}, {"", std::nullopt}, {"J", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = dialog_number(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) EXPECT_FLOAT_EQ(*v, *c.value) << c.text;
    }
    LevelDialogInput in;
    in.spin_min = "5/2";
    // The spin fields are read the same way, so 5/2 becomes 2.5.
    EXPECT_FLOAT_EQ(level_dialog_ok(in).filter.jmin, 2.5f);
}

// Copying a filter copies its selbands string, so changing the copy leaves the source as it was,
// and the other fields come along.
TEST(SelectLevelsDialog, FilterCopiesOwnTheirBands) {
    F a = band_filter("AB");
    a.emin = 5;
    F b = a;
    b.selbands[0] = 'Z';
    EXPECT_EQ(a.selbands, "AB");
    EXPECT_EQ(b.emin, 5.0f);
    EXPECT_EQ(filter_kind_name(a.Flag), "SelectBands");
    EXPECT_EQ(filter_kind_name(F{}.Flag), "CompleteDS");
}

// --- Real data -----------------------------------------------------------------

namespace {

// The whole file text and the data-set index scanned from it.
struct RealFile {
    std::string text;
    std::vector<DS> index;
};

// Each file is read once per test program; the cache holds heap objects, so returned pointers stay
// valid as it grows. A missing or unreadable file returns null and is not cached, so later calls
// try again.
const RealFile* real_file(const std::string& name) {
    static std::vector<std::pair<std::string, std::unique_ptr<RealFile>>> cache;
    for (const auto& [n, f] : cache)
        if (n == name) return f.get();
    const fs::path p = kestrova::test::shared_data() / "ensdf" / "nndc-2023-11" / name;
    auto f = std::make_unique<RealFile>();
    std::string error;
    if (!fs::exists(p) || !read_file(p.string(), f->text, error)) return nullptr;
    f->index = scan_datasets(f->text);
    cache.emplace_back(name, std::move(f));
    return cache.back().second.get();
}

// Parses data sets in index order until one's nucid, a blank and dsid equals the key; null when
// none does.
std::unique_ptr<Ensdf> real_dataset(const RealFile& f, const std::string& nucid_dsid) {
    for (std::size_t i = 0; i < f.index.size(); ++i) {
        auto e = parse_dataset(f.text, f.index, i, true, nullptr);
        if (e && e->nucid() + " " + e->dsid() == nucid_dsid) return e;
    }
    return nullptr;
}

// Compares the energy text as written, so "3066.0" will not find "3066"; -1 when no level has it.
int level_at(const Ensdf& e, const std::string& E) {
    for (int i = 0; i < e.nLevel(); ++i)
        if (e.levels()[static_cast<std::size_t>(i)].E == E) return i;
    return -1;
}

}  // namespace

TEST(SelectRealData, YrastLineOf156Dy) {
    const RealFile* f = real_file("ensdf.156");
    if (!f) GTEST_SKIP() << "ensdf.156 is not in ../shared/data";
    auto e = real_dataset(*f, "156DY (HI,XNG)");
    ASSERT_TRUE(e);
    F filter;
    const LevelSelection s = e->SelectBand(1, filter);
    EXPECT_EQ(e->SetFileInfo(&filter), "156DY:Yrast for all spin");
    const struct {
        const char* E;
        int mark;
    } cases[] = {
        {"0", 1},      {"137.8", 1},  {"404.1", 1},  {"673.2", 0},  {"828.6", 0},   {"1022.4", 1},
        {"2636.3", 1}, {"2709.4", 2}, {"3066.0", 2}, {"3498.7", 1}, {"14021.9", 2}, {"30241", 1},
    };
    for (const auto& c : cases) {
        const int i = level_at(*e, c.E);
        ASSERT_GE(i, 0) << c.E;
        EXPECT_EQ(s.level_marks[static_cast<std::size_t>(i)], c.mark) << c.E;
    }
    EXPECT_FLOAT_EQ(s.eMin, 0.0f);
    EXPECT_FLOAT_EQ(s.eMax, 30241.0f);
    // Each integer spin 0-62 appears at most once on the line.
    std::vector<int> seen(100, 0);
    for (int i = 0; i < e->nLevel(); ++i)
        if (s.level_marks[static_cast<std::size_t>(i)] == kLevelSelected) {
            const double spin = std::abs(first_spin(e->levels()[static_cast<std::size_t>(i)].J));
            EXPECT_EQ(++seen[static_cast<std::size_t>(spin + 0.1)], 1) << e->levels()[static_cast<std::size_t>(i)].E;
        }
}

TEST(SelectRealData, EveryBandOf156SelectsTheLevelsTheReaderPutInIt) {
    const RealFile* f = real_file("ensdf.156");
    if (!f) GTEST_SKIP() << "ensdf.156 is not in ../shared/data";
    int bands_checked = 0;
    for (std::size_t ds = 0; ds < f->index.size(); ++ds) {
        auto e = parse_dataset(f->text, f->index, ds, true, nullptr);
        ASSERT_TRUE(e);
        for (int b = 1; b < e->nBand(); ++b) {
            // Bands whose flag leads band_by_flag to another band are skipped.
            if (band_by_flag(*e, band_flag(*e->bands()[static_cast<std::size_t>(b)])) != b) continue;
            F filter;
            CollectingSink sink;
            // Choice b + 1 selects band b; every level the reader put in the band must be
            // selected, while levels outside it are not checked.
            const LevelSelection s = e->SelectBand(b + 1, filter, &sink);
            int members = 0;
            for (int i = 0; i < e->nLevel(); ++i) {
                const Level& l = e->levels()[static_cast<std::size_t>(i)];
                const int mark = s.level_marks[static_cast<std::size_t>(i)];
                if (l.band == b) {
                    EXPECT_EQ(mark, kLevelSelected) << e->dsid() << " band " << b << " level " << l.E;
                    ++members;
                }
            }
            EXPECT_LE(s.eMin, s.eMax);
            EXPECT_LE(sink.items.size(), 1u);
            EXPECT_EQ(e->SetFileInfo(&filter), e->nucid() + ":" + band_title(*e->bands()[static_cast<std::size_t>(b)]));
            // Only bands with at least one level count toward the 300.
            if (members > 0) ++bands_checked;
        }
    }
    EXPECT_GT(bands_checked, 300);
}

TEST(SelectRealData, ResonanceDataSetWithAThousandUnplacedGammasSaysSoOnce) {
    const RealFile* f = real_file("ensdf.053");
    if (!f) GTEST_SKIP() << "ensdf.053 is not in ../shared/data";
    auto e = real_dataset(*f, " 53MN 52CR(P,G) E=RES");
    ASSERT_TRUE(e);
    const auto unplaced =
        std::count_if(e->gammas().begin(), e->gammas().end(), [](const Gamma& g) { return g.final < 0; });
    ASSERT_GT(unplaced, 1000);
    // Choice 1 (yrast) and choice 0 (whole data set) each report the unplaced gammas at most once.
    for (const int choice : {1, 0}) {
        CollectingSink sink;
        F filter;
        const LevelSelection s = e->SelectBand(choice, filter, &sink);
        EXPECT_LE(sink.items.size(), 1u);
        EXPECT_LE(s.eMin, s.eMax);
    }
    CollectingSink sink;
    const F all = levels_filter();
    const LevelSelection s = e->SelectLevels(&all, &sink);
    // With every level passing, the count covers all gammas from the ground level's first one to
    // the end.
    EXPECT_EQ(s.gamma_count, e->nGamma() - e->levels()[0].first_gamma);
    EXPECT_EQ(sink.items.size(), 1u);
    EXPECT_FLOAT_EQ(s.eMin, e->levels()[0].energy);
}
