/*
 * Builds the scheme's fonts from the font sizes, turns the stored drawing colours into scheme
 * colours, and reads the level view's settings. Every font goes through one helper that sets the
 * face, pixel height, width, weight and italics. The sized text fonts take half their height, with
 * integer division, as their width. read_view_settings starts from the current settings and
 * overwrites only the column positions and view size that parse. Font sizes and colours are always
 * replaced.
 */
#include "levelscheme/style.hpp"

namespace kestrova::levelscheme {

namespace {

gfx::Font font(std::string_view face, int height, int width, int weight = 400, bool italic = false) {
    gfx::Font f;
    f.face = std::string(face);
    f.pixel_height = height;
    f.width = width;
    f.weight = weight;
    f.italic = italic;
    return f;
}

gfx::Color colour(const common::Rgb& c) { return gfx::rgb(c.r, c.g, c.b); }

}  // namespace

// The width is height / 2 with integer division, so a height of 13 gives a width of 6.
gfx::Font text_font(int height) { return font(gfx::kTextFace, height, height / 2); }
gfx::Font level_font(const FontSizes& f) { return text_font(f.level); }
gfx::Font decay_font(const FontSizes& f) { return text_font(f.decay); }
gfx::Font micro_font(const FontSizes& f) { return font(gfx::kSymbolFace, f.decay, f.decay / 2, 400, true); }

gfx::Font gamma_font(const FontSizes& f) {
    gfx::Font g = text_font(f.gamma);
    // The escapement is in tenths of a degree, so 450 makes the labels rise at 45 degrees.
    g.escapement = 450;
    return g;
}

gfx::Font box_font() { return font(gfx::kTextFace, 16, 7); }
gfx::Font box_symbol_font() { return font(gfx::kSymbolFace, 16, 7); }
gfx::Font legend_small_font() { return font(gfx::kTextFace, 12, 5); }
gfx::Font parent_symbol_font() { return font(gfx::kTextFace, 17, 7, 700); }

// The nuclide under the scheme is set in the serif face, bold ("Times
// Roman" and "Times New Roman" are one face here).
gfx::Font nuclide_number_font(const FontSizes& f) { return font(gfx::kTextFace, f.level, f.level / 2, 700); }
gfx::Font nuclide_element_font(const FontSizes& f) {
    // For a level size of 13 this gives a height of 52 / 3 = 17 and a width of 26 / 3 = 8.
    return font(gfx::kTextFace, f.level * 4 / 3, f.level * 2 / 3, 700);
}

SchemeColours colours_from(const DrawingColours& c) {
    // The stored colour table is indexed by the position of each LevelColour value.
    auto at = [&](LevelColour k) { return colour(c[static_cast<std::size_t>(k)]); };
    SchemeColours s;
    s.level_text = at(LevelColour::LevelText);
    s.level = at(LevelColour::Level);
    s.out_band_level = at(LevelColour::OutBandLevel);
    s.level_selected = at(LevelColour::LevelSelected);
    s.gamma = at(LevelColour::Gamma);
    s.gamma_text = at(LevelColour::GammaText);
    return s;
}

std::optional<StoredColumns> parse_columns(std::string_view text) {
    const std::vector<int> v = common::scan_int_list(text, 4);
    // Anything other than exactly four numbers yields nothing, so the caller keeps its current
    // positions.
    if (v.size() != 4) return std::nullopt;
    return StoredColumns{v[0], v[1], v[2], v[3]};
}

int parse_font_size(std::string_view text, int fallback) {
    const std::vector<int> v = common::scan_int_list(text, 1);
    // An empty result, or a size outside 1..28, gives the fallback. For example, "40" yields the
    // fallback.
    if (v.empty() || v[0] < 1 || v[0] > 28) return fallback;
    return v[0];
}

ViewSettings read_view_settings(const common::Settings& s, const ViewSettings& current) {
    namespace key = common::key;
    ViewSettings v = current;
    if (auto c = parse_columns(s.get(key::LevelColumns))) v.level_columns = *c;
    if (auto c = parse_columns(s.get(key::DecayColumns))) v.decay_columns = *c;
    // Unlike the columns, an unreadable size falls back to a fixed default (13, 11, 13) and not to
    // the current value.
    v.fonts.level = parse_font_size(s.get(key::LevelFontSize), 13);
    v.fonts.gamma = parse_font_size(s.get(key::GammaFontSize), 11);
    v.fonts.decay = parse_font_size(s.get(key::DecayFontSize), 13);
    const std::vector<int> hw = common::scan_int_list(s.get(key::LevelViewSize), 2);
    // The key stores the height first, then the width. Both must be positive, or the current size
    // stays.
    if (hw.size() == 2 && hw[0] > 0 && hw[1] > 0) {
        v.view_height = hw[0];
        v.view_width = hw[1];
    }
    // The colours are always taken anew from the stored level colours.
    v.colours = colours_from(level_colours(s));
    return v;
}

}  // namespace kestrova::levelscheme
