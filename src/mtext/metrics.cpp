/*
 * Caches character advance widths per font, so the canvas is asked only on a first lookup. A
 * FontSpec packs its height, weight, italic flag and face into one 64-bit width key. char_width
 * finds or adds the 256-entry slot for that key. When a width is missing, it rebuilds the font
 * from the key alone to measure it. Underline and strike-out are not part of the key, so they
 * never change a width.
 */
#include "mtext/metrics.hpp"

#include "gfx/charmap.hpp"

namespace kestrova::mtext {

gfx::Font FontSpec::font() const {
    gfx::Font f;
    f.face = std::string(symbol ? kMarkupSymbolFace : gfx::kTextFace);
    f.pixel_height = height;
    f.weight = weight;
    f.italic = italic;
    f.underline = underline;
    f.strike_out = strike_out;
    return f;
}

std::uint64_t FontSpec::width_key() const {
    // Example: height 13, weight 700, italic, text face gives (13 << 32) | (700 << 16) | 2.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(height)) << 32) |
           (static_cast<std::uint64_t>(static_cast<std::uint16_t>(weight)) << 16) | (italic ? 2u : 0u) |
           (symbol ? 1u : 0u);
}

FontSpec FontSpec::from_width_key(std::uint64_t key) {
    FontSpec f;
    f.height = static_cast<int>(static_cast<std::uint32_t>(key >> 32));
    f.weight = static_cast<int>(static_cast<std::uint16_t>(key >> 16));
    f.italic = (key & 2u) != 0;
    f.symbol = (key & 1u) != 0;
    return f;
}

TextMetrics::Slot& TextMetrics::slot(std::uint64_t key) {
    // The slot hit last is tried before the linear scan, which serves runs of characters in one
    // font; a new key appends a slot whose widths are all -1.
    if (last_ < slots_.size() && slots_[last_].key == key) return slots_[last_];
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (slots_[k].key == key) {
            last_ = k;
            return slots_[k];
        }
    }
    Slot& s = slots_.emplace_back();
    s.key = key;
    s.width.fill(-1.0);
    last_ = slots_.size() - 1;
    return s;
}

double TextMetrics::char_width(std::uint64_t key, unsigned char code) {
    Slot& s = slot(key);
    double& w = s.width[code];
    if (w < 0) {
        const FontSpec spec = FontSpec::from_width_key(key);
        const gfx::Font font = spec.font();
        if (spec.symbol) {
            const char c = static_cast<char>(code);
            w = canvas_->text_width(std::string_view(&c, 1), font);
        } else {
            w = canvas_->text_width(gfx::latin_char_utf8(code), font);
        }
        // A negative answer is stored as 0, so that character is never measured again.
        if (w < 0) w = 0;
    }
    return w;
}

}  // namespace kestrova::mtext
