#pragma once
// Character widths of the fonts of marked-up text, measured once per font
// and character on one surface. Laying out thousands of labels asks the
// surface only for characters it has not seen in that font before; keep one
// TextMetrics per surface for as long as the surface lives.

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/canvas.hpp"

namespace kestrova::mtext {

// The face name the markup's symbol font goes by.
inline constexpr std::string_view kMarkupSymbolFace = "SYMBOL";

// A font of marked-up text: the serif text face or the symbol face.
struct FontSpec {
    int height = 13;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    bool symbol = false;

    gfx::Font font() const;
    // What decides character widths (height, weight, slant, face).
    std::uint64_t width_key() const;
    static FontSpec from_width_key(std::uint64_t key);
};

class TextMetrics {
public:
    explicit TextMetrics(gfx::Canvas& canvas) : canvas_(&canvas) {}

    gfx::Canvas& canvas() const { return *canvas_; }

    // Advance width of one 8-bit character: Windows-1252 in the text face,
    // the symbol encoding in the symbol face.
    double char_width(std::uint64_t width_key, unsigned char code);
    double char_width(const FontSpec& font, unsigned char code) { return char_width(font.width_key(), code); }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::array<double, 256> width{};  // negative: not measured yet
    };
    Slot& slot(std::uint64_t key);

    gfx::Canvas* canvas_;
    std::vector<Slot> slots_;
    std::size_t last_ = 0;
};

}  // namespace kestrova::mtext
