// Decimal numbers and uncertainty fields inside texts, and numbers written
// back in ENSDF's forms. Scans in place, never outside the view, and
// converts with std::from_chars / std::to_chars, which ignore the locale.

#include "ensdf/value_scan.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kestrova::ensdf::detail {

// The scan reads digits, an optional fraction and an optional exponent. Zeros before the first
// nonzero digit, in either the integer or the fraction part, count as lead_zeros; every digit
// after it counts as significant. For "0.0250E-3" this gives int_digits 1, frac_digits 4,
// lead_zeros 2, sig_digits 3 and exp -3. `found` is set without checking for a digit, so callers
// test starts_number first.
Number scan_number_at(std::string_view s, std::size_t i) {
    Number n;
    n.found = true;
    n.begin = i;
    bool nonzero = false;
    auto mantissa_digit = [&](char c) {
        if (!nonzero && c == '0') {
            ++n.lead_zeros;
        } else {
            nonzero = true;
            ++n.sig_digits;
        }
    };
    while (i < s.size() && is_digit(s[i])) {
        mantissa_digit(s[i]);
        ++n.int_digits;
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) {
            mantissa_digit(s[i]);
            ++n.frac_digits;
            ++i;
        }
    }
    // The exponent is taken only when a digit follows the optional sign; in "2E" the end stays at
    // the "E". Accumulation stops growing at kExpLimit, so a long digit run cannot overflow.
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        bool neg = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            neg = s[j] == '-';
            ++j;
        }
        if (j < s.size() && is_digit(s[j])) {
            long e = 0;
            while (j < s.size() && is_digit(s[j])) {
                if (e < kExpLimit) e = e * 10 + (s[j] - '0');
                ++j;
            }
            n.exp = neg ? -std::min(e, kExpLimit) : std::min(e, kExpLimit);
            i = j;
        }
    }
    n.end = i;
    return n;
}

// Returns the number at the first position from `from` where starts_number holds, or an empty
// Number when there is none.
Number find_number(std::string_view s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i)
        if (starts_number(s, i)) return scan_number_at(s, i);
    return {};
}

// A number with no significant digits, such as "0.000", returns 0 without parsing. When from_chars
// reports an error, the decimal exponent of the first significant digit decides the result.
// "0.001E400" gives -(3 - 1) - 1 = -3, and -3 + 400 > 0, so the result is infinity. "1E-400" gives
// 0 - 400, which is not above zero, so the result is 0.
double number_value(std::string_view s, const Number& n) {
    if (!n.found || n.sig_digits == 0) return 0.0;
    double v = 0.0;
    const char* first = s.data() + n.begin;
    const char* last = s.data() + n.end;
    const auto res = std::from_chars(first, last, v, std::chars_format::general);
    if (res.ec == std::errc()) return v;
    // Out of range: the decimal exponent of the first significant digit
    // tells overflow from underflow.
    const long lead = n.int_digits > n.lead_zeros
                          ? static_cast<long>(std::min<std::size_t>(n.int_digits - n.lead_zeros, kExpLimit)) - 1
                          : -static_cast<long>(std::min<std::size_t>(n.lead_zeros - n.int_digits, kExpLimit)) - 1;
    return lead + n.exp > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// A sign may stand before or just inside a "(", but the inner one is read only when there was none
// before it. "-(3.2" is negative and "(+5" is positive. `num` stays default when no number starts
// there.
LeadingNumber leading_number(std::string_view s) {
    LeadingNumber r;
    std::size_t i = skip_blanks(s, 0);
    bool sign = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        r.negative = s[i] == '-';
        sign = true;
        ++i;
    }
    if (i < s.size() && s[i] == '(') {
        ++i;
        if (!sign && i < s.size() && (s[i] == '+' || s[i] == '-')) {
            r.negative = s[i] == '-';
            ++i;
        }
    }
    if (starts_number(s, i)) r.num = scan_number_at(s, i);
    return r;
}

// Powers up to 1e22 come from the table, where each is an exact double. Above 700 the power is
// infinity, so dividing gives 0 and multiplying gives infinity. The early return for a zero x
// avoids 0 * infinity.
double scale10(double x, long e) {
    static constexpr std::array<double, 23> kPow = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (x == 0.0 || e == 0) return x;
    const long a = e < 0 ? -e : e;
    double p;
    if (a < static_cast<long>(kPow.size())) {
        p = kPow[static_cast<std::size_t>(a)];
    } else if (a > 700) {
        p = std::numeric_limits<double>::infinity();
    } else {
        p = std::pow(10.0, static_cast<double>(a));
    }
    return e < 0 ? x / p : x * p;
}

// Out-of-range values are mapped to ±infinity explicitly, because converting a double outside
// float's range is undefined behaviour in C++.
float to_float(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (d > kMax) return std::numeric_limits<float>::infinity();
    if (d < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// Expects [b, e) to hold only digits. The value saturates at 1000000000: for "12345678901",
// accumulation stops after ten digits (1234567890) and the result is capped.
long digits_value(std::string_view s, std::size_t b, std::size_t e) {
    long v = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (v < 1000000000L) v = v * 10 + (s[i] - '0');
    }
    return std::min(v, 1000000000L);
}

// The buffer holds the widest fixed form of a double (about 309 integer digits) plus the
// 400-decimal cap. Returns empty if to_chars still fails.
std::string fmt_fixed(double v, int decimals) {
    char buf[1100];
    decimals = std::clamp(decimals, 0, 400);
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return {};
    return std::string(buf, res.ptr);
}

// Gives ENSDF's upper-case exponent letter: 1234.5 with 2 decimals becomes "1.23E+03".
std::string fmt_sci(double v, int decimals) {
    char buf[512];
    decimals = std::clamp(decimals, 0, 400);
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
    if (res.ec != std::errc()) return {};
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

std::string fmt_int(long v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Always writes a sign and at least two digits: 5 becomes "E+05" and -123 becomes "E-123".
void append_exponent(std::string& out, long e) {
    out += 'E';
    out += e < 0 ? '-' : '+';
    const long a = e < 0 ? -e : e;
    if (a < 10) out += '0';
    out += fmt_int(a);
}

// The exponent is read from the scientific form after rounding to p digits. For 9.996 with p = 3,
// the scientific form is "1.00E+01", so e10 = 1 and the fixed form gets 3 - 1 - 1 = 1 decimal,
// giving "10.0". Exponents from -5 to 14 use the fixed form; others keep the scientific one.
std::string format_significant(double f, int p) {
    if (!std::isfinite(f)) return fmt_fixed(f, 0);
    if (f == 0.0) return "0";
    p = std::clamp(p, 1, 17);
    std::string sci = fmt_sci(f, p - 1);  // rounds to p digits: its exponent is the final one
    const auto epos = sci.find('E');
    long e10 = 0;
    if (epos != std::string::npos) {
        const char* b = sci.data() + epos + 1;
        if (*b == '+') ++b;
        std::from_chars(b, sci.data() + sci.size(), e10);
    }
    if (e10 < -5 || e10 >= 15) return sci;
    return fmt_fixed(f, static_cast<int>(std::max(0L, p - 1 - e10)));
}

// Decides on the first one or two characters of the trimmed text. A digit gives Digits. A sign
// followed by a digit or "." gives Asym. The two-letter limits and SY are matched without regard
// to case. Any other leading letter, such as "CA" or a lone "A", gives Letters.
UncKind classify_unc(std::string_view ds) {
    ds = trim(ds);
    if (ds.empty()) return UncKind::None;
    const char c = ds[0];
    if (is_digit(c)) return UncKind::Digits;
    if (c == '+' || c == '-') {
        // "+a-b" as ENSDF writes it, also "-b+a", "+a -b" and a lone "+a".
        return (ds.size() > 1 && (is_digit(ds[1]) || ds[1] == '.')) ? UncKind::Asym : UncKind::None;
    }
    if (!is_alpha(c)) return UncKind::None;
    if (ds.size() >= 2) {
        const char a = to_upper(ds[0]), b = to_upper(ds[1]);
        if (a == 'G' && b == 'T') return UncKind::GT;
        if (a == 'G' && b == 'E') return UncKind::GE;
        if (a == 'L' && b == 'T') return UncKind::LT;
        if (a == 'L' && b == 'E') return UncKind::LE;
        if (a == 'A' && b == 'P') return UncKind::AP;
        if (a == 'S' && b == 'Y') return UncKind::SY;
    }
    return UncKind::Letters;
}

std::string_view limit_prefix(UncKind k) {
    switch (k) {
    case UncKind::GT: return ">";
    case UncKind::GE: return "|>";
    case UncKind::LT: return "<";
    case UncKind::LE: return "|<";
    case UncKind::AP: return "|?";
    default: return {};
    }
}

// Reads ds[0] after trimming, so it expects non-empty text that starts with a sign, as an Asym
// field from classify_unc does. The split is at the first opposite sign not preceded by an
// exponent letter. For "+12-8", the plus part is "+12" and the minus part is "-8", and the output
// is "\x01{I{++12}\x02{--8}}\x02". Each row's own sign is repeated as the letter after its "{".
void append_asymmetric(std::string& out, std::string_view ds, bool blank_before_single) {
    ds = trim(ds);
    const char first = ds[0];
    const char other = first == '+' ? '-' : '+';
    std::size_t sep = std::string_view::npos;
    for (std::size_t i = 1; i < ds.size(); ++i) {
        if (ds[i] == other && !(ds[i - 1] == 'E' || ds[i - 1] == 'e')) {
            sep = i;
            break;
        }
    }
    // With no opposite sign, as in a lone "+5", the text is copied as it stands, after an optional
    // blank.
    if (sep == std::string_view::npos) {
        if (blank_before_single) out += ' ';
        out += ds;
        return;
    }
    std::string_view a = trim(ds.substr(0, sep));
    std::string_view b = trim(ds.substr(sep));
    std::string_view plus = first == '+' ? a : b;
    std::string_view minus = first == '+' ? b : a;
    // The longer part is the first row; on a tie the lower part comes first.
    std::string_view row1 = plus.size() > minus.size() ? plus : minus;
    std::string_view row2 = plus.size() > minus.size() ? minus : plus;
    out += '\x01';
    out += "{I{";
    out += row1[0];
    out += row1;
    out += '}';
    out += '\x02';
    out += '{';
    out += row2[0];
    out += row2;
    out += "}}";
    out += '\x02';
}

}  // namespace kestrova::ensdf::detail
