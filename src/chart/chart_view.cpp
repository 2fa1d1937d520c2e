/*
 * Lays out and paints a nuclide chart: each nuclide is a box at column N and row Z, with Z growing
 * upward, inside margins of three box widths, plus a movable title and legend. xyscale is the hub
 * that fixes box size, margins, drawing extent and scroll range. resize, rescale, zoom and
 * set_scale all go through it while keeping the same point at the window's centre. A right edge of
 * -1 marks the title or legend extent as stale; measure fills it in during painting, and hit tests
 * skip it while stale. The same box geometry serves painting, hit tests and the scaled navigation
 * picture.
 */
#include "chart/chart_view.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ensdf/elements.hpp"
#include "gfx/offset_canvas.hpp"

namespace kestrova::chart {

namespace {

// Open overlap test: rectangles that only share an edge do not meet.
bool meets(const gfx::Rect& a, const gfx::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

gfx::Rect widened(const gfx::Rect& r, double x, double y) { return {r.left - x, r.top - y, r.right + x, r.bottom + y}; }

gfx::Color to_color(const Rgb& c) { return gfx::rgb(c.r, c.g, c.b); }

// A chain is marked by heavy outlines, the boxes keep their colours: red
// around the nuclide it starts from, black around the others, blue around
// those where a direction ends.
constexpr gfx::Color kChainStartEdge{255, 0, 0};
constexpr gfx::Color kChainEdge{0, 0, 0};
constexpr gfx::Color kChainEndEdge{0, 0, 255};
constexpr gfx::Color kChainLink{0, 255, 100};

gfx::Font id_font(const Chart& c) { return gfx::Font{std::string(gfx::kSansFace), c.font_size, c.font_size / 2, 700}; }
gfx::Font data_font(const Chart& c) {
    return gfx::Font{std::string(gfx::kTextFace), c.data_font_size, c.data_font_size * 3 / 7, 400};
}
gfx::Font title_font(const Chart& c) { return gfx::Font{"Times Roman", c.title_font_size, c.title_font_size / 2, 700}; }

// Stores v held to [lo, hi] and reports whether the field changed, so callers clear measured
// extents only on a real change; with lo 4 and hi 40, v 50 stores 40, while v 2 on a field already
// at 4 returns false.
bool set_clamped(int& field, int v, int lo, int hi) {
    if (v == field) return false;
    const int c = std::clamp(v, lo, hi);
    if (c == field) return false;
    field = c;
    return true;
}

}  // namespace

// Nuclides without a finite value below kUndefined take the colour at index nbin, the index
// Recolour counts as undefined; others use their stored bin, and both indices are held inside the
// table.
gfx::Color BoxColour(const ChartColor& colour, const ChartNuclide& n) {
    const int nbin = std::clamp(colour.nbin, 0, ChartColor::kCapacity - 1);
    int bin = nbin;
    if (n.value < kUndefined && std::isfinite(n.value)) bin = std::clamp(n.colour_index, 0, ChartColor::kCapacity - 1);
    return to_color(colour.colour[static_cast<std::size_t>(bin)]);
}

// White text on fills dark in all three channels, black otherwise: (150, 0, 0) gets white, while
// (0, 0, 255) gets black because its blue is 220 or more.
gfx::Color LabelColour(gfx::Color fill) {
    return fill.r < 180 && fill.g < 160 && fill.b < 220 ? gfx::kWhite : gfx::kBlack;
}

std::string ElementLabel(int z) {
    std::string s = ensdf::element_symbol(z);
    return s.empty() ? std::to_string(z) : s;
}

std::string NuclideLabelText(const ChartNuclide& n) { return std::to_string(n.a) + ElementLabel(n.z); }

// Only chains 1 onward feed the automatic bins, and only when lo and hi are finite and ordered;
// otherwise the existing bins stay and every nuclide is re-binned against them.
void Recolour(Chart& c, double lo, double hi) {
    std::vector<double> values;
    for (int a = 1; a < kChains; ++a)
        for (const auto& n : c.chains[static_cast<std::size_t>(a)])
            if (n.value < kUndefined && std::isfinite(n.value)) values.push_back(n.value);
    if (std::isfinite(lo) && std::isfinite(hi) && lo <= hi) c.color.AutoChartColor(lo, hi, values);
    c.color.undefined_count = 0;
    for (auto& chain : c.chains)
        for (auto& n : chain) {
            n.colour_index = c.color.BinOf(n.value);
            // Indices at nbin or above fall in the undefined bin; their count is rebuilt from
            // zero.
            if (n.colour_index >= c.color.nbin) ++c.color.undefined_count;
        }
    c.legend_box[2] = -1;
}

namespace {

// Box sizes a chart file may give are held to what can be computed with:
// a chart of 180 columns of the largest boxes stays well inside an int.
constexpr int kLargestBox = 100000;
int held_box(int v) { return std::clamp(v, 1, kLargestBox); }

}  // namespace

ChartView::ChartView(Chart& chart)
    : chart_(chart), dx_(held_box(chart.box_w)), dy_(held_box(chart.box_h)), mx_(3 * dx_), my_(3 * dx_) {}

// A window size of zero means no window, so the extent covers the whole drawing; the held box size
// is also written back into the chart.
void ChartView::xyscale(int dx, int dy, int width, int height) {
    dx_ = held_box(dx);
    dy_ = held_box(dy);
    chart_.box_w = dx_;
    chart_.box_h = dy_;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    mx_ = my_ = 3 * dx_;
    xmax_ = (chart_.nmax + 1) * dx_ + 2 * mx_;
    ymax_ = (chart_.zmax + 1) * dy_ + 2 * my_;
    // The scroll range in whole boxes is one more than needed, and the extent is stretched so the
    // last position ends exactly at it: xmax 1000, width 300 and dx 40 give xr 18 and xmax 1020.
    if (width_ < xmax_) {
        xr_ = (xmax_ - width_) / dx_ + 1;
        xmax_ = xr_ * dx_ + width_;
    } else {
        // The window is larger than the drawing, so the drawing takes the window's size and cannot
        // scroll.
        xmax_ = width_;
        xr_ = 0;
    }
    if (height_ < ymax_) {
        yr_ = (ymax_ - height_) / dy_ + 1;
        ymax_ = yr_ * dy_ + height_;
    } else {
        ymax_ = height_;
        yr_ = 0;
    }
    auto& lb = chart_.legend_box;
    // A legend past the new extent or never placed is put 25 boxes from the right and 20 up from
    // the bottom, 12 boxes high. The title returns to 20 by 10 boxes, and both extents are left to
    // measure.
    if (lb[2] > xmax_ || lb[0] < 1 || lb[3] > ymax_ || lb[1] < 1) {
        lb[0] = std::max(xmax_ - 25 * dx_, 1);
        lb[2] = -1;
        lb[1] = std::max(ymax_ - 20 * dy_, 1);
        lb[3] = lb[1] + 12 * dy_;
        chart_.title_box = {20 * dx_, 10 * dy_, -1, -1};
    }
    scroll_x_ = std::clamp(scroll_x_, 0, xr_);
    scroll_y_ = std::clamp(scroll_y_, 0, yr_);
}

void ChartView::scroll_to(int bx, int by) {
    scroll_x_ = std::clamp(bx, 0, xr_);
    scroll_y_ = std::clamp(by, 0, yr_);
}

void ChartView::resize(int width, int height) {
    // First sizing: scroll to the bottom, where low Z lies, since rows are drawn upward.
    if (width_ == 0 && height_ == 0) {
        xyscale(dx_, dy_, width, height);
        scroll_to(0, yr_);
        return;
    }
    const int old_w = width_, old_h = height_;
    // Column and row under the window's centre before the resize, in fractional boxes, are put
    // back at the centre afterwards: scroll 10, dx 20, width 400 and margin 60 give cn 17, and at
    // width 600 the scroll becomes 5.
    const double cn = (scroll_x_ * double(dx_) + old_w / 2.0 - mx_) / dx_;
    const double cz = (ymax_ - (scroll_y_ * double(dy_) + old_h / 2.0) - my_) / dy_;
    xyscale(dx_, dy_, width, height);
    scroll_to(static_cast<int>(std::lround((mx_ + cn * dx_ - width_ / 2.0) / dx_)),
              static_cast<int>(std::lround((ymax_ - my_ - cz * dy_ - height_ / 2.0) / dy_)));
}

// The window stays and the box size changes, so the centre is taken in box units. The title and
// legend corners are scaled by the box ratio: a title at x 400 goes to 600 when dx grows from 20
// to 30.
void ChartView::rescale(int ndx, int ndy) {
    ndx = std::max(ndx, 1);
    ndy = std::max(ndy, 1);
    const double cn = (scroll_x_ * double(dx_) + width_ / 2.0 - mx_) / dx_;
    const double cz = (ymax_ - (scroll_y_ * double(dy_) + height_ / 2.0) - my_) / dy_;
    // Multiplies in 64 bits before dividing, then truncates back to int.
    auto scale = [](int v, int to, int from) { return static_cast<int>(static_cast<long long>(v) * to / from); };
    auto& tb = chart_.title_box;
    tb[0] = scale(tb[0], ndx, dx_);
    tb[1] = scale(tb[1], ndy, dy_);
    tb[2] = tb[3] = -1;
    auto& lb = chart_.legend_box;
    // The legend keeps its height in boxes; its width is left to remeasure.
    const int legend_height = lb[3] - lb[1];
    lb[0] = scale(lb[0], ndx, dx_);
    lb[1] = scale(lb[1], ndy, dy_);
    lb[2] = -1;
    lb[3] = lb[1] + scale(legend_height, ndy, dy_);
    xyscale(ndx, ndy, width_, height_);
    scroll_to(static_cast<int>(std::lround((mx_ + cn * dx_ - width_ / 2.0) / dx_)),
              static_cast<int>(std::lround((ymax_ - my_ - cz * dy_ - height_ / 2.0) / dy_)));
}

void ChartView::zoom_in() {
    // At least one more: boxes of 1 would stay 1 for ever.
    int ndx = std::max(dx_ * 3 / 2, dx_ + 1), ndy = std::max(dy_ * 3 / 2, dy_ + 1);
    // Capped at the window size when one is known; dx 10 becomes 15, and dx 1 becomes 2.
    if (width_ > 0) ndx = std::min(ndx, width_);
    if (height_ > 0) ndy = std::min(ndy, height_);
    rescale(std::max(ndx, 1), std::max(ndy, 1));
}

// Two thirds, at least 1: 15 becomes 10, and 1 stays 1.
void ChartView::zoom_out() { rescale(std::max(dx_ * 2 / 3, 1), std::max(dy_ * 2 / 3, 1)); }

// Returns whether the scale changed; with no window, as FitChartToPage leaves it, nothing caps the
// size.
bool ChartView::set_scale(int ndx, int ndy) {
    if (width_ > 0) ndx = std::min(ndx, width_);
    if (height_ > 0) ndy = std::min(ndy, height_);
    ndx = std::max(ndx, 1);
    ndy = std::max(ndy, 1);
    if (ndx == dx_ && ndy == dy_) return false;
    rescale(ndx, ndy);
    return true;
}

// Column n starts one margin from the left, and row z is measured up from the bottom margin, so
// the box spans the dy units above y; with dx 20 and margin 60, column 2 spans 100 to 120.
gfx::Rect ChartView::box_rect(int n, int z) const {
    const double x = double(dx_) * n + mx_;
    const double y = ymax_ - (double(dy_) * z + my_);
    return {x, y - dy_, x + dx_, y};
}

gfx::Rect ChartView::title_rect() const {
    const auto& tb = chart_.title_box;
    return {double(tb[0]), double(tb[1]), double(tb[2]), double(tb[3])};
}

// Padded by half a box width on every side, vertically too.
gfx::Rect ChartView::legend_rect() const {
    const auto& lb = chart_.legend_box;
    return {lb[0] - dx_ / 2.0, lb[1] - dx_ / 2.0, lb[2] + dx_ / 2.0, lb[3] + dx_ / 2.0};
}

bool ChartView::set_id_font_size(int v) { return set_clamped(chart_.font_size, v, kIdFontMin, kIdFontMax); }
bool ChartView::set_data_font_size(int v) { return set_clamped(chart_.data_font_size, v, kIdFontMin, kIdFontMax); }
// A new title size clears the measured right and bottom; the legend setters clear the legend's
// width the same way.
bool ChartView::set_title_font_size(int v) {
    if (!set_clamped(chart_.title_font_size, v, kTitleFontMin, kTitleFontMax)) return false;
    chart_.title_box[2] = chart_.title_box[3] = -1;
    return true;
}
bool ChartView::set_legend_title_font_size(int v) {
    if (!set_clamped(chart_.legend_title_font_size, v, kLegendFontMin, kLegendFontMax)) return false;
    chart_.legend_box[2] = -1;
    return true;
}
bool ChartView::set_legend_font_size(int v) {
    if (!set_clamped(chart_.legend_font_size, v, kLegendFontMin, kLegendFontMax)) return false;
    chart_.legend_box[2] = -1;
    return true;
}

// Right edge is the text width plus half the font size, and the bottom is one and a half line
// heights: a 200-wide title at size 24 with height 28 gets 212 by 42.
void ChartView::measure_title(gfx::Canvas& canvas) {
    auto& tb = chart_.title_box;
    const gfx::Font f = title_font(chart_);
    const double w = canvas.text_width(chart_.params.ttl, f);
    const double h = canvas.font_metrics(f).height();
    tb[2] = tb[0] + static_cast<int>(w) + chart_.title_font_size / 2;
    tb[3] = tb[1] + static_cast<int>(h * 6 / 4);
}

// Fills in only what is stale; the legend's right edge comes from a PaintLegend pass with drawing
// off, which reports it through `right`.
void ChartView::measure(gfx::Canvas& canvas) {
    if (chart_.title_box[2] == -1) measure_title(canvas);
    auto& lb = chart_.legend_box;
    if (lb[2] == -1) {
        int right = -1;
        PaintLegend(canvas, chart_, lb[0], lb[1], dx_, dy_, right, lb[3], legend_hits, false);
        lb[2] = right;
    }
}

// `update` is in window units; shifting the canvas by the scroll origin lets chart coordinates be
// drawn as they are.
void ChartView::paint(gfx::Canvas& canvas, const gfx::Rect& update) {
    const gfx::Point o = origin();
    gfx::OffsetCanvas shifted(canvas, -o.x, -o.y);
    paint_chart(shifted, {update.left + o.x, update.top + o.y, update.right + o.x, update.bottom + o.y});
}

void ChartView::paint_all(gfx::Canvas& canvas) { paint_chart(canvas, {0, 0, double(xmax_), double(ymax_)}); }

// Measures first because the legend's width may be stale.
void ChartView::paint_legend(gfx::Canvas& canvas, const gfx::Rect& area) {
    gfx::OffsetCanvas shifted(canvas, -area.left, -area.top);
    measure(shifted);
    auto& lb = chart_.legend_box;
    PaintLegend(shifted, chart_, lb[0], lb[1], dx_, dy_, lb[2], lb[3], legend_hits, true);
}

void ChartView::paint_area(gfx::Canvas& canvas, const gfx::Rect& area) {
    gfx::OffsetCanvas shifted(canvas, -area.left, -area.top);
    paint_chart(shifted, area);
}

void ChartView::paint_chart(gfx::Canvas& canvas, const gfx::Rect& area) {
    canvas.fill_rect(area, gfx::kWhite);
    if (chart_.NuclideCount() == 0) return;
    measure(canvas);
    const Chart& c = chart_;
    const gfx::Font idf = id_font(c);
    const gfx::FontMetrics idm = canvas.font_metrics(idf);
    // Labels appear only when a wide sample label fits the box width and boxes are at least 20
    // high.
    const bool fits = canvas.text_width("255Mm", idf) < dx_;
    const bool labels = fits && dy_ >= 20;
    // Each item below is skipped only when its box misses this area grown by one box on every
    // side.
    const gfx::Rect near = widened(area, dx_, dy_);
    const gfx::Pen outline{gfx::kBlack, 1};
    const bool chain_mode = decay_mode;

    // Boxes and their labels.
    canvas.set_pen(outline);
    for (int a = 1; a < kChains; ++a)
        for (const auto& n : c.chains[static_cast<std::size_t>(a)]) {
            const gfx::Rect box = box_rect(n.n(), n.z);
            if (!meets(box, near)) continue;
            const gfx::Color fill = BoxColour(c.color, n);
            canvas.fill_rect(box, fill);
            if (labels) {
                const std::string text = NuclideLabelText(n);
                const double w = canvas.text_width(text, idf);
                // A label wider than its box is clipped to the box, and then the clip goes back to
                // the area.
                const bool clip = w > dx_;
                if (clip) canvas.set_clip(box);
                canvas.set_text_color(LabelColour(fill));
                canvas.draw_text({box.left + (dx_ - w) / 2, box.top + c.font_size / 6.0 + idm.ascent}, text, idf);
                if (clip) canvas.set_clip(area);
            }
            canvas.draw_rect(box);
            if (chain_mode) {
                const std::uint8_t m = chains.marks(n.a, n.z);
                if (m) {
                    // Red when the start bit is set, black for any other bit but the end bit, and
                    // blue when only the end bit is set.
                    const gfx::Color edge = (m & kChainStart)       ? kChainStartEdge
                                            : (m & ~kChainEnd) != 0 ? kChainEdge
                                                                    : kChainEndEdge;
                    // Inside the box, clear of its neighbours' outlines.
                    const double w = std::max(std::min(dx_, dy_) / 8.0, 2.0);
                    canvas.set_pen(gfx::Pen{edge, w});
                    // Inset by half the pen width: 40 by 40 boxes give a pen 5 wide, inset 2.5.
                    canvas.draw_rect({box.left + w / 2, box.top + w / 2, box.right - w / 2, box.bottom - w / 2});
                    canvas.set_pen(outline);
                }
            }
        }

    // N numbers under the columns.
    canvas.set_text_color(gfx::kBlack);
    {
        // Numbers every step-th column so labels sit about three font sizes apart: font 12 with dx
        // 10 gives step 3 and half 1.
        const int step = std::max(3 * c.font_size / dx_, 1), half = step / 2;
        const int size = static_cast<int>(c.lowest_z_per_n.size());
        for (int n = step; n < size; n += step) {
            // The number goes in the box just below the lowest Z within half a step, so it clears
            // neighbouring boxes; 1000 or more means no nuclide there.
            int low = 1000;
            for (int k = std::max(n - half, 0); k <= std::min(n + half, size - 1); ++k)
                low = std::min(low, c.lowest_z_per_n[static_cast<std::size_t>(k)]);
            if (low >= 1000) continue;
            const gfx::Rect box = box_rect(n, low - 1);
            if (!meets(box, near)) continue;
            draw_text_aligned(canvas, {box.left + dx_ / 2.0, box.top + idm.height() * 5 / 12 + idm.ascent},
                              std::to_string(n), idf, gfx::HAlign::Centre);
        }
    }
    // Element symbols left of the rows.
    {
        // Rows use the same scheme, spaced by one and a half font sizes, with the symbol
        // right-aligned in the box left of the lowest nearby N.
        const int step = std::max((3 * c.font_size / 2) / dy_, 1), half = step / 2;
        const int size = static_cast<int>(c.lowest_n_per_z.size());
        for (int z = step; z < size; z += step) {
            int low = 1000;
            for (int k = std::max(z - half, 0); k <= std::min(z + half, size - 1); ++k)
                low = std::min(low, c.lowest_n_per_z[static_cast<std::size_t>(k)]);
            if (low >= 1000) continue;
            const gfx::Rect box = box_rect(low - 1, z);
            if (!meets(box, near)) continue;
            const double baseline = (box.top + box.bottom) / 2 + (idm.ascent - idm.descent) / 2;
            draw_text_aligned(canvas, {box.right - idm.height() * 5 / 12, baseline}, ElementLabel(z), idf,
                              gfx::HAlign::Right);
        }
    }

    // The first lines of each nuclide.
    if (!hide_data) {
        const gfx::Font df = data_font(c);
        const gfx::FontMetrics dm = canvas.font_metrics(df);
        const int dfs = std::max(c.data_font_size, 1);
        // Counts the lines that fit below the label: dy 60, label font 12 and data font 10 give 4.
        // Band or data-set output allows at most one line.
        int per_box = std::max((dy_ - c.font_size) / dfs, 0);
        if (c.params.bandout || c.params.dsout) per_box = std::min(per_box, 1);
        if (per_box > 0)
            for (int a = 1; a < kChains; ++a)
                for (const auto& n : c.chains[static_cast<std::size_t>(a)]) {
                    if (n.lines.empty()) continue;
                    const gfx::Rect box = box_rect(n.n(), n.z);
                    if (!meets(box, near)) continue;
                    // In chain mode, only nuclides on a chain show their lines.
                    if (chain_mode && chains.marks(n.a, n.z) == 0) continue;
                    canvas.set_text_color(LabelColour(BoxColour(c.color, n)));
                    const int count = std::min(per_box, static_cast<int>(n.lines.size()));
                    bool clipped = false;
                    for (int k = 0; k < count; ++k) {
                        const std::string& line = n.lines[static_cast<std::size_t>(k)];
                        if (line.empty()) continue;
                        const double y = box.top + c.font_size + 2 + double(k) * dfs + dm.ascent;
                        // Clipping starts at the first line too wide for the box less 3 on each
                        // side, and it lasts until the box is done.
                        if (!clipped && canvas.text_width(line, df) > dx_ - 6) {
                            canvas.set_clip({box.left + 3, box.top, box.right - 3, box.bottom});
                            clipped = true;
                        }
                        canvas.draw_text({box.left + 3, y}, line, df);
                    }
                    if (clipped) canvas.set_clip(area);
                }
    }

    if (chain_mode) paint_chain_links(canvas, near);

    // Title.
    const gfx::Rect tr = title_rect();
    const gfx::Rect title_back = widened(tr, dx_ / 4.0, 0);
    if (show_title && meets(title_back, area)) {
        const gfx::Font f = title_font(c);
        const gfx::FontMetrics m = canvas.font_metrics(f);
        canvas.fill_rect(title_back, gfx::kWhite);
        canvas.set_pen(outline);
        canvas.draw_rect(title_back);
        canvas.set_text_color(gfx::kBlack);
        canvas.draw_text({tr.left + c.title_font_size / 4.0, tr.top + m.height() / 4 + m.ascent}, c.params.ttl, f);
    }

    // Legend.
    if (show_legend && meets(legend_rect(), area)) {
        auto& lb = chart_.legend_box;
        PaintLegend(canvas, chart_, lb[0], lb[1], dx_, dy_, lb[2], lb[3], legend_hits, true);
    }
}

void ChartView::paint_chain_links(gfx::Canvas& canvas, const gfx::Rect& area) const {
    // The arrowhead is a quarter box long, or 4 when that is below 1; the pen is a quarter of
    // that, at least 1.
    double head = dx_ / 4.0;
    if (head < 1) head = 4;
    canvas.set_pen(gfx::Pen{kChainLink, std::max(head / 4, 1.0)});
    for (const auto& [a, z] : chains.Marked()) {
        const ChartNuclide* n = chart_.FindNuclide(a, z);
        if (!n) continue;
        const std::uint8_t m = chains.marks(a, z);
        const gfx::Rect from = box_rect(n->n(), n->z);
        for (std::uint8_t d = kAlphaDaughter; d <= kEcParent; d = static_cast<std::uint8_t>(d << 1)) {
            if (!(m & d)) continue;
            const int link = DecayLink(*n, d);
            // The link packs the target as 1000 times A plus Z.
            const ChartNuclide* to = chart_.FindNuclide(link / 1000, link % 1000);
            if (!to) continue;
            const gfx::Rect target = box_rect(to->n(), to->z);
            if (!meets(from, area) && !meets(target, area)) continue;
            const gfx::Point p0{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
            const gfx::Point p1{(target.left + target.right) / 2, (target.top + target.bottom) / 2};
            const double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
            if (len < 1) continue;
            const double ux = (p1.x - p0.x) / len, uy = (p1.y - p0.y) / len;
            // From the edge of one box to the edge of the other.
            const double inset = std::min(dx_, dy_) / 3.0;
            // Both ends are pulled in by a third of the smaller box side, and the shaft stops at
            // the head's base.
            const gfx::Point s{p0.x + ux * inset, p0.y + uy * inset};
            const gfx::Point tip{p1.x - ux * inset, p1.y - uy * inset};
            const gfx::Point base{tip.x - ux * head, tip.y - uy * head};
            canvas.move_to(s);
            canvas.line_to(base);
            // The head's base is `head` wide across the direction: for a rightward link (ux 1, uy
            // 0), its corners sit head/2 below and above.
            const gfx::Point arrow[3] = {tip,
                                         {base.x - uy * head / 2, base.y + ux * head / 2},
                                         {base.x + uy * head / 2, base.y - ux * head / 2}};
            canvas.fill_polygon(arrow, kChainLink);
        }
    }
}

// Tests the legend first, then the title, then a nuclide, matching the order they overlap when
// painted. When nothing is hit, h stays as constructed.
ChartHit ChartView::hit(gfx::Point p) const {
    ChartHit h;
    const auto& lb = chart_.legend_box;
    if (show_legend && lb[2] != -1 && legend_rect().contains(p)) {
        for (int i = 0; i < legend_hits.entries; ++i) {
            if (legend_hits.colour[static_cast<std::size_t>(i)].contains(p)) {
                h.kind = ChartHit::Kind::LegendColour;
                h.index = i;
                return h;
            }
            if (i < chart_.color.nbin && legend_hits.label[static_cast<std::size_t>(i)].contains(p)) {
                h.kind = ChartHit::Kind::LegendLabel;
                h.index = i;
                return h;
            }
        }
        h.kind = ChartHit::Kind::Legend;
        return h;
    }
    if (show_title && chart_.title_box[2] != -1 && title_rect().contains(p)) {
        h.kind = ChartHit::Kind::Title;
        return h;
    }
    if (const ChartNuclide* n = nuclide_at(p)) {
        h.kind = ChartHit::Kind::Nuclide;
        h.a = n->a;
        h.z = n->z;
    }
    return h;
}

const ChartNuclide* ChartView::nuclide_at(gfx::Point p) const {
    // Inverts box_rect, so with dx 20 and margin 60, x 105 is column 2. A is N plus Z and must lie
    // in 1 to kChains - 1.
    const int n = static_cast<int>(std::floor((p.x - mx_) / dx_));
    const int z = static_cast<int>(std::floor((ymax_ - p.y - my_) / dy_));
    if (n < 0 || z < 0) return nullptr;
    const int a = n + z;
    if (a <= 0 || a >= kChains) return nullptr;
    return chart_.FindNuclide(a, z);
}

gfx::Rect ChartView::navigation_rect_of(const gfx::Rect& r, int w, int h) const {
    const double sx = xmax_ > 0 ? double(w) / xmax_ : 0, sy = ymax_ > 0 ? double(h) / ymax_ : 0;
    return {r.left * sx, r.top * sy, r.right * sx, r.bottom * sy};
}

gfx::Rect ChartView::navigation_view_rect(int w, int h) const {
    const gfx::Point o = origin();
    return navigation_rect_of({o.x, o.y, o.x + width_, o.y + height_}, w, h);
}

void ChartView::paint_navigation(gfx::Canvas& canvas, int w, int h) const {
    canvas.fill_rect({0, 0, double(w), double(h)}, gfx::kWhite);
    if (xmax_ <= 0 || ymax_ <= 0) return;
    for (int a = 1; a < kChains; ++a)
        for (const auto& n : chart_.chains[static_cast<std::size_t>(a)]) {
            gfx::Color fill = BoxColour(chart_.color, n);
            // In decay mode, nuclides on a chain are shown black.
            if (decay_mode && chains.marks(n.a, n.z)) fill = kChainEdge;
            gfx::Rect r = navigation_rect_of(box_rect(n.n(), n.z), w, h);
            // Every nuclide at least one pixel.
            r.right = std::max(r.right, r.left + 1);
            r.bottom = std::max(r.bottom, r.top + 1);
            canvas.fill_rect(r, fill);
        }
    canvas.set_pen(gfx::Pen{gfx::kBlack, 1});
    if (chart_.title_box[2] != -1) canvas.draw_rect(navigation_rect_of(title_rect(), w, h));
    if (chart_.legend_box[2] != -1) canvas.draw_rect(navigation_rect_of(legend_rect(), w, h));
    canvas.set_pen(gfx::Pen{gfx::rgb(255, 0, 0), 2});
    canvas.draw_rect(navigation_view_rect(w, h));
}

void ChartView::scroll_to_navigation(gfx::Point top_left, int w, int h) {
    if (w <= 0 || h <= 0) return;
    // Maps the picture point to drawing units, then to whole boxes: w 200, xmax 2000 and x 50 give
    // 500, and dx 20 scrolls to box 25.
    const double x = top_left.x * xmax_ / w, y = top_left.y * ymax_ / h;
    scroll_to(static_cast<int>(std::lround(x / dx_)), static_cast<int>(std::lround(y / dy_)));
}

void ChartView::move_legend_from_navigation(gfx::Point top_left, int w, int h) {
    if (w <= 0 || h <= 0) return;
    auto& lb = chart_.legend_box;
    // Adds half a box so that the padded legend_rect starts at the point; the height resets to 12
    // boxes.
    lb[0] = static_cast<int>(top_left.x * xmax_ / w + dx_ / 2.0);
    lb[1] = static_cast<int>(top_left.y * ymax_ / h + dx_ / 2.0);
    lb[3] = lb[1] + 12 * dy_;
    lb[2] = -1;
}

void ChartView::move_title_from_navigation(gfx::Point top_left, int w, int h) {
    if (w <= 0 || h <= 0) return;
    auto& tb = chart_.title_box;
    tb[0] = static_cast<int>(top_left.x * xmax_ / w);
    tb[1] = static_cast<int>(top_left.y * ymax_ / h);
    tb[2] = tb[3] = -1;
}

void ChartView::scroll_to_show(const gfx::Rect& r) {
    const gfx::Point o = origin();
    // No scroll when r already lies fully in the window; otherwise its top-left box goes to the
    // window's top-left, within the scroll range.
    if (r.left >= o.x && r.top >= o.y && r.right <= o.x + width_ && r.bottom <= o.y + height_) return;
    scroll_to(static_cast<int>(std::floor(r.left / std::max(dx_, 1))),
              static_cast<int>(std::floor(r.top / std::max(dy_, 1))));
}

}  // namespace kestrova::chart
