// Values with uncertainties, their ENSDF-style formatting and markup, and
// the other numeric fields (L, multipolarity, branching ratio).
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

#include "ensdf/value_scan.hpp"

namespace kestrova::ensdf {

using namespace detail;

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
    if (num.found) unit_exp = num.exp - static_cast<long>(std::min<std::size_t>(num.frac_digits, kExpLimit));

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
    case UncKind::Letters: return v;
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
    case UncKind::None: break;
    }
    if (!parenthesise) return v;
    out.reserve(v.size() + 2);
    out += '(';
    out += v;
    out += ')';
    return out;
}

}  // namespace kestrova::ensdf
