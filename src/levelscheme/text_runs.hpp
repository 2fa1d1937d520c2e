#pragma once
// Text runs of the decay legend and the parent box, and half-life labels.
//
// A run is drawn character by character from the current position, which
// advances: "-" is drawn in the symbol face (a true minus sign); an "e" or
// "E" between a digit (or ".") and a digit or sign is an exponent, drawn as
// the symbol face's times sign and "10", with the rest of the run raised by
// a third of the table font size (a "+" right after it is dropped); "GE ",
// "LE ", "GT ", "LT " and "AP " become the greater-or-equal and
// less-or-equal signs, ">", "<" and "~" (the blank is kept). A run may be
// shifted (dx right, dy down) for itself only: the next run starts where it
// ended, less its dx, on the common baseline.

#include <initializer_list>
#include <string_view>

#include "gfx/canvas.hpp"
#include "levelscheme/width_cache.hpp"

namespace kestrova::levelscheme {

struct Run {
    std::string_view text;
    const gfx::Font* font = nullptr;  // the run's font
    double dx = 0, dy = 0;
};

class RunWriter {
public:
    // `symbol`: the symbol face matching the runs' size; `table_font_size`
    // sets the raise of exponents.
    RunWriter(gfx::Canvas& canvas, WidthCache& widths, const gfx::Font& symbol, int table_font_size)
        : canvas_(canvas), widths_(widths), symbol_(symbol), raise_(table_font_size / 3) {}

    // Draws the runs from (x, y); returns the x after the last.
    double draw(double x, double y, std::initializer_list<Run> runs) { return walk(x, y, runs, true); }
    // The advance the runs would take.
    double width(std::initializer_list<Run> runs) { return walk(0, 0, runs, false); }

private:
    double walk(double x, double y, std::initializer_list<Run> runs, bool draw);
    double run(double x, double y, const Run& r, bool draw);

    gfx::Canvas& canvas_;
    WidthCache& widths_;
    gfx::Font symbol_;
    double raise_;
};

// Draws a half-life label of a level: `label` in `font`, then, with the
// micro flag, the micro sign in `micro` and "s" in `font`. Left-aligned
// from x, or (right_aligned) ending at x. Returns the x after the end.
double draw_half_life(gfx::Canvas& canvas, WidthCache& widths, double x, double y, std::string_view label, bool micro,
                      const gfx::Font& font, const gfx::Font& micro_font, bool right_aligned);

}  // namespace kestrova::levelscheme
