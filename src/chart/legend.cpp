/*
 * Builds legend labels and titles and lays out the colour legend of a chart. PaintLegend draws the
 * title, then a colour box and label for each bin, plus an "Undef." entry when there are undefined
 * values, split into two columns. The same pass stores every box and label rectangle in
 * LegendHits, so a call with draw false serves for hit tests and for measuring. The right edge it
 * writes back is the area whose background the next call paints white.
 */
#include "chart/legend.hpp"

#include <algorithm>
#include <cstdio>

namespace kestrova::chart {

std::string FormatG(double v) {
    // -0 compares equal to 0, so this assignment turns it into +0 and "%g" prints "0". "%g" keeps
    // six significant digits: 1234567 prints "1.23457e+06".
    if (v == 0) v = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string LegendLabel(const ChartColor& c, int i) {
    // Index nbin, one past the last bin, is the undefined entry.
    if (i >= c.nbin || i < 0) return "Undef.";
    if (!c.name[static_cast<std::size_t>(i)].empty()) return c.name[static_cast<std::size_t>(i)];
    // Limits 0.5 and 1 give "(0.5,1)".
    if (!c.show_central) return "(" + FormatG(c.lower[i]) + "," + FormatG(c.upper[i]) + ")";
    return FormatG(c.central[i]);
}

std::string LegendTitle(const Chart& chart) {
    if (!chart.color.legend_title.empty()) return chart.color.legend_title;
    const std::string& q = chart.params.coloraccordingto;
    // The fitted slope's internal name "slope$" reads "slope".
    if (EqualsNoCase(q, "slope$")) return "slope";
    return chart.params.has_colour && !q.empty() ? q : std::string("number of data found");
}

void PaintLegend(gfx::Canvas& canvas, const Chart& chart, int x0, int y0, int dx, int dy, int& right, int bottom,
                 LegendHits& hits, bool draw) {
    const ChartColor& cc = chart.color;
    // Clamped one below capacity, so the undefined entry at index nbin still fits in the hit
    // arrays.
    const int nbin = std::clamp(cc.nbin, 0, ChartColor::kCapacity - 1);
    hits = LegendHits{};
    // The white area covers the previous legend, padded by half a box width on each side.
    if (draw && right > 0)
        canvas.fill_rect({double(x0 - dx / 2), double(y0 - dx / 2), double(right + dx / 2), double(bottom + dx / 2)},
                         gfx::kWhite);

    gfx::Font title_font{std::string(gfx::kTextFace), chart.legend_title_font_size, chart.legend_title_font_size / 2,
                         700};
    title_font.face = "Times Roman";
    const std::string title = LegendTitle(chart);
    const double tw = canvas.text_width(title, title_font);
    const gfx::FontMetrics tm = canvas.font_metrics(title_font);
    const double th = tm.height();
    const double tx = x0 + 3.0 * dx / 2;
    const int tfs = chart.legend_title_font_size;
    if (draw) {
        canvas.set_text_color(gfx::kBlack);
        canvas.draw_text({tx, y0 + tm.ascent}, title, title_font);
    }
    // The title's hit rectangle is widened by a quarter of the font size on each side and is 5/4
    // of a line tall.
    hits.title = {tx - tfs / 4.0, double(y0), tx + tw + tfs / 4.0, y0 + 5 * th / 4};
    const double ytop = y0 + 5 * th / 4 + dy / 2.0;

    gfx::Font font{"Times Roman", chart.legend_font_size, chart.legend_font_size / 2, 400};
    const gfx::FontMetrics fm = canvas.font_metrics(font);
    // Spreads eight rows over the height below the title, with a gap of at least 2: for 200 pixels
    // and dy 15, the gap is (200-120)/7 ≈ 11.4 and the step ≈ 26.4.
    const double gap = std::max(((bottom - ytop) - 8.0 * dy) / 7, 2.0);
    const double step = dy + gap;
    double W = 0;
    const double H = fm.height();
    // W is the widest bin label; the "Undef." label is not measured.
    for (int i = 0; i < nbin; ++i) W = std::max(W, canvas.text_width(LegendLabel(cc, i), font));

    const bool undefined_entry = !cc.hide_out_of_range && cc.undefined_count != 0;
    const int last = undefined_entry ? nbin : nbin - 1;
    // With nbin 7, entries 0 to 3 go in the first column, and 4 to 6 plus "Undef." at 7 go in the
    // second.
    const int second_column = (nbin + 1) / 2;
    double x = x0, y = ytop, xl = x + 2.0 * dx;
    double r = xl + W;
    const double L = chart.legend_font_size;
    for (int i = 0; i <= last; ++i) {
        if (i == second_column && i > 0) {
            // The second column starts two box widths to the right of the first column's labels.
            x = r + 2.0 * dx;
            xl = x + 2.0 * dx;
            y = ytop;
        }
        r = std::max(r, xl + W);
        const gfx::Rect box{x, y, x + dx, y + dy};
        const Rgb c = cc.colour[static_cast<std::size_t>(i)];
        const std::string label = LegendLabel(cc, i);
        if (draw) {
            canvas.fill_rect(box, gfx::rgb(c.r, c.g, c.b));
            canvas.set_pen(gfx::Pen{gfx::kBlack, 1});
            canvas.draw_rect(box);
            // A label is drawn only when its font size is below the row step, so rows do not
            // overlap, but its hit rectangle is recorded either way.
            if (L < step) canvas.draw_text({xl, y + (dy - H) / 2 + fm.ascent}, label, font);
        }
        hits.colour[static_cast<std::size_t>(i)] = box;
        hits.label[static_cast<std::size_t>(i)] = {xl - L / 4, y + (dy - 5 * H / 4) / 2, xl + W,
                                                   y + (dy + 5 * H / 4) / 2};
        hits.entries = i + 1;
        y += step;
    }
    // The returned edge covers both columns and the title.
    right = static_cast<int>(std::max(r, tx + tw));
}

}  // namespace kestrova::chart
