#pragma once
// Rearranging a level scheme by hand: picking and dragging band columns
// (swapping them or changing the gaps between them), widening or
// narrowing band title boxes, the column handles of the level mode and
// scrolling by hand. Plain geometry on the layout; the window turns mouse
// events and its question into these calls.
//
// Points are document points (LevelScheme::to_document).

#include "gfx/canvas.hpp"
#include "levelscheme/layout.hpp"

namespace kestrova::levelscheme {

// The rectangle of band column k: x0 to x5, from the row of its top
// level's placed height down to the row of its bottom level's ideal height.
gfx::Rect band_column_rect(const SchemeLayout& L, int k);

// The first band column holding the point; columns with no levels are
// never picked. -1 when none.
int pick_band_column(const SchemeLayout& L, gfx::Point doc);

// Whether moving column k by dx carries its left edge past the left edge
// of its neighbour in that direction (the question whether to swap).
bool band_move_crosses(const SchemeLayout& L, int k, int dx);

// Spacing: columns k to the last move by dx, the extra column's lane area
// stretches with them, and x8 follows.
void adjust_band_spacing(SchemeLayout& L, int k, int dx);

// Where column k goes when its left edge lands at n = x0 + dx: moving
// left after the last column to its left whose x0 <= n (the front when
// none), moving right before the first column to its right whose x0 >= n
// (the end when none). The result is the new index of the column.
int band_insert_position(const SchemeLayout& L, int k, int dx);

// Takes column k out and puts it in at its new place; `selbands`,
// neighbours, positions and gamma segments follow. Returns the new index.
int switch_band_order(SchemeLayout& L, int k, int dx, gfx::Canvas& canvas);

// Band title boxes: column k's box spans x0 + left offset to x5 + right
// offset and stands from the row y0 - (top placed height + 50) up by the
// title's height; a column with no levels stands on the baseline.
gfx::Rect title_box(const SchemeLayout& L, int k);
int hit_title_box(const SchemeLayout& L, gfx::Point doc);
// Edge of a title box under the point: 0 left, 1 right, -1 none (within 2
// units of the edge's line and along its length).
int title_edge_at(const SchemeLayout& L, int k, gfx::Point doc);
// A dragged edge released at x: the box's offsets change and the titles
// are laid out again to their widths.
void drag_title_edge(SchemeLayout& L, int k, int edge, int x, gfx::Canvas& canvas);

// Column handles of the level mode: 2, 4 or 6 when the point is within 9
// rows of the handle row y0 + 20 and within 4 units of x2, x4 or x6; else 0.
int handle_at(const SchemeLayout& L, gfx::Point doc);
// Whether a point lies in the row of the column handles (level mode only):
// a click there belongs to the handles, never to the gammas.
bool in_handle_row(const SchemeLayout& L, gfx::Point doc);
// Releases handle 2, 4 or 6 at x = u; false (nothing changed) when the
// release is too close to the column on its left.
bool move_handle(SchemeLayout& L, int handle, int u);

// Hand mode: whole scroll steps for a drag from `press` to `release`,
// halves rounding away from zero.
int hand_scroll_steps(int press, int release, int unit);

// The mover of band mode: which column is selected and whether it is being
// dragged, with the anchor of the drag.
struct BandMover {
    int selected = -1;
    bool dragging = false;
    gfx::Point anchor{0, 0};
    gfx::Rect rect{0, 0, 0, 0};
    gfx::Point pointer{0, 0};  // where the drag is now; the outline follows it

    // The dragged outline: the column's rectangle moved by pointer - anchor.
    gfx::Rect outline() const;

    enum class Release { None, StaySelected, AskSwap, Spacing };
    // Button down: picks a column when none is selected, restarts the drag
    // inside the selected one and cancels it outside.
    void press(const SchemeLayout& L, gfx::Point doc);
    // Button up: what the move asks for; dx the displacement.
    Release release(const SchemeLayout& L, gfx::Point doc, int& dx);
    void cancel() { selected = -1, dragging = false; }
};

// What a drag in progress draws over the scheme, in inverting mode so a
// second drawing of the same figure takes it away. `origin` is the window
// point of the document's (0, 0).
// The selected column's focus rectangle (dotted) and, while dragging, the
// dashed outline at the pointer; nothing when no column is selected.
void draw_band_mover(gfx::Canvas& canvas, const BandMover& m, gfx::Point origin);
// A selected band title: its box dotted; while one of its edges (0 left,
// 1 right) is dragged, the box it will take, dashed, with that edge at the
// document x `pointer_x`. `origin` as for draw_band_mover.
void draw_title_selection(gfx::Canvas& canvas, const SchemeLayout& L, int k, int edge, double pointer_x,
                          gfx::Point origin);
// A held column handle at window x: a dotted vertical guide from 37 rows
// above the client's bottom up to the top, and the handle's arrow in blue
// 30 rows above the bottom.
void draw_handle_guide(gfx::Canvas& canvas, double x, double client_bottom);

}  // namespace kestrova::levelscheme
