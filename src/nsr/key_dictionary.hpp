#pragma once
// The keynumber dictionary of a yearly reference file: a letter tree over
// the last four characters of the keynumber that gives the byte offset of
// the entry. Layout (32-bit little-endian integers): 27 integers (the first
// node of each letter A-Z, then the node count N), one unused integer, N
// node characters (each run of siblings in increasing order, ended by "$"),
// N links (first child, or on the last level the entry's offset).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nsr/byte_source.hpp"

namespace kestrova::nsr {

// Builds the dictionary of (tail, offset) pairs; tails are four characters,
// upper case, letters then letters or digits. Duplicate tails keep the first
// offset. Pairs with other tails are left out.
std::string build_key_dictionary(std::vector<std::pair<std::string, std::uint32_t>> entries);

// Looks keys up in a dictionary, holding a window of 128 node characters
// and links that is reloaded when the walk leaves it.
class KeyDictionary {
public:
    explicit KeyDictionary(ByteSource& src) : src_(src) {}

    enum class Result { Found, NotFound, ReadError };
    // Looks up the last four characters of `tail` (case is ignored).
    Result lookup(std::string_view tail, std::uint32_t& offset);

private:
    bool node(std::int32_t i, char& c, std::int32_t& link);

    ByteSource& src_;
    std::int32_t n_ = 0;
    std::int32_t window_start_ = -1;
    std::int32_t window_count_ = 0;
    char chars_[128] = {};
    std::int32_t links_[128] = {};
};

}  // namespace kestrova::nsr
