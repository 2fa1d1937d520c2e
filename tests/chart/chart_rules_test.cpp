// Labels, the value rule, word and key search, and the colour scheme.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_color.hpp"
#include "chart/text_rules.hpp"

using namespace kestrova::chart;

TEST(ChartRules, ParseValue) {
    // A leading number is read up to the first non-numeric text, so "3/2-" gives -1.5 and "(2)-"
    // gives -2. "stable" is matched in any case. "?", "" and text not starting with a number give
    // 0, and a value as large as 1e40 gives kUndefined.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"3.2", 3.2f},       {"stable", kStable}, {"STABLE;x", kStable}, {"?", 0},     {"3/2-", -1.5},
        {"(3/2+)", 1.5},     {"(2)-", -2},        {"-12.5", -12.5},      {"abc;5", 0}, {"", 0},
        {"1.5e-3", 1.5e-3f}, {"~2 ms", 2},        {"1e40", kUndefined},
    };
    // The expected 3.2f and 1.5e-3f are float literals, and DOUBLE_EQ allows only a few double
    // ULPs, so ParseValue must return the float-rounded value.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseValue(c.text), c.value) << c.text;
    // "stable" lies above every finite half-life and below the undefined mark.
    EXPECT_GT(ParseValue("stable"), 7.1e31);
    EXPECT_LT(ParseValue("stable"), kUndefined);
}

TEST(ChartRules, ParseNuclideLabel) {
    const struct {
        const char* text;
        int a, z, isomer;
        const char* symbol;
    } cases[] = {
        {"208PB (Z=82)", 208, 82, 0, "PB"},   {"208PB(82)", 208, 82, 0, "PB"},
        {"178HF (Z=72,2)", 178, 72, 2, "HF"}, {"12C (Z=6)", 12, 6, 0, "C "},
        {"  1n (Z=0)", 1, 0, 0, "n "},        {"20800Pb(Z=82)", 208, 82, 0, "00"},
        {"208Pb", 208, -1, 0, "Pb"},          {"", 0, -1, 0, "  "},
    };
    // LabelSymbol always yields two characters: a one-letter symbol is padded with a space and an
    // empty label gives two spaces. z is -1 when no Z is written, and the isomer comes from the
    // number after the comma in "(Z=72,2)".
    for (const auto& c : cases) {
        const NuclideLabel l = ParseNuclideLabel(c.text);
        EXPECT_EQ(l.a, c.a) << c.text;
        EXPECT_EQ(l.z, c.z) << c.text;
        EXPECT_EQ(l.isomer, c.isomer) << c.text;
        EXPECT_EQ(LabelSymbol(c.text), c.symbol) << c.text;
    }
}

TEST(ChartRules, WordAndKeySearch) {
    // The match at 0 is followed by "n", so it is not a whole word; "BRbmn=1;" is 8 characters,
    // putting the whole-word match at 8.
    EXPECT_EQ(FindWord("BRbmn=1;BRbm=2", "BRbm"), 8u);
    EXPECT_EQ(FindWord("Odd-A", "A"), std::string::npos);  // after "-"
    // Matching ignores case: "t1/2" finds "T1/2" at index 2.
    EXPECT_EQ(FindWord("x T1/2=stable", "t1/2"), 2u);
    // The "T" at 1 follows "d" and is skipped; the one after ";" at 5 is the key.
    EXPECT_EQ(FindKey("dT=1;T=2", "T"), 5u);
    EXPECT_EQ(FindKey("T=1", "t"), 0u);
    // ":Tx" is not the key "T", and the final "T" has no relation after it, so nothing is found;
    // with "<" at 141 the key is found.
    EXPECT_EQ(FindKey(":Tx=1;T", "T"), std::string::npos);
    EXPECT_EQ(FindKey("a;T<3", "T"), 2u);
}

TEST(ChartRules, LogicalLinesAndNormalisation) {
    // A backslash before a newline joins the lines, so three physical lines give "abc".
    LineReader r("a\\\nb\\\nc\nd\r\n");
    std::string l;
    ASSERT_TRUE(r.next_logical(l));
    EXPECT_EQ(l, "abc");
    ASSERT_TRUE(r.next(l));
    // The "\r" of the CRLF ending is gone after normalising.
    NormaliseLine(l);
    EXPECT_EQ(l, "d");
    std::string c = "x/y // z  ";
    NormaliseLine(c);
    EXPECT_EQ(c, "x/y // z");  // only the first "/" is examined
    c = "Def(a=1) // note";
    // A "//" comment is cut off together with the space before it.
    NormaliseLine(c);
    EXPECT_EQ(c, "Def(a=1)");
}

TEST(ChartColor, DefaultRamp) {
    // Entries 0 to 14 form the default ramp and entry 15 is the grey used for undefined values.
    ChartColor cc;
    EXPECT_EQ(cc.colour[0], (Rgb{207, 159, 112}));
    EXPECT_EQ(cc.colour[7], (Rgb{50, 151, 101}));
    EXPECT_EQ(cc.colour[14], (Rgb{42, 21, 64}));
    EXPECT_EQ(cc.colour[15], (Rgb{242, 242, 242}));
    EXPECT_EQ(cc.Mode(), 1);
}

TEST(ChartColor, EqualRanges) {
    ChartColor cc;
    // The 15 bins over 0 to 14 are each one unit wide, with centrals on the integers and limits
    // halfway between them. The end bins are clipped to the range, so bin 0 is (0, 0.5) and bin 14
    // is (13.5, 14).
    cc.AutoChartColor(0, 14, {});
    for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(cc.central[i], i);
    EXPECT_FLOAT_EQ(cc.lower[0], 0);
    EXPECT_FLOAT_EQ(cc.upper[0], 0.5);
    EXPECT_FLOAT_EQ(cc.lower[14], 13.5);
    EXPECT_FLOAT_EQ(cc.upper[14], 14);
    EXPECT_EQ(cc.BinOf(3.2), 3);
    // 15 lies above the range and, like kUndefined, goes to index 15, which is nbin, the undefined
    // entry.
    EXPECT_EQ(cc.BinOf(15), 15);
    EXPECT_EQ(cc.BinOf(kUndefined), 15);

    cc.nbin = 1;
    // A single bin over 2 to 4 centres at 3, and the top value 4 still falls in it.
    cc.AutoChartColor(2, 4, {});
    EXPECT_FLOAT_EQ(cc.central[0], 3);
    EXPECT_EQ(cc.BinOf(4), 0);
}

TEST(ChartColor, Rounding) {
    ChartColor cc;
    cc.unit = 10;
    // With unit 10, the half 25 goes down to 20 while 26 goes up to 30.
    EXPECT_DOUBLE_EQ(cc.Round(25), 20);
    EXPECT_DOUBLE_EQ(cc.Round(26), 30);
}

TEST(ChartColor, EqualPopulations) {
    ChartColor cc;
    // Mode 2 balances populations. Over 1,1,1,2,3 with two bins, the three 1s fill bin 0 as (1, 1)
    // and bin 1 takes 2 to 3. Mode 4 then places the shared limit at 2.
    cc.SetMode(2);
    cc.nbin = 2;
    const std::vector<double> v{1, 1, 1, 2, 3};
    cc.AutoChartColor(1, 3, v);
    EXPECT_FLOAT_EQ(cc.lower[0], 1);
    EXPECT_FLOAT_EQ(cc.upper[0], 1);
    EXPECT_FLOAT_EQ(cc.lower[1], 2);
    EXPECT_FLOAT_EQ(cc.upper[1], 3);
    cc.SetMode(4);  // interval limits
    cc.AutoChartColor(1, 3, v);
    EXPECT_FLOAT_EQ(cc.upper[0], 2);
    EXPECT_FLOAT_EQ(cc.lower[1], 2);
    // Nothing in the range: equal ranges instead of reading before the first value.
    cc.AutoChartColor(10, 20, v);
    EXPECT_FLOAT_EQ(cc.lower[0], 10);
    EXPECT_FLOAT_EQ(cc.upper[1], 20);
}

TEST(ChartColor, KeptLimitsAndRecolour) {
    ChartColor cc;
    // Mode 5 sets keep_user_limits, so the hand-set lower[0] of 7 survives AutoChartColor.
    // recolour rebuilds the colours from hue_from and is cleared afterwards.
    cc.SetMode(5);
    EXPECT_TRUE(cc.keep_user_limits);
    cc.lower[0] = 7;
    cc.hue_from = 0;
    cc.recolour = true;
    cc.AutoChartColor(0, 1, {});
    EXPECT_FLOAT_EQ(cc.lower[0], 7);
    EXPECT_FALSE(cc.recolour);
    EXPECT_EQ(cc.colour[0], HslToRgb(0, 120, 150));
}

TEST(ChartColor, LimitsFromEditedCentrals) {
    ChartColor cc;
    cc.nbin = 3;
    cc.central = {0, 2, 6};
    // Limits lie halfway to the neighbouring centrals, and the end bins mirror their inner
    // half-gap. Centrals 0, 2, 6 give (-1, 1) for bin 0 and (4, 8) for bin 2.
    cc.LimitsFromCentrals();
    EXPECT_FLOAT_EQ(cc.lower[0], -1);
    EXPECT_FLOAT_EQ(cc.upper[0], 1);
    EXPECT_FLOAT_EQ(cc.lower[2], 4);
    EXPECT_FLOAT_EQ(cc.upper[2], 8);
    cc.nbin = 1;
    cc.LimitsFromCentrals();
    // With one bin there is no neighbour, and the upper limit equals the central 0.
    EXPECT_FLOAT_EQ(cc.upper[0], 0);
}
