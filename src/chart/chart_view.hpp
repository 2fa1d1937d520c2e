#pragma once
// The chart window's plain side: geometry (box sizes, margins, the size of
// the whole drawing, scrolling in whole boxes, zoom), the drawing of boxes,
// labels, data lines, N numbers, element rows, title, legend and decay
// chains onto any drawing surface, the navigation picture, and the hit
// tests of clicks. Chart coordinates have y downward; the box of (N, Z)
// has its left edge at dx*N + mx and its bottom at ymax - (dy*Z + my).

#include <array>
#include <cstdint>
#include <string>

#include "chart/chart.hpp"
#include "chart/decay_chain.hpp"
#include "chart/legend.hpp"
#include "gfx/canvas.hpp"

namespace kestrova::chart {

// Font-size limits of the chart's five fonts.
inline constexpr int kIdFontMin = 1, kIdFontMax = 28;
inline constexpr int kTitleFontMin = 5, kTitleFontMax = 90;
inline constexpr int kLegendFontMin = 5, kLegendFontMax = 50;

// What a click in chart coordinates lands on.
struct ChartHit {
    enum class Kind { None, Nuclide, LegendColour, LegendLabel, Legend, Title };
    Kind kind = Kind::None;
    int a = 0, z = 0;  // Nuclide
    int index = -1;    // LegendColour, LegendLabel: the entry
};

// The colour a nuclide's box is filled with: its bin's, or the undefined
// colour for an undefined or non-finite value; never an index outside the
// colour table.
gfx::Color BoxColour(const ChartColor& colour, const ChartNuclide& n);
// Label text colour for a fill: white on dark fills.
gfx::Color LabelColour(gfx::Color fill);
// The symbol drawn for Z in boxes and row labels: today's element symbol,
// or Z in decimal beyond the element table.
std::string ElementLabel(int z);
// "%d%s" of A and the symbol.
std::string NuclideLabelText(const ChartNuclide& n);

// Bins over the colouring range [lo, hi] (the colour scheme dialog's
// "Data: min", "max"), every nuclide's bin and the undefined count; the
// legend is measured again at the next paint.
void Recolour(Chart& chart, double lo, double hi);

class ChartView {
public:
    explicit ChartView(Chart& chart);

    Chart& chart() { return chart_; }
    const Chart& chart() const { return chart_; }

    // Box size, margins and the size of the drawing for a window of
    // width x height; sizes below 1 are taken as 1. A legend outside the
    // drawing goes back to its default place, with the title.
    void xyscale(int dx, int dy, int width, int height);
    int dx() const { return dx_; }
    int dy() const { return dy_; }
    int mx() const { return mx_; }
    int my() const { return my_; }
    int xmax() const { return xmax_; }
    int ymax() const { return ymax_; }
    int x_range() const { return xr_; }  // scroll range in boxes
    int y_range() const { return yr_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Scroll position in whole boxes, held to 0..range.
    int scroll_x() const { return scroll_x_; }
    int scroll_y() const { return scroll_y_; }
    void scroll_to(int bx, int by);
    // The window's top left corner in chart coordinates.
    gfx::Point origin() const { return {double(scroll_x_) * dx_, double(scroll_y_) * dy_}; }
    // A new window size: the geometry again, the same part of the chart at
    // the centre.
    void resize(int width, int height);

    // Zoom In (boxes x 3/2, at most the window's size), Zoom Out (x 2/3),
    // and a new box size: title and legend move with the scale and the
    // centre of the window stays near its centre. Every box size stays >= 1.
    void zoom_in();
    void zoom_out();
    // False when both sizes are unchanged.
    bool set_scale(int dx, int dy);

    gfx::Rect box_rect(int n, int z) const;
    gfx::Rect title_rect() const;
    gfx::Rect legend_rect() const;
    // Scrolls so that `r` (chart coordinates) shows from its top left
    // corner; nothing when it shows whole already.
    void scroll_to_show(const gfx::Rect& r);

    // Paints the part `update` (window coordinates) of the window.
    void paint(gfx::Canvas& canvas, const gfx::Rect& update);
    // Paints the whole chart with its top left corner at (0, 0).
    void paint_all(gfx::Canvas& canvas);
    // Paints the part `area` (chart coordinates) with its top left corner
    // at (0, 0).
    void paint_area(gfx::Canvas& canvas, const gfx::Rect& area);
    // Paints only the legend, `area`'s top left corner at (0, 0).
    void paint_legend(gfx::Canvas& canvas, const gfx::Rect& area);
    // Measures the title and legend boxes if they are to be measured.
    void measure(gfx::Canvas& canvas);

    // What the point (chart coordinates) is on: legend entries, the legend
    // title, the title, then a nuclide.
    ChartHit hit(gfx::Point chart_point) const;
    // The nuclide box under a point, if any.
    const ChartNuclide* nuclide_at(gfx::Point chart_point) const;
    gfx::Point to_chart(gfx::Point window_point) const {
        return {window_point.x + origin().x, window_point.y + origin().y};
    }

    // Five font sizes, held to their limits; true when it changed.
    bool set_id_font_size(int v);
    bool set_title_font_size(int v);
    bool set_data_font_size(int v);
    bool set_legend_title_font_size(int v);
    bool set_legend_font_size(int v);

    bool hide_data = false;
    bool show_title = true;
    bool show_legend = true;
    bool decay_mode = false;
    DecayChains chains;
    LegendHits legend_hits;

    // The navigation picture: the whole chart reduced into w x h, with the
    // title and legend boxes and the visible part outlined.
    void paint_navigation(gfx::Canvas& canvas, int w, int h) const;
    // The window's visible part, reduced into a w x h navigation window.
    gfx::Rect navigation_view_rect(int w, int h) const;
    // Scrolls so that the part under the navigation rectangle whose top left
    // corner is at `top_left` (navigation coordinates) shows.
    void scroll_to_navigation(gfx::Point top_left, int w, int h);
    // Moves the legend or the title to a new top left corner given in
    // navigation coordinates; they are measured again at the next paint.
    void move_legend_from_navigation(gfx::Point top_left, int w, int h);
    void move_title_from_navigation(gfx::Point top_left, int w, int h);
    gfx::Rect navigation_rect_of(const gfx::Rect& chart_rect, int w, int h) const;

private:
    void paint_chart(gfx::Canvas& canvas, const gfx::Rect& area);
    void paint_chain_links(gfx::Canvas& canvas, const gfx::Rect& area) const;
    void measure_title(gfx::Canvas& canvas);
    void rescale(int dx, int dy);

    Chart& chart_;
    int dx_ = 80, dy_ = 80, mx_ = 240, my_ = 240;
    int xmax_ = 0, ymax_ = 0, xr_ = 0, yr_ = 0;
    int width_ = 0, height_ = 0;
    int scroll_x_ = 0, scroll_y_ = 0;
};

}  // namespace kestrova::chart
