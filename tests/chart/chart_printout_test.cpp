// The chart printed: one page each for the chart and its navigation
// picture, the chart's title on the file line, and a whole chart fitted to
// the page at the largest box size that fits, its fonts shrunk with it.

#include <gtest/gtest.h>

#include "chart/chart.hpp"
#include "chart/chart_printout.hpp"
#include "chart/chart_view.hpp"
#include "gfx/recording_canvas.hpp"
#include "print/printout.hpp"

namespace kestrova::chart {
namespace {

Chart heavy_chart() {
    Chart c;
    int k = 0;
    for (const auto& [a, z] : {std::pair{4, 2}, {16, 8}, {120, 50}, {208, 82}, {238, 92}}) {
        auto& n = c.AddNuclide(a, z, ElementLabel(z));
        n.lines = {"V=" + std::to_string(k++)};
    }
    c.params.ttl = "Made-up values";
    c.params.coloraccordingto = "V";
    c.params.has_colour = true;
    c.ComputeValues();
    c.ComputeBins();
    return c;
}

constexpr print::Device kA4{9921, 14031, 1200, 1200};

// Both contents go through the same WindowPrintout path. Each must print on exactly one page,
// report the chart's title as its file line and draw that title on the canvas.
TEST(ChartPrintout, OnePageForTheChartAndItsNavigationPicture) {
    Chart c = heavy_chart();
    ChartView view(c);
    view.xyscale(c.box_w, c.box_h, 0, 0);
    // The chart content covers the whole drawing, from the origin to xmax by ymax at the chart's
    // saved box size.
    ChartPrintContent chart(view, {0, 0, double(view.xmax()), double(view.ymax())});
    NavigationPrintContent navigation(view, 300, 200);
    struct Case {
        print::PrintContent& content;
        print::PrintKind kind;
    };
    for (const Case& k : {Case{chart, print::PrintKind::Chart}, Case{navigation, print::PrintKind::SmallChart}}) {
        SCOPED_TRACE(print::kind_name(k.kind));
        print::WindowPrintout printout(k.content, k.kind, "made-up.chr");
        gfx::RecordingCanvas canvas;
        canvas.set_printer(true);
        // The value returned by set_print_params must be 1 for both kinds, the single page the
        // test asks for, before page 1 is printed.
        ASSERT_EQ(printout.set_print_params(canvas, kA4, print::PageParams{}), 1);
        printout.print_page(canvas, 1);
        EXPECT_EQ(k.content.file_line(), "Made-up values");
        bool file_line = false;
        // The title must reach the canvas as one whole text record, not only be returned by
        // file_line.
        for (const auto& t : canvas.texts()) file_line |= t.text == "Made-up values";
        EXPECT_TRUE(file_line);
        EXPECT_FALSE(canvas.records().empty());
    }
}

TEST(ChartPrintout, FitChartToPageShrinksBoxesAndFonts) {
    struct Case {
        int width, height;
    };
    // The four pages are ordinary, tall and narrow, wide and short, and a 5 by 5 page too small
    // for boxes above size 1.
    for (const Case& page : {Case{677, 949}, Case{300, 2000}, Case{2000, 150}, Case{5, 5}}) {
        SCOPED_TRACE(std::to_string(page.width) + " x " + std::to_string(page.height));
        Chart c = heavy_chart();
        ChartView view(c);
        FitChartToPage(view, page.width, page.height);
        EXPECT_GE(view.dx(), 1);
        EXPECT_LE(view.dx(), 80);
        EXPECT_EQ(view.dx(), view.dy());  // square boxes stay square
        // At box size 1 the chart may still overflow the page, so the fit is checked only when a
        // larger box was chosen.
        if (view.dx() > 1) {
            EXPECT_LE(view.xmax(), page.width);
            EXPECT_LE(view.ymax(), page.height);
            // One box larger would not fit.
            ChartView larger(c);
            // This view has no window, so its xmax and ymax are the chart's own size one box step
            // up; at least one of them must exceed the page.
            larger.xyscale(view.dx() + 1, view.dy() + 1, 0, 0);
            EXPECT_TRUE(larger.xmax() > page.width || larger.ymax() > page.height);
        }
        // The fonts must shrink with the boxes but stay within kTitleFontMin to 45 for the title
        // and at most 15 for the legend.
        EXPECT_LE(c.title_font_size, 45);
        EXPECT_GE(c.title_font_size, kTitleFontMin);
        EXPECT_LE(c.legend_font_size, 15);
    }
}

}  // namespace
}  // namespace kestrova::chart
