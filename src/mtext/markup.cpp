/*
 * Turns markup text into a flat list of elements plus a table of nested styles, and resolves those
 * styles into heights, offsets and flags. parse_markup makes one pass. A bar selects a symbol-face
 * glyph, "{x" opens a style group whose parent is the current style, and "}" closes it. Bytes 1 to
 * 6 become stack, marker and region elements. parse_plain only marks blanks, break points and
 * gaps. resolve_styles depends on every style's parent having a smaller index, which parse_markup
 * ensures by pushing children after their parent.
 */
#include "mtext/markup.hpp"

#include "common/ascii.hpp"

#include <algorithm>

namespace kestrova::mtext {

using ascii::is_alpha;
using ascii::is_digit;

namespace {

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The key of a marker or region: three characters written with "%3x", so
// leading blanks stand for nothing.
std::uint16_t read_key(std::string_view t, std::size_t i) {
    // Non-hex characters, such as leading blanks, are skipped: " 1a" gives 26. Callers make sure
    // three characters follow i.
    unsigned key = 0;
    for (std::size_t k = i; k < i + 3; ++k) {
        const int v = hex_value(static_cast<unsigned char>(t[k]));
        if (v >= 0) key = key * 16 + static_cast<unsigned>(v);
    }
    return static_cast<std::uint16_t>(key);
}

// May a line end after character c (as drawn), with `next` the text's next
// character (0 at the end)?
bool breaks_after(unsigned char c, unsigned char next) {
    // A line never breaks right before closing punctuation, whatever precedes it.
    if (next == ',' || next == '.' || next == ';' || next == ')') return false;
    switch (c) {
    case ',':
    case 187:  // approximately
    case ';':
    case '=':
    case ')': return true;
    case '.':
    case '-':
    // These break only when no digit follows, so "3.5" and "-5" stay together.
    case '+': return !is_digit(next);
    default: return false;
    }
}

}  // namespace

// Maps the character after a bar to its symbol-face code. Any other character passes through, so
// "|a" draws 'a' in the symbol face.
unsigned char bar_symbol(unsigned char c) {
    switch (c) {
    case '!': return 211;
    case '\'': return 176;  // degree
    case '(': return 172;   // left arrow
    case ')': return 174;   // right arrow
    case '*': return 180;   // times
    case '+':
    case '-': return 177;  // plus-minus
    case '<': return 163;  // less or equal
    case '=': return 185;  // not equal
    case '>': return 179;  // greater or equal
    case '?': return 187;  // approximately
    default: return c;
    }
}

void parse_markup(std::string_view t, Parsed& out) {
    out.clear();
    out.text_size = static_cast<std::uint32_t>(t.size());
    // Style 0 is the root and serves as its own parent.
    out.styles.push_back(StyleDef{0, 0});
    // Each input byte yields at most one element.
    out.elements.reserve(t.size());
    const std::size_t n = t.size();
    std::uint32_t style = 0;
    int open = 0;  // groups open
    auto at = [&](std::size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(t[i]) : 0; };
    auto glyph = [&](std::size_t pos, unsigned char code, std::uint8_t flags, std::size_t next) {
        Element e;
        e.pos = static_cast<std::uint32_t>(pos);
        e.style = style;
        e.kind = ElementKind::Glyph;
        e.code = code;
        e.flags = flags;
        if (code == ' ')
            e.flags |= kBlank;
        else if (breaks_after(code, at(next)))
            e.flags |= kBreakAfter;
        out.elements.push_back(e);
    };
    auto control = [&](std::size_t pos, ElementKind kind) -> Element& {
        Element e;
        e.pos = static_cast<std::uint32_t>(pos);
        e.style = style;
        e.kind = kind;
        return out.elements.emplace_back(e);
    };

    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = at(i);
        switch (c) {
        case '|':
            if (i + 1 < n) {
                // The break check looks at the character after the bar pair.
                glyph(i, bar_symbol(at(i + 1)), kSymbolFont, i + 2);
                i += 2;
            } else {
                glyph(i, c, 0, i + 1);  // a bar ending the text is itself
                ++i;
            }
            continue;
        case '{':
            if (i + 1 < n) {
                // The style character is stored raw. An unknown one resolves to a copy of its
                // parent.
                out.styles.push_back(StyleDef{style, t[i + 1]});
                style = static_cast<std::uint32_t>(out.styles.size() - 1);
                ++open;
            }
            // A "{" at the very end moves i past n, which ends the loop.
            i += 2;
            continue;
        case '}':
            if (open > 0) {
                style = out.styles[style].parent;
                --open;
            } else {
                // An unmatched "}" is drawn as a brace.
                glyph(i, c, 0, i + 1);  // no group open: an ordinary brace
            }
            ++i;
            continue;
        case '-':
            // A minus is drawn in the symbol face.
            glyph(i, c, kSymbolFont, i + 1);
            ++i;
            continue;
        case '\\':
            // Only "\n" is a break. at returns 0 past the end, so a final backslash is drawn as
            // itself.
            if (at(i + 1) == 'n') {
                control(i, ElementKind::Break);
                i += 2;
            } else {
                glyph(i, c, 0, i + 1);
                ++i;
            }
            continue;
        case 0x01:
            control(i, ElementKind::StackStart);
            ++i;
            continue;
        case 0x02:
            control(i, ElementKind::StackSwap);
            ++i;
            continue;
        case 0x03:
        case 0x04: {
            // A marker needs five bytes: its type, a three-character key and a code. A shorter
            // tail is dropped.
            if (i + 4 >= n) {  // cut short: nothing to draw
                i = n;
                continue;
            }
            Element& e = control(i, ElementKind::Marker);
            e.key = read_key(t, i + 1);
            e.code = at(i + 4);
            if (c == 0x04) e.flags |= kRaised;
            std::size_t next = i + 5;
            // Two digits in a row make a two-character code, for example "12".
            if (is_digit(e.code) && is_digit(at(i + 5))) {
                e.code2 = at(i + 5);
                ++next;
            }
            // marks counts markers and region starts together.
            ++out.marks;
            i = next;
            continue;
        }
        case 0x05: {
            // A region start needs four bytes: its type and a key.
            if (i + 3 >= n) {
                i = n;
                continue;
            }
            control(i, ElementKind::RegionStart).key = read_key(t, i + 1);
            ++out.marks;
            i += 4;
            continue;
        }
        case 0x06:
            control(i, ElementKind::RegionEnd);
            ++i;
            continue;
        default:
            glyph(i, c, 0, i + 1);
            ++i;
            continue;
        }
    }
}

void parse_plain(std::string_view t, Parsed& out) {
    out.clear();
    out.text_size = static_cast<std::uint32_t>(t.size());
    out.styles.push_back(StyleDef{0, 0});
    out.elements.reserve(t.size());
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        Element e;
        e.pos = static_cast<std::uint32_t>(i);
        // In plain text, byte 3 and up to three bytes after it make one gap.
        if (c == 0x03) {
            e.kind = ElementKind::Gap;
            out.elements.push_back(e);
            i = std::min(n, i + 4);
            continue;
        }
        e.code = c;
        const unsigned char next = i + 1 < n ? static_cast<unsigned char>(t[i + 1]) : 0;
        if (c == ' ')
            e.flags = kBlank;
        else if ((is_alpha(c) && next != '(') || c == ')')
            e.flags = kBreakAfter;
        out.elements.push_back(e);
        ++i;
    }
}

// Three quarters, rounded: 13 gives (39 + 2) / 4 = 10, and the result is never below 1.
int script_height(int h) { return std::max(1, (h * 3 + 2) / 4); }

void resolve_styles(const Parsed& parsed, int size, std::vector<Style>& out) {
    out.resize(parsed.styles.size());
    // Without styles there is nothing to resolve.
    if (out.empty()) return;
    out[0] = Style{};
    out[0].height = std::max(1, size);
    for (std::size_t k = 1; k < parsed.styles.size(); ++k) {
        // The parent's index is smaller, so its style is already resolved.
        const Style& p = out[parsed.styles[k].parent];
        Style s = p;
        switch (parsed.styles[k].style) {
        case '+':
            // Superscripts move up by 0.4 of the parent height: a parent of 13 gives an offset of
            // -5.2 and a height of 10.
            s.offset = p.offset - 0.4 * p.height;
            s.height = script_height(p.height);
            break;
        case '-':
            s.offset = p.offset + 0.4 * p.height;
            s.height = script_height(p.height);
            break;
        case '1':
        case '|': s.symbol = true; break;
        case 'B': s.weight = 700; break;
        case 'I': s.italic = true; break;
        case 'U': s.underline = true; break;
        case 'O': s.strike_out = true; break;
        // 'R' lowers by 0.4 of the root height and keeps the parent's size.
        case 'R': s.offset = p.offset + 0.4 * out[0].height; break;
        default: break;
        }
        out[k] = s;
    }
}

}  // namespace kestrova::mtext
