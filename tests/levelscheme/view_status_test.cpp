// The first picture of a level scheme: the fitted scale follows the window
// until the user zooms or scrolls, the parent box has room of its own, the
// gamma layer shown is named, and a crowded data set opens on its lowest
// levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>

#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"
#include "levelscheme/view_status.hpp"
#include "scheme_test_support.hpp"

namespace kestrova::levelscheme {
namespace {

using gfx::RecordingCanvas;
using test::DataSet;
using test::load_dataset;

#define LOAD_OR_SKIP(var, file, dsid, nucid)    \
    auto var = load_dataset(file, dsid, nucid); \
    if (!var) GTEST_SKIP() << "no " << dsid << " in ../shared/data (not beside the checkout)"

float fitted_scale(ensdf::Ensdf* e, int w, int h) {
    LevelScheme s(e, {}, nullptr);
    RecordingCanvas c;
    s.set_client_size(w, h);
    s.prepare(c);
    return s.layout().scale;
}

TEST(LevelSchemeFit, ResizeRefitsUntilTheUserZoomsOrScrolls) {
    LOAD_OR_SKIP(d, "ensdf.060", "60CO B- DECAY (1925.28 D)", "60NI");
    const float small = fitted_scale(d->ensdf.get(), 500, 300);
    const float large = fitted_scale(d->ensdf.get(), 1400, 900);
    ASSERT_NE(small, large);
    struct Case {
        const char* name;
        void (*act)(LevelScheme&);
        bool refits;
    };
    const Case cases[] = {
        {"untouched", [](LevelScheme&) {}, true},
        {"zoomed in", [](LevelScheme& s) { s.increase_scale(); }, false},
        {"zoomed out", [](LevelScheme& s) { s.decrease_scale(); }, false},
        {"scale typed", [](LevelScheme& s) { (void)s.set_scale_entry(50); }, false},
        {"scrolled", [](LevelScheme& s) { s.scroll_to(0, 20); }, false},
        {"zoomed, then auto scale", [](LevelScheme& s) { s.increase_scale(), s.auto_scale(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelScheme s(d->ensdf.get(), {}, nullptr);
        RecordingCanvas canvas;
        s.set_client_size(500, 300);
        s.prepare(canvas);
        // Room to scroll, whatever the scale.
        s.increase_scale();
        s.prepare(canvas);
        s.auto_scale();
        s.prepare(canvas);
        c.act(s);
        s.prepare(canvas);
        const float before = s.layout().scale;
        s.set_client_size(1400, 900);
        s.prepare(canvas);
        EXPECT_EQ(s.fitted(), c.refits);
        if (c.refits)
            EXPECT_FLOAT_EQ(s.layout().scale, large);
        else
            EXPECT_FLOAT_EQ(s.layout().scale, before);
    }
}

// The lines of levels (horizontal lines in another colour than the box's)
// that cross the parent box as drawn in the window; -1 when no box is drawn.
int lines_under_parent_box(const RecordingCanvas& canvas) {
    using Kind = RecordingCanvas::Kind;
    const RecordingCanvas::Record* box = nullptr;
    for (const auto& r : canvas.records())
        if (r.kind == Kind::Rect && r.rect.width() == 300 && r.rect.height() == 150) box = &r;
    if (!box) return -1;
    const gfx::Rect b = box->rect;
    int crossing = 0;
    for (const auto& r : canvas.records()) {
        if (r.kind != Kind::LineTo || r.from.y != r.p.y || r.pen.color == box->pen.color) continue;
        const double lo = std::min(r.from.x, r.p.x), hi = std::max(r.from.x, r.p.x);
        if (r.p.y >= b.top && r.p.y <= b.bottom && lo < b.right && hi > b.left) ++crossing;
    }
    return crossing;
}

// The parent box is drawn over the top of the window; with its room kept
// above the scheme it stands there and scrolls with it, so no level line
// runs under it at any scroll position.
TEST(LevelSchemeFit, ParentBoxCoversNoLevel) {
    LOAD_OR_SKIP(d, "ensdf.152", "152EU EC DECAY (13.517 Y)", "152SM");
    struct Case {
        int room;
        bool clear;
    };
    for (const Case c : {Case{0, false}, Case{kParentBoxRoom, true}}) {
        for (const auto& [w, h] : {std::pair{900, 700}, std::pair{500, 300}, std::pair{1400, 900}}) {
            LevelScheme s(d->ensdf.get(), {}, nullptr);
            s.set_parent_room(c.room);
            RecordingCanvas canvas;
            s.set_client_size(w, h);
            s.prepare(canvas);
            s.toggle_parent();
            ASSERT_TRUE(s.parent_shown());
            s.prepare(canvas);
            // Turned on, the box is brought into view with the top of the picture.
            if (c.clear) {
                EXPECT_EQ(s.scroll_y(), 0);
            }
            int worst = 0;
            for (int y : {s.scroll_y(), 0, s.scroll_range_y() / 2, s.scroll_range_y()}) {
                SCOPED_TRACE("room " + std::to_string(c.room) + ", " + std::to_string(w) + "x" + std::to_string(h) +
                             ", scrolled to " + std::to_string(y));
                s.scroll_to(0, y);
                canvas.clear();
                s.paint(canvas, {0, 0, static_cast<double>(w), static_cast<double>(h)});
                const int crossing = lines_under_parent_box(canvas);
                if (c.clear) {
                    EXPECT_EQ(crossing, 0);
                }
                worst = std::max(worst, crossing);
            }
            // Without the room the box covers levels (what the room mends).
            if (!c.clear && w == 900) {
                EXPECT_GT(worst, 0);
            }
        }
    }
}

TEST(LevelSchemeStatus, LayerTextNamesTheLayerAndItsLevels) {
    LOAD_OR_SKIP(d, "ensdf.060", "ADOPTED LEVELS, GAMMAS", "60NI");
    LevelScheme s(d->ensdf.get(), {}, nullptr);
    RecordingCanvas canvas;
    s.set_client_size(900, 700);
    s.prepare(canvas);
    const SchemeLayout& L = s.layout();
    ASSERT_GT(L.nLayer, 2);
    s.set_layer(2);
    const std::string text = layer_status_text(L);
    EXPECT_TRUE(std::regex_match(text, std::regex("gamma layer 2 of [0-9]+, levels [0-9.]+\u2013[0-9.]+ MeV"))) << text;
    EXPECT_NE(text.find(" of " + std::to_string(L.nLayer) + ","), std::string::npos) << text;
    // Every gamma layer, none, or one layer only: nothing to say.
    for (int layer : {-1, 0}) {
        s.set_layer(layer);
        EXPECT_EQ(layer_status_text(L), "") << layer;
    }
    DataSet small("ADOPTED LEVELS, GAMMAS");
    small.level("0", "0+").level("1332.5", "2+").gamma("1332.5");
    auto e = small.build();
    LevelScheme one(e.get(), {}, nullptr);
    one.set_client_size(900, 700);
    one.prepare(canvas);
    EXPECT_EQ(one.layout().nLayer, 1);
    EXPECT_EQ(layer_status_text(one.layout()), "");
}

TEST(LevelSchemeStatus, CrowdedDataSetOpensOnItsLowestLevels) {
    LOAD_OR_SKIP(d, "ensdf.060", "ADOPTED LEVELS, GAMMAS", "60NI");
    LevelScheme s(d->ensdf.get(), {}, nullptr);
    RecordingCanvas canvas;
    s.set_client_size(900, 700);
    s.prepare(canvas);
    ASSERT_GT(s.layout().content_height, 3 * 700);
    const auto lowest = lowest_levels_that_fit(s.layout());
    ASSERT_TRUE(lowest);
    EXPECT_EQ(lowest->total, d->ensdf->nLevel());
    EXPECT_GT(lowest->shown, 10);
    EXPECT_LT(lowest->shown, lowest->total);
    EXPECT_EQ(lowest_levels_text(*lowest), "showing the lowest " + std::to_string(lowest->shown) + " of " +
                                               std::to_string(lowest->total) +
                                               " levels \u2014 Selection \u203a Reset shows all");
    // Narrowed, the labels fit in three window heights: nothing more is to
    // be narrowed.
    s.set_filter(lowest->filter);
    s.prepare(canvas);
    EXPECT_LE(s.layout().content_height, 3 * 700);
    EXPECT_FALSE(lowest_levels_that_fit(s.layout()));
    int shown = 0;
    for (int i = 0; i < s.layout().nLevel(); ++i) shown += s.layout().placed_of(i) >= 0;
    EXPECT_EQ(shown, lowest->shown);

    // A data set whose labels fit stays whole.
    LOAD_OR_SKIP(decay, "ensdf.060", "60CO B- DECAY (1925.28 D)", "60NI");
    LevelScheme few(decay->ensdf.get(), {}, nullptr);
    few.set_client_size(900, 700);
    few.prepare(canvas);
    EXPECT_FALSE(lowest_levels_that_fit(few.layout()));
}

}  // namespace
}  // namespace kestrova::levelscheme
