// Rearranging a level scheme by hand: band columns picked, swapped and
// spaced, title boxes, column handles and scrolling by hand.
#include "levelscheme/band_drag.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"
#include "scheme_test_support.hpp"

namespace kestrova::levelscheme {
namespace {

using test::DataSet;

// Bands A (0, 100, 300), B (150, 250), C (400), D (500) and Z, a band with
// no levels.
std::unique_ptr<ensdf::Ensdf> bands() {
    // Levels join the band named by their fourth argument. A chained gamma call belongs to the
    // level declared just before it, so the 200 keV gamma leaves the 300 level.
    DataSet d("(HI,XNG)");
    d.band('A', "Ground band").band('B', "Side band").band('C', "Third band").band('D', "Fourth");
    // Band Z gets no levels, which gives the tests a column with nothing in it that can be picked.
    d.band('Z', "Empty band");
    d.level("0", "0+", "", 'A');
    d.level("100", "2+", "", 'A');
    d.level("150", "1-", "", 'B');
    d.level("250", "3-", "", 'B');
    d.level("300", "4+", "", 'A').gamma("200");
    d.level("400", "5-", "", 'C');
    d.level("500", "6-", "", 'D');
    return d.build();
}

// Members are built in declaration order, so the data set exists before the constructor body hands
// e.get() to the scheme. They are destroyed in reverse, so the scheme goes before the data it
// points to.
struct Banded {
    std::unique_ptr<ensdf::Ensdf> e = bands();
    std::unique_ptr<LevelScheme> s;
    gfx::RecordingCanvas canvas;
    explicit Banded(const std::string& selbands) {
        // Two bands are never reordered; more are, so the tests read the
        // order from the layout.
        s = std::make_unique<LevelScheme>(e.get(), ensdf::band_filter(selbands), nullptr);
        // The client size is set before prepare(), because prepare() lays out the scheme with the
        // canvas's text measurements.
        s->set_client_size(900, 700);
        s->prepare(canvas);
    }
    SchemeLayout& L() { return s->layout(); }
    // Gives the middle of column k's rectangle, a point that pick and press should find inside
    // that column.
    gfx::Point centre(int k) {
        const gfx::Rect r = band_column_rect(L(), k);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

TEST(BandDrag, PickSkipsColumnsWithoutLevels) {
    Banded t("AZ");
    SchemeLayout& L = t.L();
    // The empty band Z still takes a column and is counted in nband.
    ASSERT_EQ(L.nband, 2);
    const int z = L.band_column('Z'), a = L.band_column('A');
    ASSERT_GE(z, 0);
    EXPECT_EQ(pick_band_column(L, t.centre(a)), a);
    const BandColumn& col = L.bands[static_cast<std::size_t>(z)];
    ASSERT_TRUE(col.levels.empty());
    // Even at the middle of Z's own span, on the baseline, the pick returns -1, because a column
    // with no levels cannot be picked.
    EXPECT_EQ(pick_band_column(L, {(col.x0 + col.x5) / 2.0, static_cast<double>(L.y0)}), -1);
    // Its title stands on the baseline.
    EXPECT_EQ(title_box(L, z).bottom, L.y0 - 50);
    // A point one pixel above the title box's bottom edge, which lies 50 px above the baseline,
    // hits Z's title even though the column itself cannot be picked.
    EXPECT_EQ(hit_title_box(L, {(col.x0 + col.x5) / 2.0, L.y0 - 51.0}), z);
    // Nothing outside the columns.
    EXPECT_EQ(pick_band_column(L, {-100, static_cast<double>(L.y0)}), -1);
}

TEST(BandDrag, OnePixelKeepsTheColumnSelected) {
    Banded t("AB");
    BandMover m;
    const gfx::Point p = t.centre(1);
    // A press inside a column selects it and starts a drag.
    m.press(t.L(), p);
    ASSERT_EQ(m.selected, 1);
    int dx = 0;
    // Moving by only 1 px counts as no move: the column stays selected. dx is an output of
    // release().
    EXPECT_EQ(m.release(t.L(), {p.x + 1, p.y}, dx), BandMover::Release::StaySelected);
    EXPECT_EQ(m.selected, 1);
    // Pressing inside drags again, outside cancels.
    m.press(t.L(), p);
    EXPECT_TRUE(m.dragging);
    m.release(t.L(), p, dx);
    m.press(t.L(), {-500, -500});
    EXPECT_EQ(m.selected, -1);
}

TEST(BandDrag, SecondOfThreePastTheThirdSwapsOrSpaces) {
    Banded t("ABC");
    SchemeLayout& L = t.L();
    ASSERT_EQ(L.nband, 3);
    const std::string before = L.selbands;
    // This distance takes column 1's left edge 10 px past column 2's left edge, far enough for the
    // drop to cross a neighbour.
    const int dx = L.bands[2].x0 - L.bands[1].x0 + 10;
    BandMover m;
    const gfx::Point p = t.centre(1);
    m.press(L, p);
    int got = 0;
    // A crossing drop asks the caller what to do and reports the distance through dx. Answering no
    // moves on to adjust_band_spacing, answering yes to switch_band_order.
    ASSERT_EQ(m.release(L, {p.x + dx, p.y}, got), BandMover::Release::AskSwap);
    EXPECT_EQ(got, dx);

    // No: the second and third columns move right by dx.
    {
        // A fresh fixture is used here, so that spacing this layout leaves L untouched for the
        // swap test below.
        Banded u("ABC");
        const BandColumn b1 = u.L().bands[1], b2 = u.L().bands[2], b0 = u.L().bands[0];
        // The last entry of bands is kept as well, because its right edge and col.x8 must follow
        // the shift while its left edge stays.
        const BandColumn extra = u.L().bands.back();
        // Spacing moves column 1 and everything after it right by dx, leaves column 0 alone, and
        // does not change the band order.
        adjust_band_spacing(u.L(), 1, dx);
        EXPECT_EQ(u.L().bands[0].x0, b0.x0);
        EXPECT_EQ(u.L().bands[1].x0, b1.x0 + dx);
        EXPECT_EQ(u.L().bands[2].x5, b2.x5 + dx);
        EXPECT_EQ(u.L().bands.back().x5, extra.x5 + dx);
        EXPECT_EQ(u.L().bands.back().x0, extra.x0);
        EXPECT_EQ(u.L().col.x8, extra.x5 + dx + 30);
        EXPECT_EQ(u.L().selbands, before);
    }
    // Yes: first, third, second.
    EXPECT_EQ(switch_band_order(L, 1, dx, t.canvas), 2);
    EXPECT_EQ(L.selbands, (std::string{before[0], before[2], before[1]}));
    // left and right hold neighbour indexes, with -1 at either end. After the swap the columns
    // still run strictly left to right without overlapping.
    EXPECT_EQ(L.bands[0].left, -1);
    EXPECT_EQ(L.bands[1].left, 0);
    EXPECT_EQ(L.bands[2].right, -1);
    EXPECT_LT(L.bands[0].x5, L.bands[1].x0);
    EXPECT_LT(L.bands[1].x5, L.bands[2].x0);
}

TEST(BandDrag, FirstColumnLeftNeverAsks) {
    Banded t("ABC");
    // Column 0 has nothing to its left, so a move that way never asks about a swap.
    EXPECT_FALSE(band_move_crosses(t.L(), 0, -500));
    const int x = t.L().bands[2].x0;
    // Shifting from column 0 moves every column, so column 2 lands 20 px further left.
    adjust_band_spacing(t.L(), 0, -20);
    EXPECT_EQ(t.L().bands[2].x0, x - 20);
}

TEST(BandDrag, PastTheEndsGoesToTheEnds) {
    Banded t("ABCD");
    SchemeLayout& L = t.L();
    ASSERT_EQ(L.nband, 4);
    struct Case {
        int k, dx, to;
    };
    // A huge dx sends the column to the nearest end: index 3 to the right and 0 to the left. A
    // column already at that end stays there.
    for (const Case c : {Case{0, 100000, 3}, Case{3, -100000, 0}, Case{1, 100000, 3}, Case{2, -100000, 0},
                         Case{0, -100000, 0}, Case{3, 100000, 3}}) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(band_insert_position(L, c.k, c.dx), c.to);
    }
    // Any drag keeps every column exactly once.
    std::string sorted = L.selbands;
    std::sort(sorted.begin(), sorted.end());
    // The swaps build up on the same layout over every start column and many distances. After each
    // one the result must be a valid index, and selbands must still be a permutation, checked by
    // comparing sorted copies.
    for (int k = 0; k < 4; ++k)
        for (int dx = -1500; dx <= 1500; dx += 97) {
            const int to = switch_band_order(L, k, dx, t.canvas);
            ASSERT_TRUE(to >= 0 && to < 4);
            std::string now = L.selbands;
            std::sort(now.begin(), now.end());
            ASSERT_EQ(now, sorted);
        }
}

// The room the user made between columns stays when a title edge is dragged
// and when the level font changes; so do the title boxes' offsets.
TEST(BandDrag, SpacingAndTitleOffsetsOutliveTitleDragsAndFontChanges) {
    Banded t("ABC");
    SchemeLayout& L = t.L();
    ASSERT_EQ(L.nband, 3);
    // The gap runs from column 0's right edge to column 1's left edge.
    const int before = L.bands[1].x0 - L.bands[0].x5;
    adjust_band_spacing(L, 1, 60);
    ASSERT_EQ(L.bands[1].x0 - L.bands[0].x5, before + 60);
    const gfx::Rect r = title_box(L, 0);
    // Dragging the right edge 20 px past its box is kept as an offset from the default box, not as
    // an absolute x.
    drag_title_edge(L, 0, 1, static_cast<int>(r.right) + 20, t.canvas);
    EXPECT_EQ(L.bands[1].x0 - L.bands[0].x5, before + 60) << "a title drag";
    EXPECT_EQ(L.bands[0].title_right, 20);
    // A larger level font followed by a fresh prepare() rebuilds the layout. The hand-made gap and
    // the title offset must come through it.
    FontSizes f = L.fonts;
    f.level += 1;
    L.fonts = f;
    t.s->prepare(t.canvas);
    EXPECT_EQ(L.bands[0].title_right, 20) << "a font change";
    const int gap = L.bands[1].x0 - L.bands[0].x5;
    EXPECT_EQ(gap, before + 60) << "a font change";
}

TEST(BandDrag, TitleEdges) {
    Banded t("AB");
    SchemeLayout& L = t.L();
    const gfx::Rect r = title_box(L, 0);
    const double mid = (r.top + r.bottom) / 2;
    // An edge is found within a couple of pixels of the box's left or right side at mid height,
    // returning 0 for left and 1 for right. The middle of the box, or a point above it, returns
    // -1.
    EXPECT_EQ(title_edge_at(L, 0, {r.left + 1, mid}), 0);
    EXPECT_EQ(title_edge_at(L, 0, {r.right - 2, mid}), 1);
    EXPECT_EQ(title_edge_at(L, 0, {(r.left + r.right) / 2, mid}), -1);
    EXPECT_EQ(title_edge_at(L, 0, {r.left, r.top - 10}), -1);
    // Right edge 40 px out, left edge 15 px out, so the box grows 40 + 15 = 55 px wider.
    drag_title_edge(L, 0, 1, static_cast<int>(r.right) + 40, t.canvas);
    EXPECT_EQ(L.bands[0].title_right, 40);
    drag_title_edge(L, 0, 0, static_cast<int>(r.left) - 15, t.canvas);
    EXPECT_EQ(L.bands[0].title_left, -15);
    EXPECT_EQ(title_box(L, 0).width(), r.width() + 55);
}

TEST(ColumnHandles, MovesAndRefusals) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    // One gamma and no bands; the empty filter gives the plain column layout with its handles.
    d.level("0", "0+", "STABLE").level("100", "2+").gamma("100");
    auto e = d.build();
    LevelScheme s(e.get(), {}, nullptr);
    gfx::RecordingCanvas canvas;
    s.set_client_size(900, 700);
    s.prepare(canvas);
    SchemeLayout& L = s.layout();
    const Columns c = L.col;
    // A handle is found 4 px right of x4 at 29 px below the baseline. It is not found 5 px right,
    // nor at only 20 px below. A result of 0 means no handle.
    EXPECT_EQ(handle_at(L, {static_cast<double>(c.x4 + 4), L.y0 + 29.0}), 4);
    EXPECT_EQ(handle_at(L, {static_cast<double>(c.x4 + 5), L.y0 + 20.0}), 0);
    EXPECT_EQ(handle_at(L, {static_cast<double>(c.x2), L.y0 + 30.0}), 0);
    // x4 must stay at least 30 px right of x3: 29 px is refused and 30 px accepted. A refusal
    // leaves the columns exactly as they were.
    EXPECT_FALSE(move_handle(L, 4, c.x3 + 29));
    EXPECT_EQ(L.col, c);
    ASSERT_TRUE(move_handle(L, 4, c.x3 + 30));
    EXPECT_EQ(L.col.x4, c.x3 + 30);
    // Moving x4 carries x6 along, keeping their distance.
    EXPECT_EQ(L.col.x6 - L.col.x4, c.x6 - c.x4);
    ASSERT_TRUE(move_handle(L, 2, c.x2 + 10));
    // Moving handle 2 by 10 px shifts x3 by the same 10 px.
    EXPECT_EQ(L.col.x3, c.x3 + 10);
    EXPECT_FALSE(move_handle(L, 2, c.x1 + 4));
    EXPECT_FALSE(move_handle(L, 6, L.col.x5 + 4));
    ASSERT_TRUE(move_handle(L, 6, L.col.x5 + 100));
    // The other columns are recomputed by columns_for from the four handle positions x1, x2, x4
    // and x6.
    EXPECT_EQ(L.col.x8, columns_for(L.decay_mode, {L.col.x1, L.col.x2, L.col.x4, L.col.x6}).x8);
}

TEST(HandMode, ScrollStepsRoundHalvesAwayFromZero) {
    struct Case {
        int press, release, steps;
    };
    // Steps are (press − release) / step rounded half away from zero: 14 / 10 gives 1, 15 / 10
    // gives 2, −15 / 10 gives −2, and 4 / 10 gives 0.
    for (const Case c : {Case{100, 86, 1}, Case{100, 85, 2}, Case{86, 100, -1}, Case{85, 100, -2}, Case{100, 100, 0},
                         Case{100, 96, 0}})
        EXPECT_EQ(hand_scroll_steps(c.press, c.release, 10), c.steps) << c.press << " " << c.release;
    // A step of zero yields 0 steps.
    EXPECT_EQ(hand_scroll_steps(10, 0, 0), 0);
}

TEST(BandDrag, HandMadeOrderOfManyBandsSurvivesReopening) {
    auto r = test::load_dataset("ensdf.156", "ADOPTED LEVELS, GAMMAS", "156DY");
    // The real data file is optional; without it the test is skipped.
    if (!r) GTEST_SKIP() << "ensdf.156 not available";
    gfx::RecordingCanvas canvas;
    // Opens a fresh scheme with the given filter, the way a reopened file would.
    auto open = [&](const ensdf::SelectLevelFilter& f) {
        auto s = std::make_unique<LevelScheme>(r->ensdf.get(), f, nullptr);
        s->set_client_size(900, 700);
        s->prepare(canvas);
        return s;
    };
    auto s = open(ensdf::band_filter("ABCDE"));
    ASSERT_EQ(s->layout().nband, 5);
    const std::string automatic = s->layout().selbands;
    EXPECT_FALSE(s->filter().selbands_by_hand);

    // The first column moved behind its neighbour, then the last to the front.
    switch_band_order(s->layout(), 0, s->layout().bands[1].x0 - s->layout().bands[0].x0 + 10, canvas);
    switch_band_order(s->layout(), 4, -100000, canvas);
    // Copies the layout's order back into the filter and marks it as set by hand.
    s->bands_rearranged();
    // Starting from positions 0 to 4, the first swap gives 1 0 2 3 4 and moving the last to the
    // front gives 4 1 0 2 3.
    const std::string hand{automatic[4], automatic[1], automatic[0], automatic[2], automatic[3]};
    ASSERT_EQ(s->layout().selbands, hand);
    EXPECT_TRUE(s->filter().selbands_by_hand);

    // Opened again with the saved filter: the hand-made order stands, while
    // the same characters chosen anew are ordered automatically.
    EXPECT_EQ(open(s->filter())->layout().selbands, hand);
    // band_filter builds a filter without the by-hand mark, so the same letters are put back in
    // their automatic order.
    EXPECT_NE(open(ensdf::band_filter(hand))->layout().selbands, hand);
}

// The inverted rectangles drawn with the given line style.
std::vector<gfx::Rect> inverted_rects(const gfx::RecordingCanvas& c, gfx::LineStyle style) {
    std::vector<gfx::Rect> out;
    for (const auto& r : c.records())
        if (r.kind == gfx::RecordingCanvas::Kind::Rect && r.inverted && r.pen.style == style) out.push_back(r.rect);
    return out;
}

TEST(BandDrag, OutlineFollowsTheDragAndGoesAfterIt) {
    Banded t("ABC");
    BandMover m;
    // Every shape is drawn shifted by this origin.
    const gfx::Point origin{7, -3};
    const gfx::Point from = t.centre(1);
    m.press(t.L(), from);
    ASSERT_TRUE(m.dragging);
    // The pointer has moved 40 px right and 5 px down since the press.
    m.pointer = {from.x + 40, from.y + 5};

    gfx::RecordingCanvas during;
    draw_band_mover(during, m, origin);
    const gfx::Rect r = band_column_rect(t.L(), 1);
    const auto focus = inverted_rects(during, gfx::LineStyle::Dotted);
    const auto outline = inverted_rects(during, gfx::LineStyle::Dashed);
    ASSERT_EQ(focus.size(), 1u);
    ASSERT_EQ(outline.size(), 1u);
    // The focus is the column's rectangle shifted by the origin (7, −3).
    EXPECT_EQ(focus[0].left, r.left + 7);
    EXPECT_EQ(focus[0].top, r.top - 3);
    // The outline is also shifted by the pointer's move: left 7 + 40 = 47, bottom −3 + 5 = 2.
    EXPECT_EQ(outline[0].left, r.left + 47);
    EXPECT_EQ(outline[0].bottom, r.bottom + 2);
    EXPECT_FALSE(during.records().back().inverted);  // inverting mode ends with the drawing

    // Released in place: the column stays selected, the outline is gone.
    int dx = 0;
    // A release where the press was keeps the selection but ends the drag, so only the focus is
    // drawn.
    m.release(t.L(), from, dx);
    gfx::RecordingCanvas after;
    draw_band_mover(after, m, origin);
    EXPECT_EQ(inverted_rects(after, gfx::LineStyle::Dotted).size(), 1u);
    EXPECT_TRUE(inverted_rects(after, gfx::LineStyle::Dashed).empty());
    // Once cancelled, nothing is drawn, not even the switches into and out of invert mode.
    m.cancel();
    gfx::RecordingCanvas idle;
    draw_band_mover(idle, m, origin);
    EXPECT_TRUE(idle.records().empty());
}

TEST(BandDrag, HandleGuideRunsFromAboveTheBottomToTheTop) {
    gfx::RecordingCanvas c;
    // The dotted guide is drawn in invert mode at x = 120. It starts 37 px above the given bottom
    // of 500, at y = 463, and runs up to y = 0.
    draw_handle_guide(c, 120, 500);
    int guides = 0;
    for (const auto& r : c.records())
        if (r.kind == gfx::RecordingCanvas::Kind::LineTo && r.inverted) {
            ++guides;
            EXPECT_EQ(r.pen.style, gfx::LineStyle::Dotted);
            EXPECT_EQ(r.from.x, 120);
            EXPECT_EQ(r.from.y, 463);
            EXPECT_EQ(r.p.x, 120);
            EXPECT_EQ(r.p.y, 0);
        }
    EXPECT_EQ(guides, 1);
}

}  // namespace
}  // namespace kestrova::levelscheme
