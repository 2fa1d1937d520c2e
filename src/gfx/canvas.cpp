/*
 * Checks a font's face name against the symbol face without regard to case. Symbol-face text and
 * fonts are turned into the UTF-8 text and serif face that surfaces actually draw.
 * draw_text_aligned measures a text once and shifts its start by that width before drawing it.
 */
#include "gfx/canvas.hpp"

#include "gfx/charmap.hpp"

namespace kestrova::gfx {

bool Font::is_symbol() const {
    // The lengths must match first. The loop then folds only A-Z to lower case, so every other
    // byte must match exactly.
    if (face.size() != kSymbolFace.size()) return false;
    for (std::size_t i = 0; i < face.size(); ++i) {
        char a = face[i], b = kSymbolFace[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::string display_text(std::string_view text, const Font& font) {
    if (font.is_symbol()) return symbol_text_utf8(text);
    return std::string(text);
}

Font display_font(const Font& font) {
    if (!font.is_symbol()) return font;
    Font f = font;
    f.face = std::string(kTextFace);
    return f;
}

double draw_text_aligned(Canvas& canvas, Point baseline, std::string_view text, const Font& font, HAlign align) {
    const double w = canvas.text_width(text, font);
    double x = baseline.x;
    if (align == HAlign::Right)
        x -= w;
    else if (align == HAlign::Centre)
        x -= w / 2;
    canvas.draw_text(Point{x, baseline.y}, text, font);
    // The returned end lets callers chain runs: a Right-aligned text at x 100 with width 30 starts
    // at 70 and returns 100.
    return x + w;
}

}  // namespace kestrova::gfx
