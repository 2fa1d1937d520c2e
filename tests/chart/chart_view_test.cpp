// The chart window's plain side: geometry and zoom, box colours, labels,
// legend, hit tests, decay chains.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "chart/chart.hpp"
#include "chart/chart_view.hpp"
#include "chart/decay_chain.hpp"
#include "chart/legend.hpp"
#include "chart_fixture.hpp"
#include "gfx/recording_canvas.hpp"

namespace kestrova::chart {
namespace {

using gfx::RecordingCanvas;

// A chart of hand-made nuclides with values 0..k-1 binned over 15 bins.
Chart small_chart(std::initializer_list<std::pair<int, int>> nuclides) {
    Chart c;
    int k = 0;
    for (const auto& [a, z] : nuclides) {
        auto& n = c.AddNuclide(a, z, ElementLabel(z));
        // Only the first line "V=k" feeds the colouring; it is also the data line drawn in a box
        // wide enough for it.
        n.lines = {"V=" + std::to_string(k), "second line", "third"};
        ++k;
    }
    c.params.coloraccordingto = "V";
    c.params.has_colour = true;
    c.ComputeValues();
    c.ComputeBins();
    return c;
}

bool has_text(const RecordingCanvas& canvas, const std::string& text) {
    // Exact whole-string match against every recorded text.
    for (const auto& r : canvas.texts())
        if (r.text == text) return true;
    return false;
}

TEST(ChartGeometry, XyscaleSizesAndRanges) {
    Chart c = small_chart({{4, 2}, {208, 82}});
    // nmax is 208 - 82 = 126 neutrons and zmax is 82, both from 208Pb.
    ASSERT_EQ(c.nmax, 126);
    ASSERT_EQ(c.zmax, 82);
    ChartView v(c);
    v.xyscale(80, 80, 1600, 1000);
    // The margin is three boxes, 3 * 80 = 240, on each side.
    EXPECT_EQ(v.mx(), 240);
    // (126 + 1) * 80 + 480 = 10640 wide: 10640 - 1600 over 80 boxes, plus one.
    EXPECT_EQ(v.x_range(), (10640 - 1600) / 80 + 1);
    EXPECT_EQ(v.xmax(), v.x_range() * 80 + 1600);
    // Height (82 + 1) * 80 + 480 = 7120. Then (7120 - 1000) / 80 = 76 in integer division, so
    // y_range is 77.
    EXPECT_EQ(v.y_range(), ((82 + 1) * 80 + 480 - 1000) / 80 + 1);
    // A window larger than the chart: no scrolling, the drawing fills it.
    v.xyscale(10, 10, 5000, 5000);
    EXPECT_EQ(v.x_range(), 0);
    EXPECT_EQ(v.xmax(), 5000);
    // The legend found outside went back to its default place.
    EXPECT_EQ(c.legend_box[0], 5000 - 250);
    EXPECT_EQ(c.legend_box[2], -1);
    // The title box is placed at x = 200 in the same rescale.
    EXPECT_EQ(c.title_box[0], 200);
}

TEST(ChartGeometry, ZoomStepsAndLimits) {
    Chart c = small_chart({{4, 2}, {208, 82}});
    ChartView v(c);
    v.xyscale(80, 80, 1600, 1000);
    v.zoom_in();
    // Zoom In multiplies the box by 1.5, giving 80 to 120. Zoom Out divides it, so 80 / 1.5 = 53.3
    // is truncated to 53.
    EXPECT_EQ(v.dx(), 120);
    v.xyscale(80, 80, 1600, 1000);
    v.zoom_out();
    EXPECT_EQ(v.dx(), 53);
    EXPECT_EQ(c.box_w, 53);  // saved with the chart
    // Ten Zoom Outs from 80 once reached 0.
    for (int i = 0; i < 10; ++i) v.zoom_out();
    // From 53 the steps go 35, 23, 15, 10, 6, 4, 2, 1, and then the box stays at 1.
    EXPECT_EQ(v.dx(), 1);
    EXPECT_EQ(v.dy(), 1);
    // ... and Zoom In leaves boxes of 1 again.
    v.zoom_in();
    // 1 * 1.5 would truncate back to 1, so Zoom In must still grow a box of 1 to 2.
    EXPECT_EQ(v.dx(), 2);
    v.zoom_in();
    EXPECT_EQ(v.dx(), 3);
    // Zoom In in a window of no height keeps boxes of at least 1.
    v.xyscale(80, 80, 1600, 0);
    v.zoom_in();
    EXPECT_GE(v.dy(), 1);
    EXPECT_EQ(v.dx(), 120);
    // Set scale: capped at the window, raised to 1, unchanged means nothing.
    v.xyscale(80, 80, 1600, 1000);
    // set_scale returns whether the scale changed. A width of 5000 is capped at the 1600 window
    // and a height of 0 is raised to 1.
    EXPECT_FALSE(v.set_scale(80, 80));
    EXPECT_TRUE(v.set_scale(5000, 0));
    EXPECT_EQ(v.dx(), 1600);
    EXPECT_EQ(v.dy(), 1);
}

TEST(ChartGeometry, ZoomSequencePaintsAndHitsAtEverySize) {
    Chart c = small_chart({{1, 0}, {1, 1}, {4, 2}, {60, 27}, {208, 82}, {238, 92}});
    ChartView v(c);
    v.xyscale(80, 80, 1600, 1000);
    RecordingCanvas canvas;
    // check paints the window and the navigation picture, then hits the centre of 60Co's box.
    // box_rect takes the neutron number, 60 - 27 = 33, and Z, and the hit must return that
    // nuclide.
    auto check = [&] {
        canvas.clear();
        v.paint(canvas, {0, 0, 1600, 1000});
        v.paint_navigation(canvas, 200, 150);
        const gfx::Rect box = v.box_rect(60 - 27, 27);
        const ChartNuclide* n = v.nuclide_at({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->a, 60);
    };
    // Twenty steps each way reach the smallest box and grow back, checking paint and hit at every
    // size on the way.
    for (int i = 0; i < 20; ++i) {
        v.zoom_out();
        check();
    }
    for (int i = 0; i < 20; ++i) {
        v.zoom_in();
        check();
    }
    EXPECT_GE(v.dx(), 1);
}

TEST(ChartGeometry, AWindowStartsWithTheChartsBoxSizeAtRowZero) {
    Chart c = small_chart({{4, 2}, {208, 82}});
    c.box_w = 30;
    c.box_h = 25;
    ChartView v(c);
    v.resize(800, 600);
    EXPECT_EQ(v.dx(), 30);
    EXPECT_EQ(v.dy(), 25);
    // scroll_y at y_range is the bottom of the scroll range, where row Z = 0 is shown.
    EXPECT_EQ(v.scroll_y(), v.y_range());
    EXPECT_EQ(v.scroll_x(), 0);
}

TEST(ChartGeometry, ZoomKeepsTheCentre) {
    Chart c = small_chart({{4, 2}, {208, 82}, {260, 100}});
    ChartView v(c);
    v.xyscale(40, 40, 800, 600);
    v.scroll_to(60, 20);
    // Converts the window centre to chart coordinates, then to box units: N from the left margin
    // and Z from the bottom, since y grows downward.
    auto centre = [&] {
        const gfx::Point p = v.to_chart({400, 300});
        return std::pair<double, double>{(p.x - v.mx()) / v.dx(), (v.ymax() - p.y - v.my()) / v.dy()};
    };
    const auto before = centre();
    v.zoom_in();
    const auto after = centre();
    // After a 1.5 zoom the centred nuclide may move by less than one box.
    EXPECT_NEAR(after.first, before.first, 1.0);
    EXPECT_NEAR(after.second, before.second, 1.0);
}

TEST(ChartColours, BinsHeldToTheTableAndUndefinedValues) {
    Chart c;
    ChartNuclide n;
    const gfx::Color undefined{242, 242, 242};
    const auto& col = c.color.colour;
    struct Case {
        double value;
        int index;
        gfx::Color want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The bin index is clamped to the table, so -7 uses entry 0 and 99 uses entry 15. Any
    // undefined, NaN or infinite value gets the grey whatever its index.
    const Case cases[] = {
        {1.0, 3, gfx::rgb(col[3].r, col[3].g, col[3].b)},
        {1.0, -7, gfx::rgb(col[0].r, col[0].g, col[0].b)},
        {1.0, 99, gfx::rgb(col[15].r, col[15].g, col[15].b)},
        {kUndefined, 3, undefined},
        {std::nan(""), 3, undefined},
        {inf, 3, undefined},
        {-inf, 3, undefined},
    };
    for (const auto& k : cases) {
        n.value = k.value;
        n.colour_index = k.index;
        EXPECT_EQ(BoxColour(c.color, n), k.want) << k.value << " bin " << k.index;
    }
    // nbin out of range in a hand-edited scheme still names an entry.
    c.color.nbin = 40;
    n.value = kUndefined;
    EXPECT_EQ(BoxColour(c.color, n), gfx::rgb(col[15].r, col[15].g, col[15].b));
}

TEST(ChartColours, LabelTextWhiteOnDarkFills) {
    // The darkest ramp colour gets white text and the lightest gets black; a strong blue still
    // gets black.
    EXPECT_EQ(LabelColour(gfx::rgb(42, 21, 64)), gfx::kWhite);
    EXPECT_EQ(LabelColour(gfx::rgb(207, 159, 112)), gfx::kBlack);
    EXPECT_EQ(LabelColour(gfx::rgb(0, 0, 230)), gfx::kBlack);
}

TEST(ChartLabels, TodaysElementNamesInRowsAndBoxes) {
    struct Case {
        int z;
        const char* symbol;
    } const cases[] = {{0, "n"},    {1, "H"},    {82, "Pb"},  {104, "Rf"}, {105, "Db"}, {107, "Bh"},
                       {109, "Mt"}, {110, "Ds"}, {111, "Rg"}, {118, "Og"}, {500, "500"}};
    // Past the table the Z is written as a number, so 500 gives "500".
    for (const auto& k : cases) EXPECT_EQ(ElementLabel(k.z), k.symbol) << k.z;

    Chart c = small_chart({{262, 105}, {264, 107}, {294, 118}, {263, 105}, {265, 107}, {293, 118}});
    ChartView v(c);
    // Boxes of 80 in a 20000 window leave room for every label. The box labels "262Db" and the
    // like and the bare symbols must appear, while old names and numeric fallbacks must not.
    v.xyscale(80, 80, 20000, 20000);
    RecordingCanvas canvas;
    v.paint(canvas, {0, 0, 20000, 20000});
    for (const char* text : {"262Db", "264Bh", "294Og", "Db", "Bh", "Og"}) EXPECT_TRUE(has_text(canvas, text)) << text;
    for (const char* text : {"Ha", "Ns", "105", "107", "118"}) EXPECT_FALSE(has_text(canvas, text)) << text;
}

TEST(ChartPainting, LabelsOnlyWhereTheyFit) {
    Chart c = small_chart({{206, 82}, {207, 82}, {208, 82}, {209, 83}});
    ChartView v(c);
    RecordingCanvas canvas;
    v.xyscale(80, 80, 20000, 20000);
    v.paint(canvas, {0, 0, 20000, 20000});
    EXPECT_TRUE(has_text(canvas, "208Pb"));
    EXPECT_TRUE(has_text(canvas, "V=2"));  // its first data line
    canvas.clear();
    // At box size 20 neither the nuclide label nor its data line is drawn.
    v.xyscale(20, 20, 20000, 20000);
    v.paint(canvas, {0, 0, 20000, 20000});
    EXPECT_FALSE(has_text(canvas, "208Pb"));
    EXPECT_FALSE(has_text(canvas, "V=2"));
    // Hidden data: labels stay, lines go.
    canvas.clear();
    v.xyscale(80, 80, 20000, 20000);
    v.hide_data = true;
    v.paint(canvas, {0, 0, 20000, 20000});
    EXPECT_TRUE(has_text(canvas, "208Pb"));
    EXPECT_FALSE(has_text(canvas, "V=2"));
}

TEST(ChartPainting, BoxesFilledWithTheirBinColour) {
    Chart c = small_chart({{206, 82}, {207, 82}, {208, 82}});
    // Making 207Pb undefined and rebinning must turn its fill grey while the others keep their
    // bins.
    c.FindNuclide(207, 82)->value = kUndefined;
    c.ComputeBins();
    ChartView v(c);
    v.xyscale(80, 80, 20000, 20000);
    RecordingCanvas canvas;
    v.paint(canvas, {0, 0, 20000, 20000});
    for (int a : {206, 207, 208}) {
        const ChartNuclide* n = c.FindNuclide(a, 82);
        const gfx::Rect box = v.box_rect(n->n(), 82);
        bool found = false;
        // A box counts as filled only by a FillRect exactly on its box_rect, in the colour
        // BoxColour gives.
        for (const auto& r : canvas.records())
            if (r.kind == RecordingCanvas::Kind::FillRect && r.rect == box) {
                EXPECT_EQ(r.color, BoxColour(c.color, *n)) << a;
                found = true;
            }
        EXPECT_TRUE(found) << a;
    }
    EXPECT_EQ(BoxColour(c.color, *c.FindNuclide(207, 82)), gfx::rgb(242, 242, 242));
}

TEST(ChartHits, NuclideTitleAndLegend) {
    Chart c = small_chart({{1, 0}, {4, 2}, {60, 27}, {208, 82}});
    c.FindNuclide(4, 2)->value = kUndefined;
    c.ComputeBins();
    ChartView v(c);
    // Boxes of 20 in a 6000 window keep the whole chart, title and legend on screen without
    // scrolling.
    v.xyscale(20, 20, 6000, 6000);
    RecordingCanvas canvas;
    v.paint(canvas, {0, 0, 6000, 6000});

    const gfx::Rect box = v.box_rect(33, 27);
    // One pixel inside the bottom-left corner of 60Co's box, at N = 33.
    ChartHit h = v.hit({box.left + 1, box.bottom - 1});
    EXPECT_EQ(h.kind, ChartHit::Kind::Nuclide);
    EXPECT_EQ(h.a, 60);
    EXPECT_EQ(h.z, 27);
    // Just outside the neutron's box, in the left margin: nothing.
    const gfx::Rect neutron = v.box_rect(1, 0);
    EXPECT_EQ(v.hit({neutron.left - 1, neutron.top + 1}).kind, ChartHit::Kind::None);
    EXPECT_EQ(v.hit({neutron.left - v.dx() - 1, neutron.top + 1}).kind, ChartHit::Kind::None);
    // Just below it, in the bottom margin: not the neutron (Z rounds down, not toward 0).
    EXPECT_EQ(v.hit({neutron.left + 2, neutron.bottom + 1}).kind, ChartHit::Kind::None);
    EXPECT_EQ(v.hit({neutron.left + 2, neutron.bottom - 1}).kind, ChartHit::Kind::Nuclide);

    const gfx::Rect t = v.title_rect();
    EXPECT_EQ(v.hit({t.left + 1, t.top + 1}).kind, ChartHit::Kind::Title);

    // 4He is undefined, so the legend has nbin + 1 entries, the last being "Undef.".
    ASSERT_EQ(v.legend_hits.entries, c.color.nbin + 1);  // with "Undef."
    for (int i : {0, 7, c.color.nbin}) {
        const gfx::Rect& r = v.legend_hits.colour[static_cast<std::size_t>(i)];
        h = v.hit({r.left + 1, r.top + 1});
        EXPECT_EQ(h.kind, ChartHit::Kind::LegendColour) << i;
        EXPECT_EQ(h.index, i);
    }
    // A bin's label gives LegendLabel with that bin's index, while the undefined entry's label
    // falls back to plain Legend.
    const gfx::Rect& label = v.legend_hits.label[3];
    h = v.hit({label.left + 2, (label.top + label.bottom) / 2});
    EXPECT_EQ(h.kind, ChartHit::Kind::LegendLabel);
    EXPECT_EQ(h.index, 3);
    // The undefined entry's label is not a bin to edit.
    const gfx::Rect& undef = v.legend_hits.label[static_cast<std::size_t>(c.color.nbin)];
    EXPECT_EQ(v.hit({undef.left + 2, (undef.top + undef.bottom) / 2}).kind, ChartHit::Kind::Legend);
}

TEST(ChartLegend, LabelsEntriesAndColumns) {
    Chart c;
    ChartColor& cc = c.color;
    cc.AutoChartColor(0, 14, {});
    // With centrals shown a label is the central value; with show_central off, bin 0 reads as its
    // range "(0,0.5)".
    EXPECT_EQ(LegendLabel(cc, 3), "3");
    EXPECT_EQ(LegendLabel(cc, cc.nbin), "Undef.");
    cc.show_central = false;
    cc.AutoChartColor(0, 14, {});
    EXPECT_EQ(LegendLabel(cc, 0), "(0,0.5)");
    // Without colouring the title is "number of data found"; with colouring it is the key being
    // coloured by.
    EXPECT_EQ(LegendTitle(c), "number of data found");
    c.params.coloraccordingto = "LogT";
    c.params.has_colour = true;
    EXPECT_EQ(LegendTitle(c), "LogT");

    RecordingCanvas canvas;
    LegendHits hits;
    struct Case {
        int undefined;
        bool hide;
        int entries;
    } const cases[] = {{0, false, 15}, {3, false, 16}, {3, true, 15}};
    for (const auto& k : cases) {
        cc.undefined_count = k.undefined;
        cc.hide_out_of_range = k.hide;
        int right = -1;
        canvas.clear();
        // right goes in as -1 and must come back as the legend's right edge. The entries must fit
        // between top 100 and bottom 100 + 12 * 20 = 340.
        PaintLegend(canvas, c, 100, 100, 20, 20, right, 100 + 12 * 20, hits);
        EXPECT_EQ(hits.entries, k.entries);
        EXPECT_EQ(has_text(canvas, "Undef."), k.entries == 16);
        EXPECT_GT(right, 100);
    }
    // Entries 0..7 in the first column, from 8 on in the second.
    EXPECT_EQ(hits.colour[0].left, 100);
    EXPECT_EQ(hits.colour[7].left, 100);
    EXPECT_GT(hits.colour[8].left, hits.label[7].right);
    EXPECT_EQ(hits.colour[8].top, hits.colour[0].top);
}

TEST(ChartLegend, RangeTextsAreWhole) {
    // The colour dialog shows the range with these; 12 characters were cut.
    EXPECT_EQ(FormatG(-1.23456789e-05), "-1.23457e-05");
    // "-1.23457e+100" is 13 characters.
    EXPECT_EQ(FormatG(-1.23456789e+100), "-1.23457e+100");
    // The text must read back as the same six-digit value.
    EXPECT_EQ(std::stod(FormatG(-1.23456789e-05)), -1.23457e-05);
}

TEST(ChartFonts, SizesHeldToTheirLimits) {
    Chart c;
    ChartView v(c);
    // Each setter returns whether the size changed. The id font is raised from 0 to 1, the title
    // font is capped from 100 to 90, and the legend font is raised from 2 to 5.
    EXPECT_TRUE(v.set_id_font_size(0));
    EXPECT_EQ(c.font_size, 1);
    EXPECT_TRUE(v.set_title_font_size(100));
    EXPECT_EQ(c.title_font_size, 90);
    // Changing the title font also resets title_box[2] to -1.
    EXPECT_EQ(c.title_box[2], -1);
    EXPECT_FALSE(v.set_title_font_size(90));
    EXPECT_TRUE(v.set_legend_font_size(2));
    EXPECT_EQ(c.legend_font_size, 5);
}

TEST(ChartPainting, HandEditedSizesAndBinsPaintSafely) {
    // Chart files are edited by hand: sizes, boxes and bins out of range.
    const char* inits[] = {
        "BoxSize(0,0)\nFontSize(0)\nDataFontSize(0)\n",
        "BoxSize(-5,100000)\nTitleBox(-100,-100,99999999,99999999)\nLegendBox(99999999,-7,-1,5)\n",
        "NumberOfBin(99)\nColor15(1,2,3,1,2,3)\nColor99(1,2,3,1,2,3)\nHideOutOfRange\n",
        "NumberOfBin(-3)\nColorSheme(2)\nColorUnit(1e30)\nLegendFontSize(1000)\nLegendTitleFontSize(0)\n",
        "BoxSize(1,1)\nLegendBox(1,1,2,2)\nTitleFontSize(90)\n",
    };
    for (const char* init : inits) {
        Chart c;
        CollectingSink sink;
        ReadChartText(std::string("TITLE: t\nINIT:\n") + init +
                          "END INIT\nCHART:\n1n (Z=0):V=1\n4He(Z=2):V=2\n60Co(Z=27):V=nan\n208Pb(Z=82):V=1e300\n"
                          "300Xx(Z=120):V=-5\nEND CHART\n",
                      c, sink);
        c.params.coloraccordingto = "V";
        c.params.has_colour = true;
        c.ComputeValues();
        c.ComputeBins();
        for (auto& chain : c.chains)
            for (auto& n : chain) n.colour_index += 1000;  // a stale or damaged bin
        ChartView v(c);
        RecordingCanvas canvas;
        // The 0 by 0 and 1 by 1 windows are included, and the paint rectangle is held to at least
        // 1 by 1.
        for (const auto& [w, h] : {std::pair{1600, 1000}, std::pair{0, 0}, std::pair{1, 1}}) {
            v.xyscale(c.box_w, c.box_h, w, h);
            v.paint(canvas, {0, 0, double(std::max(w, 1)), double(std::max(h, 1))});
            v.paint_all(canvas);
            v.paint_navigation(canvas, 100, 60);
            v.zoom_in();
            v.zoom_out();
            // Sweeps hits from 50 left of the drawing to 50 past xmax, in steps of the box width
            // but at least 7.
            for (double x = -50; x < v.xmax() + 50; x += std::max(v.dx(), 7)) (void)v.hit({x, v.ymax() / 2.0});
        }
        EXPECT_GE(v.dx(), 1) << init;
        EXPECT_GE(v.dy(), 1) << init;
        // No text record may be empty, whatever the sizes.
        for (const auto& r : canvas.records())
            if (r.kind == RecordingCanvas::Kind::Text) {
                EXPECT_FALSE(r.text.empty());
            }
    }
}

// ---- decay chains

Chart linked_chart() {
    // 220 -a-> 216 -a-> 212 (no alpha daughter); 100 and 101 name each
    // other as beta parent and daughter.
    Chart c;
    auto add = [&](int a, int z) -> ChartNuclide& { return c.AddNuclide(a, z, ElementLabel(z)); };
    // Links are written as A * 1000 + Z, so 216084 is 216Po.
    add(220, 86).adau = 216084;
    add(216, 84).adau = 212082;
    add(212, 82);
    auto& x = add(100, 40);
    auto& y = add(100, 41);
    c.FindNuclide(100, 40)->bdau = 100041;
    c.FindNuclide(100, 41)->bpar = 100040;
    c.FindNuclide(100, 41)->bdau = 100040;  // a loop: each the other's daughter
    c.FindNuclide(100, 40)->bpar = 100041;
    (void)x;
    (void)y;
    return c;
}

TEST(DecayChains, AlphaDaughtersStartMiddleEnd) {
    Chart c = linked_chart();
    DecayChains d;
    d.mask = kAlphaDaughter;
    // Click returns true for a nuclide in the chart. The start carries kChainStart with its link
    // bit, and the end carries only kChainEnd.
    ASSERT_TRUE(d.Click(c, 220, 86));
    EXPECT_EQ(d.marks(220, 86), kChainStart | kAlphaDaughter);
    EXPECT_EQ(d.marks(216, 84), kAlphaDaughter);
    EXPECT_EQ(d.marks(212, 82), kChainEnd);
    // No nuclide has A = 999 and Z = 1, so Click returns false.
    EXPECT_FALSE(d.Click(c, 999, 1));
}

TEST(DecayChains, LoopsEndAndChainsAddUp) {
    Chart c = linked_chart();
    DecayChains d;
    d.mask = kDaughters | kParents;
    ASSERT_TRUE(d.Click(c, 100, 40));  // would recurse without end
    EXPECT_TRUE(d.marks(100, 41) & kBetaDaughter);
    EXPECT_TRUE(d.marks(100, 41) & kBetaParent);
    EXPECT_EQ(d.marks(220, 86), 0);
    // With reset off a new click adds to the marks; with reset on it clears the old chain first.
    d.reset = false;
    d.mask = kAlphaDaughter;
    d.Click(c, 220, 86);
    EXPECT_NE(d.marks(100, 40), 0);  // the first chain stays
    EXPECT_NE(d.marks(212, 82), 0);
    d.reset = true;
    d.Click(c, 220, 86);
    EXPECT_EQ(d.marks(100, 40), 0);
}

// A chain is outlined (red start, black middle, blue end); every box keeps
// its bin colour and its label colour.
TEST(DecayChains, OutlinesStartRedLinksAndEndBlueKeepingTheColours) {
    Chart c = linked_chart();
    // Only 216Po gets a value, in bin 0 coloured (200, 180, 20); the other two stay undefined.
    c.FindNuclide(216, 84)->value = 1;
    c.color.nbin = 2;
    c.color.lower[0] = 0;
    c.color.upper[0] = 2;
    c.color.colour[0] = Rgb{200, 180, 20};
    c.FindNuclide(216, 84)->colour_index = 0;
    ChartView v(c);
    v.xyscale(40, 40, 20000, 20000);
    v.decay_mode = true;
    v.chains.mask = kAlphaDaughter;
    v.chains.Click(c, 220, 86);
    RecordingCanvas canvas;
    v.paint(canvas, {0, 0, 20000, 20000});
    auto fill_of = [&](int a, int z) {
        const gfx::Rect box = v.box_rect(a - z, z);
        // (1, 2, 3) is a sentinel meaning no fill was found; the last FillRect on the box wins.
        gfx::Color col{1, 2, 3};
        for (const auto& r : canvas.records())
            if (r.kind == RecordingCanvas::Kind::FillRect && r.rect == box) col = r.color;
        return col;
    };
    // The heavy outline drawn inside the box.
    auto outline_of = [&](int a, int z) {
        const gfx::Rect box = v.box_rect(a - z, z);
        gfx::Color col{1, 2, 3};
        for (const auto& r : canvas.records())
            if (r.kind == RecordingCanvas::Kind::Rect && r.pen.width > 1 && r.rect.left > box.left &&
                r.rect.right < box.right && r.rect.top > box.top && r.rect.bottom < box.bottom)
                col = r.pen.color;
        return col;
    };
    const gfx::Color undefined = BoxColour(c.color, *c.FindNuclide(220, 86));
    EXPECT_EQ(fill_of(220, 86), undefined);
    EXPECT_EQ(fill_of(216, 84), gfx::rgb(200, 180, 20));
    EXPECT_EQ(fill_of(212, 82), undefined);
    EXPECT_EQ(outline_of(220, 86), gfx::rgb(255, 0, 0));
    EXPECT_EQ(outline_of(216, 84), gfx::rgb(0, 0, 0));
    EXPECT_EQ(outline_of(212, 82), gfx::rgb(0, 0, 255));
    EXPECT_EQ(outline_of(100, 40), gfx::rgb(1, 2, 3));  // not in the chain
    int arrows = 0;
    for (const auto& r : canvas.records())
        if (r.kind == RecordingCanvas::Kind::FillPolygon && r.color == gfx::rgb(0, 255, 100)) ++arrows;
    EXPECT_EQ(arrows, 2);
}

// The chain of the default decay database, against a plain walk of the
// same links.
std::set<std::pair<int, int>> walk(const Chart& c, int a, int z, std::uint8_t mask) {
    // seen starts with the clicked nuclide, and the walk is depth-first from a stack.
    std::set<std::pair<int, int>> seen{{a, z}}, done;
    std::vector<std::pair<int, int>> todo{{a, z}};
    while (!todo.empty()) {
        const auto cur = todo.back();
        todo.pop_back();
        const ChartNuclide* n = c.FindNuclide(cur.first, cur.second);
        if (!n) continue;
        // Tries each of the six link bits from 0x01 to 0x20 that the mask selects.
        for (std::uint8_t d = 1; d <= 0x20; d = static_cast<std::uint8_t>(d << 1)) {
            if (!(mask & d)) continue;
            const int link = DecayLink(*n, d);
            // Links of 0 or below and links to nuclides absent from the chart are skipped, and
            // each link is decoded back to A and Z.
            if (link <= 0 || !c.FindNuclide(link / 1000, link % 1000)) continue;
            if (seen.insert({link / 1000, link % 1000}).second) todo.push_back({link / 1000, link % 1000});
        }
    }
    return seen;
}

TEST(DecayChains, DefaultDecayDatabase) {
    Chart c;
    // The test is skipped, not failed, when the bundled half-life chart cannot be opened.
    if (!test::open_half_life_with_values(c)) GTEST_SKIP() << "the bundled half-life chart cannot be opened";
    ASSERT_TRUE(c.decay_db);
    struct Case {
        int a, z;
        std::uint8_t mask;
    } const cases[] = {{238, 92, kDaughters}, {60, 27, kDaughters | kParents}, {60, 27, kParents}};
    for (const auto& k : cases) {
        DecayChains d;
        d.mask = k.mask;
        ASSERT_TRUE(d.Click(c, k.a, k.z));
        std::set<std::pair<int, int>> marked;
        for (const auto& p : d.Marked()) marked.insert(p);
        // Every nuclide reached is marked; an end mark alone is on reached ones only.
        EXPECT_EQ(marked, walk(c, k.a, k.z, k.mask)) << k.a << " " << k.z;
    }
    DecayChains u;
    u.mask = kDaughters;
    u.Click(c, 238, 92);
    EXPECT_NE(u.marks(234, 90), 0);
    EXPECT_NE(u.marks(226, 88), 0);
    EXPECT_NE(u.marks(206, 82), 0);
    EXPECT_TRUE(u.marks(206, 82) & kChainEnd);  // stable: no daughter
    EXPECT_EQ(u.marks(232, 90), 0);             // the thorium series is not reached
}

}  // namespace
}  // namespace kestrova::chart
