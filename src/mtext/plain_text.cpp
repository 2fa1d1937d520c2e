#include "mtext/plain_text.hpp"

#include <utility>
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

// The HTML tag of a group style character, or nothing.
const char* html_tag(char style) {
    switch (style) {
    case '+': return "sup";
    case '-':
    case 'R': return "sub";
    case 'B': return "b";
    case 'I': return "i";
    case 'U': return "u";
    case 'O': return "s";
    default: return nullptr;
    }
}

void append_escaped(std::string& out, std::string_view utf8) {
    for (char c : utf8) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
}

}  // namespace

std::string to_html(std::string_view text) {
    Parsed p;
    parse_markup(text, p);
    std::vector<signed char> symbol(p.styles.size(), -1);
    // The tags open now, outermost first, and the style each belongs to.
    std::vector<std::pair<std::uint32_t, const char*>> open;
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    auto close_to = [&](std::size_t depth) {
        while (open.size() > depth) {
            if (open.back().second) out.append("</").append(open.back().second).append(">");
            open.pop_back();
        }
    };
    // Opens and closes tags so that exactly the groups of `style` are open.
    std::vector<std::uint32_t> chain;
    auto enter = [&](std::uint32_t style) {
        chain.clear();
        for (std::uint32_t s = style; s != 0; s = p.styles[s].parent) chain.push_back(s);
        std::size_t common = 0;
        while (common < open.size() && common < chain.size() && open[common].first == chain[chain.size() - 1 - common])
            ++common;
        close_to(common);
        for (std::size_t i = common; i < chain.size(); ++i) {
            const std::uint32_t s = chain[chain.size() - 1 - i];
            const char* tag = html_tag(p.styles[s].style);
            if (tag) out.append("<").append(tag).append(">");
            open.emplace_back(s, tag);
        }
    };
    for (const Element& e : p.elements) {
        switch (e.kind) {
        case ElementKind::Glyph: {
            if (e.code == '|' && e.pos + 1 == text.size()) break;  // a bar cut off at the end
            enter(e.style);
            if (symbol[e.style] < 0) symbol[e.style] = symbol_style(p, e.style) ? 1 : 0;
            const bool sym = (e.flags & kSymbolFont) != 0 || symbol[e.style] == 1;
            if (e.code == '-' && text[e.pos] == '-')
                out += '-';
            else
                append_escaped(out, sym ? gfx::symbol_char_utf8(e.code) : gfx::latin_char_utf8(e.code));
            break;
        }
        case ElementKind::Break:
            enter(e.style);
            out += "<br>";
            break;
        case ElementKind::Marker:
            enter(e.style);
            append_escaped(out, gfx::latin_char_utf8(e.code));
            if (e.code2 != 0) append_escaped(out, gfx::latin_char_utf8(e.code2));
            break;
        default: break;
        }
    }
    close_to(0);
    return out;
}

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
