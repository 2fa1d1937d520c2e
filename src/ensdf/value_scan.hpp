#pragma once
// Scanning numbers and uncertainty fields inside texts, and writing numbers
// back in ENSDF's forms: the pieces the value, spin, half-life and title
// readers share. Internal to ensdf/.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/ascii.hpp"

namespace kestrova::ensdf::detail {

using ascii::is_alpha;
using ascii::is_blank;
using ascii::is_digit;
using ascii::is_lower;
using ascii::is_upper;
using ascii::to_lower;
using ascii::to_upper;

inline std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

inline std::size_t skip_blanks(std::string_view s, std::size_t i) {
    while (i < s.size() && is_blank(s[i])) ++i;
    return i;
}

// Case-insensitive: does `s` hold `lit` (upper-case ASCII) at position i?
inline bool has_at_ci(std::string_view s, std::size_t i, std::string_view lit) {
    if (i > s.size() || s.size() - i < lit.size()) return false;
    for (std::size_t k = 0; k < lit.size(); ++k)
        if (to_upper(s[i + k]) != to_upper(lit[k])) return false;
    return true;
}

inline bool equals_ci(std::string_view s, std::string_view lit) {
    return s.size() == lit.size() && has_at_ci(s, 0, lit);
}

// ---------------------------------------------------------------------------
// Decimal numbers inside texts.
//
// A number starts at a digit, or at a "." followed by a digit, and reads
// digits, an optional decimal point with digits, and an optional exponent:
// "E" or "e", an optional sign and at least one digit (an "E" without
// exponent digits is not part of the number: "1.5EV" is 1.5 then "EV").

constexpr long kExpLimit = 100000;  // exponents are saturated at this size

struct Number {
    bool found = false;
    std::size_t begin = 0;  // first character (digit or ".")
    std::size_t end = 0;    // one past the last character
    std::size_t int_digits = 0;
    std::size_t frac_digits = 0;
    std::size_t lead_zeros = 0;  // zeros before the first non-zero mantissa digit
    std::size_t sig_digits = 0;  // mantissa digits from the first non-zero one
    long exp = 0;                // written exponent (saturated)
};

inline bool starts_number(std::string_view s, std::size_t i) {
    if (i >= s.size()) return false;
    if (is_digit(s[i])) return true;
    return s[i] == '.' && i + 1 < s.size() && is_digit(s[i + 1]);
}

Number scan_number_at(std::string_view s, std::size_t i);

Number find_number(std::string_view s, std::size_t from = 0);

// The magnitude of a scanned number (non-negative; +inf on overflow, 0 on
// underflow).
double number_value(std::string_view s, const Number& n);

// The sign and number at the start of a field: blanks, an optional sign, an
// optional "(" and (if no sign came before it) an optional sign, then the
// number. Not found when anything else comes first.
struct LeadingNumber {
    Number num;
    bool negative = false;
};

LeadingNumber leading_number(std::string_view s);

// x * 10^e with one rounding for the common exponents.
double scale10(double x, long e);

// A double as a float, out-of-range magnitudes becoming infinities.
float to_float(double d);

// Saturated non-negative integer of a digit run.
long digits_value(std::string_view s, std::size_t b, std::size_t e);

inline std::size_t digit_run_end(std::string_view s, std::size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// ---------------------------------------------------------------------------
// Number output (locale-independent).

std::string fmt_fixed(double v, int decimals);

std::string fmt_sci(double v, int decimals);

std::string fmt_int(long v);

// Exponent text of the form "E+03" / "E-12" (sign always, at least 2 digits).
void append_exponent(std::string& out, long e);

// A value with p significant digits and no uncertainty: fixed notation for
// magnitudes from 1E-5 to below 1E15, otherwise "1.23E+20".
std::string format_significant(double f, int p);

// ---------------------------------------------------------------------------
// Uncertainty fields.

enum class UncKind { None, Digits, Asym, GT, GE, LT, LE, AP, SY, Letters };

UncKind classify_unc(std::string_view ds);

std::string_view limit_prefix(UncKind k);

// The stacked form of an asymmetric uncertainty, or the text itself after a
// blank when it has only one part.
void append_asymmetric(std::string& out, std::string_view ds, bool blank_before_single);

}  // namespace kestrova::ensdf::detail
