// Data-set titles turned into marked-up text.

#include "ensdf/values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "ensdf/elements.hpp"
#include "ensdf/value_scan.hpp"

namespace kestrova::ensdf {

using namespace detail;

namespace {

// ---------------------------------------------------------------------------
// Data-set titles.

struct Replacement {
    // Its length is also the number of input characters a match consumes, so the caller advances
    // by `match.size()` rather than by the length of `text`.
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
    {"A,", "|a,"},     {"D,", "d,"},         {"E-", "e{+-}"},      {"E+", "e{++}"},   {"E,", "e,"},
    {"G,", "|g,"},     {"HI,", "HI,"},       {"MU-", "|m{+-}"},    {"MU+", "|m{++}"}, {"MU", "|m"},
    {"NI", "Ni"},      {"NU", "|n"},         {"N,", "n,"},         {"K-", "|k{+-}"},  {"K+", "|k{++}"},
    {"K0", "|k{+0}"},  {"KAPPA-", "|k{+-}"}, {"KAPPA+", "|k{++}"}, {"PI-", "|p{+-}"}, {"PI+", "|p{++}"},
    {"PI0", "|p{+0}"}, {"PI", "|p"},         {"POL", "pol"},       {"P,", "p,"},      {"SI", "Si"},
    {"T,", "t,"},
};

// Outgoing particles, between "," and ")".
constexpr Replacement kOutgoing[] = {
    {"A", "|a"},          {"D", "d"},           {"E-", "e{+-}"},   {"E+", "e{++}"},     {"E", "e"},
    {"F", "fission"},     {"G", "|g"},          {"MU-", "|m{+-}"}, {"MU+", "|m{++}"},   {"MU", "|m"},
    {"NUP", "|np"},       {"NUNG", "|nn|g"},    {"K-", "|k{+-}"},  {"K+", "|k{++}"},    {"K0", "|k{+0}"},
    {"KAPPA-", "|k{+-}"}, {"KAPPA+", "|k{++}"}, {"NG", "n|g"},     {"N", "n"},          {"PI-", "|p{+-}"},
    {"PI+", "|p{++}"},    {"PI0", "|p{+0}"},    {"PI", "|p"},      {"PF", "p fission"}, {"P", "p"},
    {"T", "t"},           {"XNG", "xn|g"},      {"XNYP", "xnyp"},
};

// Nuclei written among the outgoing particles.
constexpr Replacement kTargets[] = {
    {"11C", "{+11}C"}, {"12C", "{+12}C"}, {"14C", "{+14}C"},     {"15O", "{+15}O"}, {"16O", "{+16}O"},
    {"17O", "{+17}O"}, {"18O", "{+18}O"}, {"208PB", "{+208}Pb"}, {"6LI", "{+6}Li"},
};

// Walks the table in order and returns the first entry whose `match` occurs at position i. Table
// order therefore sets precedence: "MU-" is listed before "MU" so that "MU-" becomes "|m{+-}"
// rather than "|m" followed by a lone minus. Returns null when nothing matches.
template <std::size_t N>
const Replacement* match_table(const Replacement (&table)[N], std::string_view s, std::size_t i) {
    for (const auto& r : table)
        if (has_at_ci(s, i, r.match)) return &r;
    return nullptr;
}

// Half-life units of a title's "(number unit)".
constexpr Replacement kTitleUnits[] = {
    {"Y", " y)"}, {"H", " h)"},   {"M", " min)"}, {"S", " s)"},   {"US", " |ms)"}, {"KY", " ky)"},
    {"D", " d)"}, {"MS", " ms)"}, {"NS", " ns)"}, {"PS", " ps)"}, {"FS", " fs)"},  {"AS", " as)"},
};

// A nuclide at position i (a digit): mass number and element. Appends its
// markup and returns the position after it, or returns i.
std::size_t title_nuclide(std::string_view s, std::size_t i, std::string& out) {
    // The end of the digit run decides the form: up to three digits are a plain mass number, and
    // exactly five digits may be the old NUCID form.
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
        // One or two letters after the digits are tried as a symbol with mass A, in symbol case
        // and padded with a blank. For example, "60CO" gives sym "Co", element_z accepts it, and
        // "{+60}Co" is appended. Three or more letters are not taken as a symbol.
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
    // Returning i unchanged tells title_markup that nothing was appended, and the digit run is
    // then copied verbatim.
    return i;
}

// The number of a title's "(number unit)": a limit word, then the number
// with exponent markup.
void append_title_number(std::string& out, std::string_view num) {
    // Every entry in kLimits ends in a blank, so a limit word matches only when it is followed by
    // a blank. Its markup is written first, and the rest is trimmed again before exponent_markup.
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
    // The loop stops after three letters, and the `n > 2` test returns for them. So a longer
    // lower-cased word is left alone, while a trailing "ab" becomes "Ab" and a trailing "x"
    // becomes "X".
    std::size_t b = out.size();
    while (b > 0 && is_alpha(out[b - 1]) && out.size() - b < 3) --b;
    const std::size_t n = out.size() - b;
    if (n == 0 || n > 2) return;
    if (b > 0 && (is_alpha(out[b - 1]) || out[b - 1] == '|')) return;  // part of a word or a Greek letter
    out[b] = to_upper(out[b]);
    if (n == 2) out[b + 1] = to_lower(out[b + 1]);
}

}  // namespace

// The output is built by a three-state scan: outside a reaction, the incoming particle after "(",
// and the outgoing particles after ",". Each branch below either consumes input and continues, or
// falls through to the final one-character copy. With `bold` set, the whole result is wrapped in
// "{B" ... "}".
std::string title_markup(std::string_view dsid, bool bold) {
    std::string out;
    out.reserve(dsid.size() * 2 + 4);
    if (bold) out += "{B";
    int state = 0;      // 0 outside a reaction, 1 incoming particle, 2 outgoing particles
    bool caps = false;  // after "^": upper case up to the next blank
    const std::size_t n = dsid.size();
    std::size_t i = 0;
    // Each pass consumes at least one character, because every `continue` path advances i.
    while (i < n) {
        const char c = dsid[i];
        // The blank itself is still handled below; it is only the caps mode that ends here.
        if (is_blank(c)) caps = false;

        // Digits are checked in every state. Among outgoing particles, the fixed nuclei in
        // kTargets are tried before the general nuclide parser, so "16O" gives "{+16}O".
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

        // The "^" itself is not copied. It switches the fallback copy to upper case until the next
        // blank.
        if (state == 0 && c == '^') {
            caps = true;
            ++i;
            continue;
        }

        // A "(" opens a reaction only when a comma comes before the next ")". "(P,N)" opens one;
        // "(5.271 Y)" does not. Before the "(" is written, the letters just emitted are put into
        // symbol case.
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
            // For example, "(5.271 Y)" gives inner "5.271 Y", unit "Y" and number "5.271". That is
            // a single number with a known unit, so "(" + exponent_markup("5.271") + " y)" is
            // written and i moves past ")". Anything that fails these tests goes on to the general
            // table and the fallback copy.
            if (rp != std::string_view::npos) {
                // "(5.271 Y)": a half-life. Only a single number (with an
                // optional limit word) is taken; "(1.2 S+3.4 S)" is copied.
                const std::string_view inner = dsid.substr(i + 1, rp - i - 1);
                const std::size_t ub = inner.rfind(' ');
                if (ub != std::string_view::npos) {
                    const std::string_view unit = inner.substr(ub + 1);
                    std::string_view num = trim(inner.substr(0, ub));
                    // Limit words are stripped here only to check that one number remains;
                    // append_title_number reads them again from the untrimmed inner text.
                    for (std::string_view lim : {"GT ", "GE ", "LT ", "LE ", "AP "})
                        if (has_at_ci(num, 0, lim)) num = trim(num.substr(3));
                    // In "(1.2 S+3.4 S)" the text before the last blank is "1.2 S+3.4", which
                    // contains a blank, so it is not single.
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
            // A comma ends the incoming particle. Incoming entries that end in "," (such as "A,"
            // giving "|a,") consume the comma themselves and switch the state too.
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
            // The ")" closes the reaction and returns to the outside state, where "(" and "^" are
            // recognised again.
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

        // Characters that no table matches are copied one by one. They are lower-cased unless caps
        // is on, which is why unmatched symbols can later need symbol_case_tail.
        out += caps ? to_upper(c) : to_lower(c);
        ++i;
    }
    if (bold) out += '}';
    return out;
}

}  // namespace kestrova::ensdf
