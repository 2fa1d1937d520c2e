// Level scheme layout: columns, placement of crowded levels, gamma layers,
// scale and scroll extent, band columns and their order.
#include "levelscheme/layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"
#include "scheme_test_support.hpp"

namespace kestrova::levelscheme {
namespace {

using test::DataSet;

// A layout of a whole data set (every level and gamma shown) at a given
// scale, laid out as the view does before its first drawing.
struct Laid {
    std::unique_ptr<ensdf::Ensdf> e;
    SchemeLayout L;
};

std::unique_ptr<Laid> lay_out(const DataSet& d, float scale, StoredColumns columns = kDefaultLevelColumns) {
    auto r = std::make_unique<Laid>();
    r->e = d.build();
    SchemeLayout& L = r->L;
    L.set_dataset(r->e.get());
    L.set_fonts({});
    L.set_columns(columns, kDefaultDecayColumns);
    const ensdf::LevelSelection sel = r->e->SelectLevels(nullptr);
    L.level_flags = sel.level_marks;
    L.gamma_flags = sel.gamma_marks;
    L.eMin = sel.eMin;
    L.eMax = sel.eMax;
    L.scale = scale;
    L.update_ie();
    L.reset_ix();
    return r;
}

// ---------------------------------------------------------------------------
// Columns

TEST(LevelSchemeLayout, ColumnsFollowTheDecayMode) {
    struct Case {
        int mode;
        StoredColumns stored;
        Columns expected;
    };
    const StoredColumns level = kDefaultLevelColumns, decay = kDefaultDecayColumns;
    const std::vector<Case> cases = {
        {GammaDecay, level, {29, 110, 140, 662, 692, 759, 0, 819}},
        {AlphaDecay, level, {29, 110, 140, 662, 692, 759, 769, 949}},
        {BetaDecay, decay, {189, 262, 292, 661, 691, 786, 9, 846}},
        {ECDecay, kECColumns, {69, 142, 172, 541, 571, 666, 676, 976}},
        {DPDecay, level, {29, 110, 140, 662, 692, 759, 0, 819}},  // as mode 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(stored_columns_for(c.mode, level, decay), c.stored);
        EXPECT_EQ(columns_for(c.mode, c.stored), c.expected);
    }
    // Electron capture never reads the stored keys.
    EXPECT_EQ(stored_columns_for(ECDecay, {1, 2, 3, 4}, {5, 6, 7, 8}), kECColumns);
}

// ---------------------------------------------------------------------------
// Placement of level lines

TEST(LevelSchemeLayout, CrowdedLevelsArePushedApartAndGroupsRelaxed) {
    struct Case {
        const char* what;
        std::vector<int> ideal;
        std::vector<int> placed;
    };
    // Level font 13: spacing 16, group threshold 24.
    const std::vector<Case> cases = {
        {"far apart", {0, 100}, {0, 100}},
        {"one group is only pushed", {0, 5, 8}, {0, 16, 32}},
        {"second group lowered by half its push", {0, 50, 51}, {0, 43, 59}},
        {"but never closer than the spacing", {0, 30, 31, 32, 33}, {0, 16, 32, 48, 64}},
        {"a group with no room stays", {0, 10, 20, 30, 60, 62}, {0, 16, 32, 48, 64, 80}},
        {"hidden levels take no room", {0, -1, 5}, {0, -1, 16}},
        {"the lowest line never below the baseline", {-7, 40}, {0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> placed;
        place_levels(c.ideal, placed, 16, 24);
        EXPECT_EQ(placed, c.placed);
    }
}

TEST(LevelSchemeLayout, IdealHeightsComeFromEnergyAndScale) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0").level("100").level("105.9");
    auto r = lay_out(d, 1.0f);
    EXPECT_EQ(r->L.ideal, (std::vector<int>{0, 100, 105}));
    EXPECT_EQ(r->L.placed, (std::vector<int>{0, 95, 111}));  // 105 is pushed 11 up, then comes 5 down
    EXPECT_EQ(r->L.level_spacing, 16);
    EXPECT_EQ(r->L.group_threshold, 24);
    EXPECT_EQ(energy_height(1e30f, 0, 1e30f), 100000000);  // held to the int range
}

// ---------------------------------------------------------------------------
// Gamma positions and layers

TEST(LevelSchemeLayout, GammaLayersFillTheGammaArea) {
    // x3 = 140, x4 = 220: trunc(80 / 15.4 - 1) = 4 gammas per layer.
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0").level("100").gamma("100").gamma("50").gamma("60");
    d.level("200").gamma("200").gamma("100").gamma("70");
    d.level("300").gamma("300").gamma("200");
    auto r = lay_out(d, 1.0f, {29, 110, 220, 300});
    const SchemeLayout& L = r->L;
    EXPECT_EQ(L.pLayer, 4);
    // 3 + 3 > 4 closes the first layer, 3 + 2 > 4 the second.
    EXPECT_EQ(L.nLayer, 3);
    EXPECT_EQ(L.layer, (std::vector<int>{1, 1, 2, 3}));
    // Three gammas: spacing 80 / 4 = 20, centred on 180; lower levels right.
    EXPECT_EQ(std::vector<int>(L.ix.begin(), L.ix.begin() + 3), (std::vector<int>{200, 180, 160}));
    EXPECT_EQ(std::vector<int>(L.ix.begin() + 3, L.ix.begin() + 6), (std::vector<int>{200, 180, 160}));
    // Two gammas: spacing 80 / 3 = 26.
    EXPECT_EQ(std::vector<int>(L.ix.begin() + 6, L.ix.end()), (std::vector<int>{193, 167}));
    EXPECT_EQ(L.gamma_spacing, 26);
}

TEST(LevelSchemeLayout, GammaSpacingIsCappedAndCentred) {
    struct Case {
        int gammas;
        std::vector<int> ix;
    };
    // Default columns: x3 = 140, x4 = 662, centre 401.
    const std::vector<Case> cases = {
        {1, {401}},
        {2, {416, 386}},
        {4, {446, 416, 386, 356}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gammas);
        DataSet d("ADOPTED LEVELS, GAMMAS");
        d.level("0").level("500");
        for (int g = 0; g < c.gammas; ++g) d.gamma("500");
        auto r = lay_out(d, 1.0f);
        EXPECT_EQ(r->L.ix, c.ix);
        EXPECT_EQ(r->L.nLayer, 1);
        EXPECT_EQ(r->L.gamma_spacing, 30);
    }
}

TEST(LevelSchemeLayout, GammasOutsideTheSelectionKeepTheirPlaceAndOffOnesLoseIt) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0").level("100").gamma("100").gamma("100").level("200").gamma("100");
    auto r = lay_out(d, 1.0f);
    SchemeLayout& L = r->L;
    L.ix = {7, 7, 7};
    L.gamma_flags = {kGammaInData | 1, kGammaInData, 1};  // shown, switched off, not in the data
    L.reset_ix();
    EXPECT_EQ(L.ix, (std::vector<int>{401, 0, 7}));
}

TEST(LevelSchemeLayout, ShownLayerStaysTheUsersChoice) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0").level("100").gamma("100");
    struct Case {
        int before, after;
    };
    for (const Case c : {Case{-1, -1}, Case{0, 0}, Case{1, 1}, Case{5, 1}}) {
        auto r = lay_out(d, 1.0f);
        r->L.iLayer = c.before;
        r->L.reset_ix();
        EXPECT_EQ(r->L.iLayer, c.after) << c.before;
    }
}

TEST(LevelSchemeLayout, LayerCommandsStopAtTheEnds) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0");
    for (int i = 1; i <= 40; ++i) d.level(std::to_string(i * 100)).gamma(std::to_string(i * 100));
    auto e = d.build();
    LevelScheme s(e.get(), {}, nullptr);
    const int n = s.layout().nLayer;
    ASSERT_GT(n, 1);
    for (int i = 0; i < n + 3; ++i) s.higher_layer();
    EXPECT_EQ(s.layout().iLayer, n);
    for (int i = 0; i < n + 3; ++i) s.lower_layer();
    EXPECT_EQ(s.layout().iLayer, 1);
    s.hide_gammas();
    EXPECT_EQ(s.layout().iLayer, 0);
    s.lower_layer();
    EXPECT_EQ(s.layout().iLayer, 1);
    s.show_all_gammas();
    EXPECT_EQ(s.layout().iLayer, -1);
}

// ---------------------------------------------------------------------------
// Scale and extent

TEST(LevelSchemeLayout, AutomaticScaleFitsTheClientHeight) {
    struct Case {
        float eMin, eMax;
        int h;
        float scale;
    };
    const std::vector<Case> cases = {
        {0, 1000, 615, 0.5f},
        {100, 100, 615, 0.2f},  // no energy range
        {0, 1000, 100, 1e-4f},  // a client lower than the margins
    };
    for (const Case& c : cases) {
        SchemeLayout L;
        L.eMin = c.eMin;
        L.eMax = c.eMax;
        L.h = c.h;
        L.auto_scale();
        EXPECT_FLOAT_EQ(L.scale, c.scale) << c.h;
    }
}

TEST(LevelSchemeLayout, ScrollExtentFollowsTheDrawingHeight) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0").level("100").level("1000");
    auto r = lay_out(d, 1.0f);
    SchemeLayout& L = r->L;
    L.right_extent = L.col.x8;
    // A client taller than the drawing: no vertical scrolling.
    L.w = 1000;
    L.h = 1500;
    L.cal_ymax();
    EXPECT_EQ(L.content_height, 1120);
    EXPECT_EQ(L.yR, 0);
    EXPECT_EQ(L.yU, 1500);
    EXPECT_EQ(L.ymax, 1500);
    EXPECT_EQ(L.y0, 1430);
    EXPECT_EQ(L.xR, 0);
    EXPECT_EQ(L.scroll_y, 0);
    // A lower one scrolls in 50 steps; before the first layout it starts at
    // the bottom, so the lowest levels show.
    L.y0 = -99;
    L.w = 500;
    L.h = 300;
    L.cal_ymax();
    EXPECT_EQ(L.yR, 50);
    EXPECT_EQ(L.yU, (1120 - 300) / 50 + 1);
    EXPECT_EQ(L.ymax, 50 * L.yU + 300);
    EXPECT_EQ(L.y0, L.ymax - 70);
    EXPECT_EQ(L.scroll_y, 50 * L.yU);
    EXPECT_EQ(L.xR, 50);
    EXPECT_EQ(L.xU, (819 - 500) / 50 + 1);
    // A new layout keeps the row at the centre of the window.
    const int centre = L.y0 - L.scroll_y - L.h / 2;
    L.scale = 0.5f;
    L.update_ie();
    L.cal_ymax();
    EXPECT_NEAR(L.y0 - L.scroll_y - L.h / 2, centre, L.yU);
}

TEST(LevelSchemeLayout, EmptySelectionHasTheMinimalHeight) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0").level("100");
    auto r = lay_out(d, 1.0f);
    r->L.level_flags = {0, 0};
    r->L.update_ie();
    r->L.cal_ymax();
    EXPECT_EQ(r->L.content_height, 120);
}

// ---------------------------------------------------------------------------
// Band mode

TEST(LevelSchemeLayout, BandOrderJoinsStronglyConnectedBands) {
    struct Case {
        const char* what;
        BandMatrix s;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"two bands never move", {{0, 0}, {9, 0}}, {0, 1}},
        {"no connection keeps the order", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 1, 2}},
        {"first and third connected", {{0, 0, 5}, {0, 0, 0}, {0, 0, 0}}, {0, 2, 1}},
        {"a chain grows at the stronger end", {{0, 1, 0, 0}, {0, 0, 8, 0}, {0, 0, 0, 3}, {0, 0, 0, 0}}, {0, 1, 2, 3}},
        {"the left end takes a stronger partner in front",
         {{0, 0, 0, 0}, {0, 0, 9, 6}, {1, 0, 0, 0}, {0, 0, 0, 0}},
         {3, 1, 2, 0}},
        {"a second chain after the first", {{0, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 0, 0}}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(band_order(c.s), c.order);
    }
}

// Three bands: A (0, 100, 300), B (150, 250), C (400). Gammas: 300 -> 100 in
// A, 250 -> 150 in B, 150 -> 0 (B to A), 400 -> 300 (C to A), and an
// unplaced 77 keV gamma from 250.
DataSet three_bands() {
    DataSet d("(HI,XNG)");
    d.band('A', "Ground band").band('B', "Side band").band('C', "Third band");
    d.level("0", "0+", "", 'A');
    d.level("100", "2+", "", 'A');
    d.level("150", "1-", "", 'B').gamma("150");
    d.level("250", "3-", "", 'B').gamma("100").gamma("77");
    d.level("300", "4+", "", 'A').gamma("200");
    d.level("400", "5-", "", 'C').gamma("100");
    return d;
}

TEST(LevelSchemeLayout, BandColumnsStandSideBySideWithLanesAndSegments) {
    auto e = three_bands().build();
    LevelScheme s(e.get(), ensdf::band_filter("ABC"), nullptr);
    gfx::RecordingCanvas canvas;
    s.set_client_size(600, 600);
    ASSERT_TRUE(s.prepare(canvas));
    const SchemeLayout& L = s.layout();
    ASSERT_TRUE(L.band_mode);
    ASSERT_EQ(L.nband, 3);
    // A is connected to both B and C: it goes in the middle (the pair A-B
    // first, then C in front of A), and the filter's band string follows.
    EXPECT_EQ(L.selbands, "CAB");
    EXPECT_EQ(s.filter().selbands, "CAB");
    const BandColumn& c = L.bands[0];
    const BandColumn& a = L.bands[1];
    const BandColumn& b = L.bands[2];
    const BandColumn& extra = L.bands[3];
    EXPECT_EQ(a.levels, (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(b.levels, (std::vector<int>{2, 3}));
    EXPECT_EQ(c.levels, (std::vector<int>{5}));
    EXPECT_EQ(extra.levels, std::vector<int>{});
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.right, 2);
    EXPECT_EQ(c.left, -1);
    EXPECT_EQ(b.right, -1);

    // Labels measured in the level font of width 13 / 2 = 6: "1-" 12, "150" 18.
    EXPECT_EQ(b.x0_1, 12 + 4);
    EXPECT_EQ(b.x4_5, 18 + 4);
    // Lanes: 150's gamma goes to A, its neighbour; 250 keeps both of its
    // own (to 150, and an unplaced one ending above 150).
    EXPECT_EQ(b.m, (std::vector<int>{0, 2}));
    EXPECT_EQ(a.m, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(c.m, std::vector<int>{0});
    // Positions: start, label, gap 15, lanes (x2_3 + 1) * 8, gap 15, label.
    EXPECT_EQ(c.x0, extra.x0_1 + 20);
    EXPECT_EQ(b.x1, b.x0 + b.x0_1);
    EXPECT_EQ(b.x2, b.x1 + 15);
    EXPECT_EQ(b.x3, b.x2 + (2 + 1) * 8);
    EXPECT_EQ(b.x4, b.x3 + 15);
    EXPECT_EQ(b.x5, b.x4 + b.x4_5);
    EXPECT_EQ(a.x0, c.x5 + 30);
    EXPECT_EQ(b.x0, a.x5 + 30);
    // The extra column's lanes span every band column.
    EXPECT_EQ(extra.x0, 5);
    EXPECT_EQ(extra.x2, c.x0);
    EXPECT_EQ(extra.x3, b.x5);
    EXPECT_EQ(L.col.x8, extra.x5 + 30);

    auto segment = [&](int gamma) {
        for (const GammaSegment& g : L.gdata)
            if (g.gamma == gamma) return g;
        ADD_FAILURE() << "no segment for gamma " << gamma;
        return GammaSegment{};
    };
    // Between neighbours: from edge to edge at the placed heights.
    const GammaSegment b_to_a = segment(0);  // 150 (B) -> 0 (A), A on the left
    EXPECT_EQ(b_to_a.x1, b.x0);
    EXPECT_EQ(b_to_a.h1, b.placed[0]);
    EXPECT_EQ(b_to_a.x2, a.x5);
    EXPECT_EQ(b_to_a.h2, a.placed[0]);
    const GammaSegment c_to_a = segment(4);  // 400 (C) -> 300 (A), A on the right
    EXPECT_EQ(c_to_a.x1, c.x5);
    EXPECT_EQ(c_to_a.x2, a.x0);
    EXPECT_EQ(c_to_a.h2, a.placed[2]);
    // Within a column: lanes 0, +8, -8 ... around the centre of the lane
    // area, straight down by the gamma's energy at the scale.
    const GammaSegment in_b = segment(1);  // 250 -> 150
    const GammaSegment unplaced = segment(2);
    const int centre = (b.x2 + b.x3) / 2;
    EXPECT_EQ(in_b.x1, centre);
    EXPECT_EQ(in_b.x2, centre);
    EXPECT_EQ(unplaced.x1, centre + 8);
    EXPECT_EQ(in_b.h1, b.ideal[1]);
    EXPECT_EQ(in_b.h2, static_cast<int>(b.ideal[1] - 100 * L.scale));
    EXPECT_EQ(unplaced.h2, static_cast<int>(b.ideal[1] - 77 * L.scale));
    const GammaSegment in_a = segment(3);  // 300 -> 100
    EXPECT_EQ(in_a.x1, (a.x2 + a.x3) / 2);
    EXPECT_TRUE(in_a.hits(in_a.x1 + 1, (in_a.h1 + in_a.h2) / 2.0));
    EXPECT_FALSE(in_a.hits(in_a.x1 + 5, (in_a.h1 + in_a.h2) / 2.0));
    EXPECT_FALSE(in_a.hits(in_a.x1, in_a.h1 + 10));
}

TEST(LevelSchemeLayout, FewerThanThreeBandsKeepTheirOrder) {
    auto e = three_bands().build();
    LevelScheme s(e.get(), ensdf::band_filter("CA"), nullptr);
    gfx::RecordingCanvas canvas;
    s.prepare(canvas);
    EXPECT_EQ(s.layout().selbands, "CA");
    EXPECT_EQ(s.filter().selbands, "CA");
}

TEST(LevelSchemeLayout, BandScaleLeavesRoomForTheTitles) {
    auto e = three_bands().build();
    LevelScheme s(e.get(), ensdf::band_filter("ABC"), nullptr);
    gfx::RecordingCanvas canvas;
    s.set_client_size(600, 500);
    s.prepare(canvas);
    const SchemeLayout& L = s.layout();
    int T = 0;
    for (int k = 0; k < L.nband; ++k) T = std::max(T, L.bands[static_cast<std::size_t>(k)].title_height());
    EXPECT_GT(T, 0);
    EXPECT_FLOAT_EQ(L.scale, static_cast<float>(500 - 125 - T) / 400.0f);
    int top = 0;
    for (int k = 0; k < L.nband; ++k)
        top = std::max(top, L.bands[static_cast<std::size_t>(k)].top_placed() +
                                L.bands[static_cast<std::size_t>(k)].title_height());
    EXPECT_EQ(L.content_height, 120 + top);
}

TEST(LevelSchemeLayout, LanesCountTheGammasThatPassALevel) {
    // One band: 0, 100, 200, 300; 300 -> 0 passes 100 and 200; 200 -> 100;
    // 300 -> 200.
    DataSet d("(HI,XNG)");
    d.band('A', "Band");
    d.level("0", "0+", "", 'A');
    d.level("100", "2+", "", 'A');
    d.level("200", "4+", "", 'A').gamma("100");
    d.level("300", "6+", "", 'A').gamma("300").gamma("100");
    auto e = d.build();
    LevelScheme s(e.get(), ensdf::band_filter("A"), nullptr);
    gfx::RecordingCanvas canvas;
    s.prepare(canvas);
    const BandColumn& a = s.layout().bands[0];
    EXPECT_EQ(a.m, (std::vector<int>{0, 1, 2, 2}));
    EXPECT_EQ(a.x2_3, 2);
    // 300's two gammas take lanes 0 and 1 (centre, +8); 200's gamma finds
    // lane 0 taken by the long one and takes lane 1.
    const int centre = (a.x2 + a.x3) / 2;
    std::vector<int> xs;
    for (const GammaSegment& g : s.layout().gdata) xs.push_back(g.x1);
    EXPECT_EQ(xs, (std::vector<int>{centre, centre + 8, centre + 8}));
}

TEST(LevelSchemeLayout, BandModeCopesWithoutBandsOrLevels) {
    auto e = three_bands().build();
    gfx::RecordingCanvas canvas;
    struct Case {
        const char* what;
        std::string selbands;
        int nband;
    };
    for (const Case& c : {Case{"no band chosen", "", 0}, Case{"a band of no level", "Z", 1},
                          Case{"a blank flag", " ", 1}, Case{"a band given twice", "AA", 1}}) {
        SCOPED_TRACE(c.what);
        LevelScheme s(e.get(), ensdf::band_filter(c.selbands), nullptr);
        s.prepare(canvas);
        EXPECT_EQ(s.layout().nband, c.nband);
        EXPECT_GE(s.layout().content_height, 120);
        canvas.clear();
        s.paint(canvas, {0, 0, 600, 600});
        EXPECT_FALSE(canvas.texts().empty());
    }
}

}  // namespace
}  // namespace kestrova::levelscheme
