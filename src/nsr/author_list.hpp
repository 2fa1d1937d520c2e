#pragma once
// The author list ("authors.lis": per line an author's name, "#", the
// number of keynumbers, then "@" and eight-character keynumbers or "/" and
// six-character ones; a line holding "\" goes on at the start of the next
// line) and the author dictionary ("authors.dic"), a letter tree over the
// names that gives the line of the first name with a typed prefix. In a run
// of the tree a name that ends there ("@") comes first, then the characters
// in increasing order.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "nsr/byte_source.hpp"

namespace kestrova::nsr {

// The most names Make_Auth_DIC takes from a list it is given (the list the
// data server sends); our own index passes kNoAuthorLimit.
inline constexpr std::size_t kMaxAuthorLines = 70000;
inline constexpr std::size_t kNoAuthorLimit = static_cast<std::size_t>(-1);

// One author and the keynumbers of the works they wrote.
struct AuthorKeys {
    std::string name;               // "Abzouzi, A."
    std::vector<std::string> keys;  // eight-character keynumbers
};

// "A.Abzouzi" -> "Abzouzi, A."; names without initials are kept.
std::string author_name_from_exchange(std::string_view author);

// Writes the list, sorted by name without regard to case, each line at most
// 100 characters.
std::string format_author_list(std::vector<AuthorKeys> authors);

// Builds the author dictionary from the list. Returns 0 on success, 1 on a
// failure (more than `max_names` names, a list beyond the dictionary's
// 32-bit offsets, an unreadable list, a failed write) with `error` saying
// why.
int Make_Auth_DIC(std::istream& list, std::ostream& out, std::string* error = nullptr,
                  std::size_t max_names = kMaxAuthorLines);

// An entry of the list: its name, the text shown for it, its keynumbers
// and whether they were written with four-digit years ("@").
struct AuthorEntry {
    std::string name;
    std::string shown;
    std::vector<std::string> keys;
    bool four_digit = false;
};

// Reads an entry from its lines (continuations joined).
AuthorEntry parse_author_entry(std::string_view text);

class AuthorDictionary {
public:
    AuthorDictionary(ByteSource& dic, ByteSource& list) : dic_(dic), list_(list) {}

    // Reads the header; false when the dictionary is unusable.
    bool open();
    int lines() const { return lines_; }

    // The line of the first name with `prefix` (or the nearest name before
    // where it would stand); -1 when the first letter has no names.
    int find(std::string_view prefix);
    // The entry at line `k` (continuation lines joined); false when it
    // cannot be read.
    bool entry(int k, AuthorEntry& out);

private:
    bool node(std::int32_t i, char& c, std::int32_t& link);
    int first_line_below(std::int32_t i);

    ByteSource& dic_;
    ByteSource& list_;
    std::int32_t header_[26] = {};
    std::int32_t n_ = 0, lines_ = 0;
    std::int32_t window_start_ = -1, window_count_ = 0;
    char chars_[128] = {};
    std::int32_t links_[128] = {};
};

// The keynumbers of an entry whose year lies in [year1, year2], in list
// order. Two-digit bounds compare two-digit years; four-digit bounds compare
// four-digit years (six-character keys counted in the 1900s).
std::vector<std::string> keys_in_years(const AuthorEntry& entry, int year1, int year2);

}  // namespace kestrova::nsr
