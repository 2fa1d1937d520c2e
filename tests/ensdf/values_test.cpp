/*
 * Tests the ENSDF value routines: reading numbers with their uncertainty and precision, writing
 * them back as text, reading field numbers, spins, parity, half-lives, L values, multipolarity
 * keys and branching ratios, and building markup for values, half-lives and data-set titles.
 * Almost every test is table-driven: a local Case struct holds the input and the expected results,
 * and a loop runs each case under SCOPED_TRACE so that a failure names its input. The tests share
 * no state beyond the two control-character constants, and they need no particular order. One test
 * reads real data files and skips itself when none are present. The last test feeds malformed
 * texts to every routine and checks only the limits that must hold for any input.
 */
#include "ensdf/values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace kestrova::ensdf {
namespace {

// Control characters of a stacked (two-row) uncertainty.
const std::string kStack = "\x01";
// In the expected stacked outputs this character separates the two rows and also ends the stack,
// as in kStack + "{I{++12}" + kRow + "{--8}}" + kRow.
const std::string kRow = "\x02";

// ---------------------------------------------------------------------------
// Reading a value and its uncertainty

TEST(ValueParse, ValueUncertaintyAndPrecision) {
    // The uncertainty ds is given in units of the last written digit of s, so "1234.5" with "3"
    // means 0.3. The precision is the count of significant digits written in s.
    struct Case {
        const char* s;
        const char* ds;
        float value, unc;
        int precision;
    };
    // Example: "0.0123" with "12" has its last digit in the 1E-4 place, so the uncertainty is 12 x
    // 1E-4 = 0.0012, and its precision is 3 from the digits 1, 2 and 3.
    const std::vector<Case> cases = {
        {"1234.5", "3", 1234.5f, 0.3f, 5},
        {"1.23E-4", "5", 1.23e-4f, 5e-6f, 3},
        {"0.0123", "12", 0.0123f, 0.0012f, 3},
        // Without a decimal point the last digit counts in units of the
        // exponent: 5E3 2 is 5000 +- 2000.
        {"5E3", "2", 5000.0f, 2000.0f, 1},
        {"25", "", 25.0f, 0.0f, 2},
        // Exact powers of ten keep all their written digits.
        {"1000", "5", 1000.0f, 5.0f, 4},
        {"1", "1", 1.0f, 1.0f, 1},
        {"1.0000", "", 1.0f, 0.0f, 5},
        // A zero value has precision 6.
        {"0.0", "1", 0.0f, 0.1f, 6},
        // Numbers may begin with the point; a sign that opens the field counts.
        {".06", "1", 0.06f, 0.01f, 1},
        {"-2.5", "4", -2.5f, 0.4f, 2},
        // An energy relative to an offset reads from its first digit.
        {"X+1234.5", "2", 1234.5f, 0.2f, 5},
        // Limits and asymmetric uncertainties: the first number of the field.
        {"1234.5", "LT", 1234.5f, 0.0f, 5},
        {"1234.5", "+12-8", 1234.5f, 1.2f, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " / " + c.ds);
        const ValueUnc v = get_number_with_unc(c.s, c.ds);
        // EXPECT_FLOAT_EQ allows a few ULPs of difference, so values such as 0.3f computed by a
        // scale-and-multiply still match the literal.
        EXPECT_FLOAT_EQ(v.value, c.value);
        EXPECT_FLOAT_EQ(v.unc, c.unc);
        EXPECT_EQ(v.precision, c.precision);
    }
}

// Values beyond float range saturate rather than fail. 1E999 gives +inf, and its uncertainty 1 x
// 1E999 is also inf. 1E-999 flushes to zero and then takes the zero-value precision of 6.
TEST(ValueParse, OutOfRangeNumbersSaturate) {
    const ValueUnc big = get_number_with_unc("1E999", "1");
    EXPECT_TRUE(std::isinf(big.value) && big.value > 0);
    EXPECT_TRUE(std::isinf(big.unc));
    const ValueUnc small = get_number_with_unc("1E-999", "1");
    EXPECT_EQ(small.value, 0.0f);
    EXPECT_EQ(small.unc, 0.0f);
    EXPECT_EQ(small.precision, 6);
    // A float overflow from a finite double.
    EXPECT_TRUE(std::isinf(get_number_with_unc("1E300", "").value));
    // A long run of digits reads as a number, not a fault.
    const std::string digits(5000, '9');
    // field_number returns a double. 5000 nines overflow even a double, so the result is inf.
    EXPECT_TRUE(std::isinf(field_number(digits)));
    // The digit 1 follows 5000 zeros after the point, so the value underflows to exactly 0.
    EXPECT_EQ(field_number("0." + std::string(5000, '0') + "1"), 0.0);
}

// ---------------------------------------------------------------------------
// Writing a value and its uncertainty

TEST(ValueFormat, ValueAndUncertaintyTexts) {
    // f is the value, df the absolute uncertainty and p the precision read with the value. The
    // expected texts are the value and the uncertainty digits.
    struct Case {
        double f, df;
        int p;
        const char* value;
        const char* unc;
    };
    // The uncertainty fixes the last decimal place. 0.012 keeps two digits "12" in the 0.001
    // place, so the value is rounded to 1234.567. 0.5 keeps one digit, so 1234.6. An uncertainty
    // of 400 is one digit in the hundreds place, so the value must end in the hundreds and
    // switches to exponent form, 1.2E+03.
    const std::vector<Case> cases = {
        {1234.567, 0.012, 7, "1234.567", "12"},
        {1234.567, 0.5, 7, "1234.6", "5"},
        {1234.567, 3, 7, "1235", "3"},
        {1234.567, 35, 7, "1235", "35"},
        {1234.567, 400, 4, "1.2E+03", "4"},
        // The exponent form follows the uncertainty, whatever the precision.
        {1234.567, 400, 7, "1.2E+03", "4"},
        // Rounding that carries into a new digit keeps the uncertainty's unit.
        {9960, 400, 4, "1.00E+04", "4"},
        {-1234.567, 3, 7, "-1235", "3"},
        // 0.5 x 0.8 with 0.1 x 0.8: the normalisation product.
        {0.4, 0.08, 1, "0.40", "8"},
        // Uncertainty at a power-of-ten boundary.
        {1.0, 0.03, 3, "1.00", "3"},
        {1.0, 0.3, 3, "1.0", "3"},
        // Uncertainties that went through a 32-bit float.
        {1.0, static_cast<double>(0.03f), 3, "1.00", "3"},
        {1.0, static_cast<double>(0.3f), 3, "1.0", "3"},
        {100.0, 30, 3, "100", "30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << " +- " << c.df << " p " << c.p);
        const ValueText t = q_dq(c.f, c.df, c.p);
        EXPECT_EQ(t.value, c.value);
        EXPECT_EQ(t.unc, c.unc);
    }
}

// With df = 0 no uncertainty text is produced, and p alone decides how many significant digits are
// written: 50 with p 1 stays "50", 0.4 with p 2 becomes "0.40", and a small value such as 1.5e-7
// goes to exponent form.
TEST(ValueFormat, WithoutUncertaintyThePrecisionCountsSignificantDigits) {
    struct Case {
        double f;
        int p;
        const char* value;
    };
    const std::vector<Case> cases = {
        {1234.5, 5, "1234.5"}, {1234.567, 7, "1234.567"}, {317.37, 5, "317.37"}, {50, 1, "50"}, {0.4, 2, "0.40"},
        {0.0, 6, "0"},         {1.5e-7, 2, "1.5E-07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const ValueText t = q_dq(c.f, 0.0, c.p);
        EXPECT_EQ(t.value, c.value);
        EXPECT_EQ(t.unc, "");
    }
}

TEST(ValueFormat, UnusableUncertaintiesAreDropped) {
    // The four values are a zero, a NaN, an infinity and a subnormal. None of them yields
    // uncertainty digits, and each leaves the text empty.
    for (double df : {0.0, std::nan(""), HUGE_VAL, 1e-320}) {
        SCOPED_TRACE(df);
        EXPECT_EQ(q_dq(12.5, df, 3).unc, "");
    }
    // Extreme but finite numbers still give texts.
    EXPECT_EQ(q_dq(1e300, 1e299, 3).value, "1.00E+300");
    // Here the uncertainty lies 590 decades below the value; the test requires only that some
    // value text comes out.
    EXPECT_FALSE(q_dq(1e300, 1e-290, 3).value.empty());
}

// ---------------------------------------------------------------------------
// Numbers of fields

TEST(ValueFieldNumber, SignsParenthesesAndPointsStartNumbers) {
    // field_number and s_value must agree on every case. A number starts at a digit, a point, a
    // sign or an opening parenthesis at the head of the field. Leading words such as "WEAK" or "LE
    // 0.3" give 0, while trailing text after a number, as in "8.5 GT", is ignored.
    struct Case {
        const char* field;
        double value;
    };
    const std::vector<Case> cases = {
        {"1234.5", 1234.5}, {"-1234", -1234}, {"(0.27)", 0.27},   {".06", 0.06},   {"+5", 5},
        {"-0.23", -0.23},   {"(-0.5)", -0.5}, {"1.2E-5", 1.2e-5}, {"WEAK", 0},     {"", 0},
        {"-", 0},           {"(", 0},         {"LE 0.3", 0},      {"8.5 GT", 8.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_DOUBLE_EQ(field_number(c.field), c.value);
        EXPECT_DOUBLE_EQ(s_value(c.field), c.value);
    }
}

// ---------------------------------------------------------------------------
// Spins and parity

TEST(SpinReading, FirstLastAndParity) {
    // parity is 0 for a written "+", 1 for "-" and 2 when no sign is given. The spin values 3000
    // and 180 are the results this table pins for fields without a usable spin.
    struct Case {
        const char* J;
        double first, last;
        int parity;
    };
    // For relative spins the number after "J" or "J1" is the offset. Its sign is not taken as
    // parity, so "J+2" gives spin 2 with parity 2, while the parenthesised "(-)" in "J+9(-)" does
    // set parity 1.
    const std::vector<Case> cases = {
        {"3/2+", 1.5, 1.5, 0},
        {"(1,2)-", 1, 2, 1},
        {"", 3000, 3000, 2},
        {"(+)", 180, 180, 0},
        // The last spin of a list of fractions is a fraction.
        {"1/2,3/2", 0.5, 1.5, 2},
        {"(5/2:9/2)-", 2.5, 4.5, 1},
        // Relative spins: the offset's sign is not a parity.
        {"J+2", 2, 2, 2},
        {"J1+4", 4, 4, 2},
        {"J2+10", 10, 10, 2},
        {"J+9(-)", 9, 9, 1},
        {"J-3", -3, -3, 2},
        {"J", 180, 180, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.J);
        EXPECT_DOUBLE_EQ(first_spin(c.J), c.first);
        EXPECT_DOUBLE_EQ(last_spin(c.J), c.last);
        EXPECT_EQ(parity(c.J), c.parity);
    }
}

// A spin is relative when it starts with J. "J~5/2" and "J AP 5/2" also define a reference spin,
// 2.5, and then spin stays 0. Parentheses, blanks and a trailing parity around the reference are
// skipped, as "J3AP(25/2)" and "J AP (31/2-)" show.
TEST(SpinReading, RelativeSpinsAndReferenceDefinitions) {
    struct Case {
        const char* J;
        double spin;
        bool empty, relative, defines;
        double reference;
    };
    const std::vector<Case> cases = {
        {"5/2+", 2.5, false, false, false, 0},
        {"", 0, true, false, false, 0},
        {"(+)", 0, false, false, false, 0},
        {"J+2", 2, false, true, false, 0},
        {"J1+4", 4, false, true, false, 0},
        {"(J+3)", 3, false, true, false, 0},
        {"J", 0, false, true, false, 0},
        {"J~5/2", 0, false, true, true, 2.5},
        {"J AP 5/2", 0, false, true, true, 2.5},
        {"J1~5/2", 0, false, true, true, 2.5},
        {"J1 AP 5/2", 0, false, true, true, 2.5},
        {"J AP (31/2-)", 0, false, true, true, 15.5},
        {"J3AP(25/2)", 0, false, true, true, 12.5},
        {"J AP (12)", 0, false, true, true, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.J);
        const SpinReading r = spin_with_flags(c.J);
        EXPECT_DOUBLE_EQ(r.spin, c.spin);
        EXPECT_EQ(r.empty, c.empty);
        EXPECT_EQ(r.relative, c.relative);
        EXPECT_EQ(r.defines_reference, c.defines);
        EXPECT_DOUBLE_EQ(r.reference, c.reference);
    }
    // The parity of a reference definition comes from the sign inside its parentheses.
    EXPECT_EQ(parity("J AP (31/2-)"), 1);
}

// ---------------------------------------------------------------------------
// Half-lives, L, multipolarity, branching ratio

TEST(HalfLifeSeconds, UnitsWidthsAndStable) {
    // Time units convert by fixed factors, with a year of 3.1536e7 s (365 x 86400). Widths in EV,
    // KEV and MEV convert by a constant divided by the width. A number with no unit, a zero width,
    // "?" and an empty field all give 0. STABLE, in either case, gives 1.0e30.
    struct Case {
        const char* T;
        double seconds;
    };
    const std::vector<Case> cases = {
        {"5.27 Y", 5.27 * 3.1536e7},
        {"1.5 MEV", 4.562e-22 / 1.5},
        {"3.5 KEV", 4.562e-19 / 3.5},
        {"0.12 EV", 4.562e-16 / 0.12},
        {"1.2E+3 Y", 1.2e3 * 3.1536e7},
        {"2.552 M", 2.552 * 60},
        {"10 MS", 0.010},
        {"0.32 US", 0.32e-6},
        {"48 D", 48 * 86400.0},
        {"3.130 H", 3.130 * 3600},
        {"613.9 S", 613.9},
        {"35 FS", 35e-15},
        {"STABLE", 1.0e30},
        {"stable", 1.0e30},
        {"?", 0},
        {"", 0},
        {"5.27", 0},  // a number without a unit
        {"0 EV", 0},  // no width to convert
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.T);
        const double t = half_life_seconds(c.T);
        // Zero results are compared exactly. Others are compared by ratio within 1e-12, because
        // products like 5.27 x 3.1536e7 may differ from the library's arithmetic in the last bits.
        if (c.seconds == 0)
            EXPECT_EQ(t, 0.0);
        else
            EXPECT_NEAR(t / c.seconds, 1.0, 1e-12);
    }
    // Absolute spot checks against the tables: 5.27 x 3.1536e7 = 1.6619e8, which is within 1e5 of
    // 1.662e8, and 4.562e-22 / 1.5 = 3.041e-22, which is within 1e-24 of 3.04e-22.
    EXPECT_NEAR(half_life_seconds("5.27 Y"), 1.662e8, 1e5);
    EXPECT_NEAR(half_life_seconds("1.5 MEV"), 3.04e-22, 1e-24);
}

TEST(LValue, IntegerAtFirstDigit) {
    // The integer starts at the first digit and ends at the first non-digit, so "(1)" and "1+3"
    // both give 1.
    EXPECT_EQ(l_value("(1)"), 1);
    EXPECT_EQ(l_value("1+3"), 1);
    EXPECT_EQ(l_value("12"), 12);
    EXPECT_EQ(l_value(""), 0);
    // Digits beyond the limit are clamped to 1000000000 instead of wrapping the int.
    EXPECT_EQ(l_value("99999999999999999999999"), 1000000000);  // saturated, never overflows
}

// The second argument is the direction d, +1 or -1. Traced for E2: forward 50 - 300 + 300 = 50,
// backward -50 - 200 + 300 = 50. An empty or unknown field, or "E" with no character after it,
// gives the base 300.
TEST(MultipolarityKey, LetterDecidesByDirection) {
    struct Case {
        const char* M;
        int forward, backward;
    };
    // key = d*a - 100*b + 300
    const std::vector<Case> cases = {
        {"", 300, 300},
        {"IF", 300, 300},
        {"E", 300, 300},  // E without a following character
        {"D", 201, 199},
        {"Q", 202, 198},
        {"M1", 49 - 300 + 300, -49 - 300 + 300},
        {"E1", 49 - 200 + 300, -49 - 100 + 300},
        {"E2", 50 - 300 + 300, -50 - 200 + 300},
        // Forward the last letter decides, backward the first.
        {"M1+E2", 50, -49},
        {"[E2]", 50, 50},
        {"D+Q", 202, 199},
    };
    // In mixed fields, "M1+E2" forward takes E2's key 50 and backward takes M1's key -49. "D+Q"
    // likewise gives Q's 202 forward and D's 199 backward. The brackets in "[E2]" leave E2's keys
    // unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.M);
        EXPECT_EQ(multipolarity_key(c.M, +1), c.forward);
        EXPECT_EQ(multipolarity_key(c.M, -1), c.backward);
    }
}

// The percentage is BR x 100, written with the BR's own significant digits. "0.850" gives "85.0"
// and "1.0E-4" gives "0.010". A BR that is not a number gives an empty text.
TEST(ValueBranchingRatio, PercentageKeepsWrittenDigits) {
    struct Case {
        const char* BR;
        const char* percent;
    };
    const std::vector<Case> cases = {
        {"1", "100"},
        {"1.0000", "100"},
        {"1.00E0", "100"},
        {"0", "0"},
        {"0.000", "0"},
        {"0.0123", "1.23"},
        {"0.85", "85"},
        {"0.850", "85.0"},
        {"0.999", "99.9"},
        // Exponents: BR x 100 with the BR's significant digits.
        {"1.2E-5", "0.0012"},
        {"8E-6", "0.0008"},
        {"9.4E-5", "0.0094"},
        {"1.0E-4", "0.010"},
        // Below 1E-5 % the exponent form stays.
        {"7.7E-10", "7.7E-8"},
        {"", ""},
        {"WEAK", ""},
    };
    // "7.7E-10" x 100 stays in exponent form as "7.7E-8", because it lies below the 1E-5 % bound
    // stated in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.BR);
        EXPECT_EQ(br_percentage(c.BR), c.percent);
    }
}

// ---------------------------------------------------------------------------
// Markup

TEST(ValueMarkup, ExponentMarkup) {
    // The mantissa is kept as written and the exponent becomes "|*10{+n}". The exponent drops a
    // plus sign and leading zeros but keeps a minus inside the braces, so "E-05" gives "{+-5}". An
    // E with no digits after it, or with nothing before it, leaves the text unchanged.
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"1.2E-05", "1.2|*10{+-5}"},
        {"6.5E+6", "6.5|*10{+6}"},
        {"5E3", "5|*10{+3}"},
        {"1.E00", "1.|*10{+0}"},
        {"1.2e-3", "1.2|*10{+-3}"},
        {"1.5EV", "1.5EV"},  // no exponent digits
        {"E5", "E5"},        // nothing before the E
        {"1.5E+", "1.5E+"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(exponent_markup(c.in), c.out);
    }
}

// The arguments are value_markup(value, unc, show, paren). An empty value gives an empty result.
// Limit codes (GT, GE, LT, LE, AP) and CA replace the parentheses even when paren is true, and
// codes are accepted in lower case. SY keeps the parentheses but shows no uncertainty. LT still
// shows its "<" when show is false.
TEST(ValueMarkup, UncertaintyKinds) {
    struct Case {
        const char* value;
        const char* unc;
        bool show, paren;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"", "3", true, false, ""},
        {"1234.5", "3", true, false, "1234.5 {I3}"},
        {"1234.5", "3", true, true, "(1234.5 {I3})"},
        {"1234.5", "3", false, false, "1234.5"},
        {"1234.5", "3", false, true, "(1234.5)"},
        {"1234.5", "", true, true, "(1234.5)"},
        {"1.2E-5", "3", true, false, "1.2|*10{+-5} {I3}"},
        {"1234.5", "GT", true, true, ">1234.5"},
        {"1234.5", "GE", true, false, "|>1234.5"},
        {"1234.5", "LT", false, false, "<1234.5"},
        {"1234.5", "le", true, false, "|<1234.5"},
        {"1234.5", "AP", true, false, "|?1234.5"},
        {"1234.5", "SY", true, true, "(1234.5)"},
        {"1234.5", "CA", true, true, "1234.5"},
        // Asymmetric: the longer part first, on a tie the lower part first.
        {"1.5", "+12-8", true, false, "1.5 " + kStack + "{I{++12}" + kRow + "{--8}}" + kRow},
        {"1.5", "+8-12", true, false, "1.5 " + kStack + "{I{--12}" + kRow + "{++8}}" + kRow},
        {"1.5", "+5-5", true, false, "1.5 " + kStack + "{I{--5}" + kRow + "{++5}}" + kRow},
        {"1.5", "-8+12", true, false, "1.5 " + kStack + "{I{++12}" + kRow + "{--8}}" + kRow},
        {"1.5", "+12 -8", true, false, "1.5 " + kStack + "{I{++12}" + kRow + "{--8}}" + kRow},
        {"1.5", "+5", true, false, "1.5 +5"},
        // Without the show flag no uncertainty of any kind is shown.
        {"1.5", "+12-8", false, false, "1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.unc);
        EXPECT_EQ(value_markup(c.value, c.unc, c.show, c.paren), c.out);
    }
}

// Units are rewritten, for example Y to y, US to |ms and MEV to MeV, and the limit prefixes match
// value_markup. A symmetric uncertainty follows after " {I3}". An asymmetric stack is appended
// straight after the unit with no blank.
TEST(HalfLifeMarkup, NumberUnitAndSuffix) {
    struct Case {
        const char* T;
        const char* DT;
        bool show;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"STABLE", "", true, "STABLE"},
        {"5.27 Y", "3", true, "5.27 y {I3}"},
        {"5.27 Y", "3", false, "5.27 y"},
        {"0.32 US", "LT", true, "<0.32 |ms"},
        {"10 MS", "GE", true, "|>10 ms"},
        {"1.5 MEV", "", true, "1.5 MeV"},
        {"3.5 KEV", "AP", true, "|?3.5 keV"},
        {"2.5 EV", "", true, "2.5 eV"},
        {"1.2E+3 Y", "+15-3", true, "1.2|*10{+3} y" + kStack + "{I{++15}" + kRow + "{--3}}" + kRow},
        {"1.2E+3 Y", "+5-3", true, "1.2|*10{+3} y" + kStack + "{I{--3}" + kRow + "{++5}}" + kRow},
        {"1.2E+3 Y", "+5-3", false, "1.2|*10{+3} y"},
        {"5.27", "", true, "5.27"},  // no unit: no trailing blank
        {"", "LT", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.T) + " / " + c.DT);
        EXPECT_EQ(half_life_markup(c.T, c.DT, c.show), c.out);
    }
}

// The plain label carries no markup. LT and LE both become "<" and AP becomes "~". A microsecond
// unit is left out of the label, which ends in a blank, and micro is set instead. The label is cut
// to 11 characters, which drops the unit of "~1.23456789", and the uncertainty is cut to 6.
TEST(HalfLifeLabel, PlainLabels) {
    struct Case {
        const char* T;
        const char* DT;
        const char* label;
        const char* unc;
        bool micro;
    };
    const std::vector<Case> cases = {
        {"5.27 Y", "3", "5.27 y", "3", false},
        {"10 MS", "LT", "<10 ms", "", false},
        {"10 MS", "LE", "<10 ms", "", false},
        {"10 MS", "GE", ">10 ms", "", false},
        {"0.32 US", "AP", "~0.32 ", "", true},
        {"1.5 KEV", "", "1.5 keV", "", false},
        {"1.5 MEV", "", "1.5 MeV", "", false},
        {"STABLE", "", "STABLE", "", false},
        {"5", "", "5", "", false},
        {"1.23456789 MS", "AP", "~1.23456789", "", false},  // cut to 11 characters
        {"1 S", "123456789", "1 s", "123456", false},       // uncertainty cut to 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.T) + " / " + c.DT);
        const PlainHalfLife p = plain_half_life(c.T, c.DT);
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.unc, c.unc);
        EXPECT_EQ(p.micro, c.micro);
    }
}

// The leading digits of a nuclide become a superscript mass and the element is written in title
// case. Decay modes and particles become Greek markup, and a half-life in parentheses is converted
// as in half_life_markup. In "12C(A,2N)" the 2N is read as two neutrons, and "26710" is read as
// mass 267 with a numeric element symbol.
TEST(TitleMarkup, DataSetTitles) {
    struct Case {
        const char* dsid;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"60CO B- DECAY (5.271 Y)", "{+60}Co |b{+-} decay (5.271 y)"},
        {"58NI(P,G)", "{+58}Ni(p,|g)"},
        {"ADOPTED LEVELS, GAMMAS", "Adopted Levels, Gammas"},
        {"60CO IT DECAY (10.467 M)", "{+60}Co IT decay (10.467 min)"},
        {"60V IT DECAY (0.32 US)", "{+60}V IT decay (0.32 |ms)"},
        {"60GA EC DECAY (70 MS)", "{+60}Ga |e decay (70 ms)"},
        {"124PD IT DECAY (GT 20 US)", "{+124}Pd IT decay (>20 |ms)"},
        {"100MO 2B- DECAY (7.01E+18 Y)", "{+100}Mo 2|b{+-} decay (7.01|*10{+18} y)"},
        {"61V B-N DECAY", "{+61}V |b{+-}n decay"},
        {"61GE ECP DECAY", "{+61}Ge |ep decay"},
        {"248CM,252CF SF DECAY", "{+248}Cm,{+252}Cf SF decay"},
        // Today's neutron NUCID and old numeric symbols.
        {"1NN B- DECAY (613.9 S)", "{+1}n |b{+-} decay (613.9 s)"},
        {"1N B- DECAY", "{+1}n |b{+-} decay"},
        {"26710 A DECAY", "{+267}Ds |a decay"},
        // Reactions: particles, nuclei, element case before "(".
        {"AG(14N,8BE)", "Ag({+14}N,{+8}Be)"},
        {"208PB(16O,15O)", "{+208}Pb({+16}O,{+15}O)"},
        {"12C(A,2N)", "{+12}C(|a,2n)"},  // 2N: nitrogen cannot have A = 2
        {"AU(P,19N)", "Au(p,{+19}N)"},
        {"AG(MU-,XNYPG)", "Ag(|m{+-},xnyp|g)"},
        {"26MG(D,AG),(POL D,A)", "{+26}Mg(d,|a|g),(pol d,|a)"},
        {"(HI,XNG):SD", "(HI,xn|g):SD"},
        {"10B(N,G) E=TH", "{+10}B(n,|g) E=thermal"},
        {"1H(N,G) E=THERMAL", "{+1}H(n,|g) E=thermal"},
        {"163DY(N,G) E=RES", "{+163}Dy(n,|g) E=resonance"},
        {"1H(46AR,2PG): E=76.4 MEV/^A", "{+1}H({+46}Ar,2p|g): E=76.4 MeV/A"},
        {"136CE(N,G): E AP 2 KEV", "{+136}Ce(n,|g): E|?2 keV"},
        // Combined half-lives are copied rather than half converted.
        {"190IR IT DECAY (1.2 S+3.4 S)", "{+190}Ir IT decay (1.2 s+3.4 s)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsid);
        EXPECT_EQ(title_markup(c.dsid, false), c.out);
    }
    // When the second argument is true, the whole title is wrapped in "{B...}".
    EXPECT_EQ(title_markup("58NI(P,G)", true), "{B{+58}Ni(p,|g)}");
}

// Every data-set title of the neutron's and the heaviest mass chains starts
// with its nuclide's superscript mass number when it starts with digits.
TEST(TitleMarkup, RealTitlesStartWithTheirNuclide) {
    const auto dir = kestrova::test::shared_data() / "ensdf" / "nndc-2023-11";
    int titles = 0;
    for (const char* name : {"ensdf.001", "ensdf.060", "ensdf.267", "ensdf.294", "ensdf.298"}) {
        // A missing file leaves the stream false and is skipped, so any subset of the five files
        // may be present.
        std::ifstream in(dir / name);
        if (!in) continue;
        std::string line;
        while (std::getline(in, line)) {
            // Only header records are kept: at least 10 characters, positions 5 to 8 blank and
            // position 9 not blank.
            if (line.size() < 10 || line.compare(5, 4, "    ") != 0 || line[9] == ' ') continue;
            // The NUCID must start blank or with a digit, which drops other lines that happen to
            // match the column pattern.
            if (line[0] != ' ' && (line[0] < '0' || line[0] > '9')) continue;
            // The title is read from position 9, and substr clamps to the line's end when fewer
            // than 30 characters remain.
            const std::string dsid = line.substr(9, 30);
            if (dsid[0] < '0' || dsid[0] > '9') continue;
            SCOPED_TRACE(dsid);
            // rfind with a position of 0 is a starts-with test: the markup must begin with the
            // superscript mass.
            EXPECT_EQ(title_markup(dsid, false).rfind("{+", 0), 0u);
            ++titles;
        }
    }
    // When no title was checked the data is absent, so the test is reported as skipped rather than
    // passed with nothing tested.
    if (titles == 0) GTEST_SKIP() << "../shared/data/ensdf/nndc-2023-11 is not beside the repository";
}

// ---------------------------------------------------------------------------
// Hostile input: every routine copes with texts no record should hold.

TEST(ValueRobustness, OddTextsDoNotFault) {
    // The strings with embedded NULs are built with an explicit length so that std::string keeps
    // the bytes after the NUL. The list also holds non-UTF-8 bytes, huge exponents, and runs of
    // 3000 to 10000 characters.
    const std::vector<std::string> texts = {
        "",
        std::string("1\0E5", 4),
        std::string("\0", 1),
        "\xff\xfe\x80",
        "E",
        "E+",
        ".",
        "+",
        "-.",
        "1E",
        "1E-",
        "9E99999999999999999999",
        "1E-99999999999999999999",
        "J",
        "J99999999999999999999",
        "(",
        ")",
        "/2",
        "1/",
        "(J",
        "^",
        "(,",
        "1(P,",
        "1234512345",
        "272199",
        "999ZZ",
        "+-+-",
        "+1-",
        std::string(10000, '9'),
        std::string(10000, '('),
        std::string(3000, 'E') + "1",
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.size() < 40 ? t : t.substr(0, 40));
        // Each text is used as both the value and the uncertainty, so one string exercises both
        // parsers.
        const ValueUnc v = get_number_with_unc(t, t);
        EXPECT_FALSE(std::isnan(v.value));
        EXPECT_FALSE(std::isnan(v.unc));
        EXPECT_GE(v.precision, 1);
        // The parsed result is fed back into q_dq, so inf or zero values from saturation must also
        // format without fault.
        const ValueText q = q_dq(v.value, v.unc, v.precision);
        (void)q;
        EXPECT_FALSE(std::isnan(field_number(t)));
        (void)first_spin(t);
        (void)last_spin(t);
        (void)spin_with_flags(t);
        const int p = parity(t);
        EXPECT_TRUE(p >= 0 && p <= 2);
        EXPECT_FALSE(std::isnan(half_life_seconds(t)));
        (void)l_value(t);
        (void)s_value(t);
        (void)multipolarity_key(t, 1);
        (void)multipolarity_key(t, -1);
        (void)br_percentage(t);
        (void)exponent_markup(t);
        (void)value_markup(t, t, true, true);
        (void)half_life_markup(t, t, true);
        const PlainHalfLife h = plain_half_life(t, t);
        // These length limits on the plain label and its uncertainty must hold for any input, not
        // only for well-formed half-lives.
        EXPECT_LE(h.label.size(), 11u);
        EXPECT_LE(h.unc.size(), 6u);
        (void)title_markup(t, true);
    }
}

}  // namespace
}  // namespace kestrova::ensdf
