// Spins and parities read from J fields.

#include "ensdf/values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "ensdf/value_scan.hpp"

namespace kestrova::ensdf {

using namespace detail;

namespace {

// ---------------------------------------------------------------------------
// Spins.
//
// A J text relative to an undetermined spin starts with "J" (or "(J" when
// tentative), optionally followed by the digits that name the reference spin
// (J1, J2, ...): "J+2", "J1+4", "(J+3)". "J~5/2", "J AP 5/2" and "J1 AP
// (25/2)" define the reference spin instead.

struct JPrefix {
    std::size_t pos = 0;  // where the spin reading starts
    bool relative = false;
    bool defines_reference = false;
    bool negative = false;  // relative offset written with "-": "J-3"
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
    if (e + 1 < J.size() && J[e] == '/' && J[e + 1] == '2' && (e + 2 == J.size() || !is_digit(J[e + 2]))) r.value /= 2;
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

}  // namespace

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

}  // namespace kestrova::ensdf
