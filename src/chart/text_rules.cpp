/*
 * Character-level rules for chart text: nuclide labels, numeric values, case-blind prefix, word
 * and key search, line cleanup, a line reader over in-memory text, and whole-file reading and
 * writing through the common file helpers. The local helpers test ASCII ranges directly, so no
 * result depends on the locale. Malformed input does not fail: it yields defaults such as 0, a Z
 * of -1 or kUndefined. LineReader keeps a position and a physical line count, so callers can seek
 * back and read again.
 */
#include "chart/text_rules.hpp"

#include "common/files.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::chart {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A decimal integer at `p` (optional sign); advances `p`. Saturates instead
// of overflowing.
long read_int(std::string_view s, std::size_t& p) {
    bool neg = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        neg = s[p] == '-';
        ++p;
    }
    long v = 0;
    while (p < s.size() && is_digit(s[p])) {
        if (v < 100000000) v = v * 10 + (s[p] - '0');
        ++p;
    }
    return neg ? -v : v;
}

}  // namespace

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

NuclideLabel ParseNuclideLabel(std::string_view s) {
    NuclideLabel r;
    std::size_t p = 0;
    while (p < s.size() && s[p] == ' ') ++p;
    long a = read_int(s, p);
    // Traced: a leading number "20801" gives 208; 500 and below stay as read.
    if (a > 500) a /= 100;
    r.a = static_cast<int>(a);
    // The scan restarts from the start, skips at most three non-letters, then runs to "(".
    p = 0;
    while (p < 3 && p < s.size() && !is_alpha(s[p])) ++p;
    while (p < s.size() && s[p] != '(') ++p;
    // For "(Z=" the scan steps onto "=", so "(82" and "(Z=82" both read Z from the same place.
    if (p < s.size() && p + 2 < s.size() && s[p + 1] == 'Z' && s[p + 2] == '=') p += 2;
    // No "(" found: the label names no Z and end marks where the scan stopped.
    if (p >= s.size() || (s[p] != '(' && s[p] != '=')) {
        r.z = -1;
        r.end = p;
        return r;
    }
    ++p;
    while (p < s.size() && s[p] == ' ') ++p;
    r.z = static_cast<int>(read_int(s, p));
    // After a comma, digits give the isomer: "178HF (Z=72,2)" yields A 178, Z 72, isomer 2, end at
    // ")".
    while (p < s.size() && s[p] != ')') {
        if (s[p] == ',') {
            ++p;
            while (p < s.size() && s[p] == ' ') ++p;
            if (p < s.size() && is_digit(s[p])) r.isomer = static_cast<int>(read_int(s, p));
            continue;
        }
        ++p;
    }
    r.end = p;
    return r;
}

// Example: "  208PB" gives "PB"; "1H" gives "H " after the pad.
std::string LabelSymbol(std::string_view s) {
    std::size_t p = 0;
    while (p < s.size() && s[p] == ' ') ++p;
    for (int i = 0; i < 3 && p < s.size() && is_digit(s[p]); ++i) ++p;
    std::string sym(s.substr(p, 2));
    if (sym.size() < 2) sym.resize(2, ' ');
    return sym;
}

double ParseValue(std::string_view s) {
    if (StartsWithNoCase(s, "stable")) return kStable;
    if (!s.empty() && s[0] == '?') return 0.0;
    std::size_t p = 0;
    bool neg = false;
    // A ";" before any digit means no value (0); a "-" anywhere before the number makes it
    // negative.
    while (p < s.size() && !is_digit(s[p]) && s[p] != '.') {
        if (s[p] == ';') return 0.0;
        if (s[p] == '-') neg = true;
        ++p;
    }
    if (p >= s.size()) return 0.0;
    // The number: digits, one ".", digits, an exponent.
    const std::size_t start = p;
    while (p < s.size() && is_digit(s[p])) ++p;
    if (p < s.size() && s[p] == '.') {
        ++p;
        while (p < s.size() && is_digit(s[p])) ++p;
    }
    // An exponent counts only when digits follow, so "3E" reads as 3.
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
        if (q < s.size() && is_digit(s[q])) {
            while (q < s.size() && is_digit(s[q])) ++q;
            p = q;
        }
    }
    double v = 0;
    // from_chars leaves v at 0 when the span holds no number, such as a lone ".".
    std::from_chars(s.data() + start, s.data() + p, v);
    // "3/2" gives 1.5.
    if (p + 1 < s.size() && s[p] == '/' && s[p + 1] == '2') v /= 2.0;
    while (p < s.size() && s[p] != ' ' && s[p] != ';') ++p;
    if (p > 0) {
        const char before = s[p - 1];
        if (before == '-' || (before == ')' && p > 1 && s[p - 2] == '-')) neg = true;
    }
    if (neg) v = -v;
    // Values beyond float range, such as 1e40, become infinite here and come back as kUndefined;
    // kStable fits in a float.
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) return kUndefined;
    return f;
}

std::size_t FindWord(std::string_view text, std::string_view word) {
    if (word.empty() || word.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (!StartsWithNoCase(text.substr(i), word)) continue;
        // A preceding "-" blocks the match, so "GAMMA" is not found in "E-GAMMA"; a preceding
        // digit does not.
        if (i > 0 && (is_alpha(text[i - 1]) || text[i - 1] == '-')) continue;
        const std::size_t e = i + word.size();
        if (e < text.size() && is_alpha(text[e])) continue;
        return i;
    }
    return std::string_view::npos;
}

std::size_t FindKey(std::string_view text, std::string_view key) {
    if (key.empty() || key.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = 0; i + key.size() <= text.size(); ++i) {
        // No blank may stand between the separator and the key: "A;E=1" finds E at 2, "A; E=1"
        // does not.
        if (i > 0 && text[i - 1] != ':' && text[i - 1] != ';') continue;
        if (!StartsWithNoCase(text.substr(i), key)) continue;
        const std::size_t e = i + key.size();
        if (e < text.size() && (text[e] == '=' || text[e] == '>' || text[e] == '<' || text[e] == '~')) return i;
    }
    return std::string_view::npos;
}

void NormaliseLine(std::string& line) {
    // Only the first "/" is tested, so in "1/2 // x" the comment stays; tabs at the end are not
    // removed.
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos && slash + 1 < line.size() && line[slash + 1] == '/') line.resize(slash);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
}

// Leading tabs, CR and LF are kept; trailing LF, CR and blanks go in any mix.
std::string Trim(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    std::size_t e = s.size();
    while (e > b && (s[e - 1] == '\n' || s[e - 1] == '\r' || s[e - 1] == ' ')) --e;
    return std::string(s.substr(b, e - b));
}

bool LineReader::next(std::string& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t e = text_.find('\n', pos_);
    // A last line without a line feed is still returned; a text ending in a line feed gives no
    // extra empty line.
    if (e == std::string_view::npos) e = text_.size();
    line.assign(text_.substr(pos_, e - pos_));
    pos_ = e < text_.size() ? e + 1 : e;
    // Counts physical lines, so after a continued line it holds the number of the last one joined.
    ++line_no_;
    return true;
}

bool LineReader::next_logical(std::string& line) {
    if (!next(line)) return false;
    std::size_t from = 0;
    for (;;) {
        // Text after a backslash is dropped; the search resumes at the join, so backslashes in the
        // added line continue it too. At the end of text the line stays cut at the backslash.
        const std::size_t bs = line.find('\\', from);
        if (bs == std::string::npos) break;
        std::string more;
        line.resize(bs);
        if (!next(more)) break;
        from = bs;
        line += more;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& out, std::string& error) {
    auto r = common::read_file(path, kMaxChartFileBytes);
    if (!r) {
        // On failure the output is emptied, so a caller never sees partial contents.
        out.clear();
        error = r.status().what();
        return false;
    }
    out = std::move(r).value();
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string& error) {
    const Status s = common::write_file_beside(path, data);
    if (!s) error = s.what();
    return s.ok();
}

}  // namespace kestrova::chart
