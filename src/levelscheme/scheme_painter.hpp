#pragma once
// Draws a laid-out level scheme: level lines with energy, spin-parity and
// half-life labels, gamma arrows with their energies, the decay data of the
// fed levels with their legend, the box of the decaying parent, the band
// columns of the band mode, and the nuclide under the scheme.
//
// Drawing is in document coordinates (the window's plus the scroll offset);
// `region` is the part to be drawn (rows top to bottom are used to skip
// what lies outside it; the caller clips).

#include "gfx/canvas.hpp"
#include "levelscheme/layout.hpp"
#include "levelscheme/style.hpp"

namespace kestrova::levelscheme {

struct PaintOptions {
    SchemeColours colours;
    bool show_legend = false;  // decay data sets only
    bool show_parent = false;  // decay data sets with a parent record only
    bool show_handles = true;  // column handles; never drawn on a printer
};

inline constexpr std::string_view kNoDataText = "This data set does not contain levels or gammas.";
inline constexpr std::string_view kNoLevelsText = "No levels to plot!";

// Draws the whole picture of the region: the scheme (level or band mode),
// the legend and parent box when switched on, and the nuclide symbol. With
// no data set it draws the no-data text with its top left at (10, 10).
void draw_scheme(gfx::Canvas& canvas, SchemeLayout& layout, const PaintOptions& options, const gfx::Rect& region);

}  // namespace kestrova::levelscheme
