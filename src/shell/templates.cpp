/*
 * Matches file names against the filters of kTemplates and recognises ENSDF files by name or by
 * their first line. choose_template combines these tests. It takes the first template whose filter
 * matches the base name. Failing that, it takes the level-scheme template when the name or first
 * record looks like ENSDF; otherwise it gives no choice. With shift it prefers a Table template.
 * Letter case is ignored in every comparison, in ASCII only.
 */
#include "shell/templates.hpp"

#include "common/ascii.hpp"

#include <fstream>

#include "common/paths.hpp"

namespace kestrova::shell {

using ascii::is_digit;
using ascii::to_lower;

namespace {

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (to_lower(s[i]) != to_lower(prefix[i])) return false;
    return true;
}

// Wildcard match of one pattern against a whole name, "*" and "?" only.
bool glob(std::string_view pat, std::string_view name) {
    // Backtracking glob. `star` remembers the last "*" in the pattern and `resume` the name
    // position it was tried at. On a mismatch the star swallows one more character. For "a*c"
    // against "abc", "a" matches and "*" is noted. "c" fails against "b", so the match retries
    // with n = 2, and "c" matches.
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || (pat[p] != '*' && to_lower(pat[p]) == to_lower(name[n])))) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    // Trailing stars match the empty rest of the name.
    return p == pat.size();
}

// ASCII letters and digits only.
bool alnum(char c) { return is_digit(c) || (to_lower(c) >= 'a' && to_lower(c) <= 'z'); }

}  // namespace

std::string_view view_name(ViewKind v) {
    switch (v) {
    case ViewKind::Chart: return "Chart";
    case ViewKind::LevelScheme: return "Level View";
    case ViewKind::Table: return "Table";
    case ViewKind::Plot: return "Plot";
    case ViewKind::Editor: return "Editor";
    }
    // Reached only by values outside the listed enumerators.
    return {};
}

// For a filter such as "*.ens;*.txt", each pattern is tried against the base name only. Empty
// pieces, as in ";;", are skipped.
bool filter_matches(std::string_view filter, std::string_view name) {
    const std::string_view base = last_component(name);
    while (!filter.empty()) {
        const std::size_t semi = filter.find(';');
        const std::string_view pat = filter.substr(0, semi);
        if (!pat.empty() && glob(pat, base)) return true;
        if (semi == std::string_view::npos) break;
        filter.remove_prefix(semi + 1);
    }
    return false;
}

// The earliest template in kTemplates order wins.
std::optional<std::size_t> first_matching_template(std::string_view name) {
    for (std::size_t i = 0; i < kTemplates.size(); ++i)
        if (filter_matches(kTemplates[i].filter, name)) return i;
    return std::nullopt;
}

// Starting at `from` lets choose_template prefer a Table template after the one first chosen.
std::optional<std::size_t> template_by_description(std::string_view prefix, std::size_t from) {
    for (std::size_t i = from; i < kTemplates.size(); ++i)
        if (starts_with_nocase(kTemplates[i].description, prefix)) return i;
    return std::nullopt;
}

// For "dir/a.b.ens" the result is "ens". Without a dot in the base name it is empty.
std::string_view extension_of(std::string_view name) {
    const std::string_view base = last_component(name);
    const std::size_t dot = base.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : base.substr(dot + 1);
}

// Exactly nine characters, such as "ENSDF.123" or "ensdf.007".
bool is_data_centre_name(std::string_view name) {
    const std::string_view base = last_component(name);
    return base.size() == 9 && starts_with_nocase(base, "ensdf.") && is_digit(base[6]) && is_digit(base[7]) &&
           is_digit(base[8]);
}

bool is_identification_record(std::string_view line) {
    // Index 9 (column 10) is read, so shorter lines are refused.
    if (line.size() < 10) return false;
    // Mass number: blanks, then digits up to column 3.
    std::size_t i = 0;
    while (i < 3 && line[i] == ' ') ++i;
    // All three columns blank means no mass number.
    if (i == 3) return false;
    // Digits must run to column 3 with no blank between them: "  9" and " 12" pass, "1 2" fails.
    for (; i < 3; ++i)
        if (!is_digit(line[i])) return false;
    // Columns 4 and 5 hold a blank or a letter or digit.
    for (std::size_t c = 3; c < 5; ++c)
        if (line[c] != ' ' && !alnum(line[c])) return false;
    // Columns 6 to 8 must be blank. Column 9 is not checked.
    if (line[5] != ' ' || line[6] != ' ' || line[7] != ' ') return false;
    const unsigned char first = static_cast<unsigned char>(line[9]);
    // Column 10 must be a printable ASCII character other than a blank.
    return first > ' ' && first < 0x7f;
}

bool starts_with_identification_record(const std::string& path) {
    if (!readable_file(path)) return false;
    std::ifstream in(path, std::ios::binary);
    // Only the first 256 bytes are read. A longer first line is cut, which is harmless because
    // only its first ten columns are examined.
    char buf[256];
    in.read(buf, sizeof buf);
    std::string_view head(buf, static_cast<std::size_t>(in.gcount()));
    head = head.substr(0, head.find('\n'));
    // A CR LF line end is accepted like LF.
    if (!head.empty() && head.back() == '\r') head.remove_suffix(1);
    return is_identification_record(head);
}

std::optional<TemplateChoice> choose_template(const std::string& path, bool shift) {
    // The index 0 here is always replaced before the choice is returned.
    TemplateChoice choice{0, false};
    if (const auto i = first_matching_template(path)) {
        choice.index = *i;
    } else if (is_data_centre_name(path) || starts_with_identification_record(path)) {
        // Only recognition by name or content sets recognised_as_ensdf.
        choice = TemplateChoice{kLevelSchemeTemplate, true};
    } else {
        return std::nullopt;
    }
    // With shift, and an ENSDF file or an extension beginning with "en" (e.g. "ens"), a Table
    // template is searched from the chosen index on, then from the start. When none exists the
    // choice stays.
    if (shift && (choice.recognised_as_ensdf || starts_with_nocase(extension_of(path), "en"))) {
        auto table = template_by_description("Table", choice.index);
        if (!table) table = template_by_description("Table");
        if (table) choice.index = *table;
    }
    return choice;
}

}  // namespace kestrova::shell
