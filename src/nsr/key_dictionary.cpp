/*
 * Builds and searches a dictionary that maps four-character codes, a letter then three letters or
 * digits, to 32-bit values. build_key_dictionary filters, uppercases, sorts and deduplicates the
 * codes, then lays them out as runs of nodes, each a character with a link; at the last depth the
 * link is the code's value. KeyDictionary::lookup reads the 112-byte header on each call and walks
 * three runs from the letter's start, fetching nodes through node's 128-node window.
 */
#include "nsr/key_dictionary.hpp"

#include <algorithm>
#include <cstring>

namespace kestrova::nsr {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void put_i32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const char b[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                       static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
    out.append(b, 4);
}

using Entry = std::pair<std::string, std::uint32_t>;

struct Tree {
    std::string chars;
    std::vector<std::int32_t> links;

    // Places the run of characters at `depth` of entries [b, e) (which share
    // the characters before it), then the runs below it; returns its start.
    std::int32_t emit(const std::vector<Entry>& v, std::size_t b, std::size_t e, std::size_t depth) {
        const auto start = static_cast<std::int32_t>(chars.size());
        std::vector<std::pair<std::size_t, std::size_t>> groups;
        // Entries share their first `depth` characters, so equal characters at `depth` are
        // adjacent and form one group; each group becomes one node, and the run ends in '$'.
        for (std::size_t i = b; i < e;) {
            std::size_t j = i + 1;
            while (j < e && v[j].first[depth] == v[i].first[depth]) ++j;
            groups.emplace_back(i, j);
            i = j;
        }
        for (const auto& g : groups) {
            chars += v[g.first].first[depth];
            links.push_back(0);
        }
        chars += '$';
        links.push_back(0);
        for (std::size_t k = 0; k < groups.size(); ++k) {
            const auto [gb, ge] = groups[k];
            // At depth 3 a group holds one entry, since duplicates were removed, and its value is
            // the link; above that the link is the start of the child run. "AB12" with 7 and
            // "AB13" with 9 give the runs "B$", "1$" and "23$", with 2 linking to 7 and 3 to 9.
            const std::int32_t link = depth == 3 ? static_cast<std::int32_t>(v[gb].second) : emit(v, gb, ge, depth + 1);
            // Set by index, because the recursive emit may move the storage of `links`.
            links[static_cast<std::size_t>(start) + k] = link;
        }
        return start;
    }
};

}  // namespace

std::string build_key_dictionary(std::vector<Entry> entries) {
    std::vector<Entry> v;
    v.reserve(entries.size());
    for (auto& e : entries) {
        if (e.first.size() != 4) continue;
        // Uppercased first, so lowercase codes are accepted.
        for (auto& c : e.first) c = upper(c);
        if (e.first[0] < 'A' || e.first[0] > 'Z' || !alnum(e.first[1]) || !alnum(e.first[2]) || !alnum(e.first[3]))
            continue;
        v.push_back(std::move(e));
    }
    // The stable sort and unique keep the first of several entries with the same code.
    std::stable_sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    v.erase(std::unique(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.first == b.first; }),
            v.end());

    Tree tree;
    std::int32_t header[27] = {};
    std::size_t i = 0;
    for (int letter = 0; letter < 26; ++letter) {
        header[letter] = static_cast<std::int32_t>(tree.chars.size());
        std::size_t j = i;
        while (j < v.size() && v[j].first[0] == 'A' + letter) ++j;
        if (j > i) tree.emit(v, i, j, 1);
        i = j;
    }
    // A 27th start marks the end of Z's run, so lookup can take every letter's end from the next
    // entry.
    header[26] = static_cast<std::int32_t>(tree.chars.size());

    std::string out;
    out.reserve(112 + tree.chars.size() * 5);
    for (std::int32_t h : header) put_i32(out, h);
    // The entry count completes the 112-byte header; lookup reads it but does not use it.
    put_i32(out, static_cast<std::int32_t>(v.size()));
    out += tree.chars;
    for (std::int32_t l : tree.links) put_i32(out, l);
    return out;
}

bool KeyDictionary::node(std::int32_t i, char& c, std::int32_t& link) {
    if (i < 0 || i >= n_) return false;
    // Nodes are cached in windows of up to 128 from `i`, as lookup scans runs forward.
    if (window_start_ < 0 || i < window_start_ || i >= window_start_ + window_count_) {
        const std::int32_t count = std::min<std::int32_t>(128, n_ - i);
        const std::uint64_t chars_at = 112 + static_cast<std::uint64_t>(i);
        const std::uint64_t links_at = 112 + static_cast<std::uint64_t>(n_) + 4ull * static_cast<std::uint64_t>(i);
        unsigned char raw[128 * 4];
        if (src_.read_at(chars_at, chars_, static_cast<std::size_t>(count)) != static_cast<std::size_t>(count) ||
            src_.read_at(links_at, reinterpret_cast<char*>(raw), 4u * static_cast<std::size_t>(count)) !=
                4u * static_cast<std::size_t>(count)) {
            window_start_ = -1;
            return false;
        }
        for (std::int32_t k = 0; k < count; ++k) {
            const unsigned char* b = raw + 4 * k;
            links_[k] = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
        }
        window_start_ = i;
        window_count_ = count;
    }
    c = chars_[i - window_start_];
    link = links_[i - window_start_];
    return true;
}

KeyDictionary::Result KeyDictionary::lookup(std::string_view tail, std::uint32_t& offset) {
    if (tail.size() < 4) return Result::NotFound;
    // Only the last four characters are looked up, so a longer text ending in a code finds that
    // code.
    tail = tail.substr(tail.size() - 4);
    std::int32_t header[28];
    unsigned char raw[112];
    if (src_.read_at(0, reinterpret_cast<char*>(raw), sizeof raw) != sizeof raw) return Result::ReadError;
    for (int k = 0; k < 28; ++k) {
        const unsigned char* b = raw + 4 * k;
        header[k] = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    }
    // The header is read on every call; a changed node count drops the cached window.
    if (header[26] != n_) {
        n_ = header[26];
        window_start_ = -1;
    }
    // Each node needs one character and one four-byte link after the header.
    if (n_ < 0 || 112 + 5ull * static_cast<std::uint64_t>(n_) > src_.size()) return Result::ReadError;
    const char first = upper(tail[0]);
    if (first < 'A' || first > 'Z') return Result::NotFound;
    std::int32_t i = header[first - 'A'];
    const std::int32_t end = header[first - 'A' + 1];
    if (i >= end || i < 0 || i >= n_) return Result::NotFound;
    for (std::size_t j = 1; j < 4; ++j) {
        const char c = upper(tail[j]);
        // A '$' in the code would match the end of a run, so it is refused.
        if (c == '$') return Result::NotFound;
        char nc;
        std::int32_t link;
        for (;;) {
            if (!node(i, nc, link)) return Result::NotFound;
            // Characters are compared unsigned; codes hold only ASCII letters and digits, so this
            // order agrees with the build's string sort.
            if (nc == '$' || static_cast<unsigned char>(nc) >= static_cast<unsigned char>(c)) break;
            ++i;
        }
        if (nc != c) return Result::NotFound;
        i = link;
    }
    // After the third character `i` holds the last node's link, which is the code's value, not a
    // node index.
    offset = static_cast<std::uint32_t>(i);
    return Result::Found;
}

}  // namespace kestrova::nsr
