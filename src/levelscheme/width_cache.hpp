#pragma once
// Widths of texts in a few fonts, measured once per font and character on
// one surface. Surfaces draw without kerning, so the width of a text is the
// sum of the widths of its characters; labeling thousands of levels then
// asks the surface only for characters it has not seen in that font.

#include <array>
#include <string_view>
#include <vector>

#include "gfx/canvas.hpp"

namespace kestrova::levelscheme {

class WidthCache {
public:
    explicit WidthCache(const gfx::Canvas& canvas) : canvas_(&canvas) {}

    // Width of a text of single-byte characters (8-bit texts of the data
    // sets; symbol-face texts in the symbol encoding).
    double width(std::string_view text, const gfx::Font& font);

private:
    struct Slot {
        gfx::Font font;
        std::array<double, 256> w;
    };
    Slot& slot(const gfx::Font& font);

    const gfx::Canvas* canvas_;
    std::vector<Slot> slots_;
    std::size_t last_ = 0;
};

// A data-set text as UTF-8 for the surface: bytes above 127 read as
// Windows-1252; plain ASCII passes unchanged.
std::string shown_text(std::string_view text);

}  // namespace kestrova::levelscheme
