/*
 * Builds the chart database text from the NUBASE2020 and AME2020 tables. AME gives a mass map
 * keyed by (A, Z). Each accepted NUBASE line becomes a State holding "name op value" items for
 * half-life, spin, energies, masses, abundance, year, main decay mode and branches. Ground states
 * become Nuclides with their isomers attached, and those not yet observed are dropped unless
 * `options.all` is set. Decay links to alpha, beta- and beta+/EC daughters, and back to parents,
 * are drawn from the ground-state modes. Any refused line in either table stops the run with
 * nothing written; otherwise `out.dat`, `out.dcy` and `out.counts` are filled.
 */
#include "chart/chartdb_generator.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "ensdf/elements.hpp"

namespace kestrova::chart {

namespace {

// Source name given with every report made here.
constexpr const char* kCaption = "chartdb";
// NUBASE's year: 365.2422 days.
constexpr double kYear = 365.2422 * 86400.0;

// Strips spaces and tabs at both ends; a carriage return is stripped only at the end.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// Columns `from`..`to` (1-based, inclusive) of a line, trimmed; empty when
// the line is shorter.
std::string cols(std::string_view line, std::size_t from, std::size_t to) {
    // A line ending before `from` gives an empty string. A line ending inside the range is cut at
    // its end, so cols("12345", 3, 9) is "345".
    if (line.size() < from) return {};
    return trim(line.substr(from - 1, std::min(line.size(), to) - (from - 1)));
}

// Splits at '\n' and drops one trailing '\r' per line. A final newline adds no empty line, and
// empty text gives no lines.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string_view::npos) e = text.size();
        std::string_view l = text.substr(p, e - p);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        out.push_back(l);
        p = e + 1;
    }
    return out;
}

// Seven significant digits in %g form: 630 gives "630", and 2.6e-08 stays in exponent form.
std::string fmt(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// A number as the tables write it: "#" marks systematics, in place of the
// decimal point (AME) or after the number (NUBASE).
struct Num {
    bool ok = false;
    double v = 0;
    bool estimated = false;
    std::string text;  // as published, "#" removed
};

// Traces: "123#45" becomes 123.45 with `estimated` set, while "8.3#" and "28667#" simply lose the
// mark. `estimated` can be true while `ok` stays false. Only the prefix that strtod reads counts,
// so "5.2x" gives 5.2 with text "5.2".
Num parse_num(std::string s) {
    Num n;
    // Empty text and "*" give `ok` false.
    if (s.empty() || s == "*") return n;
    const std::size_t hash = s.find('#');
    if (hash != std::string::npos) {
        n.estimated = true;
        // "28667#" (AME: in place of the point) or "8.3#" (after the number)
        if (s.find('.') == std::string::npos && hash + 1 < s.size())
            s[hash] = '.';
        else
            s.erase(hash, 1);
        // Removes any '#' left after the first one.
        s.erase(std::remove(s.begin(), s.end(), '#'), s.end());
    }
    char* end = nullptr;
    n.v = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return n;
    n.ok = std::isfinite(n.v);
    n.text = s.substr(0, static_cast<std::size_t>(end - s.c_str()));
    return n;
}

// Seconds per unit, with years taken as kYear: "ms" gives 1e-3 and "ky" gives 1e3*kYear. An
// unknown unit gives -1, which callers test for.
double unit_seconds(const std::string& u) {
    static const std::map<std::string, double> units = {
        {"ys", 1e-24},       {"zs", 1e-21},        {"as", 1e-18},        {"fs", 1e-15},        {"ps", 1e-12},
        {"ns", 1e-9},        {"us", 1e-6},         {"ms", 1e-3},         {"s", 1.0},           {"m", 60.0},
        {"h", 3600.0},       {"d", 86400.0},       {"y", kYear},         {"ky", 1e3 * kYear},  {"My", 1e6 * kYear},
        {"Gy", 1e9 * kYear}, {"Ty", 1e12 * kYear}, {"Py", 1e15 * kYear}, {"Ey", 1e18 * kYear}, {"Zy", 1e21 * kYear},
        {"Yy", 1e24 * kYear}};
    const auto it = units.find(u);
    return it == units.end() ? -1.0 : it->second;
}

// Decay-mode categories, numbered as the DM field writes them.
enum Category {
    kNone = -1,
    kStable = 0,
    kBm = 1,
    kBpEc = 2,
    kAlpha = 3,
    kProton = 4,
    kNeutron = 5,
    kSF = 6,
    kIT = 7,
    kCluster = 8,
    kDoubleBeta = 9,
    kLight = 10
};

// A NUBASE decay token, the branch field it is written to, and its category.
struct ModeInfo {
    const char* token;
    const char* field;
    Category cat;
};

// Tokens are matched whole. "B+" and "EC+B+" share BRbp; when two modes of one line share a field,
// the branch step writes only the first.
const ModeInfo kModes[] = {
    {"B-", "BRbm", kBm},           {"B-n", "BRbmn", kBm},         {"B-2n", "BRbmnn", kBm},   {"B-3n", "BRbmnnn", kBm},
    {"B-4n", "BRbmnnnn", kBm},     {"B-p", "BRbmp", kBm},         {"B-d", "BRbmd", kBm},     {"B-t", "BRbmt", kBm},
    {"B-A", "BRbma", kBm},         {"B-SF", "BRbmsf", kBm},       {"B+", "BRbp", kBpEc},     {"EC+B+", "BRbp", kBpEc},
    {"EC", "BRec", kBpEc},         {"e+", "BRep", kBpEc},         {"B+p", "BRbpp", kBpEc},   {"B+2p", "BRbppp", kBpEc},
    {"B+3p", "BRbpppp", kBpEc},    {"B+A", "BRbpa", kBpEc},       {"B+pA", "BRbppa", kBpEc}, {"B+SF", "BRbpsf", kBpEc},
    {"2B-", "BRbbm", kDoubleBeta}, {"2B+", "BRbbp", kDoubleBeta}, {"A", "BRa", kAlpha},      {"IT", "BRit", kIT},
    {"SF", "BRsf", kSF},           {"p", "BRp", kProton},         {"2p", "BRpp", kProton},   {"3p", "BRppp", kProton},
    {"n", "BRn", kNeutron},        {"2n", "BRnn", kNeutron},      {"3n", "BRnnn", kNeutron}, {"d", "BRd", kLight},
    {"3H", "BRt", kLight},         {"3He", "BRhe", kLight},
};

// Header lines: every field with its description.
const std::pair<const char*, const char*> kFields[] = {
    {"T", "half-life in seconds (stable, limits < >, ~ systematics, ? unknown)"},
    {"dT", "half-life uncertainty in seconds"},
    {"Thalf", "half-life as published (display only)"},
    {"J", "spin and parity"},
    {"Ex", "excitation energy in keV"},
    {"ME", "mass excess in keV"},
    {"dME", "mass excess uncertainty in keV"},
    {"BEA", "binding energy per nucleon in keV"},
    {"Sn", "neutron separation energy in keV"},
    {"Sp", "proton separation energy in keV"},
    {"S2n", "two-neutron separation energy in keV"},
    {"S2p", "two-proton separation energy in keV"},
    {"Qa", "alpha-decay Q value in keV"},
    {"Qbm", "beta-minus decay Q value in keV"},
    {"Qec", "electron-capture Q value in keV"},
    {"Abund", "isotopic abundance in percent"},
    {"Year", "year of discovery"},
    {"DM",
     "main decay mode: 0 stable, 1 beta-, 2 beta+/EC, 3 alpha, 4 p, 5 n, 6 SF, 7 IT, 8 cluster, "
     "9 double beta, 10 d/t/3He"},
    {"Decay", "decay modes as published (display only)"},
    {"BRbm", "branch beta- in percent"},
    {"BRbmn", "branch beta- n in percent"},
    {"BRbmnn", "branch beta- 2n in percent"},
    {"BRbmnnn", "branch beta- 3n in percent"},
    {"BRbmnnnn", "branch beta- 4n in percent"},
    {"BRbmp", "branch beta- p in percent"},
    {"BRbmd", "branch beta- d in percent"},
    {"BRbmt", "branch beta- t in percent"},
    {"BRbma", "branch beta- alpha in percent"},
    {"BRbmsf", "branch beta- delayed fission in percent"},
    {"BRbp", "branch beta+ and EC in percent"},
    {"BRec", "branch EC part in percent"},
    {"BRep", "branch e+ part in percent"},
    {"BRbpp", "branch beta+ p in percent"},
    {"BRbppp", "branch beta+ 2p in percent"},
    {"BRbpppp", "branch beta+ 3p in percent"},
    {"BRbpa", "branch beta+ alpha in percent"},
    {"BRbppa", "branch beta+ p alpha in percent"},
    {"BRbpsf", "branch beta+ delayed fission in percent"},
    {"BRbbm", "branch double beta- in percent"},
    {"BRbbp", "branch double beta+ in percent"},
    {"BRa", "branch alpha in percent"},
    {"BRit", "branch isomeric transition in percent"},
    {"BRsf", "branch spontaneous fission in percent"},
    {"BRp", "branch p in percent"},
    {"BRpp", "branch 2p in percent"},
    {"BRppp", "branch 3p in percent"},
    {"BRn", "branch n in percent"},
    {"BRnn", "branch 2n in percent"},
    {"BRnnn", "branch 3n in percent"},
    {"BRd", "branch d in percent"},
    {"BRt", "branch 3H in percent"},
    {"BRhe", "branch 3He in percent"},
    {"BRcl", "branch cluster emission in percent (largest)"},
};

// True for a leading digit plus any letter, as in "14C" or "24Ne". It is consulted only for names
// not in kModes, since "2p" would pass too.
bool is_cluster(const std::string& name) {
    if (name.empty() || name[0] < '0' || name[0] > '9') return false;
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return false;
}

struct Mode {
    std::string name;
    char op = '?';      // '=', '<', '>', '~', '?'
    std::string value;  // number text, "#" removed
    // Seen: every form but a bare "?" ("B+ ?": energetically allowed, not
    // observed); "B+=?" is observed with an unknown branch.
    bool observed = false;
    // BR field name; empty when the name maps to no branch.
    std::string field;
    Category cat = kNone;
};

// The decay field of a NUBASE line: modes, and the abundance.
void parse_modes(std::string br, std::vector<Mode>& modes, Mode& abundance, bool& has_abundance) {
    // Bracket notes such as "[gs=0,m=100]" are dropped.
    for (std::size_t b; (b = br.find('[')) != std::string::npos;) {
        // An unclosed '[' drops the rest of the field.
        const std::size_t e = br.find(']', b);
        br.erase(b, e == std::string::npos ? std::string::npos : e - b + 1);
    }
    std::vector<std::string> pieces;
    std::size_t p = 0;
    // The `<=` takes the text after the last ';' as well; empty pieces are skipped.
    while (p <= br.size()) {
        std::size_t e = br.find(';', p);
        if (e == std::string::npos) e = br.size();
        std::string piece = trim(std::string_view(br).substr(p, e - p));
        // "B+p ? 2p ?": a missing ";" after a question mark.
        for (std::size_t q; (q = piece.find('?')) != std::string::npos && q + 1 < piece.size();) {
            // Splits "B+p ? 2p ?" into "B+p ?" and "2p ?"; a '?' at the end of a piece ends the
            // loop.
            std::string rest = trim(std::string_view(piece).substr(q + 1));
            pieces.push_back(trim(std::string_view(piece).substr(0, q + 1)));
            piece = rest;
        }
        if (!piece.empty()) pieces.push_back(piece);
        p = e + 1;
    }
    for (const auto& piece : pieces) {
        Mode m;
        std::size_t k = 0;
        while (k < piece.size() && std::string_view(" =<>~?").find(piece[k]) == std::string_view::npos) ++k;
        m.name = piece.substr(0, k);
        std::string rest = trim(std::string_view(piece).substr(k));
        if (m.name.empty()) continue;
        m.op = '?';
        // A '=' may be followed by '~', '<' or '>', which then replaces it, so "B-=~50" gives op
        // '~' and value "50".
        if (!rest.empty() && rest[0] == '=') {
            rest = trim(std::string_view(rest).substr(1));
            m.op = '=';
            if (!rest.empty() && (rest[0] == '~' || rest[0] == '<' || rest[0] == '>')) {
                m.op = rest[0];
                rest = trim(std::string_view(rest).substr(1));
            }
        } else if (!rest.empty() && (rest[0] == '<' || rest[0] == '>' || rest[0] == '~')) {
            m.op = rest[0];
            rest = trim(std::string_view(rest).substr(1));
        }
        // Set before the value is checked, so "B+=?" stays observed while its op falls back to
        // '?'.
        m.observed = m.op != '?';
        if (rest.empty() || rest[0] == '?') {
            m.op = '?';
        } else {
            // Only the first word is the value, and an uncertainty after a space is ignored:
            // "A=99.8 3" gives "99.8".
            const std::string word = rest.substr(0, rest.find(' '));
            const Num n = parse_num(word);
            if (!n.ok) {
                m.op = '?';
            } else {
                m.value = n.text;
                if (n.estimated && m.op == '=') m.op = '~';
            }
        }
        // IS carries the abundance, not a decay. It is kept only when it has a value, and a later
        // IS replaces an earlier one.
        if (m.name == "IS") {
            if (m.op != '?') {
                abundance = m;
                has_abundance = true;
            }
            continue;
        }
        // Tokens are distinct, so at most one entry matches.
        for (const auto& info : kModes)
            if (m.name == info.token) {
                m.field = info.field;
                m.cat = info.cat;
            }
        if (m.cat == kNone && is_cluster(m.name)) {
            m.field = "BRcl";
            m.cat = kCluster;
        }
        modes.push_back(m);
    }
}

// The main mode among `modes`: the largest measured branch; "?" modes count
// below measured ones unless the measured ones add up to less than 50 %.
const Mode* main_mode(const std::vector<Mode>& modes) {
    // Example: for "A=30;B+ ?" the measured sum is 30, below 50, so B+ is returned; "A=60;B+ ?"
    // returns A. With no measured mode the first categorized one is returned, or null when none is
    // categorized. Ties go to the earlier mode, and limits such as "<5" count with their number.
    const Mode* first = nullptr;
    const Mode* first_unknown = nullptr;
    const Mode* best = nullptr;
    double largest = -1, sum = 0;
    for (const auto& m : modes) {
        if (m.cat == kNone) continue;
        if (!first) first = &m;
        if (m.op == '?') {
            if (!first_unknown) first_unknown = &m;
            continue;
        }
        const double v = std::atof(m.value.c_str());
        sum += v;
        if (v > largest) {
            largest = v;
            best = &m;
        }
    }
    if (!best) return first;
    if (first_unknown && sum < 50) return first_unknown;
    return best;
}

// Reports the first kMaxLineReports refused lines of a table, counts the rest.
class LineRefusals {
public:
    LineRefusals(DiagnosticSink& sink, const char* table) : sink_(sink), table_(table) {}
    void refuse(std::size_t index, const std::string& why) {
        // Counting goes on past the limit. Each report carries the 1-based line number both in its
        // text and as the line argument.
        if (++count_ <= kMaxLineReports)
            sink_.report(kCaption, std::string(table_) + " line " + std::to_string(index + 1) + " " + why,
                         Severity::Error, static_cast<long>(index + 1));
    }
    int count() const { return count_; }
    // The closing message; false when lines were refused.
    bool finish() {
        // Called after the table's last line; any refusal fails the whole generation.
        if (count_ == 0) return true;
        std::string text = std::to_string(count_) + " lines of the " + table_ + " table cannot be read";
        if (count_ > kMaxLineReports)
            text += " (" + std::to_string(count_ - kMaxLineReports) + " more than reported above)";
        sink_.report(kCaption, text + "; no database is written");
        return false;
    }

private:
    DiagnosticSink& sink_;
    const char* table_;
    int count_ = 0;
};

// Empty text is not digits.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why a data line of the NUBASE2020 table cannot be read; empty when it can.
std::string nubase_line_problem(std::string_view l) {
    // Checks run in column order and the first failure becomes the message. Column 4 must be a
    // space between A and ZZZi.
    if (l.size() < 75) return "is cut short (" + std::to_string(l.size()) + " characters)";
    if (!all_digits(l.substr(0, 3)) || l[3] != ' ' || !all_digits(l.substr(4, 4)))
        return "has no mass number and ZZZi in columns 1-8";
    // A comes from columns 1-3 and Z from columns 5-7; column 8 is the isomer digit.
    const int a = std::atoi(std::string(l.substr(0, 3)).c_str());
    const int z = std::atoi(std::string(l.substr(4, 3)).c_str());
    const std::string name = cols(l, 12, 16);
    std::size_t k = 0;
    while (k < name.size() && name[k] >= '0' && name[k] <= '9') ++k;
    // The neutron (Z=0) is named "n". Letters compare case-insensitively, so "208PB" matches Pb.
    const std::string symbol = z == 0 ? "n" : ensdf::element_symbol(z);
    std::string letters = name.substr(k);
    bool same = letters.size() == symbol.size();
    for (std::size_t i = 0; same && i < letters.size(); ++i)
        same =
            std::tolower(static_cast<unsigned char>(letters[i])) == std::tolower(static_cast<unsigned char>(symbol[i]));
    // The leading digits must spell A exactly, as "208" in "208Pb" for A=208.
    if (a == 0 || z > a || name.substr(0, k) != std::to_string(a) || !same)
        return "names another nuclide in columns 12-16 (\"" + name + "\") than A=" + std::to_string(a) +
               ", Z=" + std::to_string(z);
    // A level that does not exist ("non-exist" in the excitation energy) has no mass.
    if (!parse_num(cols(l, 19, 31)).ok && cols(l, 43, 54).find("non-exist") == std::string::npos)
        return "has no mass excess in columns 19-31";
    // An empty, "stbl" or "p-unst" half-life needs no number. Anything else, after an optional
    // '<', '>' or '~', needs a number and a known unit in columns 79-80.
    const std::string t = cols(l, 70, 78);
    if (!t.empty() && t != "stbl" && t != "p-unst") {
        std::string num = t;
        if (num[0] == '<' || num[0] == '>' || num[0] == '~') num = trim(std::string_view(num).substr(1));
        if (!parse_num(num).ok || unit_seconds(cols(l, 79, 80)) < 0)
            return "has no half-life in columns 70-80 (\"" + cols(l, 70, 80) + "\")";
    }
    const std::string year = cols(l, 115, 118);
    if (!year.empty() && (year.size() != 4 || !all_digits(year))) return "has no year in columns 115-118";
    // Every ground state has its decay modes (or abundance) from column 120 on.
    if (l[7] == '0' && l.size() < 121) return "is cut short before its decay modes (column 120)";
    return {};
}

// op_item("Abund", '=', "99.9885") gives "Abund=99.9885"; any '?' op gives "name=?".
std::string op_item(const std::string& name, char op, const std::string& value) {
    if (op == '?') return name + "=?";
    return name + std::string(1, op) + value;
}

// One accepted NUBASE line, ground state or isomer, with its finished item list.
struct State {
    int a = 0, z = 0;
    int iso = 0;  // NUBASE i digit
    // Column 17, the flag that tells isomers from IAS and other levels.
    char s = ' ';
    std::string symbol;
    std::vector<std::string> items;
    bool stable = false;
    std::vector<Mode> modes;
    // True when the line gives a discovery year.
    bool observed = false;
};

struct Nuclide {
    int a = 0, z = 0;
    // One-letter symbols are padded with a space.
    std::string label_base;  // "208Pb", "12C "
    State ground;
    std::vector<State> isomers;
    bool kept = false;
    // Each slot holds A*1000+Z of the related nuclide, or 0 when there is none. Slots 0-2 are
    // parents and 3-5 daughters, each trio ordered alpha, beta-, beta+/EC.
    int links[6] = {0, 0, 0, 0, 0, 0};  // apar, bpar, epar, adau, bdau, edau
};

// Gives "208Pb(Z=82)" for the ground state and "208Pb(Z=82,1)" for the first listed isomer; the
// number is the isomer's place in `isomers`, not NUBASE's i digit.
std::string label(const Nuclide& n, int isomer) {
    std::string l = n.label_base + "(Z=" + std::to_string(n.z);
    if (isomer > 0) l += "," + std::to_string(isomer);
    return l + ")";
}

bool parse_ame(std::string_view ame, std::map<std::pair<int, int>, AmeMass>& masses, DiagnosticSink& sink) {
    const auto lines = split_lines(ame);
    std::size_t start = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].substr(0, 4) == "1N-Z") {
            // Data begin two lines below the "1N-Z" header, skipping the line right after it.
            start = i + 2;
            break;
        }
    if (start >= lines.size()) {
        sink.report(kCaption, "the AME table has no \"1N-Z\" header line");
        return false;
    }
    LineRefusals refused(sink, "AME");
    for (std::size_t i = start; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        if (trim(l).empty()) continue;
        // Mass lines have "B-" in columns 80-81; any other non-blank line after the header is
        // refused.
        if (l.size() < 81 || l.substr(79, 2) != "B-") {
            refused.refuse(i, "is not a mass line");
            continue;
        }
        const std::string zs = cols(l, 10, 14), as = cols(l, 15, 19);
        const int z = std::atoi(zs.c_str());
        const int a = std::atoi(as.c_str());
        const Num me = parse_num(cols(l, 29, 42));
        const Num dme = parse_num(cols(l, 43, 54));
        const Num bea = parse_num(cols(l, 55, 67));
        if (!all_digits(zs) || !all_digits(as) || a == 0 || z > a) {
            refused.refuse(i, "has no Z and A in columns 10-19");
            continue;
        }
        if (!me.ok) {
            refused.refuse(i, "has no mass excess in columns 29-42");
            continue;
        }
        AmeMass m;
        m.me = me.v;
        // A missing uncertainty becomes 0 and a missing BEA is flagged, but a line without a mass
        // excess is refused.
        m.dme = dme.ok ? dme.v : 0;
        m.estimated = me.estimated;
        m.bea = bea.v;
        m.bea_known = bea.ok;
        // A repeated (A, Z) keeps the later line.
        masses[{a, z}] = m;
    }
    if (!refused.finish()) return false;
    if (masses.empty()) {
        sink.report(kCaption, "the AME table holds no masses");
        return false;
    }
    // Nothing left: the end of 1H's proton separation and 4He's alpha decay.
    masses[{0, 0}] = AmeMass{};
    return true;
}

}  // namespace

// The category number of the field's main mode, as written to DM: "A=100" gives 3. Returns -1 when
// no mode maps to a category.
int MainDecayMode(std::string_view decay_field) {
    std::vector<Mode> modes;
    Mode abundance;
    bool has_abundance = false;
    parse_modes(std::string(decay_field), modes, abundance, has_abundance);
    const Mode* m = main_mode(modes);
    return m ? static_cast<int>(m->cat) : -1;
}

bool GenerateChartDB(std::string_view nubase, std::string_view ame, const GeneratorOptions& options, GeneratedDB& out,
                     DiagnosticSink& sink) {
    // One sink takes the AME reports as well.
    return GenerateChartDB(nubase, ame, options, out, sink, sink);
}

bool GenerateChartDB(std::string_view nubase, std::string_view ame, const GeneratorOptions& options, GeneratedDB& out,
                     DiagnosticSink& sink, DiagnosticSink& ame_sink) {
    // Every failure returns before anything is written, so `out` stays empty when false is
    // returned.
    out = GeneratedDB{};
    std::map<std::pair<int, int>, AmeMass> masses;
    // AME is read first; its errors go to `ame_sink` and stop the run.
    if (!parse_ame(ame, masses, ame_sink)) return false;

    const auto lines = split_lines(nubase);
    bool header = false;
    // Either the "# Nubase2020" title or a '#' line naming columns 115:118 counts as the layout.
    for (const auto& l : lines)
        if (l.rfind("# Nubase2020", 0) == 0 || (l.rfind("#", 0) == 0 && l.find("115:118") != std::string_view::npos))
            header = true;
    if (!header) {
        sink.report(kCaption, "the NUBASE table is not the NUBASE2020 layout (no \"#\" header with its columns)");
        return false;
    }

    std::vector<Nuclide> nuclides;
    std::map<std::pair<int, int>, std::size_t> index;
    LineRefusals refused(sink, "NUBASE");
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::string_view l = lines[li];
        // Refused lines are counted and the scan goes on, so every refusal is reported before the
        // run fails.
        if (trim(l).empty() || l[0] == '#') continue;
        if (const std::string why = nubase_line_problem(l); !why.empty()) {
            refused.refuse(li, why);
            continue;
        }
        State st;
        st.a = std::atoi(cols(l, 1, 3).c_str());
        const std::string zzzi = cols(l, 5, 8);
        if (zzzi.size() != 4) continue;
        st.z = std::atoi(zzzi.substr(0, 3).c_str());
        st.iso = zzzi[3] - '0';
        // Column 17, read only when the line reaches it.
        st.s = l.size() >= 17 ? l[16] : ' ';
        std::string name = cols(l, 12, 16);
        std::string sym;
        for (char c : name)
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) sym += c;
        st.symbol = sym;
        const std::string exc = cols(l, 43, 54);
        const std::string year = cols(l, 115, 118);
        // Observed means the line has a discovery year.
        st.observed = !year.empty();
        const bool ground = st.iso == 0;
        if (!ground) {
            if (std::string_view("mnpqrx").find(st.s) == std::string_view::npos) continue;  // IAS, levels
            if (exc.find("non-exist") != std::string::npos) continue;
        }

        // Half-life.
        std::string t = cols(l, 70, 78), unit = cols(l, 79, 80), dt = cols(l, 82, 88);
        // The half-life operator stays '=' unless a leading '<', '>' or '~' or a systematics mark
        // changes it.
        char top = '=';
        std::string tval, thalf, dtval;
        bool have_t = true;
        if (t == "stbl") {
            st.stable = true;
            tval = "stable";
            thalf = "stable";
        } else if (t.empty() || t == "p-unst") {
            // "<26 ns", ">300 ns" or "~40ns" in the uncertainty column stand for the half-life.
            if (!dt.empty() && (dt[0] == '<' || dt[0] == '>' || dt[0] == '~')) {
                top = dt[0];
                std::string rest = trim(std::string_view(dt).substr(1));
                std::size_t k = 0;
                // The number runs up to the first character that cannot belong to it, and the rest
                // is the unit. "<26 ns" gives op '<', 2.6e-08 s and Thalf "<26ns".
                while (k < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[k])) || rest[k] == '.' ||
                                           rest[k] == 'e' || rest[k] == '-' || rest[k] == '+'))
                    ++k;
                const Num n = parse_num(rest.substr(0, k));
                const double f = unit_seconds(trim(std::string_view(rest).substr(k)));
                if (n.ok && f > 0) {
                    tval = fmt(n.v * f);
                    thalf = dt;
                    thalf.erase(std::remove(thalf.begin(), thalf.end(), ' '), thalf.end());
                } else {
                    have_t = false;
                }
            } else {
                have_t = false;
            }
        } else {
            std::string num = t;
            if (num[0] == '<' || num[0] == '>' || num[0] == '~') {
                top = num[0];
                num = trim(std::string_view(num).substr(1));
            }
            const Num n = parse_num(num);
            const double f = unit_seconds(unit);
            if (n.ok && f > 0) {
                // An estimated exact value is written with '~'.
                if (n.estimated && top == '=') top = '~';
                tval = fmt(n.v * f);
                thalf = t + " " + unit;
                // dT is written only for an exact value whose uncertainty column is a single
                // number. t "10.5", unit "m" and dt "0.3" give T=630, dT=18 and Thalf "10.5 m"; an
                // asymmetric "+3-2" stops strtod early and gives no dT.
                if (top == '=') {
                    char* end = nullptr;
                    const double d = std::strtod(dt.c_str(), &end);
                    if (!dt.empty() && end && *end == '\0') dtval = fmt(d * f);
                }
            } else {
                have_t = false;
            }
        }
        if (!ground && !have_t) continue;  // a level without a half-life
        // A ground state not yet observed stays while one of its isomers may be.
        if (!ground && !st.observed && !options.all) continue;

        std::vector<std::string>& items = st.items;
        // Items keep a fixed order: half-life, spin, Ex, masses, abundance, year, DM, Decay, then
        // the branches.
        if (have_t) {
            items.push_back("T" + std::string(1, top) + tval);
            if (!dtval.empty()) items.push_back("dT=" + dtval);
            items.push_back("Thalf=" + thalf);
        } else {
            items.push_back("T=?");
            items.push_back("Thalf=?");
        }
        // Columns 89-102 hold the spin. '*' is dropped and '#' turns the operator to '~', so "2+#"
        // gives "J~2+".
        std::string j = cols(l, 89, 102);
        char jop = '=';
        j.erase(std::remove(j.begin(), j.end(), '*'), j.end());
        if (j.find('#') != std::string::npos) {
            jop = '~';
            j.erase(std::remove(j.begin(), j.end(), '#'), j.end());
        }
        j = trim(j);
        items.push_back(j.empty() ? "J=?" : "J" + std::string(1, jop) + j);
        // An isomer gets its published excitation text, with '~' when estimated; an unreadable
        // value gives no Ex item.
        if (ground) {
            items.push_back("Ex=0");
        } else {
            const Num e = parse_num(exc);
            if (e.ok) items.push_back(std::string("Ex") + (e.estimated ? "~" : "=") + e.text);
        }
        // Masses: AME2020 for ground states, NUBASE for isomers.
        const auto am = masses.find({st.a, st.z});
        // AME masses serve only ground states found in AME. Other ground states and all isomers
        // take NUBASE columns 19-31.
        if (ground && am != masses.end()) {
            const AmeMass& m = am->second;
            items.push_back(std::string("ME") + (m.estimated ? "~" : "=") + fmt(m.me));
            if (!m.estimated) items.push_back("dME=" + fmt(m.dme));
            if (m.bea_known) items.push_back(std::string("BEA") + (m.estimated ? "~" : "=") + fmt(m.bea));
            const AmeMass* mn = nullptr;
            const AmeMass* mh = nullptr;
            const AmeMass* mhe = nullptr;
            // Partner masses are the neutron (1,0), 1H (1,1) and 4He (4,2); a missing one
            // suppresses the items that need it.
            if (auto it = masses.find({1, 0}); it != masses.end()) mn = &it->second;
            if (auto it = masses.find({1, 1}); it != masses.end()) mh = &it->second;
            if (auto it = masses.find({4, 2}); it != masses.end()) mhe = &it->second;
            // An item is estimated when either mass of the pair is; the added particle's own flag
            // is not consulted. For Sn with ME(A,Z) = -100, ME(A-1,Z) = -95 and a neutron at 8071,
            // the result is -95 + 8071 + 100 = 8076.
            auto diff = [&](const char* field, int da, int dz, double extra, bool extra_ok, int sign) {
                // sign +1: M(A+da, Z+dz) + extra - M(A, Z); -1: M(A, Z) - M(A+da, Z+dz) - extra
                const auto other = masses.find({st.a + da, st.z + dz});
                if (other == masses.end() || !extra_ok) return;
                const double v = sign > 0 ? other->second.me + extra - m.me : m.me - other->second.me - extra;
                const bool est = m.estimated || other->second.estimated;
                items.push_back(std::string(field) + (est ? "~" : "=") + fmt(v));
            };
            diff("Sn", -1, 0, mn ? mn->me : 0, mn != nullptr, +1);
            diff("Sp", -1, -1, mh ? mh->me : 0, mh != nullptr, +1);
            diff("S2n", -2, 0, mn ? 2 * mn->me : 0, mn != nullptr, +1);
            diff("S2p", -2, -2, mh ? 2 * mh->me : 0, mh != nullptr, +1);
            diff("Qa", -4, -2, mhe ? mhe->me : 0, mhe != nullptr, -1);
            // No particle is involved here, so Qbm = M(A,Z) - M(A,Z+1) and Qec = M(A,Z) -
            // M(A,Z-1).
            diff("Qbm", 0, +1, 0, true, -1);
            diff("Qec", 0, -1, 0, true, -1);
        } else {
            const Num me = parse_num(cols(l, 19, 31));
            if (me.ok) {
                items.push_back(std::string("ME") + (me.estimated ? "~" : "=") + me.text);
                const Num dme = parse_num(cols(l, 32, 42));
                // An estimated mass excess gets no dME.
                if (!me.estimated && dme.ok) items.push_back("dME=" + dme.text);
            }
        }
        // Decay modes and abundance.
        Mode abundance;
        bool has_abundance = false;
        // The decay field starts at column 120; a shorter line gives no modes.
        parse_modes(l.size() >= 120 ? std::string(l.substr(119)) : std::string(), st.modes, abundance, has_abundance);
        if (has_abundance) items.push_back(op_item("Abund", abundance.op, abundance.value));
        if (!year.empty()) items.push_back("Year=" + year);
        // The main mode.
        if (st.stable) {
            items.push_back("DM=0");
        } else {
            const Mode* main = main_mode(st.modes);
            bool any_known = false;
            // DM uses '=' only when at least one categorized mode has a number or a limit. A main
            // mode chosen among bare '?' modes is written with '~'.
            for (const auto& m : st.modes)
                if (m.cat != kNone && m.op != '?') any_known = true;
            if (main)
                items.push_back(std::string("DM") + (any_known ? "=" : "~") + std::to_string(main->cat));
            else
                items.push_back("DM=?");
        }
        if (!st.modes.empty()) {
            // The modes as read, joined by ',', as in "Decay=A=30,B+ ?".
            std::string d = "Decay=";
            for (std::size_t k = 0; k < st.modes.size(); ++k) {
                const Mode& m = st.modes[k];
                if (k) d += ",";
                d += m.op == '?' ? m.name + " ?" : m.name + std::string(1, m.op) + m.value;
            }
            items.push_back(d);
        }
        // One item per BR field, in order of first appearance. The first mode wins a shared field,
        // except for BRcl, where a measured cluster mode replaces a '?' one or a smaller value.
        // The pointers aim into st.modes, which is left untouched until the items are built.
        std::vector<std::pair<std::string, const Mode*>> branches;
        for (const auto& m : st.modes) {
            if (m.field.empty()) continue;
            auto it = std::find_if(branches.begin(), branches.end(), [&](auto& b) { return b.first == m.field; });
            if (it == branches.end()) {
                branches.emplace_back(m.field, &m);
            } else if (m.field == "BRcl" && m.op != '?' &&
                       (it->second->op == '?' || std::atof(m.value.c_str()) > std::atof(it->second->value.c_str()))) {
                it->second = &m;
            }
        }
        for (const auto& [field, m] : branches) items.push_back(op_item(field, m->op, m->value));

        if (ground) {
            Nuclide n;
            n.a = st.a;
            n.z = st.z;
            // One-letter symbols are padded: "12C ".
            n.label_base = std::to_string(st.a) + (st.symbol.size() == 1 ? st.symbol + " " : st.symbol);
            n.ground = std::move(st);
            index[{n.a, n.z}] = nuclides.size();
            nuclides.push_back(std::move(n));
        } else {
            // Isomers attach only to a ground line that came earlier in the table.
            const auto it = index.find({st.a, st.z});
            if (it == index.end()) continue;  // an isomer of a nuclide not on the chart
            nuclides[it->second].isomers.push_back(std::move(st));
        }
    }
    // Any refused NUBASE line fails here, before links or output are made.
    if (!refused.finish()) return false;
    // Nuclides known only through an isomer keep their ground-state line;
    // the others not yet observed go.
    if (!options.all) {
        std::vector<Nuclide> kept;
        for (auto& n : nuclides)
            if (n.ground.observed || !n.isomers.empty()) kept.push_back(std::move(n));
        nuclides = std::move(kept);
        index.clear();
        for (std::size_t k = 0; k < nuclides.size(); ++k) index[{nuclides[k].a, nuclides[k].z}] = k;
    }
    if (nuclides.empty()) {
        sink.report(kCaption, "the NUBASE table holds no nuclides");
        return false;
    }

    // Decay links from the ground-state modes.
    auto find = [&](int a, int z) -> Nuclide* {
        // Returns a pointer into `nuclides`, valid only until the vector is reordered by the sort
        // below.
        const auto it = index.find({a, z});
        return it == index.end() ? nullptr : &nuclides[it->second];
    };
    struct Link {
        Nuclide* from;
        Nuclide* to;
        int kind;
        bool doubled;
    };  // kind 0 a, 1 b, 2 e
    std::vector<Link> links;
    for (auto& n : nuclides) {
        // Stable nuclides, and those with no categorized mode, get no daughter links.
        if (n.ground.stable) continue;
        const Mode* main = main_mode(n.ground.modes);
        if (!main) continue;
        // A link needs an observed branch: a number, a limit, an estimate or
        // "=?", never a bare "?" (a decay that is only energetically possible).
        bool kinds[3] = {false, false, false};
        bool doubled = false;
        // With double beta as the main mode, only the double-beta link of the observed kind is
        // drawn, plus alpha when observed; single-step beta links are not drawn for such a
        // nuclide.
        if (main->cat == kDoubleBeta) {
            doubled = main->observed;
            kinds[main->name == "2B-" ? 1 : 2] = doubled;
            for (const auto& m : n.ground.modes)
                if (m.cat == kAlpha && m.observed) kinds[0] = true;
        } else {
            for (const auto& m : n.ground.modes) {
                if (!m.observed) continue;
                if (m.cat == kAlpha) kinds[0] = true;
                if (m.cat == kBm) kinds[1] = true;
                if (m.cat == kBpEc) kinds[2] = true;
            }
        }
        // A double-beta daughter sits two charges away: Z+2 for 2B-, Z-2 for 2B+.
        const int step = doubled ? 2 : 1;
        // For 238U (Z=92), the alpha target is (234, 90), stored as 234090.
        const std::pair<int, int> targets[3] = {{n.a - 4, n.z - 2}, {n.a, n.z + step}, {n.a, n.z - step}};
        for (int k = 0; k < 3; ++k) {
            if (!kinds[k]) continue;
            Nuclide* d = find(targets[k].first, targets[k].second);
            if (!d) continue;  // a daughter not on the chart
            n.links[3 + k] = d->a * 1000 + d->z;
            links.push_back({&n, d, k, doubled && k > 0});
        }
    }
    // Parents: the single-step parent wins over a double-beta one.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& lk : links) {
            if (lk.doubled != (pass == 1)) continue;
            int& slot = lk.to->links[lk.kind];
            if (slot == 0) slot = lk.from->a * 1000 + lk.from->z;
        }

    // Sorting by A, then Z, must come after every use of the Link pointers, which it would
    // invalidate; the link slots hold numbers, so they survive it.
    std::sort(nuclides.begin(), nuclides.end(),
              [](const Nuclide& x, const Nuclide& y) { return x.a != y.a ? x.a < y.a : x.z < y.z; });

    // nerith.dat
    std::string& dat = out.dat;
    dat += "Chart database nerith: ground states and isomers of the observed nuclides.\n";
    dat +=
        "Half-lives, spins, isomers, decay modes, abundances and discovery years: NUBASE2020, "
        "F.G. Kondev et al., Chin. Phys. C 45, 030001 (2021).\n";
    dat +=
        "Masses, binding energies, separation energies and Q values: AME2020, "
        "M. Wang et al., Chin. Phys. C 45, 030003 (2021).\n";
    dat += "Energies in keV, half-lives in seconds, branches in percent; generated by kestrova-cli chartdb.\n";
    // No prose line above may contain ']', since the checker takes the first such line as the end
    // of the header.
    dat += "[\n";
    for (const auto& [name, desc] : kFields) {
        dat += name;
        dat += "=";
        dat += desc;
        dat += "\n";
        ++out.counts.fields;
    }
    dat += "]\n";
    for (const auto& n : nuclides) {
        // Each line is "label:item;item...", for example "208Pb(Z=82):T=stable;Thalf=stable;...".
        auto write = [&](const State& st, int iso) {
            dat += label(n, iso);
            dat += ":";
            for (std::size_t k = 0; k < st.items.size(); ++k) {
                if (k) dat += ";";
                dat += st.items[k];
            }
            dat += "\n";
        };
        write(n.ground, 0);
        ++out.counts.nuclides;
        // Isomers are numbered 1, 2, ... in the order they were attached.
        int k = 0;
        for (const auto& iso : n.isomers) {
            write(iso, ++k);
            ++out.counts.isomers;
        }
    }

    // nerith.dcy
    static const char* kKeys[6] = {"apar", "bpar", "epar", "adau", "bdau", "edau"};
    // Parallel to kKeys: each written key adds one to its count.
    int* tally[6] = {&out.counts.apar, &out.counts.bpar, &out.counts.epar,
                     &out.counts.adau, &out.counts.bdau, &out.counts.edau};
    // Only nuclides with at least one link get a line, such as "238U (Z=92);adau=234090".
    for (const auto& n : nuclides) {
        std::string line;
        for (int k = 0; k < 6; ++k) {
            if (!n.links[k]) continue;
            line += ";";
            line += kKeys[k];
            line += "=";
            line += std::to_string(n.links[k]);
            ++*tally[k];
        }
        if (line.empty()) continue;
        out.dcy += label(n, 0) + line + "\n";
        ++out.counts.decay_lines;
    }
    return true;
}

}  // namespace kestrova::chart
