/*
 * Implements the hand editing of a level scheme as geometry on SchemeLayout: hit tests for band
 * columns, title boxes and column handles, and the edits they lead to. Heights count up from the
 * baseline y0 while document rows grow downward, so height h sits at row y0 - h. BandMover carries
 * the selection and anchor from press to release, and release classes the move as a click, a swap
 * question or a spacing change; swaps are made by switch_band_order and spacing changes by
 * adjust_band_spacing.
 */
#include "levelscheme/band_drag.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mtext/metrics.hpp"

namespace kestrova::levelscheme {

namespace {

bool in_bands(const SchemeLayout& L, int k) {
    return L.band_mode && k >= 0 && k < L.nband && static_cast<std::size_t>(k) < L.bands.size();
}

const BandColumn& band(const SchemeLayout& L, int k) { return L.bands[static_cast<std::size_t>(k)]; }

}  // namespace

gfx::Rect band_column_rect(const SchemeLayout& L, int k) {
    if (!in_bands(L, k)) return {0, 0, 0, 0};
    const BandColumn& b = band(L, k);
    // Height h is row y0 - h: with y0 = 500, a top placed height of 300 and a lowest ideal height
    // of 40, the column spans rows 200 to 460; with no ideal heights its bottom is y0.
    const double top = L.y0 - b.top_placed();
    const double bottom = b.ideal.empty() ? L.y0 : L.y0 - b.ideal.front();
    return {static_cast<double>(b.x0), top, static_cast<double>(b.x5), bottom};
}

int pick_band_column(const SchemeLayout& L, gfx::Point doc) {
    if (!L.band_mode) return -1;
    for (int k = 0; k < L.nband && static_cast<std::size_t>(k) < L.bands.size(); ++k) {
        if (band(L, k).levels.empty()) continue;
        const gfx::Rect r = band_column_rect(L, k);
        if (doc.x > r.left && doc.x < r.right && doc.y >= r.top && doc.y <= r.bottom) return k;
    }
    return -1;
}

bool band_move_crosses(const SchemeLayout& L, int k, int dx) {
    if (!in_bands(L, k)) return false;
    const int n = band(L, k).x0 + dx;
    // Only the neighbour in the direction of motion is compared, by left edges: x0 = 100 moved by
    // 60 crosses a right neighbour at 150, while landing exactly on 150 does not.
    if (dx > 0 && k + 1 < L.nband) return n > band(L, k + 1).x0;
    if (dx < 0 && k > 0) return n < band(L, k - 1).x0;
    return false;
}

void adjust_band_spacing(SchemeLayout& L, int k, int dx) {
    if (!in_bands(L, k)) return;
    // Kept with the column when the columns are laid out again.
    L.bands[static_cast<std::size_t>(k)].extra_gap += dx;
    // Shifting every column from k on keeps all other gaps, so only the gap before column k
    // changes by dx.
    for (int j = k; j < L.nband; ++j) {
        BandColumn& b = L.bands[static_cast<std::size_t>(j)];
        b.x0 += dx, b.x1 += dx, b.x2 += dx, b.x3 += dx, b.x4 += dx, b.x5 += dx;
    }
    BandColumn& extra = L.bands.back();
    extra.x3 += dx, extra.x4 += dx, extra.x5 += dx;
    L.col.x8 = extra.x5 + 30;
    L.update_ie();
}

int band_insert_position(const SchemeLayout& L, int k, int dx) {
    if (!in_bands(L, k)) return k;
    // Example for dx < 0: x0 at 0, 100, 200, 300 and k = 3 moved by -150 give n = 150; 200 lies
    // past n but 100 does not, so the column becomes index 2.
    const int n = band(L, k).x0 + dx;
    if (dx < 0) {
        // After the last column to the left whose x0 <= n; the front when none.
        for (int j = k - 1; j >= 0; --j)
            if (band(L, j).x0 <= n) return j + 1;
        return 0;
    }
    if (dx > 0) {
        // Before the first column to the right whose x0 >= n; the end when none.
        for (int j = k + 1; j < L.nband; ++j)
            if (band(L, j).x0 >= n) return j - 1;
        return L.nband - 1;
    }
    return k;
}

int switch_band_order(SchemeLayout& L, int k, int dx, gfx::Canvas& canvas) {
    if (!in_bands(L, k)) return k;
    const int to = band_insert_position(L, k, dx);
    if (to != k) {
        BandColumn moving = std::move(L.bands[static_cast<std::size_t>(k)]);
        L.bands.erase(L.bands.begin() + k);
        L.bands.insert(L.bands.begin() + to, std::move(moving));
    }
    L.relink_bands(canvas);
    L.update_ie();
    return to;
}

gfx::Rect title_box(const SchemeLayout& L, int k) {
    if (!in_bands(L, k)) return {0, 0, 0, 0};
    const BandColumn& b = band(L, k);
    // The box's bottom stands 50 units of height above the top placed level: y0 = 500 and a top at
    // 300 put it at row 150.
    const double base = L.y0 - (b.top_placed() + 50);
    return {static_cast<double>(b.x0 + b.title_left), base - b.title_height(),
            static_cast<double>(b.x5 + b.title_right), base};
}

int hit_title_box(const SchemeLayout& L, gfx::Point doc) {
    if (!L.band_mode) return -1;
    for (int k = 0; k < L.nband && static_cast<std::size_t>(k) < L.bands.size(); ++k) {
        if (!band(L, k).title) continue;
        const gfx::Rect r = title_box(L, k);
        if (doc.x >= r.left && doc.x <= r.right && doc.y >= r.top && doc.y <= r.bottom) return k;
    }
    return -1;
}

int title_edge_at(const SchemeLayout& L, int k, gfx::Point doc) {
    if (!in_bands(L, k)) return -1;
    const gfx::Rect r = title_box(L, k);
    // Edges as segments in (x, height) coordinates.
    const int hb = static_cast<int>(L.y0 - r.bottom), ht = static_cast<int>(L.y0 - r.top);
    const GammaSegment left = make_segment(-1, static_cast<int>(r.left), hb, static_cast<int>(r.left), ht);
    const GammaSegment right = make_segment(-1, static_cast<int>(r.right), hb, static_cast<int>(r.right), ht);
    const double h = L.y0 - doc.y;
    // Left is tested first, so a point within reach of both edges of a very narrow box counts as
    // the left edge.
    if (left.hits(doc.x, h)) return 0;
    if (right.hits(doc.x, h)) return 1;
    return -1;
}

void drag_title_edge(SchemeLayout& L, int k, int edge, int x, gfx::Canvas& canvas) {
    if (!in_bands(L, k) || (edge != 0 && edge != 1)) return;
    BandColumn& b = L.bands[static_cast<std::size_t>(k)];
    int left = b.x0 + b.title_left, right = b.x5 + b.title_right;
    // Each dragged edge stops one unit short of the other, keeping the box at least 1 wide: the
    // left edge dropped at 400 with the right at 300 ends at 299.
    if (edge == 0)
        left = std::min(x, right - 1);
    else
        right = std::max(x, left + 1);
    b.title_left = left - b.x0;
    b.title_right = right - b.x5;
    // The titles are laid out to their new widths; the columns stay where
    // the user put them.
    mtext::TextMetrics metrics(canvas);
    L.layout_band_titles(metrics);
    L.update_ie();
}

bool in_handle_row(const SchemeLayout& L, gfx::Point doc) { return !L.band_mode && std::abs(doc.y - (L.y0 + 20)) <= 9; }

int handle_at(const SchemeLayout& L, gfx::Point doc) {
    if (!in_handle_row(L, doc)) return 0;
    if (std::abs(doc.x - L.col.x2) <= 4) return 2;
    if (std::abs(doc.x - L.col.x4) <= 4) return 4;
    if (std::abs(doc.x - L.col.x6) <= 4) return 6;
    return 0;
}

bool move_handle(SchemeLayout& L, int handle, int u) {
    Columns& c = L.col;
    switch (handle) {
    case 2: {
        // Each handle needs room after the boundary on its left: 5 units after x1 for handle 2, 30
        // after x3 for handle 4, 5 after x5 for handle 6.
        if (u < c.x1 + 5) return false;
        const int d = u - c.x2;
        c.x2 = u;
        // Later boundaries move by the same d so their columns keep their widths: x2 going from
        // 100 to 120 shifts x3 to x6 by 20.
        c.x3 += d, c.x4 += d, c.x5 += d, c.x6 += d;
        break;
    }
    case 4: {
        if (u < c.x3 + 30) return false;
        const int d = u - c.x4;
        c.x4 = u;
        c.x5 += d, c.x6 += d;
        break;
    }
    case 6:
        if (u < c.x5 + 5) return false;
        c.x6 = u;
        break;
    default: return false;
    }
    // x7 and x8 are taken from a layout built afresh from x1, x2, x4 and x6 for the decay mode
    // instead of being shifted.
    const Columns fresh = columns_for(L.decay_mode, {c.x1, c.x2, c.x4, c.x6});
    c.x7 = fresh.x7;
    c.x8 = fresh.x8;
    L.reset_ix();
    L.cal_ymax();
    return true;
}

int hand_scroll_steps(int press, int release, int unit) {
    if (unit <= 0) return 0;
    const int d = press - release;
    // Adding half a unit away from zero before the truncating division rounds halves outward: with
    // unit 10, d = 25 gives 3, -25 gives -3 and 24 gives 2.
    return (d > 0 ? d + unit / 2 : d - unit / 2) / unit;
}

void BandMover::press(const SchemeLayout& L, gfx::Point doc) {
    // With a column selected, a press inside its stored rectangle restarts the drag from this
    // point; a press elsewhere only drops the selection, picking no new column in the same click.
    if (selected >= 0) {
        if (doc.x > rect.left && doc.x < rect.right && doc.y >= rect.top && doc.y <= rect.bottom) {
            dragging = true;
            anchor = doc;
            pointer = doc;
        } else {
            cancel();
        }
        return;
    }
    const int k = pick_band_column(L, doc);
    if (k < 0) return;
    selected = k;
    rect = band_column_rect(L, k);
    anchor = doc;
    pointer = doc;
    dragging = true;
}

BandMover::Release BandMover::release(const SchemeLayout& L, gfx::Point doc, int& dx) {
    dx = 0;
    if (selected < 0 || !dragging) return Release::None;
    dragging = false;
    dx = static_cast<int>(std::lround(doc.x - anchor.x));
    const int dy = static_cast<int>(std::lround(doc.y - anchor.y));
    // A total move of at most one unit, such as (1, 0) or (0, -1), counts as a click and keeps the
    // selection.
    if (std::abs(dx) + std::abs(dy) <= 1) return Release::StaySelected;
    return band_move_crosses(L, selected, dx) ? Release::AskSwap : Release::Spacing;
}

gfx::Rect BandMover::outline() const {
    const double dx = pointer.x - anchor.x, dy = pointer.y - anchor.y;
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

void draw_band_mover(gfx::Canvas& canvas, const BandMover& m, gfx::Point origin) {
    if (m.selected < 0) return;
    auto at = [&](const gfx::Rect& r) {
        return gfx::Rect{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
    };
    canvas.set_invert(true);
    canvas.set_pen(gfx::Pen{gfx::Color{0, 0, 0}, 1, gfx::LineStyle::Dotted});
    canvas.draw_rect(at(m.rect));
    if (m.dragging) {
        canvas.set_pen(gfx::Pen{gfx::Color{0, 0, 0}, 1, gfx::LineStyle::Dashed});
        canvas.draw_rect(at(m.outline()));
    }
    canvas.set_invert(false);
}

void draw_title_selection(gfx::Canvas& canvas, const SchemeLayout& L, int k, int edge, double pointer_x,
                          gfx::Point origin) {
    if (!in_bands(L, k)) return;
    const gfx::Rect box = title_box(L, k);
    auto at = [&](const gfx::Rect& r) {
        return gfx::Rect{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
    };
    canvas.set_invert(true);
    canvas.set_pen(gfx::Pen{gfx::Color{0, 0, 0}, 1, gfx::LineStyle::Dotted});
    canvas.draw_rect(at(box));
    if (edge == 0 || edge == 1) {
        gfx::Rect to = box;
        // The edge is clamped as drag_title_edge clamps it, one unit short of the other edge, so
        // the preview shows the box the release will make.
        if (edge == 0)
            to.left = std::min(pointer_x, box.right - 1);
        else
            to.right = std::max(pointer_x, box.left + 1);
        canvas.set_pen(gfx::Pen{gfx::Color{0, 0, 0}, 1, gfx::LineStyle::Dashed});
        canvas.draw_rect(at(to));
    }
    canvas.set_invert(false);
}

void draw_handle_guide(gfx::Canvas& canvas, double x, double client_bottom) {
    canvas.set_invert(true);
    canvas.set_pen(gfx::Pen{gfx::Color{0, 0, 0}, 1, gfx::LineStyle::Dotted});
    canvas.move_to({x, client_bottom - 37});
    canvas.line_to({x, 0});
    // Inversion ends before the arrow, so only the guide is inverted; the arrow head runs from x -
    // 2 to x + 2 with its tip 6 rows above r, and its shaft runs from the tip to 5 rows below r.
    canvas.set_invert(false);
    const double r = client_bottom - 30;
    canvas.set_pen(gfx::Pen{gfx::Color{0, 0, 255}, 1, gfx::LineStyle::Solid});
    canvas.move_to({x - 2, r});
    canvas.line_to({x, r - 6});
    canvas.line_to({x + 2, r});
    canvas.move_to({x, r - 6});
    canvas.line_to({x, r + 5});
}

}  // namespace kestrova::levelscheme
