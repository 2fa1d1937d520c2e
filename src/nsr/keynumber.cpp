/*
 * Parses, prints and finds NSR keynumbers. parse_keynumber checks a six- or eight-character key
 * and upper-cases its tail, and the text methods print the key back with snprintf. split_keyref
 * cuts a key text into the keys to look up, and uses parse_keynumber to tell an eight-character
 * key from six-character keys packed together. The detail helpers serve the header's
 * scan_cited_keys, which calls cited_key_length only at a digit that starts the text or follows a
 * separator.
 */
#include "nsr/keynumber.hpp"

#include <cstdio>

namespace kestrova::nsr {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

namespace detail {

bool key_separator(char c) { return c == ' ' || c == '(' || c == ')' || c == ',' || c == '.' || c == '[' || c == ']'; }

// Returns the key's length at `i`, or 0. It returns eight for four digits, two letters and a pair,
// then a separator or the end; otherwise six for two digits, the tail and an end. The pair must be
// two digits or two letters. Example: in "88AB01)" at 0, text[2] is a letter, so the eight test
// fails; the tail test passes at 2 and ')' ends it, giving 6.
std::size_t cited_key_length(std::string_view text, std::size_t i) {
    auto pair = [&](std::size_t p) {
        return p + 2 <= text.size() &&
               ((is_digit(text[p]) && is_digit(text[p + 1])) || (is_alpha(text[p]) && is_alpha(text[p + 1])));
    };
    auto tail = [&](std::size_t p) {
        return p + 4 <= text.size() && is_alpha(text[p]) && is_alpha(text[p + 1]) && pair(p + 2);
    };
    auto ends = [&](std::size_t p) { return p >= text.size() || key_separator(text[p]); };
    if (i + 4 <= text.size() && is_digit(text[i]) && is_digit(text[i + 1])) {
        if (is_digit(text[i + 2]) && is_digit(text[i + 3]) && tail(i + 4) && ends(i + 8)) return 8;
        if (tail(i + 2) && ends(i + 6)) return 6;
    }
    return 0;
}

}  // namespace detail

std::string KeyNumber::text() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, full_year ? "%04d" : "%02d", full_year ? year : yy());
    return buf + tail;
}

std::string KeyNumber::short_text() const {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", yy());
    return buf + tail;
}

// The second tail letter is three characters from the end in both forms: "1931CU01" has size 8, so
// index 5 becomes lower case, giving "1931Cu01".
std::string KeyNumber::nsr_text() const {
    std::string t = text();
    const std::size_t second = t.size() - 3;
    if (t[second] >= 'A' && t[second] <= 'Z') t[second] = static_cast<char>(t[second] - 'A' + 'a');
    return t;
}

std::string nsr_form(std::string_view key) {
    const auto k = parse_keynumber(key);
    return k ? k->nsr_text() : std::string(key);
}

std::optional<KeyNumber> parse_keynumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Length alone picks the form: y is 4 for eight characters and 2 for six, and the digits
    // before y become the year.
    const std::size_t y = text.size() - 4;
    for (std::size_t i = 0; i < y; ++i)
        if (!is_digit(text[i])) return std::nullopt;
    if (!is_alpha(text[y]) || !is_alpha(text[y + 1])) return std::nullopt;
    for (std::size_t i = y + 2; i < text.size(); ++i)
        if (!is_digit(text[i]) && !is_alpha(text[i])) return std::nullopt;
    KeyNumber k;
    k.full_year = y == 4;
    k.year = 0;
    for (std::size_t i = 0; i < y; ++i) k.year = k.year * 10 + (text[i] - '0');
    // Only the tail is upper-cased; digits pass through upper unchanged.
    for (std::size_t i = y; i < text.size(); ++i) k.tail += upper(text[i]);
    return k;
}

std::vector<std::string> split_keyref(std::string_view keyref) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < keyref.size()) {
        while (i < keyref.size() &&
               (keyref[i] == ' ' || keyref[i] == ',' || keyref[i] == '\t' || keyref[i] == '\r' || keyref[i] == '\n'))
            ++i;
        std::size_t j = i;
        while (j < keyref.size() && keyref[j] != ' ' && keyref[j] != ',' && keyref[j] != '\t' && keyref[j] != '\r' &&
               keyref[j] != '\n')
            ++j;
        if (j > i) tokens.push_back(keyref.substr(i, j - i));
        i = j;
    }
    std::vector<std::string> keys;
    // Tokens are walked from the last. Within a packed token, the six-character pieces also come
    // from its end: "88AB0189CD02" gives "89CD02" and then "88AB01".
    for (auto t = tokens.rbegin(); t != tokens.rend(); ++t) {
        const std::string_view token = *t;
        if (token.size() == 8) {
            // An eight-character token that does not parse, such as "88AB01XY", falls through to
            // the cutting loop, which keeps only its last six characters.
            if (auto k = parse_keynumber(token); k && k->full_year) {
                keys.emplace_back(token);
                continue;
            }
        }
        std::size_t end = token.size();
        // Fewer than six leftover characters at the front are dropped, so a token shorter than six
        // yields no key at all.
        while (end >= 6) {
            keys.emplace_back(token.substr(end - 6, 6));
            end -= 6;
        }
    }
    return keys;
}

}  // namespace kestrova::nsr
