#pragma once
// NSR keynumbers: a year (two or four digits), two letters, two characters
// (1988AB01, 88AB01). The dictionary of a year file is a tree over the last
// four characters.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::nsr {

struct KeyNumber {
    int year = 0;            // four-digit year, or the two-digit year when the century is not given
    bool full_year = false;  // whether the key gave four digits
    std::string tail;        // the last four characters, upper case ("AB01")

    int yy() const { return year % 100; }
    std::string text() const;        // the key as given in its long or short form, tail upper case
    std::string short_text() const;  // the six-character form
    // The key as NSR writes it: the second letter in lower case, the rest
    // upper case ("1931Cu01", "2006MuZX"), long or short as given.
    std::string nsr_text() const;
};

// Reads an 8- or 6-character keynumber (blanks around it are ignored);
// nothing for anything else. The tail must be letters and digits, its first
// two characters letters.
std::optional<KeyNumber> parse_keynumber(std::string_view text);

// A keynumber in the NSR form (see KeyNumber::nsr_text); any other text as
// it stands.
std::string nsr_form(std::string_view key);

// The keynumbers of a key text in the order they are looked up: tokens
// separated by blanks or commas are taken from the last; a token of eight
// characters with a four-digit year is one key, any other token is cut into
// six-character keys from its end (leading characters that do not fill six
// are ignored). Pieces that are not keynumbers are kept as given, so the
// lookup can report them.
std::vector<std::string> split_keyref(std::string_view keyref);

// Calls `found` with each keynumber cited in a text of ENSDF records (six or
// eight characters, starting after a blank, bracket, comma or period and
// ending before one or at the end).
template <class F>
void scan_cited_keys(std::string_view text, F&& found);

namespace detail {
std::size_t cited_key_length(std::string_view text, std::size_t i);
bool key_separator(char c);
}  // namespace detail

template <class F>
void scan_cited_keys(std::string_view text, F&& found) {
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] >= '0' && text[i] <= '9' && (i == 0 || detail::key_separator(text[i - 1]))) {
            if (const std::size_t n = detail::cited_key_length(text, i)) {
                found(text.substr(i, n));
                i += n + 1;
                continue;
            }
        }
        ++i;
    }
}

}  // namespace kestrova::nsr
