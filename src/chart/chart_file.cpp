// Chart files (".chr"): the title, the "INIT:", "BUILD:" and "CHART:"
// sections, and the order in which a chart is set up.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "chart/chart.hpp"
#include "ensdf/values.hpp"

namespace kestrova::chart {

namespace {

namespace fs = std::filesystem;

// Caption of the warnings from place_int and place_real, given when a range starts with neither a
// digit nor a dash; the limits then keep their values.
constexpr const char* kPlaceLimitCaption = "An error occured in PlaceLimit()";
// The index of a name here is what DataBase( and ENSDFDB( store in p.dbp, so the order matters;
// WriteBuild writes back only indexes 1 to 4, so index 0 never produces an ENSDFDB line.
const char* const kSources[] = {"Ensdf", "PEnsdf", "SEnsdf", "ehsdf", "eddf"};
// Maps SelectDS names to the codes kept in p.ids. ReadBuild takes the first entry, in this order,
// whose name FindWord finds in the line. WriteBuild writes the entry whose code equals p.ids; the
// codes differ, so at most one line results.
const std::pair<const char*, int> kDataSets[] = {{"All", -1},           {"Decay", -2},   {"ADecay", -3},
                                                 {"BDecay", -4},        {"ECDecay", -5}, {"NGThermal", -6},
                                                 {"DecayOrAdopted", -7}};
const std::pair<const char*, int> kBands[] = {{"Yrast", 1}, {"GS", -1}, {"SD", -2}, {"ALL", -3}};
// "Level" and "draw" both give 1, and WriteBuild writes 1 back as "draw", so a "Display(Level)"
// line is saved as "Display(draw)".
const std::pair<const char*, int> kDisplays[] = {{"Level", 1}, {"draw", 1}, {"Table", 2}, {"Plot", 3}};
// The position of a name is what p.levelout stores and what kLevelItemWidths is indexed with;
// item_column reads positions 4 and 5 (T, TD) as half-lives.
const char* const kLevelItems[] = {"E", "ED", "JPI", "JJ", "T", "TD"};
const char* const kGammaItems[] = {"E", "ED", "ELI", "ELF", "JPII", "JPIF", "RI", "RID", "IA"};
// read_items keeps at most this many items from one LevelOut or GammaOut line; further names are
// dropped.
constexpr std::size_t kMaxItems = 10;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// substr throws when `from` is past the end. arg(key) in ReadInit asks for the text after the
// keyword and one more character, which a bare "FontSize" line lacks; this returns an empty view
// instead.
std::string_view tail(std::string_view s, std::size_t from) {
    return from < s.size() ? s.substr(from) : std::string_view();
}

// Formats into a 64-byte buffer, so longer results are cut off; used with "%g" for range limits
// and "%f" for ColorUnit.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// A string_view need not end in a NUL, so at most 24 characters are copied before strtol. Parsing
// stops at the first non-digit: "150)" gives 150, and text without digits gives 0.
long to_long(std::string_view s) {
    std::string t(s.substr(0, std::min<std::size_t>(s.size(), 24)));
    return std::strtol(t.c_str(), nullptr, 10);
}

// Clamps to plus or minus one billion before narrowing, so a long that does not fit an int never
// wraps.
int to_int(std::string_view s) {
    const long v = to_long(s);
    return static_cast<int>(std::clamp(v, -1000000000L, 1000000000L));
}

// At most 64 characters are parsed. An overflow such as "1e999" gives infinity, which, like NaN,
// is returned as 0.
double to_double(std::string_view s) {
    std::string t(s.substr(0, std::min<std::size_t>(s.size(), 64)));
    const double v = std::strtod(t.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// Position just after the line that starts with `keyword`; npos when absent.
std::size_t find_section(std::string_view text, std::string_view keyword) {
    LineReader r(text);
    std::string line;
    while (r.next(line))
        if (StartsWithNoCase(line, keyword)) return r.pos();
    return std::string_view::npos;
}

// Any line starting "END " (with the blank) ends a section, so "END INIT", "END BUILD" and "END
// CHART" each stop whichever reader meets them first.
bool section_end(std::string_view line) { return StartsWithNoCase(line, "END "); }

// Integer range: "100-150", "100-", "-150", "100".
bool place_int(std::string_view text, int& lo, int& hi, DiagnosticSink& sink) {
    // after_word hands over the rest of the line, so only the text before the first comma is this
    // range: for "Nucleus(A=100-150,Z=50)" the A range gets "100-150)".
    text = text.substr(0, text.find(','));
    std::size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    int l;
    std::size_t dash;
    // A leading digit gives the lower limit and the first dash after it, if any. A leading dash
    // leaves the lower limit unset (-1) and is itself the dash; anything else is reported and
    // changes nothing.
    if (p < text.size() && is_digit(text[p])) {
        l = to_int(text.substr(p));
        dash = text.find('-', p);
    } else if (p < text.size() && text[p] == '-') {
        l = -1;
        dash = p;
    } else {
        sink.report(kPlaceLimitCaption, std::string(text), Severity::Warning);
        return false;
    }
    // Without a dash the range is one number: "82" gives 82 to 82. With a dash the upper limit
    // defaults to 500: "100-" gives 100 to 500, "-20" gives -1 to 20, and "100 - 150" gives 100 to
    // 150, since blanks after the dash are skipped and to_int stops at ")".
    int h = l;
    if (dash != std::string_view::npos) {
        h = 500;
        std::size_t q = dash + 1;
        while (q < text.size() && text[q] == ' ') ++q;
        if (q < text.size() && is_digit(text[q])) h = to_int(text.substr(q));
    }
    lo = l;
    hi = h;
    return true;
}

// Real range: as the integer rule; exponents are allowed in the limits.
bool place_real(std::string_view text, double& lo, double& hi, DiagnosticSink& sink) {
    text = text.substr(0, text.find(','));
    std::size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    double l;
    // A leading '.' also starts a number here, so ".5-2" has the lower limit 0.5; "-2000" gives -1
    // to 2000, the same unset lower limit as place_int.
    if (p < text.size() && (is_digit(text[p]) || text[p] == '.')) {
        l = to_double(text.substr(p));
    } else if (p < text.size() && text[p] == '-') {
        l = -1;
    } else {
        sink.report(kPlaceLimitCaption, std::string(text), Severity::Warning);
        return false;
    }
    // The range dash is the first '-' not preceded by 'e' or 'E', searched no further than ')'. So
    // "1e-3-5" gives 0.001 to 5, and "1.5e-3" alone has no dash and gives 0.0015 to 0.0015.
    std::size_t dash = std::string_view::npos;
    for (std::size_t k = p; k < text.size(); ++k) {
        if (text[k] == ')') break;
        if (text[k] == '-' && (k == 0 || (text[k - 1] != 'e' && text[k - 1] != 'E'))) {
            dash = k;
            break;
        }
    }
    double h = l;
    if (dash != std::string_view::npos) {
        // A dash with no number after it leaves the upper limit at kUndefined, the value
        // WriteBuild treats as open.
        h = kUndefined;
        std::size_t q = dash + 1;
        while (q < text.size() && text[q] == ' ') ++q;
        if (q < text.size() && (is_digit(text[q]) || text[q] == '.')) h = to_double(text.substr(q));
    }
    lo = l;
    hi = h;
    return true;
}

// Text after `key` found as a word, or nothing.
bool after_word(std::string_view line, std::string_view key, std::string_view& out) {
    const std::size_t w = FindWord(line, key);
    if (w == std::string_view::npos) return false;
    out = line.substr(w + key.size());
    return true;
}

// Fills p.spin and p.spinsign, at most 5 entries, and first resets p.nsp. A piece's magnitude is
// the absolute value from ParseValue. Its sign is 1 or -1 from the last '+' or '-' it holds, else
// 0. A plain spin ends at the first comma; "{2,4}" gives two entries and stops at '}' or the end
// of the text.
void read_spin(std::string_view text, ChartParams& p) {
    auto one = [&](std::string_view piece) {
        if (p.nsp >= 5) return;
        p.spin[p.nsp] = std::fabs(ParseValue(piece));
        int sign = 0;
        for (char c : piece) {
            if (c == '+') sign = 1;
            if (c == '-') sign = -1;
        }
        p.spinsign[p.nsp] = sign;
        ++p.nsp;
    };
    p.nsp = 0;
    if (text.empty() || text[0] != '{') {
        one(text.substr(0, text.find(',')));
        return;
    }
    std::size_t q = 1;
    while (q < text.size() && p.nsp < 5) {
        std::size_t e = text.find_first_of(",}", q);
        if (e == std::string_view::npos) e = text.size();
        one(text.substr(q, e - q));
        if (e >= text.size() || text[e] == '}') break;
        q = e + 1;
    }
}

// Replaces `out` with the indexes of the pieces inside the parentheses that match a name, ignoring
// case. Unknown pieces are dropped, a repeated name is kept each time, and the trailing empty
// piece the `<=` loop visits matches nothing.
void read_items(std::string_view line, const char* const* names, std::size_t count, std::vector<int>& out) {
    out.clear();
    const std::size_t open = line.find('(');
    if (open == std::string_view::npos) return;
    std::string_view t = line.substr(open + 1);
    if (!t.empty() && t.back() == ')') t.remove_suffix(1);
    std::size_t p = 0;
    while (p <= t.size()) {
        std::size_t e = t.find_first_of(",)", p);
        if (e == std::string_view::npos) e = t.size();
        const std::string_view piece = t.substr(p, e - p);
        for (std::size_t k = 0; k < count; ++k)
            if (EqualsNoCase(piece, names[k]) && out.size() < kMaxItems) out.push_back(static_cast<int>(k));
        p = e + 1;
    }
}

// A fractional part above 0.1 is written as a half: 1.5 gives int(3.1) = 3, so "3/2"; 2.0 gives
// "2".
std::string spin_text(double s) {
    if (s - std::floor(s) > 0.1) return std::to_string(static_cast<int>(2 * s + 0.1)) + "/2";
    return std::to_string(static_cast<int>(s));
}

std::string range_text(double lo, double hi) {
    // An unset lower limit is written one-sided: "-2000".
    if (lo < 0) return "-" + fmt("%g", hi);
    return fmt("%g", lo) + "-" + fmt("%g", hi);
}

// The body lies between "Def(" and the last ')', so nested calls survive: "Def(LogT = Log10(T))"
// gives the body "LogT = Log10(T)". A line with no ')' past position 4 is ignored without a
// message.
void add_definition(std::string_view line, ChartParams& p, DiagnosticSink& sink, long line_no) {
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos || close < 5) return;
    const std::string_view body = line.substr(4, close - 4);
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) {
        sink.report(kCalcCaption, "Definition without \"=\": " + std::string(body), Severity::Error, line_no);
        return;
    }
    Definition d;
    d.line = line_no;
    // "Def(LogT = Log10(T))" defines LogT: blanks around the name are no part of it.
    d.name = Trim(body.substr(0, eq));
    while (!d.name.empty() && d.name.back() == '\t') d.name.pop_back();
    // Everything after the first '=' is the expression. A definition that has no name or fails to
    // compile is still added to p.defs, with no code, so WriteBuild writes it back as typed.
    d.text = std::string(body.substr(eq + 1));
    if (d.name.empty()) {
        d.error = "Definition without a name: " + std::string(body);
        sink.report(kCalcCaption, d.error, Severity::Error, line_no);
    } else if (!CompileExpression(d.text, d.code, d.error)) {
        sink.report(kCalcCaption, d.error, Severity::Error, line_no);
        d.code.clear();
    }
    p.defs.push_back(std::move(d));
}

// Where a data line follows the count line: the items are right-aligned in
// their columns, so a data line starts with a blank; data-set names (DSOut),
// band names (BandOut) and the fit line come between or after.
bool is_data_line(const std::string& l) { return !l.empty() && l[0] == ' ' && l.rfind(" intercept=", 0) != 0; }

// Returns the index of the first " Number of data found:" line, or lines.size() when there is
// none; data lines are looked for only after it.
std::size_t count_line(const std::vector<std::string>& lines) {
    std::size_t k = 0;
    while (k < lines.size() && lines[k].rfind(" Number of data found:", 0) != 0) ++k;
    return k;
}

// The column of item `name` in the recipe's output lines.
struct ItemColumn {
    bool found = false;
    // Set for the level items T and TD, whose text item_value converts with half_life_seconds
    // instead of ParseValue.
    bool half_life = false;
    // `column` is the offset of the item in each output line, the sum of the widths of the items
    // listed before it; `width` is its own width.
    std::size_t column = 0, width = 0;
};

// Looks in LevelOut when it has items, otherwise in GammaOut, ignoring case. With
// LevelOut(E,JPI,T), the name "T" gives column width(E)+width(JPI) and width(T). A name that is
// not listed, or an index outside the table, gives found == false.
ItemColumn item_column(const ChartParams& p, std::string_view name) {
    const bool levels = !p.levelout.empty();
    const std::vector<int>& items = levels ? p.levelout : p.gammaout;
    const char* const* names = levels ? kLevelItems : kGammaItems;
    const int* widths = levels ? kLevelItemWidths : kGammaItemWidths;
    const int count = levels ? static_cast<int>(std::size(kLevelItems)) : static_cast<int>(std::size(kGammaItems));
    ItemColumn c;
    for (int item : items) {
        if (item < 0 || item >= count) return {};
        if (EqualsNoCase(name, names[item])) {
            c.found = true;
            c.width = static_cast<std::size_t>(widths[item]);
            c.half_life = levels && (item == 4 || item == 5);
            return c;
        }
        c.column += static_cast<std::size_t>(widths[item]);
    }
    return {};
}

// An energy with an offset ("0+X", "X", "1234.5+Y", "Y+56") has no value of
// its own; an exponent ("1.2E3") is a number. Only the first word counts:
// the uncertainty after it may be "LT" or "AP".
bool has_offset(std::string_view text) {
    // Only the first word is looked at. Any letter makes it an offset unless it is an 'e' or 'E'
    // between a digit and a digit or sign. So "0+X" and "Y+56" are offsets, while "1.2E3" and
    // "3e-2" are numbers.
    text = text.substr(0, text.find(' '));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) continue;
        const bool exponent = (ch == 'E' || ch == 'e') && i > 0 && is_digit(text[i - 1]) && i + 1 < text.size() &&
                              (is_digit(text[i + 1]) || text[i + 1] == '+' || text[i + 1] == '-');
        if (!exponent) return true;
    }
    return false;
}

// Fails when the column starts past the end of the line. A non-half-life item needs a digit and no
// offset; a half-life must convert to a positive finite number of seconds.
bool item_value(const ItemColumn& c, const std::string& line, double& value) {
    if (!c.found || c.column >= line.size()) return false;
    const std::string text = Trim(std::string_view(line).substr(c.column, c.width));
    if (!c.half_life && text.find_first_of("0123456789") == std::string::npos) return false;
    if (!c.half_life && has_offset(text)) return false;
    const double v = c.half_life ? ensdf::half_life_seconds(text) : ParseValue(text);
    if (!std::isfinite(v) || (c.half_life && v <= 0)) return false;
    value = v;
    return true;
}

}  // namespace

// Reads the item from the first data line after the count line; lines before the count line are
// skipped. Without a count line, k starts past the end and the result is false.
bool OutputItemValue(const ChartParams& p, const std::vector<std::string>& lines, std::string_view name,
                     double& value) {
    const ItemColumn c = item_column(p, name);
    if (!c.found) return false;
    std::size_t k = count_line(lines) + 1;
    while (k < lines.size() && !is_data_line(lines[k])) ++k;
    return k < lines.size() && item_value(c, lines[k], value);
}

// Keeps the lines before the count line and sets the count to 1. After it, only the data line with
// the largest value survives, plus every non-data line (data-set and band names, the fit line). On
// ties the first one wins, because the comparison is strict.
void KeepLargestDataLine(const ChartParams& p, std::vector<std::string>& lines) {
    const ItemColumn c = item_column(p, p.maxout);
    const std::size_t head = count_line(lines);
    // An item that is not listed, or a missing count line, leaves the lines unchanged; if no data
    // line holds a value, everything from the count line on is dropped.
    if (!c.found || head >= lines.size()) return;
    std::size_t best = lines.size();
    double largest = 0;
    for (std::size_t k = head + 1; k < lines.size(); ++k) {
        double v = 0;
        if (is_data_line(lines[k]) && item_value(c, lines[k], v) && (best == lines.size() || v > largest)) {
            best = k;
            largest = v;
        }
    }
    std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head));
    if (best < lines.size()) {
        kept.emplace_back(" Number of data found: 1");
        for (std::size_t k = head + 1; k < lines.size(); ++k)
            if (k == best || !is_data_line(lines[k])) kept.push_back(lines[k]);
    }
    lines = std::move(kept);
}

// Accepts only a relative name below the chart's folder and joins it to that folder; a chart path
// without a folder gives the name unchanged. On refusal, `error` holds the message and `resolved`
// is untouched.
bool ResolveOutFile(const std::string& chart_path, const std::string& outfn, std::string& resolved,
                    std::string& error) {
    const fs::path out(outfn);
    // "C:lines.txt" counts as absolute even where std::filesystem does not see a root in it.
    const bool drive = outfn.size() >= 2 && outfn[1] == ':';
    if (outfn.empty() || out.is_absolute() || out.has_root_directory() || drive || outfn[0] == '\\') {
        error = "The output file \"" + outfn + "\" is refused: only a name beside the chart is allowed.";
        return false;
    }
    for (const auto& part : out)
        if (part == "..") {
            error = "The output file \"" + outfn + "\" is refused: \"..\" leads out of the chart's directory.";
            return false;
        }
    // std::filesystem splits on backslashes only where they are separators, so "a\..\b" or "..\b"
    // is also checked as text.
    if (outfn.find("\\..") != std::string::npos || outfn.rfind("..\\", 0) == 0) {
        error = "The output file \"" + outfn + "\" is refused: \"..\" leads out of the chart's directory.";
        return false;
    }
    std::string ext = out.extension().string();
    // The extension is lowercased first, so "OUT.CHR" is refused like "out.chr".
    for (auto& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (ext == ".chr" || ext == ".dat" || ext == ".dcy") {
        error = "The output file \"" + outfn + "\" is refused: it would replace a chart file or a chart database.";
        return false;
    }
    fs::path dir = fs::path(chart_path).parent_path();
    resolved = (dir.empty() ? out : dir / out).string();
    return true;
}

// Returns true when the path does not exist or is not a regular file. It refuses the chart itself,
// and any file whose first 64 KiB hold a line starting INIT:, BUILD: or CHART:, or a ']' on a line
// without '[' after some earlier '['. An unreadable file leaves `head` empty and is allowed.
bool MayReplaceWithLines(const std::string& path, const std::string& chart_path, std::string& error) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    if (!chart_path.empty() && fs::equivalent(path, chart_path, ec)) {
        error = "The chart's lines are not written over the chart itself (\"" + path + "\").";
        return false;
    }
    if (!fs::is_regular_file(path, ec)) return true;  // the write says what is wrong
    std::string head;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        head.resize(65536);
        head.resize(std::fread(head.data(), 1, head.size(), f));
        std::fclose(f);
    }
    LineReader r(head);
    std::string line;
    bool open_bracket = false;
    while (r.next(line)) {
        if (StartsWithNoCase(line, "INIT:") || StartsWithNoCase(line, "BUILD:") || StartsWithNoCase(line, "CHART:")) {
            error = "\"" + path + "\" is a chart file: the chart's lines do not replace it.";
            return false;
        }
        if (line.find('[') != std::string::npos) open_bracket = true;
        if (open_bracket && line.find(']') != std::string::npos && line.find('[') == std::string::npos) {
            error = "\"" + path + "\" is a chart database: the chart's lines do not replace it.";
            return false;
        }
    }
    return true;
}

// Each line is matched by its keyword, and the order of the tests matters: "LegendTitleFontSize"
// is tested before "LegendTitle(", and the numbered "Color" lines come after ColorAccordingTo,
// ColorUnit and ColorSheme. arg(n) skips the keyword and its '(': "FontSize(15)" gives "15)",
// which reads as 15.
void ReadInit(std::string_view text, Chart& c) {
    bool colours = false;
    LineReader r(text);
    std::string line;
    ChartColor& cc = c.color;
    while (r.next(line)) {
        NormaliseLine(line);
        if (section_end(line)) break;
        const std::string_view l = line;
        auto arg = [&](std::size_t key) { return tail(l, key + 1); };
        if (StartsWithNoCase(l, "FontSize")) {
            c.font_size = clampi(to_int(arg(8)), 1, 28);
        } else if (StartsWithNoCase(l, "DataFontSize")) {
            c.data_font_size = clampi(to_int(arg(12)), 1, 28);
        } else if (StartsWithNoCase(l, "TitleFontSize")) {
            c.title_font_size = clampi(to_int(arg(13)), 5, 90);
        } else if (StartsWithNoCase(l, "LegendTitleFontSize")) {
            c.legend_title_font_size = clampi(to_int(arg(19)), 5, 50);
        } else if (StartsWithNoCase(l, "LegendFontSize")) {
            c.legend_font_size = clampi(to_int(arg(14)), 5, 50);
        } else if (StartsWithNoCase(l, "BoxSize")) {
            // sscanf leaves the fields it cannot read at their current values, so "BoxSize(90)"
            // changes only the width; both sizes are kept at 1 or more.
            int w = c.box_w, h = c.box_h;
            std::sscanf(std::string(arg(7).substr(0, 64)).c_str(), "%d,%d", &w, &h);
            c.box_w = std::max(w, 1);
            c.box_h = std::max(h, 1);
        } else if (StartsWithNoCase(l, "Scale")) {
            const long s = std::clamp(to_long(arg(5)), -100000L, 100000L);
            // The scale sets both sides to two fifths of it: "Scale(200)" gives 80 by 80 boxes.
            c.box_w = c.box_h = std::max(static_cast<int>(s * 2 / 5), 1);
        } else if (StartsWithNoCase(l, "TitleBox") || StartsWithNoCase(l, "LegendBox")) {
            const bool title = StartsWithNoCase(l, "TitleBox");
            auto& box = title ? c.title_box : c.legend_box;
            std::sscanf(std::string(arg(title ? 8 : 9).substr(0, 128)).c_str(), "%d,%d,%d,%d", &box[0], &box[1],
                        &box[2], &box[3]);
        } else if (StartsWithNoCase(l, "ColorAccordingTo")) {
            const std::size_t open = l.find('(');
            const std::size_t close = l.rfind(')');
            if (open != std::string_view::npos)
                cc.quantity = std::string(l.substr(open + 1, close != std::string_view::npos && close > open
                                                                 ? close - open - 1
                                                                 : std::string_view::npos));
        } else if (StartsWithNoCase(l, "ColorUnit")) {
            const double u = to_double(arg(9));
            // A unit that is not positive, or not finite as a float, becomes 0, and WriteInit then
            // writes no ColorUnit line.
            cc.unit = static_cast<float>(std::isfinite(static_cast<float>(u)) && u > 0 ? u : 0);
        } else if (StartsWithNoCase(l, "ColorSheme")) {
            cc.SetMode(to_int(arg(10)));
        } else if (StartsWithNoCase(l, "Color") && l.size() > 5 && is_digit(l[5])) {
            const int bin = to_int(l.substr(5));
            // The bin number follows "Color" directly ("color3(...)" is bin 3); a number outside
            // the capacity, or a line with no '(', is skipped and does not count as a colour of
            // the file.
            if (bin < 0 || bin >= ChartColor::kCapacity) continue;
            const std::size_t open = l.find('(', 6);
            if (open == std::string_view::npos) continue;
            int rr = cc.colour[bin].r, gg = cc.colour[bin].g, bb = cc.colour[bin].b;
            float cen = cc.central[bin], lo = cc.lower[bin], hi = cc.upper[bin];
            const std::string args(l.substr(open + 1, 256));
            std::sscanf(args.c_str(), "%d,%d,%d,%g,%g,%g", &rr, &gg, &bb, &cen, &lo, &hi);
            // A seventh argument names the bin: "color3(250,220,60,3,2.5,3.5,α)".
            std::size_t comma = 0;
            // Finds the sixth comma; only when it exists does the rest, up to the last ')', become
            // the bin's name.
            for (int k = 0; k < 6 && comma != std::string::npos; ++k) comma = args.find(',', comma ? comma + 1 : 0);
            if (comma != std::string::npos) {
                std::string bin_name = args.substr(comma + 1);
                if (const std::size_t close = bin_name.rfind(')'); close != std::string::npos) bin_name.resize(close);
                cc.name[static_cast<std::size_t>(bin)] = Trim(bin_name);
            }
            colours = true;
            cc.colour[bin] =
                Rgb{static_cast<std::uint8_t>(clampi(rr, 0, 255)), static_cast<std::uint8_t>(clampi(gg, 0, 255)),
                    static_cast<std::uint8_t>(clampi(bb, 0, 255))};
            cc.central[bin] = cen;
            cc.lower[bin] = lo;
            cc.upper[bin] = hi;
        } else if (StartsWithNoCase(l, "HSLColorRange")) {
            std::sscanf(std::string(arg(13).substr(0, 128)).c_str(), "%d,%d,%d,%d,%d,%d", &cc.hue_from, &cc.hue_to,
                        &cc.sat_from, &cc.sat_to, &cc.lum_from, &cc.lum_to);
        } else if (StartsWithNoCase(l, "LegendTitle(")) {
            std::string_view t = l.substr(12);
            if (const std::size_t close = t.rfind(')'); close != std::string_view::npos) t = t.substr(0, close);
            cc.legend_title = Trim(t);
        } else if (StartsWithNoCase(l, "HideOutOfRange")) {
            cc.hide_out_of_range = true;
        } else if (StartsWithNoCase(l, "NumberOfBin")) {
            // The upper bound is kCapacity - 1 because WriteInit writes bins 0 to nbin inclusive.
            cc.nbin = clampi(to_int(arg(11)), 0, ChartColor::kCapacity - 1);
        }
    }
    // A scheme without colours of its own takes them from its ramp, with the
    // undefined colour after its last bin.
    if (!colours) cc.ApplyRamp(false);
}

// Writes every display setting, including TitleBox and LegendBox even when the file had none, and
// then bins 0 to nbin with their names, in the form ReadInit reads.
std::string WriteInit(const Chart& c) {
    const ChartColor& cc = c.color;
    std::string o = "INIT:\n";
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "FontSize(%d)\nDataFontSize(%d)\nTitleFontSize(%d)\nLegendTitleFontSize(%d)\n"
                  "LegendFontSize(%d)\nBoxSize(%d,%d)\nTitleBox(%d,%d,%d,%d)\nLegendBox(%d,%d,%d,%d)\n",
                  c.font_size, c.data_font_size, c.title_font_size, c.legend_title_font_size, c.legend_font_size,
                  c.box_w, c.box_h, c.title_box[0], c.title_box[1], c.title_box[2], c.title_box[3], c.legend_box[0],
                  c.legend_box[1], c.legend_box[2], c.legend_box[3]);
    o += buf;
    if (!cc.quantity.empty()) o += "ColorAccordingTo(" + cc.quantity + ")\n";
    if (!cc.legend_title.empty()) o += "LegendTitle(" + cc.legend_title + ")\n";
    o += "ColorSheme(" + std::to_string(cc.Mode()) + ")\n";
    if (cc.unit > 0) o += "ColorUnit(" + fmt("%f", cc.unit) + ")\n";
    std::snprintf(buf, sizeof buf, "HSLColorRange(%d,%d,%d,%d,%d,%d)\n", cc.hue_from, cc.hue_to, cc.sat_from, cc.sat_to,
                  cc.lum_from, cc.lum_to);
    o += buf;
    if (cc.hide_out_of_range) o += "HideOutOfRange\n";
    o += "NumberOfBin(" + std::to_string(cc.nbin) + ")\n";
    for (int i = 0; i <= cc.nbin && i < ChartColor::kCapacity; ++i) {
        std::snprintf(buf, sizeof buf, "color%d(%d,%d,%d,%g,%g,%g", i, cc.colour[i].r, cc.colour[i].g, cc.colour[i].b,
                      cc.central[i], cc.lower[i], cc.upper[i]);
        o += buf;
        if (!cc.name[static_cast<std::size_t>(i)].empty()) o += "," + cc.name[static_cast<std::size_t>(i)];
        o += ")\n";
    }
    o += "END INIT\n";
    return o;
}

namespace {

// Stamps the line being read on the messages that name none.
class LineStampingSink final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    explicit LineStampingSink(DiagnosticSink& target) : target_(target) {}
    // ReadBuild stores the current line number in `line` before each line, so messages from
    // place_int, place_real and the OutToFile check carry it; messages that already name a line
    // keep their own.
    void report(const Diagnostic& d) override {
        Diagnostic stamped = d;
        if (stamped.line == 0) stamped.line = line;
        target_.report(stamped);
    }
    void record(const Diagnostic& d) override { target_.record(d); }
    long line = 0;

private:
    DiagnosticSink& target_;
};

}  // namespace

// All build parameters are reset except the title, so a command missing from the section takes its
// default. Lines are logical lines, so a continued line is read as one. line_no converts the
// reader's count into a file line, using first_line as the number of the section's first line.
void ReadBuild(std::string_view text, Chart& c, DiagnosticSink& outer_sink, long first_line) {
    LineStampingSink sink(outer_sink);
    ChartParams& p = c.params;
    const std::string title = p.ttl;
    p = ChartParams{};
    p.ttl = title;
    LineReader r(text);
    std::string line;
    while (r.next_logical(line)) {
        NormaliseLine(line);
        const long line_no = first_line - 1 + r.line_number();
        sink.line = line_no;
        const std::string_view l = line;
        if (section_end(l)) break;
        // A source name found as a word selects that source and drops any user database. Any other
        // text becomes the user database's stem as written: "DataBase(nerith)" gives userfn
        // "nerith".
        if (StartsWithNoCase(l, "DataBase(")) {
            const std::size_t close = l.rfind(')');
            if (close == std::string_view::npos || close < 9) continue;
            const std::string_view name = l.substr(9, close - 9);
            bool source = false;
            for (int k = 0; k < 5; ++k)
                if (FindWord(name, kSources[k]) != std::string_view::npos) {
                    p.dbp = k;
                    p.has_userfn = false;
                    p.userfn.clear();
                    source = true;
                    break;
                }
            if (!source) {
                p.userfn = std::string(name);
                p.has_userfn = true;
            }
        } else if (StartsWithNoCase(l, "ENSDFDB(")) {
            for (int k = 0; k < 5; ++k)
                if (FindWord(l, kSources[k]) != std::string_view::npos) {
                    p.dbp = k;
                    break;
                }
        } else if (StartsWithNoCase(l, "ColorAccordingTo")) {
            const std::size_t open = l.find('(', 16);
            if (open == std::string_view::npos) continue;
            std::string_view q = l.substr(open + 1);
            if (!q.empty() && q.back() == ')') q.remove_suffix(1);
            p.coloraccordingto = std::string(q);
            p.has_colour = true;
        } else if (StartsWithNoCase(l, "Nucleus")) {
            // A Nucleus line holding the word "all" sets nothing else, whatever else it holds.
            if (FindWord(l, "all") != std::string_view::npos) continue;
            std::string_view v;
            if (after_word(l, "a=", v)) place_int(v, p.amn, p.amx, sink);
            if (after_word(l, "z=", v)) place_int(v, p.zmn, p.zmx, sink);
            if (after_word(l, "n=", v)) place_int(v, p.nmn, p.nmx, sink);
            // The rest of the line after "isomer=" is read as an integer; a negative one becomes
            // 0.
            if (after_word(l, "isomer=", v)) p.isomer = std::max(to_int(v), 0);
            if (FindWord(l, "Even-A") != std::string_view::npos) p.evena = true;
            if (FindWord(l, "Odd-A") != std::string_view::npos) p.odda = true;
            if (FindWord(l, "Even-N") != std::string_view::npos) p.evenn = true;
            if (FindWord(l, "Odd-N") != std::string_view::npos) p.oddn = true;
            if (FindWord(l, "Even-Z") != std::string_view::npos) p.evenz = true;
            if (FindWord(l, "Odd-Z") != std::string_view::npos) p.oddz = true;
            if (FindWord(l, "Even-Even") != std::string_view::npos) p.evenz = p.evenn = true;
            if (FindWord(l, "Odd-Odd") != std::string_view::npos) p.oddz = p.oddn = true;
        } else if (StartsWithNoCase(l, "SelectDS")) {
            for (const auto& [name, v] : kDataSets)
                if (FindWord(tail(l, 8), name) != std::string_view::npos) {
                    p.ids = v;
                    break;
                }
            // SelectDS clears the band, so a SelectBand only counts when it comes after it;
            // WriteBuild and DesignRecipe both write SelectDS first.
            p.iband = 0;
        } else if (StartsWithNoCase(l, "SelectBand")) {
            // SelectBand, FindGamma, FindLevel, LevelOut, GammaOut, BandOut and SlopeOut set
            // useensdf; SelectDS and DSOut do not.
            p.useensdf = true;
            for (const auto& [name, v] : kBands)
                if (FindWord(tail(l, 10), name) != std::string_view::npos) {
                    p.iband = v;
                    break;
                }
        } else if (StartsWithNoCase(l, "FindGamma")) {
            p.useensdf = true;
            std::string_view v;
            if (after_word(l, "e=", v)) place_real(v, p.egmn, p.egmx, sink);
        } else if (StartsWithNoCase(l, "FindLevel")) {
            p.useensdf = true;
            std::string_view v;
            // spin=, t= and e= are each looked for in the same line, so one FindLevel line may set
            // any of them.
            if (after_word(l, "spin=", v)) read_spin(v, p);
            if (after_word(l, "t=", v)) place_real(v, p.tmn, p.tmx, sink);
            if (after_word(l, "e=", v)) place_real(v, p.elmn, p.elmx, sink);
        } else if (StartsWithNoCase(l, "OutToFile")) {
            std::string name;
            // The name is the text after the keyword up to the first ')', with '(', blanks and '='
            // removed: "OutToFile = my lines.txt" gives "mylines.txt".
            for (char ch : tail(l, 9)) {
                if (ch == ')') break;
                if (ch != '(' && ch != ' ' && ch != '=') name += ch;
            }
            std::string resolved, error;
            // A refused name is reported and leaves any earlier OutToFile in force.
            if (!ResolveOutFile(c.path, name, resolved, error)) {
                sink.report("OutToFile", error, Severity::Warning, line_no);
                continue;
            }
            p.outfn = name;
            p.has_outfn = true;
        } else if (StartsWithNoCase(l, "LevelOut")) {
            p.useensdf = true;
            read_items(l, kLevelItems, std::size(kLevelItems), p.levelout);
        } else if (StartsWithNoCase(l, "GammaOut")) {
            p.useensdf = true;
            read_items(l, kGammaItems, std::size(kGammaItems), p.gammaout);
        } else if (StartsWithNoCase(l, "MaxOut")) {
            const std::size_t open = l.find('(');
            if (open == std::string_view::npos) continue;
            std::string_view item = l.substr(open + 1);
            if (const std::size_t close = item.find(')'); close != std::string_view::npos) item = item.substr(0, close);
            p.maxout = Trim(item);
        } else if (StartsWithNoCase(l, "DSOut")) {
            p.dsout = true;
        } else if (StartsWithNoCase(l, "BandOut")) {
            p.useensdf = true;
            p.bandout = true;
        } else if (StartsWithNoCase(l, "SlopeOut")) {
            p.useensdf = true;
            // "SlopeOut(3)" gives 3; a bare "SlopeOut", or anything but a digit after the '(',
            // gives 0.
            p.slopeout = (l.size() > 9 && l[8] == '(' && is_digit(l[9])) ? std::max(to_int(l.substr(9)), 0) : 0;
        } else if (StartsWithNoCase(l, "FindOut")) {
            const std::size_t open = l.find('('), close = l.find(')');
            // A FindOut line counts only when both parentheses are there, in that order; the text
            // between them is kept as written.
            if (open != std::string_view::npos && (close == std::string_view::npos || open < close))
                if (close != std::string_view::npos) p.findstr.emplace_back(l.substr(open + 1, close - open - 1));
        } else if (StartsWithNoCase(l, "Display")) {
            for (const auto& [name, v] : kDisplays)
                if (FindWord(tail(l, 7), name) != std::string_view::npos) {
                    p.displ = v;
                    break;
                }
        } else if (StartsWithNoCase(l, "KeepLines")) {
            // keepto is stored one past the last line: "KeepLines(3-7)" gives 3 and 8,
            // "KeepLines(5)" gives 5 and 6, and WriteBuild subtracts the 1 again.
            int from = p.keepfrom, to = p.keepto - 1;
            if (place_int(tail(l, 10), from, to, sink)) {
                p.keepfrom = from;
                p.keepto = to + 1;
            }
        } else if (StartsWithNoCase(l, "Def(")) {
            add_definition(l, p, sink, line_no);
        }
    }
}

// The database list and the database references of the definitions.
static void finish_build(Chart& c, DiagnosticSink& sink) {
    ChartParams& p = c.params;
    p.dbfn.assign(1, p.has_userfn ? p.userfn : std::string("nerith"));
    for (auto& d : p.defs) {
        if (!d.error.empty()) continue;
        if (!ScanParam(d.code, p.dbfn, d.error)) {
            sink.report(kCalcCaption, d.error, Severity::Error, d.line);
            d.code.clear();
        }
    }
}

// Writes only what differs from the defaults, in an order ReadBuild reads back, with SelectDS
// before SelectBand. Source 0 writes no ENSDFDB line.
std::string WriteBuild(const Chart& c) {
    const ChartParams& p = c.params;
    std::string o = "BUILD:\n";
    if (p.has_userfn) o += "Database(" + p.userfn + ")\n";
    if (p.dbp > 0 && p.dbp < 5) o += std::string("ENSDFDB(") + kSources[p.dbp] + ")\n";
    for (const auto& d : p.defs) o += "Def(" + d.name + "=" + d.text + ")\n";
    const bool ranges = p.amn != -1 || p.amx != 500 || p.zmn != -1 || p.zmx != 500 || p.nmn != -1 || p.nmx != 500;
    const bool flags = p.evena || p.odda || p.evenn || p.oddn || p.evenz || p.oddz;
    if (ranges || p.isomer > 0 || flags) {
        std::vector<std::string> parts;
        // A range equal to the default (-1 to 500) writes nothing. Otherwise: 82 to 82 gives
        // "A=82", -1 to 150 gives "A=-150", and 100 to 500 gives "A=100-".
        auto range = [&](const char* key, int lo, int hi) {
            if (lo == -1 && hi == 500) return;
            std::string s = key;
            if (lo != -1) s += std::to_string(lo);
            if (lo != hi) s += "-";
            if (hi != 500 && lo != hi) s += std::to_string(hi);
            parts.push_back(s);
        };
        range("A=", p.amn, p.amx);
        range("Z=", p.zmn, p.zmx);
        range("N=", p.nmn, p.nmx);
        if (p.isomer > 0) parts.push_back("isomer=" + std::to_string(p.isomer));
        if (p.evena) parts.emplace_back("Even-A");
        if (p.odda) parts.emplace_back("Odd-A");
        if (p.evenn) parts.emplace_back("Even-N");
        if (p.oddn) parts.emplace_back("Odd-N");
        if (p.evenz) parts.emplace_back("Even-Z");
        if (p.oddz) parts.emplace_back("Odd-Z");
        o += "Nucleus(";
        for (std::size_t k = 0; k < parts.size(); ++k) o += (k ? "," : "") + parts[k];
        o += ")\n";
    }
    if (p.has_outfn) o += "OutToFile(" + p.outfn + ")\n";
    if (p.has_colour) o += "ColorAccordingTo(" + p.coloraccordingto + ")\n";
    for (const auto& f : p.findstr) o += "FindOut(" + f + ")\n";
    for (const auto& [name, v] : kDataSets)
        if (p.ids == v) o += std::string("SelectDS(") + name + ")\n";
    for (const auto& [name, v] : kBands)
        if (p.iband == v) o += std::string("SelectBand(") + name + ")\n";
    if (p.egmn >= 0 || p.egmx < kUndefined) o += "FindGamma(e=" + range_text(p.egmn, p.egmx) + ")\n";
    if (p.elmn >= 0 || p.elmx < kUndefined) o += "FindLevel(e=" + range_text(p.elmn, p.elmx) + ")\n";
    if (p.tmn >= 0 || p.tmx < kUndefined) o += "FindLevel(t=" + range_text(p.tmn, p.tmx) + ")\n";
    // One spin is written bare and several inside braces, each with its sign: two spins 2 and 4 of
    // sign 1 give "{+2,+4}".
    if (p.nsp > 0) {
        o += "FindLevel(spin=";
        if (p.nsp > 1) o += "{";
        for (int k = 0; k < p.nsp && k < 5; ++k) {
            if (k) o += ",";
            if (p.spinsign[k] == 1) o += "+";
            if (p.spinsign[k] == -1) o += "-";
            o += spin_text(p.spin[k]);
        }
        if (p.nsp > 1) o += "}";
        o += ")\n";
    }
    if (p.dsout) o += "DSOut\n";
    if (p.bandout) o += "BandOut\n";
    auto items = [&](const char* key, const std::vector<int>& v, const char* const* names) {
        if (v.empty()) return;
        o += key;
        o += "(";
        for (std::size_t k = 0; k < v.size(); ++k) o += std::string(k ? "," : "") + names[v[k]];
        o += ")\n";
    };
    items("LevelOut", p.levelout, kLevelItems);
    items("GammaOut", p.gammaout, kGammaItems);
    if (!p.maxout.empty()) o += "MaxOut(" + p.maxout + ")\n";
    if (p.slopeout >= 0) o += "SlopeOut(" + std::to_string(p.slopeout) + ")\n";
    if (p.displ > 0) o += std::string("Display(") + (p.displ == 1 ? "draw" : p.displ == 2 ? "Table" : "Plot") + ")\n";
    // The same rule as ReadBuild: a stored keepto of 8 is written as "-7".
    if (p.keepfrom != 0 || p.keepto != 0)
        o += "KeepLines(" + std::to_string(p.keepfrom) + "-" + std::to_string(p.keepto - 1) + ")\n";
    o += "END BUILD\n";
    return o;
}

// Reads the CHART section. A label line ("120" + symbol + " (Z=50):" and its first line) adds a
// nuclide; lines starting with a tab add further lines to it. A label with Z below 0 or above A is
// skipped, and so are the tab lines after it, since `current` is cleared.
void LoadChart(std::string_view text, Chart& c) {
    LineReader r(text);
    std::string line;
    ChartNuclide* current = nullptr;
    while (r.next(line)) {
        NormaliseLine(line);
        if (section_end(line)) break;
        if (line.empty()) continue;
        if (line[0] == '\t') {
            if (!current) continue;
            std::string rest = line.substr(1);
            // Any NUL, CR or LF left in a line cuts it there, so a stored line never holds a line
            // break.
            const std::size_t cut = rest.find_first_of(std::string_view("\0\r\n", 3));
            if (cut != std::string::npos) rest.resize(cut);
            current->lines.push_back(std::move(rest));
            continue;
        }
        const NuclideLabel l = ParseNuclideLabel(line);
        current = nullptr;
        if (l.z < 0 || l.z > l.a) continue;
        std::string first;
        // The ':' is searched from the label's end, clamped to the line length, so a colon inside
        // the label is not taken.
        const std::size_t colon = line.find(':', std::min(l.end, line.size()));
        if (colon != std::string::npos) first = line.substr(colon + 1);
        // Only a line that reads " Number of data found: N" is taken as the count.
        static constexpr std::string_view kFound = " Number of data found:";
        // The count is rewritten in one form: " Number of data found:  3x" becomes " Number of
        // data found: 3", the form count_line and KeepLargestDataLine look for.
        if (first.rfind(kFound, 0) == 0)
            first = " Number of data found: " + std::to_string(to_int(tail(first, kFound.size())));
        ChartNuclide& n = c.AddNuclide(l.a, l.z, LabelSymbol(line));
        if (!first.empty()) n.lines.push_back(std::move(first));
        current = &n;
    }
}

// The title is the text after "TITLE:" and its blanks on the first line, at most 49 characters.
// Colours are reset before INIT is read, so a file without INIT gets the defaults. finish_build
// runs even without a BUILD section, so the database list is always set. Only a CHART section
// makes the chart built.
void ReadChartText(std::string_view text, Chart& c, DiagnosticSink& sink) {
    {
        LineReader r(text);
        std::string first;
        if (r.next(first) && StartsWithNoCase(first, "TITLE:")) {
            while (!first.empty() && (first.back() == '\r' || first.back() == '\n')) first.pop_back();
            std::size_t p = 6;
            while (p < first.size() && first[p] == ' ') ++p;
            c.params.ttl = first.substr(std::min(p, first.size()), 49);
        }
    }
    c.color = ChartColor();
    if (const std::size_t s = find_section(text, "INIT:"); s != std::string_view::npos) ReadInit(text.substr(s), c);
    if (const std::size_t s = find_section(text, "BUILD:"); s != std::string_view::npos) {
        const long first_line = 1 + static_cast<long>(std::count(text.begin(), text.begin() + s, '\n'));
        ReadBuild(text.substr(s), c, sink, first_line);
    }
    finish_build(c, sink);
    if (const std::size_t s = find_section(text, "CHART:"); s != std::string_view::npos) {
        LoadChart(text.substr(s), c);
        c.built = true;
        c.chart_created = true;
        c.ComputeValues();
        c.ComputeBins();
    }
}

// The chart's own folder comes first ("." when its path has none), then each further non-empty
// folder not already listed by name or as the same file. Folders that cannot be checked are
// compared by name only, since the error code is swallowed.
std::vector<std::string> DatabaseFolders(const std::string& chart_path, const std::vector<std::string>& further) {
    std::string own = fs::path(chart_path).parent_path().string();
    if (own.empty()) own = ".";
    std::vector<std::string> dirs{own};
    std::error_code ec;
    for (const auto& d : further) {
        if (d.empty()) continue;
        bool seen = false;
        for (const auto& e : dirs) seen = seen || e == d || fs::equivalent(e, d, ec);
        if (!seen) dirs.push_back(d);
    }
    return dirs;
}

bool OpenChart(const std::string& path, const std::string& db_dir, Chart& c, DiagnosticSink& sink) {
    return OpenChart(path, std::vector<std::string>{db_dir}, c, sink);
}

// Returns false only when the file cannot be read. Database failures are reported and counted in
// database_problems, but the chart is still returned; at most the first three listed databases are
// opened.
bool OpenChart(const std::string& path, const std::vector<std::string>& db_dirs, Chart& c, DiagnosticSink& sink) {
    std::string text, error;
    if (!ReadWholeFile(path, text, error)) {
        sink.report(path, "Can't open chart: " + error);
        return false;
    }
    c = Chart();
    c.path = path;
    c.db_dirs = db_dirs;
    c.db_dir = db_dirs.empty() ? std::string(".") : db_dirs.front();
    ReadChartText(text, c, sink);
    bool ok = true;
    for (int i = 0; i < static_cast<int>(c.params.dbfn.size()) && i < 3; ++i) {
        if (c.InitChartDB(i, sink) != 0) {
            ++c.database_problems;
            sink.report("Kestrova",
                        "When trying to open a chart the following error occured: The database (\"" + c.params.dbfn[i] +
                            ".dat\") is either busy or missing. Close this chart, try fixing the problem, then "
                            "open the chart again.");
            // Without the first database the chart has no nuclides of its
            // own; a further one only leaves its references undefined.
            if (i == 0) {
                c.nmax = 162;
                c.zmax = 111;
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        if (c.params.ttl.empty()) {
            std::string stem = c.params.dbfn.empty() ? std::string("nerith") : c.params.dbfn[0];
            // Only an ASCII lowercase first letter is raised: the default stem "nerith" gives the
            // title "Nerith Chart", cut at 49 characters.
            if (!stem.empty() && stem[0] >= 'a' && stem[0] <= 'z') stem[0] = static_cast<char>(stem[0] - 'a' + 'A');
            c.params.ttl = (stem + " Chart").substr(0, 49);
        }
        c.LoadDecayDB(sink);
    }
    // Values and bins are computed in every case, again after ReadChartText has done so for a
    // CHART section.
    c.ComputeValues();
    c.ComputeBins();
    return true;
}

// Writes each nuclide's label with its first line on the same line and its other lines prefixed by
// a tab, the form LoadChart reads back; a nuclide with no lines gets its label alone.
std::string SaveChartText(const Chart& c) {
    std::string o = "TITLE: " + c.params.ttl + "\n";
    o += WriteInit(c);
    o += WriteBuild(c);
    o += "CHART:\n";
    for (const auto& chain : c.chains)
        for (const auto& n : chain) {
            o += std::to_string(n.a) + n.symbol + " (Z=" + std::to_string(n.z) + "):";
            if (!n.lines.empty()) o += n.lines.front();
            o += "\n";
            for (std::size_t k = 1; k < n.lines.size(); ++k) o += "\t" + n.lines[k] + "\n";
        }
    o += "END CHART\n";
    return o;
}

// The whole text is built before WriteFileAtomic is called; a failure is reported under the path
// and returns false.
bool SaveChart(const Chart& c, const std::string& path, DiagnosticSink& sink) {
    std::string error;
    if (!WriteFileAtomic(path, SaveChartText(c), error)) {
        sink.report(path, "Save failed: " + error);
        return false;
    }
    return true;
}

}  // namespace kestrova::chart
