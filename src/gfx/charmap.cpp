/*
 * Builds two 256-entry tables of UTF-8 byte sequences at compile time, one for the symbol encoding
 * and one for Windows-1252, each indexed by the byte value. symbol_code and latin_code map a byte
 * to a code point, and encode turns that code point into one to four UTF-8 bytes. The two lambdas
 * run both steps over every byte, so converting a character or a whole text at run time is one
 * array access per byte. utf8_length works on UTF-8 output and counts only the bytes that start a
 * character.
 */
#include "gfx/charmap.hpp"

#include <array>

namespace kestrova::gfx {
namespace {

// Symbol encoding, 0x20-0x7E and 0xA0-0xFF; 0 = no character.
constexpr char32_t kSymbolLow[95] = {
    // 0x20
    U' ',
    U'!',
    U'\u2200',
    U'#',
    U'\u2203',
    U'%',
    U'&',
    U'\u220B',
    U'(',
    U')',
    U'\u2217',
    U'+',
    U',',
    U'\u2212',
    U'.',
    U'/',
    // 0x30
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    // 0x40
    U'\u2245',
    U'\u0391',
    U'\u0392',
    U'\u03A7',
    U'\u0394',
    U'\u0395',
    U'\u03A6',
    U'\u0393',
    U'\u0397',
    U'\u0399',
    U'\u03D1',
    U'\u039A',
    U'\u039B',
    U'\u039C',
    U'\u039D',
    U'\u039F',
    // 0x50
    U'\u03A0',
    U'\u0398',
    U'\u03A1',
    U'\u03A3',
    U'\u03A4',
    U'\u03A5',
    U'\u03C2',
    U'\u03A9',
    U'\u039E',
    U'\u03A8',
    U'\u0396',
    U'[',
    U'\u2234',
    U']',
    U'\u22A5',
    U'_',
    // 0x60
    U'\u203E',
    U'\u03B1',
    U'\u03B2',
    U'\u03C7',
    U'\u03B4',
    U'\u03B5',
    U'\u03C6',
    U'\u03B3',
    U'\u03B7',
    U'\u03B9',
    U'\u03D5',
    U'\u03BA',
    U'\u03BB',
    U'\u03BC',
    U'\u03BD',
    U'\u03BF',
    // 0x70
    U'\u03C0',
    U'\u03B8',
    U'\u03C1',
    U'\u03C3',
    U'\u03C4',
    U'\u03C5',
    U'\u03D6',
    U'\u03C9',
    U'\u03BE',
    U'\u03C8',
    U'\u03B6',
    U'{',
    U'|',
    U'}',
    U'\u223C',
};

// Indexed by the byte minus 0xA0, so its 96 entries cover 0xA0 to 0xFF. A 0 entry marks a byte
// that has no character.
constexpr char32_t kSymbolHigh[96] = {
    // 0xA0
    U'\u20AC',
    U'\u03D2',
    U'\u2032',
    U'\u2264',
    U'\u2044',
    U'\u221E',
    U'\u0192',
    U'\u2663',
    U'\u2666',
    U'\u2665',
    U'\u2660',
    U'\u2194',
    U'\u2190',
    U'\u2191',
    U'\u2192',
    U'\u2193',
    // 0xB0
    U'\u00B0',
    U'\u00B1',
    U'\u2033',
    U'\u2265',
    U'\u00D7',
    U'\u221D',
    U'\u2202',
    U'\u2022',
    U'\u00F7',
    U'\u2260',
    U'\u2261',
    U'\u2248',
    U'\u2026',
    U'\u23D0',
    U'\u23AF',
    U'\u21B5',
    // 0xC0
    U'\u2135',
    U'\u2111',
    U'\u211C',
    U'\u2118',
    U'\u2297',
    U'\u2295',
    U'\u2205',
    U'\u2229',
    U'\u222A',
    U'\u2283',
    U'\u2287',
    U'\u2284',
    U'\u2282',
    U'\u2286',
    U'\u2208',
    U'\u2209',
    // 0xD0
    U'\u2220',
    U'\u2207',
    U'\u00AE',
    U'\u00A9',
    U'\u2122',
    U'\u220F',
    U'\u221A',
    U'\u22C5',
    U'\u00AC',
    U'\u2227',
    U'\u2228',
    U'\u21D4',
    U'\u21D0',
    U'\u21D1',
    U'\u21D2',
    U'\u21D3',
    // 0xE0
    U'\u25CA',
    U'\u2329',
    U'\u00AE',
    U'\u00A9',
    U'\u2122',
    U'\u2211',
    U'\u239B',
    U'\u239C',
    U'\u239D',
    U'\u23A1',
    U'\u23A2',
    U'\u23A3',
    U'\u23A7',
    U'\u23A8',
    U'\u23A9',
    U'\u23AA',
    // 0xF0
    0,
    U'\u232A',
    U'\u222B',
    U'\u2320',
    U'\u23AE',
    U'\u2321',
    U'\u239E',
    U'\u239F',
    U'\u23A0',
    U'\u23A4',
    U'\u23A5',
    U'\u23A6',
    U'\u23AB',
    U'\u23AC',
    U'\u23AD',
    0,
};

// Windows-1252, 0x80-0x9F.
constexpr char32_t kLatinC1[32] = {
    U'\u20AC', 0x81,      U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
    U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', 0x8D,      U'\u017D', 0x8F,
    0x90,      U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
    U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', 0x9D,      U'\u017E', U'\u0178',
};

// Bytes below 0x20 pass through unchanged. Bytes 0x20-0x7E index kSymbolLow at c - 0x20, so 0x7E
// lands on its last entry, 94. Bytes 0x7F-0x9F give 0, and the rest index kSymbolHigh, which is in
// range only for c below 256.
constexpr char32_t symbol_code(unsigned c) {
    if (c < 0x20) return c;
    if (c < 0x7F) return kSymbolLow[c - 0x20];
    if (c < 0xA0) return 0;
    return kSymbolHigh[c - 0xA0];
}

// Only 0x80-0x9F go through kLatinC1. Every other byte is its own code point, so 0xA0-0xFF come
// out as the Unicode characters of the same number.
constexpr char32_t latin_code(unsigned c) {
    if (c >= 0x80 && c < 0xA0) return kLatinC1[c - 0x80];
    return c;
}

// A fixed four-byte buffer for one encoded character. size counts the bytes in use, and view()
// returns only those, so a default entry gives an empty view.
struct Utf8Char {
    char bytes[4] = {};
    unsigned char size = 0;
    constexpr std::string_view view() const { return {bytes, size}; }
};

// The byte count follows the code point's range, and each continuation byte carries six bits.
// Example: 0xE9 is below 0x800, so it becomes 0xC0|0x03 = 0xC3 and then 0x80|0x29 = 0xA9.
constexpr Utf8Char encode(char32_t c) {
    Utf8Char u;
    if (c < 0x80) {
        u.bytes[0] = static_cast<char>(c);
        u.size = 1;
    } else if (c < 0x800) {
        u.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        u.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        u.size = 2;
    } else if (c < 0x10000) {
        u.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        u.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        u.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        u.size = 3;
    } else {
        u.bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        u.bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        u.bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        u.bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        u.size = 4;
    }
    return u;
}

// Entries left at their default have size 0, which is how a byte ends up drawn as nothing.
constexpr auto kSymbolUtf8 = [] {
    std::array<Utf8Char, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        const char32_t code = symbol_code(c);
        // A character the encoding lacks is drawn as nothing; NUL stays NUL.
        if (code != 0 || c == 0) t[c] = encode(code);
    }
    return t;
}();

// Every byte is encoded, so no byte is dropped. The numbers kept as-is in kLatinC1 come out as
// two-byte C1 controls.
constexpr auto kLatinUtf8 = [] {
    std::array<Utf8Char, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = encode(latin_code(c));
    return t;
}();

}  // namespace

// Each takes an unsigned char, so every index into the 256-entry tables is in range.
char32_t symbol_char_code(unsigned char c) { return symbol_code(c); }
std::string_view symbol_char_utf8(unsigned char c) { return kSymbolUtf8[c].view(); }
char32_t latin_char_code(unsigned char c) { return latin_code(c); }
std::string_view latin_char_utf8(unsigned char c) { return kLatinUtf8[c].view(); }

// Each byte yields zero to three output bytes, since every mapped code point is below 0x10000. The
// reserve is only a first guess, and the string grows past it as needed.
std::string symbol_text_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) out += kSymbolUtf8[static_cast<unsigned char>(c)].view();
    return out;
}

std::string latin_text_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) out += kLatinUtf8[static_cast<unsigned char>(c)].view();
    return out;
}

void append_utf8(std::string& out, char32_t code) { out += encode(code).view(); }

// Counts each byte that is not of the form 10xxxxxx. Example: "a" followed by 0xCE 0xB1 counts 2.
std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace kestrova::gfx
