#include "mtext/plain_text.hpp"

#include <vector>

#include "gfx/charmap.hpp"
#include "mtext/markup.hpp"

namespace kestrova::mtext {

namespace {

// Is the group style `s` (or one of its parents) drawn in the symbol font?
bool symbol_style(const Parsed& p, std::uint32_t s) {
    while (s != 0) {
        const char c = p.styles[s].style;
        if (c == '1' || c == '|') return true;
        s = p.styles[s].parent;
    }
    return false;
}

}  // namespace

std::string to_plain_unicode(std::string_view text) {
    Parsed p;
    parse_markup(text, p);
    std::vector<signed char> symbol(p.styles.size(), -1);  // per style, worked out once
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const Element& e : p.elements) {
        switch (e.kind) {
        case ElementKind::Glyph: {
            if (e.code == '|' && e.pos + 1 == text.size()) break;  // a bar cut off at the end
            if (symbol[e.style] < 0) symbol[e.style] = symbol_style(p, e.style) ? 1 : 0;
            const bool sym = (e.flags & kSymbolFont) != 0 || symbol[e.style] == 1;
            // The true minus of the markup reads best as the hyphen it was typed as:
            // words such as "side-feeding" keep their hyphen.
            if (e.code == '-' && text[e.pos] == '-') {
                out += '-';
            } else if (sym) {
                out += gfx::symbol_char_utf8(e.code);
            } else {
                out += gfx::latin_char_utf8(e.code);
            }
            break;
        }
        case ElementKind::Break: out += ' '; break;
        case ElementKind::Marker:
            out += gfx::latin_char_utf8(e.code);
            if (e.code2 != 0) out += gfx::latin_char_utf8(e.code2);
            break;
        default: break;
        }
    }
    return out;
}

}  // namespace kestrova::mtext
