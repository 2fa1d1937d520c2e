#pragma once
// What lies under the mouse in a laid-out level scheme: the level whose
// label band holds a point, the gamma arrow under it (level mode) or the
// gamma segment (band mode), and the status-line text of a gamma.
//
// Points are document points (the window's plus the scroll offset, left
// margin taken off), as LevelScheme::to_document gives them.

#include <string>

#include "gfx/canvas.hpp"
#include "levelscheme/layout.hpp"

namespace kestrova::levelscheme {

// Level mode: the first displayed level whose label band (from its placed
// height up by the level font size) holds the point, with x strictly between
// x1 and x2 or between x5 and x6; -1 when none.
int hit_level(const SchemeLayout& L, gfx::Point doc);

// Level mode: the gamma arrow under the point (x strictly between x3 and
// x4): the lowest shown arrow of the shown layer spanning the point's height
// whose line lies within 2 units of x; -1 when none. An arrow with no final
// level ends where it is drawn.
int hit_gamma(const SchemeLayout& L, gfx::Point doc);

// Band mode: the first gamma segment passing within its tolerance; -1.
int hit_band_gamma(const SchemeLayout& L, gfx::Point doc);

// Whichever of the two the mode asks for.
int gamma_under(const SchemeLayout& L, gfx::Point doc);

// The height where gamma g's arrow ends: its final level's ideal height, or
// for an arrow with no displayed final level the height its energy reaches.
int gamma_end_height(const SchemeLayout& L, int level, int g);

// "E from [Ei Ji] to [Ef Jf]" with " RI=", " M=", " MR=" where given; a
// gamma with no final level goes "to [unplaced]".
std::string gamma_hover_text(const ensdf::Ensdf& ds, int g);

}  // namespace kestrova::levelscheme
