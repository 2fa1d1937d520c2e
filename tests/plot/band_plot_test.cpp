// The band plot model on small data sets: series per band, fallbacks
// without bands, ticks, layout, drawing on the recording surface, hits and
// the axis dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../levelscheme/scheme_test_support.hpp"
#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "plot/band_plot.hpp"

namespace kestrova::plot {
namespace {

using gfx::Point;
using gfx::RecordingCanvas;
using Kind = RecordingCanvas::Kind;
using levelscheme::test::DataSet;

// Band A: 0+ 0, 2+ 100, 4+ 300, 6+ 500, 8+ 800 keV (equal slopes in the
// middle); band B: 2+ 600, 3+ 700, 4+ 850; one level in no band.
std::unique_ptr<ensdf::Ensdf> two_bands() {
    DataSet d("ADOPTED LEVELS, GAMMAS", "156DY");
    d.band('A', "K=0 ground band.  More text").band('B', "Gamma band");
    d.level("0", "0+", "", 'A').level("100", "2+", "", 'A').level("300", "4+", "", 'A');
    d.level("500", "6+", "", 'A').level("600", "2+", "", 'B').level("650", "3-", "", ' ');
    d.level("700", "3+", "", 'B').level("800", "8+", "", 'A').level("850", "4+", "", 'B');
    return d.build();
}

ensdf::SelectLevelFilter bands(const std::string& flags) { return ensdf::band_filter(flags); }

TEST(BandPlot, OneSeriesPerSelectedBand) {
    auto e = two_bands();
    BandPlot p;
    p.UpdateBand(e.get(), bands("BA"));
    ASSERT_TRUE(p.has_bands());
    ASSERT_EQ(p.series().size(), 2u);
    const Series& b = p.series()[0];
    const Series& a = p.series()[1];
    EXPECT_EQ(b.band, 'B');
    EXPECT_EQ(b.name, "Gamma band");
    EXPECT_EQ(a.name, "K=0 ground band. More text");
    // Colour: (7c, 5c, 13c) mod 256.
    EXPECT_EQ(a.colour, gfx::rgb(7 * 'A' % 256, 5 * 'A' % 256, 13 * 'A' % 256));
    EXPECT_EQ(b.colour, gfx::rgb(7 * 'B' % 256, 5 * 'B' % 256, 13 * 'B' % 256));
    EXPECT_EQ(a.levels, (std::vector<int>{0, 1, 2, 3, 7}));
    EXPECT_EQ(b.levels, (std::vector<int>{4, 6, 8}));
    ASSERT_EQ(b.y.size(), 3u);
    EXPECT_DOUBLE_EQ(*b.y[2], 850);
    EXPECT_DOUBLE_EQ(*b.x[1], 3);
    EXPECT_EQ(p.title(), "156DY:Gamma band - Plot");
    // Automatic ranges over both series.
    EXPECT_DOUBLE_EQ(p.x_axis().min, 0);
    EXPECT_DOUBLE_EQ(p.x_axis().max, 8);
    EXPECT_DOUBLE_EQ(p.y_axis().max, 850);

    EXPECT_EQ(p.x_menu(), (std::vector<std::string_view>{"Spin", "I(I+1)", "Omega", "Omega^2"}));
    EXPECT_EQ(p.y_menu(), (std::vector<std::string_view>{"Energy", "MoI1", "MoI2", "MoI12", "MoI22"}));

    // MoI2 of band A: 40, none, 40 at spins 2, 4, 6; autoscaling skips the gap.
    ASSERT_TRUE(p.set_y(YQuantity::MoI2));
    const Series& a2 = p.series()[1];
    ASSERT_EQ(a2.points(), 3u);
    EXPECT_FALSE(a2.y[1]);
    EXPECT_DOUBLE_EQ(*a2.x[2], 6);
    EXPECT_DOUBLE_EQ(*a2.y[2], 40);
}

TEST(BandPlot, WithoutBandsOneSeriesAndFallbacks) {
    auto e = two_bands();
    BandPlot p("Omega", "MoI2");
    p.UpdateBand(e.get(), ensdf::SelectLevelFilter{});
    EXPECT_FALSE(p.has_bands());
    EXPECT_EQ(p.x(), XQuantity::Spin);
    EXPECT_EQ(p.y(), YQuantity::Energy);
    ASSERT_EQ(p.series().size(), 1u);
    EXPECT_EQ(p.series()[0].band, 0);
    EXPECT_EQ(p.series()[0].colour, gfx::kBlack);
    EXPECT_EQ(p.series()[0].name, "ADOPTED LEVELS, GAMMAS");
    EXPECT_EQ(p.series()[0].points(), 9u);
    EXPECT_EQ(p.x_menu(), (std::vector<std::string_view>{"Spin", "I(I+1)"}));
    EXPECT_EQ(p.y_menu(), (std::vector<std::string_view>{"Energy"}));
    EXPECT_FALSE(p.set_x(XQuantity::Omega));
    EXPECT_FALSE(p.set_y(YQuantity::MoI1));
    EXPECT_TRUE(p.set_x(XQuantity::SpinSquared));

    // I(I+1) survives a selection without bands; a blank band string turns
    // the band selection off.
    p.UpdateBand(e.get(), bands(" A"));
    EXPECT_FALSE(p.has_bands());
    EXPECT_EQ(p.x(), XQuantity::SpinSquared);
    // The yrast line is one series too.
    p.UpdateBand(e.get(), ensdf::yrast_filter());
    ASSERT_EQ(p.series().size(), 1u);
}

TEST(BandPlot, SettingsAndCreationText) {
    auto read = [](std::string_view section, std::string_view key, std::string_view fallback) -> std::string {
        EXPECT_EQ(section, "Plot View");
        if (key == "xQuantity") return "I(I+1)";
        return std::string(fallback);
    };
    BandPlot p = BandPlot::from_settings(read);
    EXPECT_EQ(p.x(), XQuantity::SpinSquared);
    EXPECT_EQ(p.y(), YQuantity::Energy);

    auto e = two_bands();
    BandPlot q;
    q.UpdateBand(e.get(), bands("A"));
    q.set_creation_text("  Omega   MoI12 12.5 -3e1 ");
    EXPECT_EQ(q.x(), XQuantity::Omega);
    EXPECT_EQ(q.y(), YQuantity::MoI12);
    EXPECT_DOUBLE_EQ(q.intercept(), 12.5);
    EXPECT_DOUBLE_EQ(q.slope(), -30);
    // Numbers that are no numbers or overflow count as 0.
    q.set_creation_text("I(I+1) Energy x 1e999");
    EXPECT_DOUBLE_EQ(q.intercept(), 0);
    EXPECT_DOUBLE_EQ(q.slope(), 0);
}

TEST(BandPlotTicks, PlansAndLabels) {
    struct Case {
        double min, max;
        double step;
        int every;
        std::vector<std::string> labels;  // of the labelled ticks
    };
    const Case cases[] = {
        {0, 0.35, 0.02, 5, {"0.0", "0.1", "0.2", "0.3"}},
        {0, 0.1, 0.01, 2, {"0.00", "0.02", "0.04", "0.06", "0.08", "0.10"}},
        {137.77, 404.19, 10, 5, {"150", "200", "250", "300", "350", "400"}},
        {-3, 2, 0.2, 5, {"-3", "-2", "-1", "0", "1", "2"}},
        {0, 3e6, 2e5, 5, {"0.00e+00", "1.00e+06", "2.00e+06", "3.00e+06"}},
        {5, 5, 1, 1, {"5.00e+00"}},
        {0, 0, 1, 1, {"0.00e+00"}},
    };
    for (const Case& c : cases) {
        const TickPlan plan = tick_plan(c.min, c.max);
        EXPECT_NEAR(plan.step, c.step, c.step * 1e-12) << c.min << ".." << c.max;
        EXPECT_EQ(plan.label_every, c.every) << c.min << ".." << c.max;
        Axis a{c.min, c.max, 1, false};
        std::vector<std::string> labels;
        for (const Tick& t : axis_ticks(a, plan))
            if (t.labelled) labels.push_back(t.label);
        EXPECT_EQ(labels, c.labels) << c.min << ".." << c.max;
    }
    const TickPlan p = tick_plan(0, 0.35);
    EXPECT_EQ(p.decimals, 1);
    EXPECT_FALSE(p.exponent);
    EXPECT_EQ(tick_plan(0, 0.1).decimals, 2);
}

// Ranges that are not finite, or too fine for their magnitude, end in a
// bounded number of ticks instead of an endless loop.
TEST(BandPlotTicks, AnyRangeEndsInFewTicks) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double min, max;
    };
    for (const Case& c : {Case{0, inf}, Case{-inf, inf}, Case{nan, 1}, Case{-1e308, 1e308}, Case{1, 1 + 1e-15},
                          Case{1e300, 1e300 + 1e290}, Case{1e-320, 2e-320}, Case{5, 1}}) {
        const TickPlan plan = tick_plan(c.min, c.max);
        EXPECT_TRUE(std::isfinite(plan.step) && plan.step > 0) << c.min << ".." << c.max;
        const auto ticks = axis_ticks(Axis{c.min, c.max, 1, false}, plan);
        EXPECT_LE(ticks.size(), static_cast<std::size_t>(kMaxTicks)) << c.min << ".." << c.max;
        for (const Tick& t : ticks) EXPECT_TRUE(std::isfinite(t.value));
    }
    // A fixed infinite maximum makes an empty axis.
    auto e = two_bands();
    BandPlot p;
    p.UpdateBand(e.get(), bands("A"));
    p.set_range(false, 0, inf);
    RecordingCanvas c;
    p.set_client_size(500, 300);
    p.lay_out(c);
    EXPECT_DOUBLE_EQ(p.x_axis().ppu, 1);
    EXPECT_EQ(p.x_ticks().size(), 1u);
}

TEST(BandPlotLayout, PointsTicksAndAxes) {
    auto e = two_bands();
    BandPlot p;
    p.UpdateBand(e.get(), bands("A"));
    p.set_client_size(500, 300);
    RecordingCanvas c;
    p.lay_out(c);
    // Plot 500 - 181 by 300 - 121, origin at (121, 219).
    EXPECT_EQ(p.plot_width(), 319);
    EXPECT_EQ(p.plot_height(), 179);
    EXPECT_EQ(p.origin(), (Point{121, 219}));
    EXPECT_DOUBLE_EQ(p.x_axis().ppu, 319.0 / 8);
    EXPECT_DOUBLE_EQ(p.y_axis().ppu, 179.0 / 800);
    const Series& s = p.series()[0];
    // (trunc((x - xmin) px + 0.5) + mx, H - trunc((y - ymin) py + 0.5 + my))
    ASSERT_TRUE(s.screen[2]);
    EXPECT_EQ(*s.screen[2],
              (Point{121 + std::trunc(4 * 319.0 / 8 + 0.5), 300 - std::trunc(300 * 179.0 / 800 + 0.5 + 81)}));
    EXPECT_EQ(*s.screen[0], (Point{121, 219}));

    c.clear();
    p.paint(c);
    // Every point a cross of +-2 pixels in the band colour.
    const gfx::Color colour = band_colour('A');
    int crosses = 0;
    for (const auto& r : c.records())
        if (r.kind == Kind::LineTo && r.pen.color == colour &&
            r.from == Point{s.screen[2]->x - 2, s.screen[2]->y - 2} &&
            r.p == Point{s.screen[2]->x + 2, s.screen[2]->y + 2})
            ++crosses;
    EXPECT_EQ(crosses, 1);
    // The axis titles and tick labels.
    bool x_title = false, y_title = false, label_400 = false;
    for (const auto& t : c.texts()) {
        if (t.text == "I" && t.font.is_symbol() && t.font.pixel_height == 17) x_title = true;
        if (t.text == "E" && t.font.pixel_height == 17) y_title = true;
        if (t.text == "400" && t.font.pixel_height == 15) label_400 = true;
    }
    // Exponent labels show their "e" (not the symbol face's epsilon).
    p.set_range(false, 0, 0);
    c.clear();
    p.paint(c);
    bool exponent_label = false;
    for (const auto& t : c.texts())
        if (t.text == "0.00e+00") {
            exponent_label = true;
            EXPECT_EQ(t.shown, "0.00e+00");
        }
    EXPECT_TRUE(exponent_label);
    EXPECT_TRUE(x_title);
    EXPECT_TRUE(y_title);
    EXPECT_TRUE(label_400);
}

// A point without a value breaks the line of its band: no line bridges it.
TEST(BandPlotLayout, LinesDoNotBridgeMissingValues) {
    auto e = two_bands();
    BandPlot p;
    p.UpdateBand(e.get(), bands("A"));
    ASSERT_TRUE(p.set_y(YQuantity::MoI2));  // 40, none, 40
    p.set_client_size(500, 300);
    RecordingCanvas c;
    p.paint(c);
    const Series& s = p.series()[0];
    ASSERT_TRUE(s.screen[0] && s.screen[2]);
    EXPECT_FALSE(s.screen[1]);
    for (const auto& r : c.records()) {
        if (r.kind != Kind::LineTo) continue;
        const bool bridge =
            (r.from == *s.screen[0] && r.p == *s.screen[2]) || (r.from == *s.screen[2] && r.p == *s.screen[0]);
        EXPECT_FALSE(bridge);
    }
    // Both points lie on the same MoI2 and are drawn.
    EXPECT_EQ(s.screen[0]->y, s.screen[2]->y);
}

TEST(BandPlotLayout, HitsTitlesAxesAndSeries) {
    auto e = two_bands();
    BandPlot p;
    p.UpdateBand(e.get(), bands("AB"));
    p.set_client_size(600, 400);
    RecordingCanvas c;
    p.lay_out(c);
    auto centre = [](const gfx::Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    EXPECT_EQ(p.hit(centre(p.y_title_box())).kind, PlotHit::Kind::YTitle);
    EXPECT_EQ(p.hit(centre(p.x_title_box())).kind, PlotHit::Kind::XTitle);
    const Point o = p.origin();
    EXPECT_EQ(p.hit({o.x + 100, o.y + 4}).kind, PlotHit::Kind::Axis);
    EXPECT_EQ(p.hit({o.x - 4, o.y - 100}).kind, PlotHit::Kind::Axis);
    EXPECT_EQ(p.hit({o.x + 100, o.y + 7}).kind, PlotHit::Kind::None);
    // The middle of a segment of band B, and 3 pixels off it.
    const Series& b = p.series()[1];
    const Point m{(b.screen[0]->x + b.screen[1]->x) / 2, (b.screen[0]->y + b.screen[1]->y) / 2};
    const PlotHit h = p.hit(m);
    EXPECT_EQ(h.kind, PlotHit::Kind::Series);
    EXPECT_EQ(h.series, 1);
    EXPECT_EQ(p.hit({m.x + 30, m.y + 30}).kind, PlotHit::Kind::None);
    // Without bands there are no series regions.
    p.UpdateBand(e.get(), ensdf::SelectLevelFilter{});
    p.lay_out(c);
    EXPECT_TRUE(p.series()[0].region.empty());
}

TEST(BandPlot, DefineAxesKeepsFixedRanges) {
    auto e = two_bands();
    BandPlot p;
    p.UpdateBand(e.get(), bands("A"));
    AxisDialogFields f = p.axis_fields(true);
    EXPECT_TRUE(f.autoscale);
    EXPECT_EQ(f.max, "AUTO");
    p.apply_axis_fields(true, {"2000", "no digit", false});
    EXPECT_FALSE(p.y_axis().automatic);
    EXPECT_DOUBLE_EQ(p.y_axis().max, 2000);
    EXPECT_DOUBLE_EQ(p.y_axis().min, 0);  // a field without a digit leaves the bound
    f = p.axis_fields(true);
    EXPECT_EQ(f.max, "2000.000000");
    EXPECT_EQ(f.min, "0.000000");
    // A new selection recalculates but keeps the fixed axis.
    p.UpdateBand(e.get(), bands("B"));
    EXPECT_DOUBLE_EQ(p.y_axis().max, 2000);
    EXPECT_DOUBLE_EQ(p.x_axis().max, 4);
    p.apply_axis_fields(true, {"AUTO", "AUTO", true});
    EXPECT_DOUBLE_EQ(p.y_axis().max, 850);
    EXPECT_DOUBLE_EQ(p.y_axis().min, 600);
}

TEST(BandPlot, ReferenceLineOnlyForEnergyAgainstSpinSquared) {
    auto e = two_bands();
    BandPlot p;
    p.UpdateBand(e.get(), bands("A"));
    p.set_creation_text("I(I+1) Energy 10 12");
    p.set_client_size(500, 300);
    RecordingCanvas c;
    p.paint(c);
    auto dashed = [&] {
        for (const auto& r : c.records())
            if (r.kind == Kind::LineTo && r.pen.style == gfx::LineStyle::Dashed) return &r;
        return static_cast<const RecordingCanvas::Record*>(nullptr);
    };
    const auto* line = dashed();
    ASSERT_NE(line, nullptr);
    // From (xmin, intercept) to (x_last, intercept + slope x_last); x_last = 72.
    EXPECT_EQ(line->from, p.to_screen(0, 10));
    EXPECT_EQ(line->p, p.to_screen(72, 10 + 12 * 72));
    c.clear();
    p.set_x(XQuantity::Spin);
    p.paint(c);
    EXPECT_EQ(dashed(), nullptr);
}

TEST(BandPlot, NoDataSaysSo) {
    BandPlot p;
    p.UpdateBand(static_cast<ensdf::Ensdf*>(nullptr), ensdf::SelectLevelFilter{});
    RecordingCanvas c;
    p.paint(c);
    ASSERT_EQ(c.texts().size(), 1u);
    EXPECT_EQ(c.texts()[0].text, kNoDataText);
    EXPECT_EQ(c.texts()[0].p.x, 10);
    EXPECT_EQ(p.hit({10, 10}).kind, PlotHit::Kind::None);
}

}  // namespace
}  // namespace kestrova::plot
