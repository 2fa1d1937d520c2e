// What the level scheme draws where, on the recording surface.
#include "levelscheme/scheme_painter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"
#include "levelscheme/text_runs.hpp"
#include "scheme_test_support.hpp"

namespace kestrova::levelscheme {
namespace {

using gfx::LineStyle;
using gfx::Point;
using gfx::RecordingCanvas;
using Kind = RecordingCanvas::Kind;
using Record = RecordingCanvas::Record;
using test::DataSet;

// A scheme drawn whole on a tall client, so nothing scrolls.
struct Drawing {
    // The scheme holds a raw pointer to the data; e is declared first, so it is destroyed after s
    // and outlives it.
    std::unique_ptr<ensdf::Ensdf> e;
    std::unique_ptr<LevelScheme> s;
    RecordingCanvas canvas;

    const SchemeLayout& L() const { return s->layout(); }
    // Window x of a document x, window row of a height.
    double wx(double x) const { return x + L().left_margin - L().scroll_x; }
    // Heights grow upward while rows grow downward, so the height is subtracted from y0, the row
    // of height 0, and the vertical scroll is taken off.
    double row(int height) const { return L().y0 - height - L().scroll_y; }

    std::vector<Record> texts_shown(std::string_view shown) const {
        std::vector<Record> out;
        for (const Record& r : canvas.records())
            if (r.kind == Kind::Text && r.shown == shown) out.push_back(r);
        return out;
    }
    const Record* text(std::string_view shown) const {
        for (const Record& r : canvas.records())
            if (r.kind == Kind::Text && r.shown == shown) return &r;
        return nullptr;
    }
    // A gamma's energy label (the text that rises at 45 degrees).
    const Record* gamma_label(std::string_view shown) const {
        for (const Record& r : canvas.records())
            if (r.kind == Kind::Text && r.shown == shown && r.font.escapement == 450) return &r;
        return nullptr;
    }
    std::vector<Record> lines(const std::function<bool(const Record&)>& pred) const {
        std::vector<Record> out;
        for (const Record& r : canvas.records())
            if (r.kind == Kind::LineTo && pred(r)) out.push_back(r);
        return out;
    }
    // Lines from a to b (either direction).
    std::vector<Record> lines_between(Point a, Point b) const {
        // Points are compared exactly, so the expected coordinates must match the drawn ones to
        // the last bit.
        return lines([&](const Record& r) { return (r.from == a && r.p == b) || (r.from == b && r.p == a); });
    }
};

std::unique_ptr<Drawing> draw(const DataSet& d, const ensdf::SelectLevelFilter& filter = {},
                              const std::function<void(LevelScheme&)>& tweak = {}, bool printer = false) {
    // Builds the data, lays it out for a 1200 by 1000 client and paints all of it; the printer
    // flag is set before prepare so the layout sees it.
    auto r = std::make_unique<Drawing>();
    r->e = d.build();
    r->s = std::make_unique<LevelScheme>(r->e.get(), filter, nullptr);
    r->s->set_client_size(1200, 1000);
    r->canvas.set_printer(printer);
    r->s->prepare(r->canvas);
    // A tweak edits the layout or display state, and the second prepare lays out again with that
    // change before painting.
    if (tweak) {
        tweak(*r->s);
        r->s->prepare(r->canvas);
    }
    // Clearing drops whatever prepare recorded, so the records hold only what paint drew.
    r->canvas.clear();
    r->s->paint(r->canvas, {0, 0, 1200, 1000});
    return r;
}

// ---------------------------------------------------------------------------
// Levels

TEST(LevelSchemeDrawing, LevelLabelsAndLineSegments) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    // The trailing true marks the 500 level as questionable.
    d.level("0", "0+").level("500", "2+", "", ' ', true);
    auto r = draw(d);
    const Columns& x = r->L().col;
    // placed_of is where the level's labels sit, ideal_of the height at its energy; the two can
    // differ where labels are pushed apart.
    const double y = r->row(r->L().placed_of(1)), yI = r->row(r->L().ideal_of(1));
    // Energy right-aligned at x6 - 3, spin-parity from x1 + 3, 3 rows above.
    const Record* E = r->text("500");
    ASSERT_TRUE(E);
    EXPECT_DOUBLE_EQ(E->p.x + E->width, x.x6 - 3);
    EXPECT_DOUBLE_EQ(E->p.y, y - 3);
    EXPECT_EQ(E->font.pixel_height, 13);
    const Record* J = r->text("2+");
    ASSERT_TRUE(J);
    EXPECT_EQ(J->p, (Point{x.x1 + 3.0, y - 3}));
    // A questionable level: dashed middle, solid outer segments.
    const auto middle = r->lines_between({double(x.x3), yI}, {double(x.x4), yI});
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_EQ(middle[0].pen.style, LineStyle::Dashed);
    for (const auto& [a, b] : std::vector<std::pair<Point, Point>>{{{double(x.x1), y}, {double(x.x2), y}},
                                                                   {{double(x.x2), y}, {double(x.x3), yI}},
                                                                   {{double(x.x4), yI}, {double(x.x5), y}},
                                                                   {{double(x.x5), y}, {double(x.x6), y}}}) {
        const auto seg = r->lines_between(a, b);
        ASSERT_EQ(seg.size(), 1u);
        EXPECT_EQ(seg[0].pen.style, LineStyle::Solid);
        EXPECT_EQ(seg[0].pen.color, (gfx::Color{0, 0, 0}));
    }
}

TEST(LevelSchemeDrawing, LevelColoursByDisplayState) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+").level("100", "2+").level("200", "4+");
    auto r = draw(d, {}, [](LevelScheme& s) {
        // Flags are set per level index, in energy order: out of band, in band, and in band and
        // highlighted.
        s.layout().level_flags = {kLevelOutOfBand, kLevelInBand, kLevelInBand | kLevelHighlighted};
    });
    const SchemeColours k;
    ASSERT_TRUE(r->text("0") && r->text("100") && r->text("200"));
    EXPECT_EQ(r->text("0")->color, k.out_band_level);
    EXPECT_EQ(r->text("100")->color, k.level);
    EXPECT_EQ(r->text("200")->color, k.level_selected);
    // Outer segments of a level outside the bands stay in the level colour.
    const Columns& x = r->L().col;
    const double y0 = r->row(r->L().placed_of(0));
    // Only the label takes the out-of-band colour; the outer segment keeps the level colour.
    EXPECT_EQ(r->lines_between({double(x.x1), y0}, {double(x.x2), y0})[0].pen.color, k.level);
}

TEST(LevelSchemeDrawing, HalfLifeLabels) {
    struct Case {
        const char* T;
        const char* DT;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"1.2 US", "", {"1.2 ", "μ", "s"}},
        {"3 KEV", "", {"3 keV"}},
        {"10 MEV", "", {"10 MeV"}},
        {"STABLE", "", {"STABLE"}},
        {"5 MS", "", {"5 ms"}},
        {"5 NS", "LT", {"<5 ns"}},
        {"5 NS", "LE", {"<5 ns"}},
        {"5 NS", "AP", {"~5 ns"}},
        {"5 NS", "GE", {">5 ns"}},
        {"5 NS", "3", {"5 ns"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.T) + " " + c.DT);
        DataSet d("ADOPTED LEVELS, GAMMAS");
        d.level("0", "0+", c.T, ' ', false, c.DT);
        auto r = draw(d);
        // No decay: left-aligned from x6 + 3, 3 rows below the line.
        const double y = r->row(r->L().placed_of(0));
        std::vector<std::string> shown;
        double x = r->L().col.x6 + 3;
        for (const Record& t : r->canvas.texts()) {
            // Only texts on the half-life row (3 rows below the line) are gathered; each must
            // start where the one before it ended.
            if (t.p.y != y + 3) continue;
            EXPECT_DOUBLE_EQ(t.p.x, x);
            x += t.width;
            shown.push_back(t.shown);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(LevelSchemeDrawing, HalfLivesOfDecayDataSetsEndLeftOfTheScheme) {
    DataSet d("241AM A DECAY", "237NP");
    // An alpha-decay data set draws half-lives left of the scheme, set right to left so the last
    // piece ends at x1 - 3.
    d.level("0", "5/2+", "2.1 US");
    auto r = draw(d);
    ASSERT_EQ(r->L().decay_mode, AlphaDecay);
    EXPECT_GT(r->L().left_margin, 0);
    const double end = r->wx(r->L().col.x1 - 3);
    const Record* s = r->text("s");
    const Record* mu = r->text("μ");
    const Record* num = r->text("2.1 ");
    ASSERT_TRUE(s && mu && num);
    EXPECT_DOUBLE_EQ(s->p.x + s->width, end);
    EXPECT_DOUBLE_EQ(mu->p.x + mu->width, s->p.x);
    EXPECT_DOUBLE_EQ(num->p.x + num->width, mu->p.x);
    EXPECT_TRUE(mu->font.italic);
    // The picture's left margin grows enough that the first piece does not start left of column 0.
    EXPECT_GE(num->p.x, 0);  // the left margin keeps it in the picture
}

// ---------------------------------------------------------------------------
// Gammas

// Levels 0, 100, 300; gammas 100 (100 -> 0), 200 (300 -> 100), a
// questionable 300 (300 -> 0) and an unplaced 150 from 300.
DataSet gamma_set() {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+").level("100", "2+").gamma("100");
    // The true marks the 300 gamma questionable; no level lies 150 keV below 300, so that gamma
    // has no final level.
    d.level("300", "4+").gamma("200").gamma("300", true).gamma("150");
    return d;
}

TEST(LevelSchemeDrawing, GammaArrowsRunFromInitialToFinalLevel) {
    auto r = draw(gamma_set());
    const SchemeLayout& L = r->L();
    const SchemeColours k;
    struct Case {
        int gamma;
        int initial;
        int final;  // -1: as long as its energy
        const char* label;
        LineStyle style;
    };
    for (const Case c : {Case{0, 1, 0, "100", LineStyle::Solid}, Case{1, 2, 1, "200", LineStyle::Solid},
                         Case{2, 2, 0, "300", LineStyle::Dashed}, Case{3, 2, -1, "150", LineStyle::Solid}}) {
        SCOPED_TRACE(c.label);
        // ix holds each gamma's arrow column, in the order the gammas were given; a positive value
        // means it was placed.
        const double ix = L.ix[static_cast<std::size_t>(c.gamma)];
        ASSERT_GT(ix, 0);
        const double yS = r->row(L.ideal_of(c.initial));
        // An unplaced gamma ends as far below its start as its energy on the current scale: at
        // scale 0.5 a 150 keV arrow is trunc(75) = 75 rows long.
        const double yE = c.final >= 0 ? r->row(L.ideal_of(c.final)) : yS + std::trunc(150 * L.scale);
        const auto shaft = r->lines_between({ix, yS}, {ix, yE});
        ASSERT_EQ(shaft.size(), 1u);
        EXPECT_EQ(shaft[0].pen.color, k.gamma);
        EXPECT_EQ(shaft[0].pen.style, c.style);
        // Head at the end, bar at the start, white stroke behind.
        EXPECT_EQ(r->lines_between({ix, yE}, {ix - 4, yE - 4}).size(), 1u);
        // The bar is gamma_spacing wide and two rows thick, on the start row and the row below.
        const int half = L.gamma_spacing / 2;
        EXPECT_EQ(r->lines_between({ix - half, yS}, {ix + half, yS}).size(), 1u);
        EXPECT_EQ(r->lines_between({ix - half, yS + 1}, {ix + half, yS + 1}).size(), 1u);
        // The white stroke, 7 wide and one column right of the shaft, stops 3 rows short of the
        // end so it does not cover the head.
        const auto clear = r->lines_between({ix + 1, yS}, {ix + 1, yE - 3});
        ASSERT_EQ(clear.size(), 1u);
        EXPECT_EQ(clear[0].pen.width, 7);
        EXPECT_EQ(clear[0].pen.color, kClearColour);
        // The energy rises at 45 degrees from (ix, yS - 3).
        const Record* t = r->gamma_label(c.label);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->p, (Point{ix, yS - 3}));
        EXPECT_EQ(t->font.pixel_height, 11);
        EXPECT_EQ(t->color, k.gamma_text);
    }
}

TEST(LevelSchemeDrawing, OtherLayersShowOnlyASmallHead) {
    // Eight gammas per level and x4 - x3 = 80: four per layer, so each level
    // is a layer of its own.
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0").level("100");
    for (int g = 0; g < 4; ++g) d.gamma("100");
    d.level("200");
    for (int g = 0; g < 4; ++g) d.gamma("100");
    auto e = d.build();
    auto r = draw(d, {}, [](LevelScheme& s) {
        SchemeLayout& L = s.layout();
        // Narrower columns leave room for fewer gamma columns, splitting the gammas into two
        // layers; reset_ix places the arrows again for those columns and iLayer = 2 draws the
        // second layer in full.
        L.col = columns_for(GammaDecay, {29, 110, 220, 300});
        L.reset_ix();
        L.iLayer = 2;
    });
    const SchemeLayout& L = r->L();
    ASSERT_EQ(L.nLayer, 2);
    // Layer 1 (level 100): a head under its line, no shaft, no label.
    const double yI = r->row(L.ideal_of(1));
    for (int g = 0; g < 4; ++g) {
        const double ix = L.ix[static_cast<std::size_t>(g)];
        // A head only: one stroke from 4 rows under the line up to 4 columns left of the arrow.
        EXPECT_EQ(r->lines_between({ix, yI + 4}, {ix - 4, yI}).size(), 1u) << g;
        // No line may start at the level's row in the arrow's column, so no shaft is drawn for
        // this layer.
        EXPECT_TRUE(r->lines([&](const Record& l) { return l.from == Point{ix, yI} && l.p.x == ix; }).empty());
    }
    // Layer 2 (level 200): whole arrows with labels.
    EXPECT_EQ(r->texts_shown("100").size(), 4u + 1u);  // four gamma labels and the level's energy
}

TEST(LevelSchemeDrawing, NoGammasWhenHidden) {
    auto r = draw(gamma_set(), {}, [](LevelScheme& s) { s.hide_gammas(); });
    // Hiding gammas removes every 45-degree label.
    for (const Record& t : r->canvas.texts()) EXPECT_NE(t.font.escapement, 450) << t.shown;
}

// ---------------------------------------------------------------------------
// Decay data, legend, parent box, handles

DataSet ec_set() {
    DataSet d("152EU EC DECAY (13.517 Y)", "152SM");
    // The parent record carries uncertainties in columns 50 and 75 besides half-life and Q-value.
    d.record({{1, "152EU"}, {8, "P"}, {10, "0.0"}, {22, "3-"}, {40, "13.517 Y"}, {50, "6"}, {65, "1874.6"}, {75, "7"}});
    d.record({{8, "N"}, {10, "1.0"}, {32, "0.7208"}});
    d.level("0", "0+", "STABLE").level("121.78", "2+", "1.4 NS").gamma("121.78");
    // The E record gives electron-capture feeding values; they are drawn in five columns on the
    // level's row.
    d.record({{8, "E"}, {10, "1752.8"}, {22, "0.023"}, {32, "1.6"}, {42, "11.8"}, {65, "1.6"}});
    return d;
}

TEST(LevelSchemeDrawing, ElectronCaptureDataAndLegendInFiveColumns) {
    auto r = draw(ec_set(), {}, [](LevelScheme& s) { s.toggle_legend(); });
    const SchemeLayout& L = r->L();
    ASSERT_EQ(L.decay_mode, ECDecay);
    const double x7 = r->wx(L.col.x7);
    // Decay values share the row of the level's labels, 3 rows below its placed height.
    const double row = r->row(L.placed_of(1)) + 3;
    const std::vector<std::pair<std::string, double>> values = {
        {"1752.8", x7}, {"0.023", x7 + 60}, {"1.6", x7 + 120}, {"11.8", x7 + 180}, {"1.6", x7 + 240}};
    std::vector<std::pair<std::string, double>> got;
    for (const Record& t : r->canvas.texts())
        if (t.p.y == row && t.p.x >= x7) got.emplace_back(t.shown, t.p.x);
    EXPECT_EQ(got, values);
    // Feeding arrow A at (x6, y): from the upper right.
    const double y = row - 3, x6 = r->wx(L.col.x6);
    // The feeding arrow's stroke runs from 4 columns right and 13 rows up to the point (x6, y).
    EXPECT_EQ(r->lines_between({x6 + 4, y - 13}, {x6, y}).size(), 1u);
    // The legend: five headers, 30 rows above the bottom of the window.
    const double legend_row = L.h - 30;  // in the window
    std::vector<double> starts;
    for (const Record& t : r->canvas.texts()) {
        if (t.color != kLegendTextColour) continue;
        starts.push_back(t.p.x);
        // Headers may be shifted up to 4 rows by the raised signs in them, so a tolerance just
        // over 4 is allowed.
        EXPECT_NEAR(t.p.y, legend_row, 4.01) << t.shown;
    }
    ASSERT_FALSE(starts.empty());
    // The first header starts 5 columns left of its column; the others start exactly on theirs.
    EXPECT_EQ(starts.front(), x7 - 5);
    for (const double x : {x7 + 60, x7 + 120, x7 + 180, x7 + 240})
        EXPECT_NE(std::find(starts.begin(), starts.end(), x), starts.end()) << x - x7;
    const std::string legend = [&] {
        std::string s;
        for (const Record& t : r->canvas.texts())
            if (t.color == kLegendTextColour) s += t.shown;
        return s;
    }();
    // Legend pieces in drawing order, so this checks both the headers and their sequence.
    EXPECT_EQ(legend, "EEC(keV)%Iβ+%IEClog ft%Iβ++%IEC");
}

TEST(LevelSchemeDrawing, ParentBoxOfABetaDecay) {
    DataSet d("60CO B- DECAY (1925.28 D)", " 60NI");
    d.record(
        {{1, " 60CO"}, {8, "P"}, {10, "0.0"}, {22, "5+"}, {40, "1925.28 D"}, {50, "14"}, {65, "2822.8"}, {75, "21"}});
    d.record({{8, "N"}, {10, "1.0"}, {32, "1.0"}});
    d.level("0", "0+").level("1332.5", "2+").gamma("1332.5");
    d.record({{8, "B"}, {10, "1492"}, {22, "0.12"}, {42, "14.70"}});
    auto r = draw(d, {}, [](LevelScheme& s) { s.toggle_parent(); });
    ASSERT_TRUE(r->s->parent_shown());
    const double t = 0;  // the box stays at the top of the window
    // Box from column 1 to 301, parent line from 91 to 211, arrow B at 226.
    bool box = false;
    for (const Record& rec : r->canvas.records())
        if (rec.kind == Kind::Rect) box = rec.rect == gfx::Rect{1, t, 301, t + 150};
    EXPECT_TRUE(box);
    const auto parent_line = r->lines_between({91, t + 30}, {211, t + 30});
    ASSERT_EQ(parent_line.size(), 1u);
    EXPECT_EQ(parent_line[0].pen.width, 3);
    EXPECT_EQ(r->lines_between({226 - 4, t + 80 - 13}, {226, t + 80}).size(), 1u);
    // Half-life ending 4 left of the line; spin-parity and energy above it.
    const Record* hl = r->text("1925.28 d");
    ASSERT_TRUE(hl);
    // The half-life ends at 87, four columns left of the parent line at 91.
    EXPECT_DOUBLE_EQ(hl->p.x + hl->width, 87);
    EXPECT_EQ(hl->p.y, t + 35);
    EXPECT_EQ(r->text("5+")->p, (Point{93, t + 25}));
    // The energy ends at 209, two columns left of the line's end at 211.
    EXPECT_DOUBLE_EQ(r->text("0.0")->p.x + r->text("0.0")->width, 209);
    // Branching and Q-value, minus signs as true minus signs.
    std::string box_text;
    for (const Record& rec : r->canvas.texts())
        if (rec.color == kParentTextColour) box_text += rec.shown;
    // Box texts in drawing order; the minus signs are the true minus sign, not a hyphen.
    EXPECT_EQ(box_text, "5+0.01925.28 d%β− = 100Qβ− = 2822.8");
    // The parent nuclide: mass and charge right-aligned at 136, N after Co.
    const Record* co = r->text("Co");
    ASSERT_TRUE(co);
    EXPECT_EQ(co->p, (Point{136, t + 57}));
    EXPECT_EQ(co->color, kParentNuclideColour);
    EXPECT_DOUBLE_EQ(r->text("60")->p.x + r->text("60")->width, 136);
    EXPECT_EQ(r->text("27")->p.y, t + 65);
    // N = 33 starts one column right of the element's end, on the same row as Z = 27.
    EXPECT_EQ(r->text("33")->p, (Point{136 + co->width + 1, t + 65}));
    // Beta-minus feeding arrows B at x1, decay values at x7 = x1 - 180.
    const SchemeLayout& L = r->L();
    const double y = r->row(L.placed_of(1));
    // The beta-minus arrow comes from the upper left: 4 columns left and 13 rows up of (x1, y).
    EXPECT_EQ(r->lines_between({L.col.x1 - 4.0, y - 13}, {double(L.col.x1), y}).size(), 1u);
    EXPECT_EQ(r->text("1492")->p, (Point{double(L.col.x7), y + 3}));
    EXPECT_EQ(r->text("14.70")->p, (Point{L.col.x7 + 120.0, y + 3}));
}

TEST(LevelSchemeDrawing, ColumnHandlesOnScreenOnly) {
    for (const bool printer : {false, true}) {
        SCOPED_TRACE(printer);
        auto r = draw(gamma_set(), {}, {}, printer);
        const SchemeLayout& L = r->L();
        const double row = r->row(-20);
        // Handles at x2, x4 and x6 run from 6 rows above to 5 rows below the row of height -20;
        // the printer surface must draw none.
        for (const int x : {L.col.x2, L.col.x4, L.col.x6})
            EXPECT_EQ(r->lines_between({double(x), row - 6}, {double(x), row + 5}).size(), printer ? 0u : 1u);
    }
}

TEST(LevelSchemeDrawing, NuclideUnderTheScheme) {
    auto r = draw(gamma_set());
    const SchemeLayout& L = r->L();
    // The nuclide is centred on half of x8, at height -31 (two 13-row lines plus 5) under the
    // scheme; A sits 13 rows above Z.
    const double c = L.col.x8 / 2, row = r->row(-(2 * 13 + 5));
    const Record* A = r->text("60");
    const Record* Z = r->text("28");
    const Record* el = r->text("Ni");
    ASSERT_TRUE(A && Z && el);
    EXPECT_DOUBLE_EQ(A->p.x + A->width, c);
    EXPECT_EQ(A->p.y, row - 13);
    EXPECT_DOUBLE_EQ(Z->p.x + Z->width, c);
    EXPECT_EQ(Z->p.y, row);
    EXPECT_EQ(el->p, (Point{c, row - 6}));
    EXPECT_EQ(el->font.pixel_height, 17);
    EXPECT_EQ(el->font.weight, 700);
}

// ---------------------------------------------------------------------------
// Band mode

TEST(LevelSchemeDrawing, BandColumnsWithTitlesConnectorsAndSegments) {
    DataSet d("(HI,XNG)");
    d.band('A', "Ground band").band('B', "Side band").band('C', "Third band").band('D', "Empty band");
    d.level("0", "0+", "", 'A');
    d.level("100", "2+", "", 'A', true).gamma("100");
    d.level("150", "1-", "", 'B').gamma("50", true);
    d.level("250", "3-", "", 'C').gamma("250");
    // band_filter("BACD") selects four bands; band_column maps a band letter to its column, so
    // lookups need not follow the filter's order.
    auto r = draw(d, ensdf::band_filter("BACD"));
    const SchemeLayout& L = r->L();
    const SchemeColours k;
    const BandColumn& a = L.bands[static_cast<std::size_t>(L.band_column('A'))];
    const BandColumn& dcol = L.bands[static_cast<std::size_t>(L.band_column('D'))];
    // Levels: path x0 -> x1 -> x2 (ideal) -> x3 -> x4 -> x5; questionable
    // ones dotted; labels inside the column.
    const double y = r->row(a.placed[1]), yI = r->row(a.ideal[1]);
    const auto path = r->lines_between({double(a.x2), yI}, {double(a.x3), yI});
    ASSERT_EQ(path.size(), 1u);
    // In band mode a questionable level's middle is dotted rather than dashed.
    EXPECT_EQ(path[0].pen.style, LineStyle::Dotted);
    EXPECT_EQ(r->lines_between({double(a.x0), y}, {double(a.x1), y}).size(), 1u);
    const Record* e100 = r->text("100");
    ASSERT_TRUE(e100);
    EXPECT_DOUBLE_EQ(e100->p.x + e100->width, a.x5 - 3);
    EXPECT_EQ(r->text("2+")->p, (Point{a.x0 + 3.0, y - 3}));
    // The empty band says so at its left edge, 20 rows from the top.
    // (The recording surface's ascent is 0.8 of the height.)
    const Record* none = r->text(kNoLevelsText);
    ASSERT_TRUE(none);
    // The baseline is the top plus an ascent of 0.8 * 13 = 10.4, so the text sits at (x0, 30.4).
    EXPECT_EQ(none->p, (Point{double(dcol.x0), 20 + 0.8 * 13}));  // top left at (x0, 20)
    // Gamma segments in the gamma colour, dotted when questionable, with a
    // head at the end.
    int segments = 0;
    for (const GammaSegment& s : L.gdata) {
        const auto l = r->lines_between({double(s.x1), r->row(s.h1)}, {double(s.x2), r->row(s.h2)});
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].pen.color, k.gamma);
        // gdata's gamma index follows the order given: 100 is 0, the questionable 50 is 1 and 250
        // is 2.
        EXPECT_EQ(l[0].pen.style, s.gamma == 1 ? LineStyle::Dotted : LineStyle::Solid);
        ++segments;
    }
    // One segment per gamma: three.
    EXPECT_EQ(segments, 3);
    // Titles centred above their column's top level.
    const Record* title = r->text("Ground band");
    ASSERT_TRUE(title);
    // The title's baseline is 50 rows above the band's highest placed level.
    EXPECT_EQ(title->p.y, r->row(a.top_placed()) - 50);
    EXPECT_GE(title->p.x, a.x0);
}

TEST(LevelSchemeDrawing, ConnectorsReachBandsFurtherAway) {
    DataSet d("(HI,XNG)");
    d.band('A', "A").band('B', "B").band('C', "C");
    d.level("0", "0+", "", 'A');
    d.level("100", "1+", "", 'B').gamma("100");  // B -> A
    d.level("200", "2+", "", 'C').gamma("100");  // C -> B
    d.level("300", "3+", "", 'C').gamma("300");  // C -> A, not a neighbour
    auto r = draw(d, ensdf::band_filter("ABC"));
    const SchemeLayout& L = r->L();
    // The columns follow the filter's order, so bands[0] is A and bands[2] is C.
    ASSERT_EQ(L.selbands, "ABC");
    const BandColumn& a = L.bands[0];
    const BandColumn& c = L.bands[2];
    // Target to the left: from this column's x3 to the target's x5 (its
    // level sits at its ideal height).
    const double row = r->row(a.ideal[0]);
    const auto conn = r->lines_between({double(c.x3), row}, {double(a.x5), row});
    ASSERT_EQ(conn.size(), 1u);
    // Connectors are drawn in the out-of-band level colour.
    EXPECT_EQ(conn[0].pen.color, SchemeColours{}.out_band_level);
}

// ---------------------------------------------------------------------------
// Nothing to draw

TEST(LevelSchemeDrawing, MessagesWhenThereIsNothingToDraw) {
    struct Case {
        const char* what;
        DataSet data;
        std::string_view message;
        Point at;
    };
    DataSet none("ADOPTED LEVELS");
    DataSet gammas_only("ADOPTED LEVELS, GAMMAS");
    gammas_only.gamma("100").gamma("200");
    const std::vector<Case> cases = {
        // The top left of the text at the point: the baseline an ascent lower.
        {"no levels or gammas", none, kNoDataText, {10, 10 + 0.8 * 13}},
        {"gammas without levels", gammas_only, kNoLevelsText, {20, 20 + 0.8 * 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = draw(c.data);
        const Record* m = r->text(c.message);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->p, c.at);
    }
}

TEST(LevelSchemeDrawing, OnlyTheExposedRegionIsDrawn) {
    // 200 levels 50 rows apart at scale 0.5; the window shows the top.
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+");
    // Levels every 100 keV up to 19900 keV, each fed by a 100 keV gamma from the level above.
    for (int i = 1; i < 200; ++i) d.level(std::to_string(i * 100), "1+").gamma("100");
    auto e = d.build();
    LevelScheme s(e.get(), {}, nullptr);
    gfx::RecordingCanvas canvas;
    s.set_client_size(900, 600);
    s.prepare(canvas);
    // The scale entry changes the layout, so prepare runs again before scrolling and painting.
    s.set_scale_entry(50);
    s.prepare(canvas);
    s.scroll_to(0, 0);
    canvas.clear();
    s.paint(canvas, {0, 0, 900, 600});
    const std::size_t window = canvas.records().size();
    canvas.clear();
    s.paint(canvas, {0, 0, 900, 60});
    // A strip a tenth as tall must record fewer than half as many drawing calls as the whole
    // window.
    EXPECT_LT(canvas.records().size(), window / 2);
    for (const Record& t : canvas.texts()) {
        if (t.font.escapement == 0 && t.font.weight == 400) {
            // Upright normal-weight labels drawn for the strip may start at most 40 rows below its
            // bottom edge.
            EXPECT_LT(t.p.y, 60 + 40) << t.shown;
        }
    }
}

TEST(LevelSchemeDrawing, GammaLabelsReachIntoAStripAboveTheirStart) {
    // A label rises at 45 degrees from its gamma's start: a strip ending 30
    // rows above the start row still shows part of it, so it is drawn.
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+").level("1234.567", "2+").gamma("1234.567");
    auto r = draw(d);
    const Record* full = r->gamma_label("1234.567");
    ASSERT_NE(full, nullptr);
    // The label starts 3 rows above its gamma's start, so this recovers the start row.
    const double start = full->p.y + 3;
    for (const double above : {30.0, 10.0}) {
        SCOPED_TRACE(above);
        r->canvas.clear();
        // Strips end 30 and 10 rows above the start; the rising label still reaches into both, so
        // both must draw it.
        r->s->paint(r->canvas, {0, 0, 1200, start - above});
        EXPECT_NE(r->gamma_label("1234.567"), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Text runs

TEST(LevelSchemeDrawing, TextRunsSetSignsAndExponents) {
    struct Case {
        const char* text;
        std::vector<std::string> shown;
        std::vector<double> raise;  // rows above the baseline, per piece
    };
    const std::vector<Case> cases = {
        {"1.2E+3", {"1.2", "×", "10", "3"}, {0, 0, 0, 4}},
        {"4.5e-2 s", {"4.5", "×", "10", "−", "2 s"}, {0, 0, 0, 4, 4}},
        {"GE 5", {"≥", " 5"}, {0, 0}},
        {"LE 5", {"≤", " 5"}, {0, 0}},
        {"GT 5 LT 6 AP 7", {"> 5 < 6 ~ 7"}, {0}},
        {"5-", {"5", "−"}, {0, 0}},
        {"keV", {"keV"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gfx::RecordingCanvas canvas;
        WidthCache widths(canvas);
        const gfx::Font text = box_font(), sym = box_symbol_font();
        // The symbol font is given separately because signs such as × and ≥ are set in it.
        RunWriter w(canvas, widths, sym, 13);
        const double end = w.draw(10, 100, {{c.text, &text}});
        std::vector<std::string> shown;
        std::vector<double> raise;
        double x = 10;
        for (const Record& t : canvas.texts()) {
            shown.push_back(t.shown);
            // Raise is measured from the baseline at row 100, so a piece drawn at row 96 counts as
            // raised by 4.
            raise.push_back(100 - t.p.y);
            EXPECT_DOUBLE_EQ(t.p.x, x);
            x += t.width;
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(raise, c.raise);
        EXPECT_DOUBLE_EQ(end, x);
        // width must equal what draw covers, so layout can measure text without drawing it.
        EXPECT_DOUBLE_EQ(w.width({{c.text, &text}}), x - 10);
    }
}

TEST(LevelSchemeDrawing, ShiftedRunsStartWhereThePreviousEnded) {
    gfx::RecordingCanvas canvas;
    WidthCache widths(canvas);
    const gfx::Font text = box_font(), sym = box_symbol_font();
    RunWriter w(canvas, widths, sym, 13);
    // The third and fourth fields shift a piece by columns and rows from where the one before it
    // ended.
    w.draw(0, 50, {{"E", &text}, {"b", &sym, 0, 4}, {"-", &sym, 1, 2}, {"(keV)", &text}});
    const auto t = canvas.texts();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].p, (Point{0, 50}));
    // On the recording surface each of these one-character pieces is 7 columns wide, so the second
    // piece starts at 7, moved 4 rows by its shift.
    EXPECT_EQ(t[1].p, (Point{7, 54}));
    EXPECT_EQ(t[2].p, (Point{7 + 7 + 1, 52}));
    // The fourth piece starts at 21, not 22: the one-column shift of the third piece moves only
    // that piece, not where the next begins.
    EXPECT_EQ(t[3].p, (Point{7 + 7 + 7, 50}));
}

}  // namespace
}  // namespace kestrova::levelscheme
