#pragma once
// Character sets of the stored texts. Physics text is 8-bit: the text face
// reads it as Windows-1252 (footnote symbols such as the dagger, 134, come
// from there); the symbol face reads it in the classic symbol encoding, in
// which letters are Greek letters and the upper half holds mathematical
// signs and arrows. Surfaces draw both as Unicode.

#include <string>
#include <string_view>

namespace kestrova::gfx {

// Unicode code point of a symbol-font character; 0 where the encoding has
// no character (127, 128-159, 240, 255). Control characters map to
// themselves.
char32_t symbol_char_code(unsigned char c);
// The same as UTF-8 (empty where the encoding has no character).
std::string_view symbol_char_utf8(unsigned char c);

// Unicode code point and UTF-8 of a Windows-1252 character (the five unused
// codes map to the C1 controls of the same number, as the system does).
char32_t latin_char_code(unsigned char c);
std::string_view latin_char_utf8(unsigned char c);

// Whole texts.
std::string symbol_text_utf8(std::string_view text);
std::string latin_text_utf8(std::string_view text);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code);
// Number of code points of a UTF-8 text (continuation bytes not counted).
std::size_t utf8_length(std::string_view text);

}  // namespace kestrova::gfx
