#pragma once
// Marked-up physics text as plain Unicode, for the places that cannot draw
// the markup: window titles, list entries, dialog labels, the status bar.
// Symbol-font characters become their Unicode letters ("|g" -> "γ",
// "{1D}" -> "Δ"), super- and subscripts lose their raise ("J{+|p}" -> "Jπ"),
// forced breaks become blanks, footnote markers keep their characters and
// stacks, regions and style changes leave no trace. A markup sign cut off at
// the end of the text ("...|", "{") is dropped. The result is UTF-8.

#include <string>
#include <string_view>

namespace kestrova::mtext {

std::string to_plain_unicode(std::string_view marked_up);

// Marked-up text as HTML for a rich-text pane (the reference window): every
// group style as its tag ("+" <sup>, "-" and "R" <sub>, "B" <b>, "I" <i>,
// "U" <u>, "O" <s>), symbol-font characters as their Unicode letters, forced
// breaks as <br>, "<", ">" and "&" escaped. The result is UTF-8.
std::string to_html(std::string_view marked_up);

}  // namespace kestrova::mtext
