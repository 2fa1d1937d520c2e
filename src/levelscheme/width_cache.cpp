/*
 * Measures text widths through per-font tables of 256 byte widths. slot finds the font's table or
 * appends a new one, and remembers the last one used. width sums the table entries, asking the
 * canvas only for bytes whose entry is still -1.
 */
#include "levelscheme/width_cache.hpp"

#include "gfx/charmap.hpp"

namespace kestrova::levelscheme {

WidthCache::Slot& WidthCache::slot(const gfx::Font& font) {
    // Repeated calls in one font skip the linear search.
    if (last_ < slots_.size() && slots_[last_].font == font) return slots_[last_];
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].font == font) {
            last_ = i;
            return slots_[i];
        }
    Slot s;
    s.font = font;
    s.w.fill(-1.0);
    slots_.push_back(std::move(s));
    last_ = slots_.size() - 1;
    return slots_.back();
}

double WidthCache::width(std::string_view text, const gfx::Font& font) {
    Slot& s = slot(font);
    double total = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        double& w = s.w[c];
        if (w < 0) {
            if (font.is_symbol()) {
                const char one = static_cast<char>(c);
                w = canvas_->text_width(std::string_view(&one, 1), font);
            } else {
                // Non-symbol bytes are measured in their UTF-8 form, the same form shown_text
                // hands to the surface.
                w = canvas_->text_width(gfx::latin_char_utf8(c), font);
            }
        }
        total += w;
    }
    return total;
}

std::string shown_text(std::string_view text) {
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80) return gfx::latin_text_utf8(text);
    return std::string(text);
}

}  // namespace kestrova::levelscheme
