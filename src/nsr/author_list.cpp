/*
 * Writes the author list and builds and searches the author dictionary over it. format_author_list
 * produces sorted list lines. Make_Auth_DIC reads those lines, keeps one uppercase name and byte
 * offset per entry, and lays the names out as a letter tree of runs, each node a character with a
 * 32-bit link. AuthorDictionary::find walks that tree from the run its letter header names down to
 * a line number, and entry reads the list text at that line's offset and hands it to
 * parse_author_entry. Writer and readers share one layout: 112 header bytes, then node characters,
 * node links and line offsets.
 */
#include "nsr/author_list.hpp"

#include <algorithm>
#include <istream>
#include <ostream>

namespace kestrova::nsr {

namespace {

// ASCII only: bytes outside a-z, including those of multibyte UTF-8, pass through unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_name(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = upper(c);
    return out;
}

// Strips only blanks and tabs; CR and other control characters stay.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A name character the files can carry: separators and tree marks become
// blanks, control characters are dropped.
std::string clean_name(std::string_view s) {
    std::string out;
    for (char c : s) {
        // Bytes at or above 0x80 are not control characters here, since the test is on the
        // unsigned value, so they are kept.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        if (c == '#' || c == '@' || c == '/' || c == '\\' || c == '$' || c == '^') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        // Leading blanks and runs of blanks collapse and a blank before a comma goes, so "Smith ,
        // J.#" becomes "Smith, J." once the blank left by "#" is trimmed.
        if (c == ',' && !out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    return std::string(trim(out));
}

// Little-endian, the same order put_i32 writes.
std::int32_t le32(const unsigned char* b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                     (static_cast<std::uint32_t>(b[2]) << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
}

void put_i32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const char b[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                       static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
    out.append(b, 4);
}

// The name of a list line: the text before "#" (or, when there is none,
// before "@" or "/"), CR or LF.
std::string_view line_name(std::string_view line) {
    std::size_t e = line.find_first_of("#\r\n");
    // With a "#" the name ends there even when "@" or "/" come before it; without one the first
    // "@" or "/" before any line end cuts it, so "Abe, K./123456" gives "Abe, K.".
    if (e == std::string_view::npos || line[e] != '#') {
        const std::size_t k = line.find_first_of("@/");
        if (k != std::string_view::npos && k < e) e = k;
    }
    return line.substr(0, std::min(e, line.size()));
}

// Lays out the tree over `names`, which must be sorted so that names sharing a prefix are
// adjacent; `chars` and `links` grow in step, and a node's index is its position in both.
struct NameTree {
    std::string chars;
    std::vector<std::int32_t> links;
    const std::vector<std::string>* names = nullptr;

    struct Node {
        char c;
        std::int32_t link;
        std::size_t b = 0, e = 0;  // names of a character node
    };

    // The run of position `pos` over names [b, e); returns its first node.
    std::int32_t emit(std::size_t b, std::size_t e, std::size_t pos) {
        const auto& v = *names;
        std::vector<Node> run;
        bool ended = false;
        // Names in [b, e) share their first `pos` characters. Every name too short for `pos` is
        // covered by one shared '@' node linking to the first such name's line; each run of equal
        // characters becomes one node holding its name range, whose link is filled in once the
        // child runs are laid out.
        for (std::size_t i = b; i < e;) {
            if (v[i].size() <= pos) {
                if (!ended) run.push_back(Node{'@', static_cast<std::int32_t>(i)});
                ended = true;
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            while (j < e && v[j].size() > pos && v[j][pos] == v[i][pos]) ++j;
            run.push_back(Node{v[i][pos], 0, i, j});
            i = j;
        }
        // A name that ends here comes first, as in the list; the other
        // characters in increasing order.
        std::stable_sort(run.begin(), run.end(), [](const Node& a, const Node& b) {
            // Sorting by unsigned byte matches the unsigned comparison in AuthorDictionary::find,
            // which a plain char order could break for bytes at or above 0x80.
            if ((a.c == '@') != (b.c == '@')) return a.c == '@';
            return static_cast<unsigned char>(a.c) < static_cast<unsigned char>(b.c);
        });
        const auto start = static_cast<std::int32_t>(chars.size());
        for (const auto& n : run) {
            chars += n.c;
            links.push_back(n.link);
        }
        // The '$' closing the run links to `e`, the line after the last name here, which find
        // takes as the place just past the run.
        chars += '$';
        links.push_back(static_cast<std::int32_t>(e));
        for (std::size_t k = 0; k < run.size(); ++k) {
            const Node& n = run[k];
            if (n.c == '@') continue;
            std::int32_t child;
            // A single name below this character needs no more characters: a '^' leaf linking to
            // its line, then '$' linking to the line after it.
            if (n.e - n.b == 1) {
                child = static_cast<std::int32_t>(chars.size());
                chars += '^';
                links.push_back(static_cast<std::int32_t>(n.b));
                chars += '$';
                links.push_back(static_cast<std::int32_t>(n.e));
            } else {
                child = emit(n.b, n.e, pos + 1);
            }
            // Set by index rather than through a reference, because the recursive emit appends to
            // `links` and may move its storage.
            links[static_cast<std::size_t>(start) + k] = child;
        }
        return start;
    }
};

}  // namespace

// Splits at the last '.', so "J.-P.Dupont" gives "Dupont, J.-P."; a name with no dot, or ending in
// one, is only cleaned.
std::string author_name_from_exchange(std::string_view author) {
    author = trim(author);
    const std::size_t dot = author.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= author.size()) return clean_name(author);
    const std::string_view surname = trim(author.substr(dot + 1));
    const std::string_view initials = trim(author.substr(0, dot + 1));
    if (surname.empty()) return clean_name(author);
    return clean_name(std::string(surname) + ", " + std::string(initials));
}

std::string format_author_list(std::vector<AuthorKeys> authors) {
    // Cleaning before the sort keeps separators in a name from splitting its list line; names are
    // then cut to 60 characters.
    for (auto& a : authors) a.name = clean_name(a.name).substr(0, 60);
    // Stable, so names that differ only in case keep their given order.
    std::stable_sort(authors.begin(), authors.end(),
                     [](const AuthorKeys& a, const AuthorKeys& b) { return upper_name(a.name) < upper_name(b.name); });
    std::string out;
    for (const auto& a : authors) {
        if (a.name.empty()) continue;
        // Each entry opens with the name, "#", the key count and "@"; keys follow with no
        // separator between them.
        std::string line = a.name + "#" + std::to_string(a.keys.size()) + "@";
        for (const auto& k : a.keys) {
            if (k.size() != 8) continue;
            // Before a key would take the line past 98 characters the line ends with "\" and the
            // next physical line goes on with keys, so no line exceeds 99 characters plus its
            // newline.
            if (line.size() + 8 > 98) {
                out += line + "\\\n";
                line.clear();
            }
            line += k;
        }
        out += line + "\n";
    }
    return out;
}

int Make_Auth_DIC(std::istream& list, std::ostream& out, std::string* error, std::size_t max_names) {
    // `error` is written only on failure.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return 1;
    };
    std::vector<std::string> names;
    std::vector<std::int32_t> offsets;
    std::string line;
    // Byte offset of the next line, counting one newline per line; a CR before the newline stays
    // in `line` and is counted in its size.
    std::uint64_t pos = 0;
    bool continued = false;
    while (std::getline(list, line)) {
        const std::uint64_t start = pos;
        pos += line.size() + 1;
        const bool was_continued = continued;
        // A line holding "\" makes the next line part of the same entry, so that line gets no name
        // or offset; the flag is recomputed on every line, so chains of continuations work.
        continued = line.find('\\') != std::string::npos;
        if (was_continued) continue;
        if (names.size() >= max_names)
            return fail("more than " + std::to_string(max_names) + " names in the author list");
        // Offsets are stored as signed 32-bit values.
        if (start > 0x7fffffffu) return fail("author list too large");
        // Names are uppercased so find can match a prefix without regard to case; "$" and "^" are
        // tree marks and are replaced, as are control characters.
        std::string name = upper_name(line_name(std::string_view(line).substr(0, 100)));
        for (auto& c : name)
            if (c == '$' || c == '^' || static_cast<unsigned char>(c) < 0x20) c = '_';
        names.push_back(std::move(name));
        offsets.push_back(static_cast<std::int32_t>(start));
    }
    // End of file sets failbit, which ends the loop normally; only badbit means the read failed.
    if (list.bad()) return fail("the author list could not be read");

    NameTree tree;
    tree.names = &names;
    tree.chars.reserve(2000);
    std::int32_t header[26] = {};
    std::size_t i = 0;
    // Relies on the list being sorted so each letter's names are adjacent. Names that are empty or
    // do not begin with A to Z get no path in the tree, though they keep their line numbers.
    for (int letter = 0; letter < 26; ++letter) {
        const char L = static_cast<char>('A' + letter);
        while (i < names.size() &&
               (names[i].empty() || static_cast<unsigned char>(names[i][0]) < static_cast<unsigned char>(L)))
            ++i;
        // A letter without names gets the start of the next letter's run, so find sees an empty
        // range.
        header[letter] = static_cast<std::int32_t>(tree.chars.size());
        std::size_t j = i;
        while (j < names.size() && !names[j].empty() && names[j][0] == L) ++j;
        // Runs start at position 1 because the letter itself is given by the header.
        if (j > i) tree.emit(i, j, 1);
        i = j;
    }
    std::string bytes;
    // Layout: 26 letter starts, the node count and the line count (112 bytes), then node
    // characters, node links and line offsets, all little-endian, as AuthorDictionary::open reads
    // them.
    for (std::int32_t h : header) put_i32(bytes, h);
    put_i32(bytes, static_cast<std::int32_t>(tree.chars.size()));
    put_i32(bytes, static_cast<std::int32_t>(names.size()));
    bytes += tree.chars;
    for (std::int32_t l : tree.links) put_i32(bytes, l);
    for (std::int32_t o : offsets) put_i32(bytes, o);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return fail("the author dictionary could not be written");
    return 0;
}

AuthorEntry parse_author_entry(std::string_view text) {
    AuthorEntry e;
    // Join continuations: a line holding "\" goes on with the next line.
    std::string joined;
    std::size_t i = 0;
    for (;;) {
        std::size_t eol = text.find('\n', i);
        std::string_view l = text.substr(i, eol == std::string_view::npos ? std::string_view::npos : eol - i);
        // CR is stripped so CRLF lists join the same way.
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        const std::size_t bs = l.find('\\');
        // Only the text before the "\" is kept; a line without one ends the entry, and anything
        // after it in `text` is ignored.
        joined.append(l.substr(0, bs));
        if (bs == std::string_view::npos || eol == std::string_view::npos) break;
        i = eol + 1;
    }
    e.name = std::string(line_name(joined));
    // `shown` keeps the "#" and the count, cut to 49 characters; with no "@" or "/" there are no
    // keys.
    const std::size_t shown_end = std::min(joined.find_first_of("@/"), joined.size());
    e.shown = joined.substr(0, std::min<std::size_t>(shown_end, 49));
    if (shown_end >= joined.size()) return e;
    e.four_digit = joined[shown_end] == '@';
    const std::size_t width = e.four_digit ? 8 : 6;
    // Keys are read in fixed-width chunks until a blank, a tab or too short a tail: with "/"
    // followed by "123456ABCDEF9", two keys are taken and the "9" is dropped.
    for (std::size_t k = shown_end + 1; k + width <= joined.size(); k += width) {
        const std::string_view key = std::string_view(joined).substr(k, width);
        if (key.find_first_of(" \t") != std::string_view::npos) break;
        e.keys.emplace_back(key);
    }
    return e;
}

bool AuthorDictionary::open() {
    unsigned char raw[112];
    // The header holds 26 letter starts, then the node count at byte 104 and the line count at
    // byte 108.
    if (dic_.read_at(0, reinterpret_cast<char*>(raw), sizeof raw) != sizeof raw) return false;
    for (int k = 0; k < 26; ++k) header_[k] = le32(raw + 4 * k);
    n_ = le32(raw + 104);
    lines_ = le32(raw + 108);
    // Drops any cached window, which may hold nodes of an earlier file.
    window_start_ = -1;
    if (n_ < 0 || lines_ < 0) return false;
    // After the header the file must hold one character and one four-byte link per node and one
    // four-byte offset per line.
    return 112 + 5ull * static_cast<std::uint64_t>(n_) + 4ull * static_cast<std::uint64_t>(lines_) <= dic_.size();
}

bool AuthorDictionary::node(std::int32_t i, char& c, std::int32_t& link) {
    if (i < 0 || i >= n_) return false;
    // Nodes are read in windows of up to 128 starting at `i`; find scans runs forward, so most
    // calls hit the cached window.
    if (window_start_ < 0 || i < window_start_ || i >= window_start_ + window_count_) {
        const std::int32_t count = std::min<std::int32_t>(128, n_ - i);
        unsigned char raw[128 * 4];
        const auto cnt = static_cast<std::size_t>(count);
        if (dic_.read_at(112 + static_cast<std::uint64_t>(i), chars_, cnt) != cnt ||
            dic_.read_at(112 + static_cast<std::uint64_t>(n_) + 4ull * static_cast<std::uint64_t>(i),
                         reinterpret_cast<char*>(raw), 4 * cnt) != 4 * cnt) {
            // A failed read leaves no window, so no partly read nodes are served later.
            window_start_ = -1;
            return false;
        }
        for (std::int32_t k = 0; k < count; ++k) links_[k] = le32(raw + 4 * k);
        window_start_ = i;
        window_count_ = count;
    }
    c = chars_[i - window_start_];
    link = links_[i - window_start_];
    return true;
}

// The first line in the subtree at node `i`, by first children.
int AuthorDictionary::first_line_below(std::int32_t i) {
    // The step limit ends the walk if the links form a loop.
    for (int steps = 0; steps < 4096; ++steps) {
        char c;
        std::int32_t link;
        if (!node(i, c, link)) return -1;
        // A '@', '^' or '$' node links to a line and any other node to its child run; following
        // first nodes downward reaches the smallest name in the subtree.
        if (c == '@' || c == '^' || c == '$') return link;
        i = link;
    }
    return -1;
}

int AuthorDictionary::find(std::string_view prefix) {
    if (prefix.empty()) return -1;
    const char first = upper(prefix[0]);
    if (first < 'A' || first > 'Z') return -1;
    const std::int32_t begin = header_[first - 'A'];
    // Z's run ends at the end of the node table; every other letter's run ends where the next
    // letter's begins.
    const std::int32_t end = first == 'Z' ? n_ : header_[first - 'A' + 1];
    if (begin >= end) return -1;
    std::int32_t i = begin;
    // With no lines, lines_ - 1 is -1, so every result is -1.
    auto clamp = [&](int line) { return line < 0 ? -1 : std::min(line, lines_ - 1); };
    for (std::size_t p = 1; p < prefix.size(); ++p) {
        const char c = upper(prefix[p]);
        char nc;
        std::int32_t link;
        for (;;) {
            if (!node(i, nc, link)) return -1;
            // '@' nodes come first in a run and stand for names that end here, so they never match
            // a further character and are passed over.
            if (nc == '$' || (nc != '@' && static_cast<unsigned char>(nc) >= static_cast<unsigned char>(c))) break;
            ++i;
        }
        // A '^' leaf means only one name lies below this point; it is the answer whatever the rest
        // of the prefix.
        if (nc == '^') return clamp(link);
        if (nc == c && nc != '$') {
            i = link;
            continue;
        }
        // Past where the prefix would stand: the name just before.
        const int at = nc == '$' ? link : first_line_below(i);
        return at <= 0 ? clamp(0) : clamp(at - 1);
    }
    return clamp(first_line_below(i));
}

bool AuthorDictionary::entry(int k, AuthorEntry& out) {
    if (k < 0 || k >= lines_) return false;
    std::int32_t offset;
    // Line offsets follow the header, the node characters and the node links.
    if (!read_i32(dic_, 112 + 5ull * static_cast<std::uint64_t>(n_) + 4ull * static_cast<std::uint64_t>(k), offset) ||
        offset < 0)
        return false;
    // An entry is a line and the lines its "\" continues onto.
    std::string text;
    char block[512];
    std::uint64_t pos = static_cast<std::uint64_t>(offset);
    // A newline ends the entry only if its line held no "\".
    bool in_continued_line = false;
    for (;;) {
        const std::size_t n = list_.read_at(pos, block, sizeof block);
        if (n == 0) break;
        pos += n;
        bool done = false;
        for (std::size_t j = 0; j < n && !done; ++j) {
            text += block[j];
            if (block[j] == '\\') in_continued_line = true;
            if (block[j] == '\n') {
                if (!in_continued_line) done = true;
                in_continued_line = false;
            }
        }
        // Stops at the entry's end, at the end of the list, or once more than 1 MiB has been
        // gathered.
        if (done || text.size() > (1u << 20)) break;
    }
    if (text.empty()) return false;
    out = parse_author_entry(text);
    return true;
}

std::vector<std::string> keys_in_years(const AuthorEntry& entry, int year1, int year2) {
    std::vector<std::string> out;
    // Either bound at 100 or more switches to four-digit comparison.
    const bool four = year1 >= 100 || year2 >= 100;
    for (const auto& k : entry.keys) {
        if (k.size() < 6) continue;
        int year = 0;
        // The year is all but the last four characters: two digits in a six-character key, four in
        // an eight-character one.
        const std::size_t digits = k.size() - 4;
        bool ok = true;
        for (std::size_t i = 0; i < digits; ++i) {
            if (k[i] < '0' || k[i] > '9') ok = false;
            year = year * 10 + (k[i] - '0');
        }
        if (!ok) continue;
        // Bounds 1990 to 2000 take a six-character key with year 97 as 1997; bounds 95 to 99 take
        // an eight-character key with year 1997 as 97.
        if (four && digits == 2) year += 1900;
        if (!four) year %= 100;
        if (year >= year1 && year <= year2) out.push_back(k);
    }
    return out;
}

}  // namespace kestrova::nsr
