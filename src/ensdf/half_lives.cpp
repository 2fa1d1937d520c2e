// Half-lives: in seconds, and as marked-up and plain labels.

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

// Returns the half-life in seconds: "STABLE" gives 1.0e30, and a missing number, missing unit or
// unknown unit gives 0. For example, "2.5 H" gives 2.5 × 3600 = 9000.
double half_life_seconds(std::string_view T) {
    T = trim(T);
    if (has_at_ci(T, 0, "STABLE")) return 1.0e30;
    const Number num = find_number(T);
    if (!num.found) return 0.0;
    const double v = number_value(T, num);
    const std::size_t u = skip_blanks(T, num.end);
    if (u >= T.size()) return 0.0;
    const char c1 = to_upper(T[u]);
    // The second unit letter is '\0' when the unit has one letter; it tells MS from MEV and plain
    // M apart, and confirms the S of US, NS, PS, FS and AS.
    const char c2 = u + 1 < T.size() ? to_upper(T[u + 1]) : '\0';
    // Widths: T = hbar ln2 / width.
    auto width = [v](double c) { return v > 0.0 ? c / v : 0.0; };
    switch (c1) {
    case 'Y': return v * 3.1536e7;
    case 'D': return v * 86400.0;
    case 'H': return v * 3600.0;
    // M alone is minutes. MEV is a width, so the result is 4.562e-22 / v; for example, 2 MeV gives
    // 2.281e-22 s. A width that is not positive gives 0.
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

// The output is the limit prefix taken from DT's kind, then the number in exponent markup, then
// the unit, then the uncertainty when show_unc is set.
std::string half_life_markup(std::string_view T, std::string_view DT, bool show_unc) {
    const std::string_view t = trim(T);
    if (t.empty()) return {};
    // A stable value is returned untrimmed, and DT is ignored.
    if (equals_ci(t, "STABLE")) return std::string(T);
    const UncKind kind = classify_unc(DT);
    std::string out;
    out.reserve(t.size() + DT.size() + 16);
    out += limit_prefix(kind);
    // The number ends at the first blank, so a field without a blank gets no unit.
    const std::size_t blank = t.find(' ');
    out += exponent_markup(t.substr(0, blank));
    if (blank != std::string_view::npos) {
        const std::size_t ub = skip_blanks(t, blank);
        std::size_t ue = ub;
        while (ue < t.size() && !is_blank(t[ue])) ++ue;
        const std::string_view unit = t.substr(ub, ue - ub);
        if (!unit.empty()) {
            out += ' ';
            // Two-letter units are lowercased (for example, "MS" becomes "ms"), except US, which
            // becomes "|ms" markup, and EV, which becomes "eV".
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

// Builds a label of at most 11 characters. The uncertainty is kept, cut to 6 characters, only when
// DT is not a limit or approximation.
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
    // With a prefix such as ">", only 10 characters of T fit.
    r.label += T.substr(0, 11 - r.label.size());
    std::string& s = r.label;
    const std::size_t n = s.size();
    // At least 3 characters are needed, because s[n - 3] is read below.
    if (n < 3 || s == "STABLE") return r;
    // The last two characters are taken as the unit. A final V makes it eV; otherwise the unit is
    // lowercased, and a trailing "us" is cut and flagged as micro, so "3.2 US" becomes "3.2 " with
    // micro set.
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

}  // namespace kestrova::ensdf
