// Numbers, values with uncertainties, and their ENSDF-style formatting.
//
// Everything here is a free function over text. The routines run on every
// record of the database, so they scan in place (std::string_view, no
// terminator assumed), never read outside the view, and convert with
// std::from_chars / std::to_chars, which ignore the process locale (the GUI
// sets the user's locale, under which strtod and printf would expect a
// decimal comma).

#include "ensdf/values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "ensdf/elements.hpp"

namespace kestrova::ensdf {
namespace {

// ---------------------------------------------------------------------------
// Character helpers (ASCII only; bytes >= 0x80 are never letters or digits).

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_alpha(char c) { return is_upper(c) || is_lower(c); }
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 32) : c; }
constexpr char to_lower(char c) { return is_upper(c) ? static_cast<char>(c + 32) : c; }

std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
    while (i < s.size() && is_blank(s[i])) ++i;
    return i;
}

// Case-insensitive: does `s` hold `lit` (upper-case ASCII) at position i?
bool has_at_ci(std::string_view s, std::size_t i, std::string_view lit) {
    if (i > s.size() || s.size() - i < lit.size()) return false;
    for (std::size_t k = 0; k < lit.size(); ++k)
        if (to_upper(s[i + k]) != to_upper(lit[k])) return false;
    return true;
}

bool equals_ci(std::string_view s, std::string_view lit) {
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
    std::size_t begin = 0;     // first character (digit or ".")
    std::size_t end = 0;       // one past the last character
    std::size_t int_digits = 0;
    std::size_t frac_digits = 0;
    std::size_t lead_zeros = 0;  // zeros before the first non-zero mantissa digit
    std::size_t sig_digits = 0;  // mantissa digits from the first non-zero one
    long exp = 0;                // written exponent (saturated)
};

bool starts_number(std::string_view s, std::size_t i) {
    if (i >= s.size()) return false;
    if (is_digit(s[i])) return true;
    return s[i] == '.' && i + 1 < s.size() && is_digit(s[i + 1]);
}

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

Number find_number(std::string_view s, std::size_t from = 0) {
    for (std::size_t i = from; i < s.size(); ++i)
        if (starts_number(s, i)) return scan_number_at(s, i);
    return {};
}

// The magnitude of a scanned number (non-negative; +inf on overflow, 0 on
// underflow).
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

// The sign and number at the start of a field: blanks, an optional sign, an
// optional "(" and (if no sign came before it) an optional sign, then the
// number. Not found when anything else comes first.
struct LeadingNumber {
    Number num;
    bool negative = false;
};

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

// x * 10^e with one rounding for the common exponents.
double scale10(double x, long e) {
    static constexpr std::array<double, 23> kPow = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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

// A double as a float, out-of-range magnitudes becoming infinities.
float to_float(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (d > kMax) return std::numeric_limits<float>::infinity();
    if (d < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// Saturated non-negative integer of a digit run.
long digits_value(std::string_view s, std::size_t b, std::size_t e) {
    long v = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (v < 1000000000L) v = v * 10 + (s[i] - '0');
    }
    return std::min(v, 1000000000L);
}

std::size_t digit_run_end(std::string_view s, std::size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// ---------------------------------------------------------------------------
// Number output (locale-independent).

std::string fmt_fixed(double v, int decimals) {
    char buf[1100];
    decimals = std::clamp(decimals, 0, 400);
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return {};
    return std::string(buf, res.ptr);
}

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

// Exponent text of the form "E+03" / "E-12" (sign always, at least 2 digits).
void append_exponent(std::string& out, long e) {
    out += 'E';
    out += e < 0 ? '-' : '+';
    const long a = e < 0 ? -e : e;
    if (a < 10) out += '0';
    out += fmt_int(a);
}

// A value with p significant digits and no uncertainty: fixed notation for
// magnitudes from 1E-5 to below 1E15, otherwise "1.23E+20".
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

// ---------------------------------------------------------------------------
// Uncertainty fields.

enum class UncKind { None, Digits, Asym, GT, GE, LT, LE, AP, SY, Letters };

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

// The stacked form of an asymmetric uncertainty, or the text itself after a
// blank when it has only one part.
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

// ---------------------------------------------------------------------------
// Spins.
//
// A J text relative to an undetermined spin starts with "J" (or "(J" when
// tentative), optionally followed by the digits that name the reference spin
// (J1, J2, ...): "J+2", "J1+4", "(J+3)". "J~5/2", "J AP 5/2" and "J1 AP
// (25/2)" define the reference spin instead.

struct JPrefix {
    std::size_t pos = 0;        // where the spin reading starts
    bool relative = false;
    bool defines_reference = false;
    bool negative = false;      // relative offset written with "-": "J-3"
};

JPrefix parse_j_prefix(std::string_view J) {
    JPrefix p;
    std::size_t i = skip_blanks(J, 0);
    if (i < J.size() && J[i] == '(' && i + 1 < J.size() && J[i + 1] == 'J') ++i;
    if (i >= J.size() || J[i] != 'J') return p;
    p.relative = true;
    i = digit_run_end(J, i + 1);  // the reference spin's number
    p.pos = i;
    const std::size_t t = skip_blanks(J, i);
    if (t < J.size() && J[t] == '~') {
        p.defines_reference = true;
        p.pos = t + 1;
    } else if (has_at_ci(J, t, "AP") && (t + 2 == J.size() || !is_alpha(J[t + 2]))) {
        p.defines_reference = true;
        p.pos = t + 2;
    } else if (t + 1 < J.size() && J[t] == '-' && is_digit(J[t + 1])) {
        p.negative = true;
    }
    return p;
}

struct SpinNumber {
    bool found = false;
    double value = 0;
    std::size_t begin = 0;  // first digit of the number
};

// The integer at the first digit from `from`, halved when "/2" follows.
SpinNumber first_spin_from(std::string_view J, std::size_t from) {
    SpinNumber r;
    std::size_t i = from;
    while (i < J.size() && !is_digit(J[i])) ++i;
    if (i >= J.size()) return r;
    const std::size_t e = digit_run_end(J, i);
    r.found = true;
    r.begin = i;
    r.value = static_cast<double>(digits_value(J, i, e));
    if (e + 1 < J.size() && J[e] == '/' && J[e + 1] == '2' && (e + 2 == J.size() || !is_digit(J[e + 2])))
        r.value /= 2;
    return r;
}

// The spin written last: the number ending at the last digit; when that
// number is the denominator of a fraction, the fraction.
SpinNumber last_spin_from(std::string_view J, std::size_t from) {
    SpinNumber r;
    std::size_t e = J.size();
    while (e > from && !is_digit(J[e - 1])) --e;
    if (e <= from) return r;
    std::size_t b = e;
    while (b > from && is_digit(J[b - 1])) --b;
    r.found = true;
    if (b >= from + 2 && J[b - 1] == '/' && is_digit(J[b - 2])) {
        const long den = digits_value(J, b, e);
        const std::size_t ne = b - 1;
        std::size_t nb = ne;
        while (nb > from && is_digit(J[nb - 1])) --nb;
        r.begin = nb;
        r.value = static_cast<double>(digits_value(J, nb, ne));
        if (den == 2) r.value /= 2;
        return r;
    }
    r.begin = b;
    r.value = static_cast<double>(digits_value(J, b, e));
    return r;
}

// A relative offset written "J-3" is negative; only the number right after
// the prefix carries that sign.
double signed_spin(const JPrefix& p, std::string_view J, const SpinNumber& s) {
    if (p.negative && s.begin == skip_blanks(J, p.pos) + 1) return -s.value;
    return s.value;
}

// ---------------------------------------------------------------------------
// Data-set titles.

struct Replacement {
    std::string_view match;  // upper case; compared without regard to case
    std::string_view text;
};

// Words outside a reaction, first match wins (longer forms before their
// prefixes).
constexpr Replacement kGeneral[] = {
    {"ADOPTED LEVELS", "Adopted Levels"},
    {"A DECAY", "|a decay"},
    {"AP DECAY", "|ap decay"},
    {"BREMSSTRAHLUNG", "Bremsstrahlung"},
    {"B-AN", "|b{+-}|an"},
    {"B-2A3N", "|b{+-}2|a3n"},
    {"B-", "|b{+-}"},
    {"BB", "|b{+-}|b{+-}"},
    {"B+", "|b{++}"},
    {"EC DECAY", "|e decay"},
    {"ECEC", "|e|e"},
    {"ECSF", "|eSF"},
    {"ECP", "|ep"},
    {"ECA DECAY", "|e|a decay"},
    {"EC2A", "|e2|a"},
    {"EC3A", "|e3|a"},
    {"EC2P DECAY", "|e2p decay"},
    {"SF DECAY", "SF decay"},
    {"IT DECAY", "IT decay"},
    {"COULOMB EXCITATION", "Coulomb Excitation"},
    {"ELECTRON CAPTURES", "Electron Captures"},
    {"E=THERMAL", "E=thermal"},
    {"E=TH", "E=thermal"},
    {"E AP ", "E|?"},
    {"E>", "E>"},
    {"E<", "E<"},
    {"E=", "E="},
    {"E LE ", "E|<"},
    {"E LT ", "E<"},
    {"E GE ", "E|>"},
    {"E GT ", "E>"},
    {"GDR", "GDR"},
    {"GQR", "GQR"},
    {"HIGH-SPIN", "High-Spin"},
    {"IAR", "IAR"},
    {"IAS", "IAS"},
    {"INELASTIC SCATTERING", "Inelastic Scattering"},
    {"JPI", "J|p"},
    {"MOSSBAUER", "Mossbauer"},
    {"MUONIC", "Muonic"},
    {"RESONANCE", "resonance"},
    {"RES", "resonance"},
    {"SD", "SD"},
    {"PRIMARY G'S", "Primary |g's"},
    {"SECONDARY G'S", "Secondary |g's"},
    {"GEV", "GeV"},
    {"MEV", "MeV"},
    {"KEV", "keV"},
    {"EV", "eV"},
    {":J", ":J|p"},
    {":A", ":A"},
    {" LE ", "|<"},
    {" LT ", "<"},
    {" GE ", "|>"},
    {" GT ", ">"},
    {" AP ", "|?"},
    {"ATOM", "Atom"},
    {"LEVEL", "Level"},
    {"GAMMA", "Gamma"},
    {"NEUTRON", "Neutron"},
    {"PROTON", "Proton"},
};

// Incoming particle, between "(" and ",".
constexpr Replacement kIncoming[] = {
    {"A,", "|a,"},        {"D,", "d,"},         {"E-", "e{+-}"},     {"E+", "e{++}"},
    {"E,", "e,"},         {"G,", "|g,"},        {"HI,", "HI,"},      {"MU-", "|m{+-}"},
    {"MU+", "|m{++}"},    {"MU", "|m"},         {"NI", "Ni"},        {"NU", "|n"},
    {"N,", "n,"},         {"K-", "|k{+-}"},     {"K+", "|k{++}"},    {"K0", "|k{+0}"},
    {"KAPPA-", "|k{+-}"}, {"KAPPA+", "|k{++}"}, {"PI-", "|p{+-}"},   {"PI+", "|p{++}"},
    {"PI0", "|p{+0}"},    {"PI", "|p"},         {"POL", "pol"},      {"P,", "p,"},
    {"SI", "Si"},         {"T,", "t,"},
};

// Outgoing particles, between "," and ")".
constexpr Replacement kOutgoing[] = {
    {"A", "|a"},          {"D", "d"},           {"E-", "e{+-}"},     {"E+", "e{++}"},
    {"E", "e"},           {"F", "fission"},     {"G", "|g"},         {"MU-", "|m{+-}"},
    {"MU+", "|m{++}"},    {"MU", "|m"},         {"NUP", "|np"},      {"NUNG", "|nn|g"},
    {"K-", "|k{+-}"},     {"K+", "|k{++}"},     {"K0", "|k{+0}"},    {"KAPPA-", "|k{+-}"},
    {"KAPPA+", "|k{++}"}, {"NG", "n|g"},        {"N", "n"},          {"PI-", "|p{+-}"},
    {"PI+", "|p{++}"},    {"PI0", "|p{+0}"},    {"PI", "|p"},        {"PF", "p fission"},
    {"P", "p"},           {"T", "t"},           {"XNG", "xn|g"},     {"XNYP", "xnyp"},
};

// Nuclei written among the outgoing particles.
constexpr Replacement kTargets[] = {
    {"11C", "{+11}C"}, {"12C", "{+12}C"}, {"14C", "{+14}C"},     {"15O", "{+15}O"}, {"16O", "{+16}O"},
    {"17O", "{+17}O"}, {"18O", "{+18}O"}, {"208PB", "{+208}Pb"}, {"6LI", "{+6}Li"},
};

template <std::size_t N>
const Replacement* match_table(const Replacement (&table)[N], std::string_view s, std::size_t i) {
    for (const auto& r : table)
        if (has_at_ci(s, i, r.match)) return &r;
    return nullptr;
}

// Half-life units of a title's "(number unit)".
constexpr Replacement kTitleUnits[] = {
    {"Y", " y)"},   {"H", " h)"},   {"M", " min)"}, {"S", " s)"},   {"US", " |ms)"}, {"KY", " ky)"},
    {"D", " d)"},   {"MS", " ms)"}, {"NS", " ns)"}, {"PS", " ps)"}, {"FS", " fs)"},  {"AS", " as)"},
};

// A nuclide at position i (a digit): mass number and element. Appends its
// markup and returns the position after it, or returns i.
std::size_t title_nuclide(std::string_view s, std::size_t i, std::string& out) {
    const std::size_t e = digit_run_end(s, i);
    const std::size_t len = e - i;
    if (len <= 3) {
        const long A = digits_value(s, i, e);
        // The neutron: "1N" or today's "1NN".
        if (A == 1 && len == 1 && e < s.size() && to_upper(s[e]) == 'N') {
            std::size_t k = e + 1;
            if (k < s.size() && to_upper(s[k]) == 'N') ++k;
            if (k == s.size() || !is_alpha(s[k])) {
                out += "{+1}n";
                return k;
            }
        }
        std::size_t k = e;
        while (k < s.size() && is_alpha(s[k])) ++k;
        const std::size_t nl = k - e;
        if (nl == 1 || nl == 2) {
            const char sym[2] = {to_upper(s[e]), nl == 2 ? to_lower(s[e + 1]) : ' '};
            if (element_z(std::string_view(sym, 2), static_cast<int>(A)) > 0) {
                out += "{+";
                out += fmt_int(A);
                out += '}';
                out += sym[0];
                if (nl == 2) out += sym[1];
                return k;
            }
        }
    } else if (len == 5 && digits_value(s, i, i + 3) <= 272 && (s[i + 3] == '0' || s[i + 3] == '1')) {
        // Old NUCIDs write Z = 100..119 as its last two digits: "26710".
        const long A = digits_value(s, i, i + 3);
        const int Z = 100 + static_cast<int>(digits_value(s, i + 3, e));
        out += "{+";
        out += fmt_int(A);
        out += '}';
        const std::string sym = element_symbol(Z);
        if (!sym.empty() && is_alpha(sym[0]))
            out += sym;
        else
            out += fmt_int(Z);
        return e;
    }
    return i;
}

// The number of a title's "(number unit)": a limit word, then the number
// with exponent markup.
void append_title_number(std::string& out, std::string_view num) {
    num = trim(num);
    static constexpr Replacement kLimits[] = {
        {"GT ", ">"}, {"GE ", "|>"}, {"LT ", "<"}, {"LE ", "|<"}, {"AP ", "|?"},
    };
    if (const Replacement* r = match_table(kLimits, num, 0)) {
        out += r->text;
        num = trim(num.substr(r->match.size()));
    }
    out += exponent_markup(num);
}

// Puts the one or two letters at the end of `out` in element-symbol case.
void symbol_case_tail(std::string& out) {
    std::size_t b = out.size();
    while (b > 0 && is_alpha(out[b - 1]) && out.size() - b < 3) --b;
    const std::size_t n = out.size() - b;
    if (n == 0 || n > 2) return;
    if (b > 0 && (is_alpha(out[b - 1]) || out[b - 1] == '|')) return;  // part of a word or a Greek letter
    out[b] = to_upper(out[b]);
    if (n == 2) out[b + 1] = to_lower(out[b + 1]);
}

}  // namespace

// ---------------------------------------------------------------------------

ValueUnc get_number_with_unc(std::string_view s, std::string_view ds) {
    ValueUnc r;
    // A sign counts when it opens the field ("-1.5"); elsewhere ("X-100")
    // the number is read from its first digit.
    LeadingNumber lead = leading_number(s);
    Number num = lead.num.found ? lead.num : find_number(s);
    const bool negative = lead.num.found && lead.negative;

    // Unit of the last digit. A value without decimal point but with an
    // exponent counts its last digit in units of the exponent: 5E3 -> 1000.
    long unit_exp = 0;
    if (num.found)
        unit_exp = num.exp - static_cast<long>(std::min<std::size_t>(num.frac_digits, kExpLimit));

    const double v = number_value(s, num);
    r.value = to_float(negative ? -v : v);

    const Number dnum = find_number(ds);
    const double dv = number_value(ds, dnum);
    r.unc = dv == 0.0 ? 0.0f : to_float(scale10(dv, unit_exp));

    if (r.value == 0.0f) {
        r.precision = 6;
    } else {
        r.precision = static_cast<int>(std::clamp<std::size_t>(num.sig_digits, 1, 9999));
    }
    return r;
}

ValueText q_dq(double f, double df, int precision) {
    ValueText r;
    if (!std::isfinite(df)) df = 0.0;
    df = std::fabs(df);
    if (df < 1e-300) df = 0.0;  // below any meaningful uncertainty
    if (!std::isfinite(f)) {
        r.value = fmt_fixed(f, 0);
        return r;
    }
    if (df == 0.0) {
        r.value = format_significant(f, precision);
        return r;
    }
    // Power of ten of the uncertainty's last digit, so that the uncertainty
    // in those units lies in [3, 30].
    long k = static_cast<long>(std::floor(std::log10(df / 30.0))) + 1;
    double q = scale10(df, -k);
    // Callers pass sums of 32-bit floats: 0.03f is 0.0299999993. A value
    // within a few float steps of a boundary belongs to the coarser unit.
    constexpr double kTol = 1.0 - 1e-6;
    if (q >= 30.0 * kTol) {
        ++k;
        q = scale10(df, -k);
    } else if (q < 3.0 * kTol) {
        --k;
        q = scale10(df, -k);
    }
    const long n = static_cast<long>(std::floor(q + 0.5));

    if (k > 1) {
        // Mantissa rounded to the uncertainty's last digit, then the
        // exponent: 1234.567 +- 400 -> 1.2E+03 and 4.
        const double m = std::round(scale10(f, -k));
        std::string digits = fmt_fixed(std::fabs(m), 0);
        if (digits.empty()) digits.push_back('0');
        if (m < 0) r.value += '-';
        r.value += digits[0];
        if (digits.size() > 1) {
            r.value += '.';
            r.value.append(digits, 1, std::string::npos);
        }
        append_exponent(r.value, k + static_cast<long>(digits.size()) - 1);
        r.unc = fmt_int(n);
    } else if (k < 0) {
        r.value = fmt_fixed(f, static_cast<int>(-k));
        r.unc = fmt_int(n);
    } else {
        r.value = fmt_fixed(std::floor(f + 0.5), 0);
        r.unc = fmt_fixed(std::floor(df + 0.5), 0);
    }
    return r;
}

double field_number(std::string_view field) {
    const LeadingNumber lead = leading_number(field);
    if (!lead.num.found) return 0.0;
    const double v = number_value(field, lead.num);
    return lead.negative ? -v : v;
}

double first_spin(std::string_view J) {
    if (trim(J).empty()) return 3000;
    const JPrefix p = parse_j_prefix(J);
    const SpinNumber s = first_spin_from(J, p.pos);
    if (!s.found) return 180;
    return signed_spin(p, J, s);
}

double last_spin(std::string_view J) {
    if (trim(J).empty()) return 3000;
    const JPrefix p = parse_j_prefix(J);
    const SpinNumber s = last_spin_from(J, p.pos);
    if (!s.found) return 180;
    return signed_spin(p, J, s);
}

SpinReading spin_with_flags(std::string_view J) {
    SpinReading r;
    if (trim(J).empty()) {
        r.empty = true;
        return r;
    }
    const JPrefix p = parse_j_prefix(J);
    r.relative = p.relative;
    const SpinNumber s = first_spin_from(J, p.pos);
    if (p.defines_reference) {
        if (s.found) {
            r.defines_reference = true;
            r.reference = s.value;
        }
        return r;
    }
    if (s.found) r.spin = signed_spin(p, J, s);
    return r;
}

int parity(std::string_view J) {
    const JPrefix p = parse_j_prefix(J);
    std::size_t i = p.pos;
    if (p.relative && !p.defines_reference) {
        // Skip the offset of a relative spin: "J+9(-)" has negative parity.
        i = skip_blanks(J, i);
        if (i + 1 < J.size() && (J[i] == '+' || J[i] == '-') && is_digit(J[i + 1])) {
            i = digit_run_end(J, i + 1);
            if (i + 1 < J.size() && J[i] == '/' && is_digit(J[i + 1])) i = digit_run_end(J, i + 1);
        }
    }
    for (; i < J.size(); ++i) {
        if (J[i] == '+') return 0;
        if (J[i] == '-') return 1;
    }
    return 2;
}

double half_life_seconds(std::string_view T) {
    T = trim(T);
    if (has_at_ci(T, 0, "STABLE")) return 1.0e30;
    const Number num = find_number(T);
    if (!num.found) return 0.0;
    const double v = number_value(T, num);
    const std::size_t u = skip_blanks(T, num.end);
    if (u >= T.size()) return 0.0;
    const char c1 = to_upper(T[u]);
    const char c2 = u + 1 < T.size() ? to_upper(T[u + 1]) : '\0';
    // Widths: T = hbar ln2 / width.
    auto width = [v](double c) { return v > 0.0 ? c / v : 0.0; };
    switch (c1) {
        case 'Y': return v * 3.1536e7;
        case 'D': return v * 86400.0;
        case 'H': return v * 3600.0;
        case 'M':
            if (c2 == 'S') return v * 1.0e-3;
            if (c2 == 'E') return width(4.562e-22);
            return v * 60.0;
        case 'S': return v;
        case 'U': return c2 == 'S' ? v * 1.0e-6 : 0.0;
        case 'N': return c2 == 'S' ? v * 1.0e-9 : 0.0;
        case 'P': return c2 == 'S' ? v * 1.0e-12 : 0.0;
        case 'F': return c2 == 'S' ? v * 1.0e-15 : 0.0;
        case 'A': return c2 == 'S' ? v * 1.0e-18 : 0.0;
        case 'E': return c2 == 'V' ? width(4.562e-16) : 0.0;
        case 'K': return c2 == 'E' ? width(4.562e-19) : 0.0;
        default: return 0.0;
    }
}

int l_value(std::string_view L) {
    for (std::size_t i = 0; i < L.size(); ++i)
        if (is_digit(L[i])) return static_cast<int>(digits_value(L, i, digit_run_end(L, i)));
    return 0;
}

double s_value(std::string_view S) { return field_number(S); }

int multipolarity_key(std::string_view M, int direction) {
    const int d = direction < 0 ? -1 : 1;
    bool found = false;
    int a = 0, b = 0;
    auto consider = [&](std::size_t i) {
        const char c = M[i];
        if (c == 'D') {
            a = 1, b = 1, found = true;
        } else if (c == 'Q') {
            a = 2, b = 1, found = true;
        } else if ((c == 'E' || c == 'M') && i + 1 < M.size()) {
            const int code = static_cast<unsigned char>(M[i + 1]);
            a = code;
            if (c == 'E')
                b = (d > 0 ? 3 : 2) - code % 2;
            else
                b = code % 2 + 2;
            found = true;
        }
    };
    if (trim(M).empty()) return 300;
    // The last recognised letter of the scan decides: forward, the last one
    // written; backward, the first one written.
    if (d > 0) {
        for (std::size_t i = 0; i < M.size(); ++i) consider(i);
    } else {
        for (std::size_t i = M.size(); i-- > 0;) consider(i);
    }
    if (!found) return 300;
    return d * a - 100 * b + 300;
}

std::string br_percentage(std::string_view BR) {
    // Decimal arithmetic on the digits themselves: the percentage keeps the
    // significant digits BR was written with, and no binary rounding enters.
    const LeadingNumber lead = leading_number(BR);
    const Number& n = lead.num;
    if (!n.found) return {};
    // Mantissa digits from the first non-zero one, without the point.
    std::string m;
    m.reserve(n.sig_digits);
    for (std::size_t i = n.begin; i < n.end && m.size() < n.sig_digits; ++i) {
        const char c = BR[i];
        if (!is_digit(c)) {
            if (c == '.') continue;
            break;
        }
        if (m.empty() && c == '0') continue;
        m += c;
    }
    if (m.empty()) return "0";
    // Value = m x 10^sc; percentage: two more.
    long sc = n.exp - static_cast<long>(std::min<std::size_t>(n.frac_digits, kExpLimit)) + 2;

    // Exactly 100 (BR = 1, however written) is "100".
    std::size_t t = m.size();
    while (t > 1 && m[t - 1] == '0') --t;
    if (!lead.negative && t == 1 && m[0] == '1' && sc + static_cast<long>(m.size() - 1) == 2) return "100";

    std::string out;
    if (lead.negative) out += '-';
    const long len = static_cast<long>(m.size());
    if (sc >= 0 && sc <= 6) {
        out += m;
        out.append(static_cast<std::size_t>(sc), '0');
    } else if (sc < 0 && -sc < len) {
        out.append(m, 0, static_cast<std::size_t>(len + sc));
        out += '.';
        out.append(m, static_cast<std::size_t>(len + sc), std::string::npos);
    } else if (sc < 0 && -sc - len <= 4) {
        out += "0.";
        out.append(static_cast<std::size_t>(-sc - len), '0');
        out += m;
    } else {
        // Very small or large percentages: 7.7E-8.
        out += m[0];
        if (len > 1) {
            out += '.';
            out.append(m, 1, std::string::npos);
        }
        out += 'E';
        out += fmt_int(sc + len - 1);
    }
    return out;
}

std::string exponent_markup(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    const std::size_t n = value.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = value[i];
        if ((c == 'E' || c == 'e') && i > 0 && (is_digit(value[i - 1]) || value[i - 1] == '.')) {
            std::size_t j = i + 1;
            const char sign = (j < n && (value[j] == '+' || value[j] == '-')) ? value[j] : '\0';
            if (sign) ++j;
            if (j < n && is_digit(value[j])) {
                const std::size_t e = digit_run_end(value, j);
                std::size_t z = j;
                while (z + 1 < e && value[z] == '0') ++z;
                out += "|*10{+";
                if (sign == '-') out += '-';
                out.append(value.substr(z, e - z));
                out += '}';
                i = e - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string value_markup(std::string_view value, std::string_view unc, bool show_unc, bool parenthesise) {
    if (value.empty()) return {};
    std::string v = exponent_markup(value);
    const UncKind kind = classify_unc(unc);
    std::string out;
    switch (kind) {
        case UncKind::GT:
        case UncKind::GE:
        case UncKind::LT:
        case UncKind::LE:
        case UncKind::AP:
            out.reserve(v.size() + 2);
            out += limit_prefix(kind);
            out += v;
            return out;
        case UncKind::SY:
            out.reserve(v.size() + 2);
            out += '(';
            out += v;
            out += ')';
            return out;
        case UncKind::Letters:
            return v;
        case UncKind::Asym:
            if (!show_unc) break;
            out = std::move(v);
            out += ' ';
            append_asymmetric(out, unc, false);
            return out;
        case UncKind::Digits:
            if (!show_unc) break;
            out.reserve(v.size() + unc.size() + 6);
            if (parenthesise) out += '(';
            out += v;
            out += " {I";
            out += trim(unc);
            out += '}';
            if (parenthesise) out += ')';
            return out;
        case UncKind::None:
            break;
    }
    if (!parenthesise) return v;
    out.reserve(v.size() + 2);
    out += '(';
    out += v;
    out += ')';
    return out;
}

std::string half_life_markup(std::string_view T, std::string_view DT, bool show_unc) {
    const std::string_view t = trim(T);
    if (t.empty()) return {};
    if (equals_ci(t, "STABLE")) return std::string(T);
    const UncKind kind = classify_unc(DT);
    std::string out;
    out.reserve(t.size() + DT.size() + 16);
    out += limit_prefix(kind);
    const std::size_t blank = t.find(' ');
    out += exponent_markup(t.substr(0, blank));
    if (blank != std::string_view::npos) {
        const std::size_t ub = skip_blanks(t, blank);
        std::size_t ue = ub;
        while (ue < t.size() && !is_blank(t[ue])) ++ue;
        const std::string_view unit = t.substr(ub, ue - ub);
        if (!unit.empty()) {
            out += ' ';
            if (unit.size() <= 2) {
                if (equals_ci(unit, "US")) {
                    out += "|ms";
                } else if (equals_ci(unit, "EV")) {
                    out += "eV";  // a width in electronvolts, like keV and MeV
                } else {
                    for (char c : unit) out += to_lower(c);
                }
            } else if (unit.size() == 3 && to_upper(unit[1]) == 'E' && to_upper(unit[2]) == 'V') {
                const char c = unit[0];
                out += (c == 'K' || c == 'k') ? 'k' : (c == 'm' || c == 'M') ? 'M' : c;
                out += "eV";
            } else {
                out += unit;
            }
        }
    }
    if (show_unc) {
        if (kind == UncKind::Digits) {
            out += " {I";
            out += trim(DT);
            out += '}';
        } else if (kind == UncKind::Asym) {
            append_asymmetric(out, DT, true);
        }
    }
    return out;
}

PlainHalfLife plain_half_life(std::string_view T, std::string_view DT) {
    PlainHalfLife r;
    const UncKind kind = classify_unc(DT);
    std::string_view prefix;
    switch (kind) {
        case UncKind::GT:
        case UncKind::GE: prefix = ">"; break;
        case UncKind::LT:
        case UncKind::LE: prefix = "<"; break;
        case UncKind::AP: prefix = "~"; break;
        default: break;
    }
    if (prefix.empty()) r.unc = std::string(DT.substr(0, 6));
    r.label.reserve(11);
    r.label += prefix;
    r.label += T.substr(0, 11 - r.label.size());
    std::string& s = r.label;
    const std::size_t n = s.size();
    if (n < 3 || s == "STABLE") return r;
    if (s[n - 1] == 'V' || s[n - 1] == 'v') {
        s[n - 2] = 'e';
        s[n - 1] = 'V';
        if (s[n - 3] == 'K' || s[n - 3] == 'k') s[n - 3] = 'k';
    } else {
        s[n - 2] = to_lower(s[n - 2]);
        s[n - 1] = to_lower(s[n - 1]);
        if (s[n - 2] == 'u') {
            s.resize(n - 2);
            r.micro = true;
        }
    }
    return r;
}

std::string title_markup(std::string_view dsid, bool bold) {
    std::string out;
    out.reserve(dsid.size() * 2 + 4);
    if (bold) out += "{B";
    int state = 0;      // 0 outside a reaction, 1 incoming particle, 2 outgoing particles
    bool caps = false;  // after "^": upper case up to the next blank
    const std::size_t n = dsid.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = dsid[i];
        if (is_blank(c)) caps = false;

        if (is_digit(c)) {
            if (state == 2) {
                if (const Replacement* r = match_table(kTargets, dsid, i)) {
                    out += r->text;
                    i += r->match.size();
                    continue;
                }
            }
            const std::size_t next = title_nuclide(dsid, i, out);
            if (next != i) {
                i = next;
                continue;
            }
            const std::size_t e = digit_run_end(dsid, i);
            out.append(dsid.substr(i, e - i));
            i = e;
            continue;
        }

        if (state == 0 && c == '^') {
            caps = true;
            ++i;
            continue;
        }

        if (state == 0 && c == '(') {
            const std::size_t rp = dsid.find(')', i + 1);
            const std::size_t cp = dsid.find(',', i + 1);
            if (cp != std::string_view::npos && cp < rp) {
                symbol_case_tail(out);
                out += '(';
                state = 1;
                ++i;
                continue;
            }
            if (rp != std::string_view::npos) {
                // "(5.271 Y)": a half-life. Only a single number (with an
                // optional limit word) is taken; "(1.2 S+3.4 S)" is copied.
                const std::string_view inner = dsid.substr(i + 1, rp - i - 1);
                const std::size_t ub = inner.rfind(' ');
                if (ub != std::string_view::npos) {
                    const std::string_view unit = inner.substr(ub + 1);
                    std::string_view num = trim(inner.substr(0, ub));
                    for (std::string_view lim : {"GT ", "GE ", "LT ", "LE ", "AP "})
                        if (has_at_ci(num, 0, lim)) num = trim(num.substr(3));
                    const bool single = !num.empty() && num.find(' ') == std::string_view::npos;
                    const Replacement* u = nullptr;
                    for (const auto& r : kTitleUnits)
                        if (equals_ci(unit, r.match)) u = &r;
                    if (single && u != nullptr) {
                        out += '(';
                        append_title_number(out, inner.substr(0, ub));
                        out += u->text;
                        i = rp + 1;
                        continue;
                    }
                }
            }
        }

        if (state == 0) {
            if (const Replacement* r = match_table(kGeneral, dsid, i)) {
                out += r->text;
                i += r->match.size();
                continue;
            }
        } else if (state == 1) {
            if (c == ',') {
                out += ',';
                state = 2;
                ++i;
                continue;
            }
            if (const Replacement* r = match_table(kIncoming, dsid, i)) {
                out += r->text;
                if (r->text.back() == ',') state = 2;
                i += r->match.size();
                continue;
            }
        } else {
            if (c == ')') {
                out += ')';
                state = 0;
                ++i;
                continue;
            }
            if (const Replacement* r = match_table(kOutgoing, dsid, i)) {
                out += r->text;
                i += r->match.size();
                continue;
            }
        }

        out += caps ? to_upper(c) : to_lower(c);
        ++i;
    }
    if (bold) out += '}';
    return out;
}

}  // namespace kestrova::ensdf
