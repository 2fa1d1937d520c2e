#pragma once
// The level scheme's keys of the settings file: its drawing colours
// ("LevelDrawing") and the level view's sizes, font sizes and columns
// ("Level View"). They join the shared key namespace, so every part of the
// program names a key the same way: key::LevelFontSize.

#include <array>

#include "common/settings.hpp"

namespace kestrova::common::key {
// Level scheme colours ("r,g,b")
inline constexpr Key LevelTextColor{"LevelDrawing", "LevelTextColor", "0,0,0"};
inline constexpr Key LevelColor{"LevelDrawing", "LevelColor", "0,0,0"};
inline constexpr Key OutBandLevelColor{"LevelDrawing", "OutBandLevelColor", "190,190,190"};
inline constexpr Key LevelSelectedColor{"LevelDrawing", "LevelSelectedColor", "0,0,255"};
inline constexpr Key GammaColor{"LevelDrawing", "GammaColor", "255,0,0"};
inline constexpr Key GammaTextColor{"LevelDrawing", "GammaTextColor", "0,150,0"};
// The level view. "Maximized" is absent until a view of the kind has closed.
inline constexpr Key LevelViewSize{"Level View", "ViewHeightWidth", "300,500"};
inline constexpr Key LevelMaximized{"Level View", "Maximized", "no"};
inline constexpr Key LevelFontSize{"Level View", "LevelFontSize", "13"};
inline constexpr Key GammaFontSize{"Level View", "GammaFontSize", "11"};
inline constexpr Key DecayFontSize{"Level View", "DecayFontSize", "13"};
inline constexpr Key LevelColumns{"Level View", "x1x2x4x6", "29,110,662,759"};
inline constexpr Key DecayColumns{"Level View", "Decay_x1x2x4x6", "189,262,661,786"};
}  // namespace kestrova::common::key

namespace kestrova::levelscheme {

using common::Key;
using common::Rgb;
using common::Settings;

enum class LevelColour { LevelText, Level, OutBandLevel, LevelSelected, Gamma, GammaText };

// The six drawing colours, in the order of LevelColour.
using DrawingColours = std::array<Rgb, 6>;

// The key of a drawing colour, and the colour used when its text holds no
// number. That is the key's default, except for "GammaColor", whose written
// default is "255,0,0" but whose fallback is (150,0,0).
const Key& colour_key(LevelColour c);
Rgb colour_fallback(LevelColour c);

// A drawing colour as the settings file gives it now, and all six.
Rgb level_colour(const Settings& s, LevelColour c);
DrawingColours level_colours(const Settings& s);

}  // namespace kestrova::levelscheme
