#pragma once
// Fonts and colours of the level scheme, and the level view's keys of the
// settings file.

#include <optional>

#include "gfx/canvas.hpp"
#include "levelscheme/keys.hpp"
#include "levelscheme/layout.hpp"

namespace kestrova::levelscheme {

// ---- Fonts ----
// "Times New Roman" of the given height, width height/2.
gfx::Font text_font(int height);
gfx::Font level_font(const FontSizes& f);            // energy and spin-parity labels, decay values
gfx::Font decay_font(const FontSizes& f);            // half-lives of levels
gfx::Font micro_font(const FontSizes& f);            // the micro sign of half-lives: "Symbol", italic
gfx::Font gamma_font(const FontSizes& f);            // gamma labels, rising at 45 degrees
gfx::Font box_font();                                // decay legend and parent box: 16, width 7
gfx::Font box_symbol_font();                         // "Symbol" 16/7
gfx::Font legend_small_font();                       // subscript "EC": 12, width 5
gfx::Font parent_symbol_font();                      // parent nuclide: bold, 17/7
gfx::Font nuclide_number_font(const FontSizes& f);   // A and Z under the scheme: "Times Roman", bold
gfx::Font nuclide_element_font(const FontSizes& f);  // element under the scheme: 4/3 high, bold

// ---- Colours ----
struct SchemeColours {
    gfx::Color level_text{0, 0, 0};
    gfx::Color level{0, 0, 0};
    gfx::Color out_band_level{190, 190, 190};
    gfx::Color level_selected{0, 0, 255};
    gfx::Color gamma{255, 0, 0};
    gfx::Color gamma_text{0, 150, 0};
};
inline constexpr gfx::Color kGammaState3Colour{127, 0, 127};
inline constexpr gfx::Color kClearColour{255, 255, 255};
inline constexpr gfx::Color kLegendTextColour{200, 0, 100};
inline constexpr gfx::Color kParentLineColour{120, 0, 120};
inline constexpr gfx::Color kParentTextColour{200, 0, 120};
inline constexpr gfx::Color kParentNuclideColour{0, 0, 200};

SchemeColours colours_from(const DrawingColours& c);

// ---- Settings ("Level View" and "LevelDrawing") ----
struct ViewSettings {
    StoredColumns level_columns = kDefaultLevelColumns;  // "x1x2x4x6"
    StoredColumns decay_columns = kDefaultDecayColumns;  // "Decay_x1x2x4x6"
    FontSizes fonts;
    int view_height = 300, view_width = 500;  // "ViewHeightWidth"
    SchemeColours colours;
};

// Four positions "%d,%d,%d,%d"; none unless all four are read.
std::optional<StoredColumns> parse_columns(std::string_view text);
// A font size from the settings file: its number when 1..28, else `fallback`.
int parse_font_size(std::string_view text, int fallback);

// Reads the view's keys. A column value that does not parse leaves the
// corresponding positions of `current` as they are.
ViewSettings read_view_settings(const common::Settings& s, const ViewSettings& current = {});

}  // namespace kestrova::levelscheme
