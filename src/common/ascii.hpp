#pragma once
// Character classes of the ASCII letters and digits, the same in every
// locale. Data files and settings are read with these, never with
// <cctype>, whose answers depend on the locale and on the sign of char.

namespace kestrova::ascii {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_alpha(char c) { return is_upper(c) || is_lower(c); }
// A blank or a tab.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
// What the C library counts as white space in the "C" locale.
constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
constexpr char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace kestrova::ascii
