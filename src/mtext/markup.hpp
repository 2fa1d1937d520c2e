#pragma once
// The inline markup of physics text, read once into a list of elements that
// layout and drawing walk again and again.
//
//   |c        c in the symbol font ("|g" gamma; "|*" times, "|<" less or
//             equal, ... see bar_symbol)
//   {xtext}   a group with style character x: "+" superscript, "-"
//             subscript, "1" or "|" symbol font, "B" bold, "I" italic,
//             "U" underline, "O" strike-out, "R" lowered by 0.4 of the base
//             size; any other x changes nothing. Groups nest. A "}" with no
//             group open is an ordinary character; a group still open at
//             the end of the text closes there.
//   -         a true minus sign (symbol font)
//   \n        forced line break
//   0x01      start of a stack (remember x)
//   0x02      exchange x with the remembered one
//   0x03 kkk m / 0x04 kkk m
//             footnote marker with hexadecimal key kkk ("%3x", so leading
//             blanks) and marker m (two characters when both are digits);
//             0x04 raises the marker
//   0x05 kkk ... 0x06
//             invisible clickable region with key kkk
//
// Texts are 8-bit; bytes of the text font read as Windows-1252.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrova::mtext {

// The symbol-font character drawn for "|c".
unsigned char bar_symbol(unsigned char c);

enum class ElementKind : std::uint8_t {
    Glyph,        // one character
    Break,        // forced line break
    StackStart,   // 0x01
    StackSwap,    // 0x02
    Marker,       // footnote marker
    RegionStart,  // 0x05 with its key
    RegionEnd,    // 0x06
    Gap,          // plain text: a 0x03 and its key, one eighth of the size wide
};

enum ElementFlags : std::uint8_t {
    kSymbolFont = 1,  // drawn in the symbol font
    kBlank = 2,       // a blank: a break candidate, no width at a line's start
    kBreakAfter = 4,  // a line may end after this character
    kRaised = 8,      // marker raised by a fifth of the line height (0x04)
};

struct Element {
    std::uint32_t pos = 0;    // index in the text of the element's first character
    std::uint32_t style = 0;  // index in the style table
    ElementKind kind = ElementKind::Glyph;
    unsigned char code = 0;   // Glyph: the character; Marker: its first character
    unsigned char code2 = 0;  // Marker: its second character, or 0
    std::uint8_t flags = 0;
    std::uint16_t key = 0;  // Marker, RegionStart
};

// One group's style: its parent group's style changed by one style character.
struct StyleDef {
    std::uint32_t parent = 0;
    char style = 0;
};

struct Parsed {
    std::vector<Element> elements;
    std::vector<StyleDef> styles;  // styles[0]: the text outside any group
    std::uint32_t text_size = 0;
    int marks = 0;  // markers and regions

    void clear() {
        elements.clear();
        styles.clear();
        text_size = 0;
        marks = 0;
    }
};

// Reads marked-up text. `out` is cleared first and keeps its capacity.
void parse_markup(std::string_view text, Parsed& out);

// Reads text for the plain layout of tables: every character as itself in
// the base font; 0x03 and the three key characters after it become a gap.
// Line breaks may follow a blank, a letter not followed by "(", or ")".
void parse_plain(std::string_view text, Parsed& out);

// A style resolved for one base size.
struct Style {
    int height = 13;  // font pixel height
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    bool symbol = false;
    double offset = 0;  // baseline shift, positive downward
};

// Resolves every style of `parsed` for base size `size` into `out`.
void resolve_styles(const Parsed& parsed, int size, std::vector<Style>& out);

// Font height of a super- or subscript inside text of height h.
int script_height(int h);

}  // namespace kestrova::mtext
