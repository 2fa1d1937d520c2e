/*
 * Maps each LevelColour to its settings key, and reads the drawing colours from Settings, falling
 * back to a per-colour default when the stored text does not parse.
 */
#include "levelscheme/keys.hpp"

namespace kestrova::levelscheme {

const Key& colour_key(LevelColour c) {
    namespace key = common::key;
    // The array is indexed by the enum's value, so its order must follow LevelColour's.
    static const Key* const keys[] = {&key::LevelTextColor,     &key::LevelColor, &key::OutBandLevelColor,
                                      &key::LevelSelectedColor, &key::GammaColor, &key::GammaTextColor};
    return *keys[static_cast<int>(c)];
}

Rgb colour_fallback(LevelColour c) {
    if (c == LevelColour::Gamma) return Rgb{150, 0, 0};
    // The key's own default text is parsed, and Rgb{} is used if even that fails.
    return common::parse_colour(colour_key(c).fallback, Rgb{});
}

Rgb level_colour(const Settings& s, LevelColour c) {
    return common::parse_colour(s.get(colour_key(c)), colour_fallback(c));
}

DrawingColours level_colours(const Settings& s) {
    DrawingColours out{};
    // Walks enum values 0 to 5 by the array's size, so DrawingColours and LevelColour must keep
    // the same count.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = level_colour(s, static_cast<LevelColour>(i));
    return out;
}

}  // namespace kestrova::levelscheme
