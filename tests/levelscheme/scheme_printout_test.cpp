// The level scheme as a printout: tiled pages show every level of the
// scheme, the file line names the file and the data set, and the view gets
// its window size back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"
#include "levelscheme/scheme_printout.hpp"
#include "print/printout.hpp"
#include "scheme_test_support.hpp"

namespace kestrova::print {
namespace {

using levelscheme::test::DataSet;

TEST(SchemePrintout, TiledPagesShowTheWholeScheme) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+").level("1332.5", "2+").gamma("1332.5").level("2158.6", "2+").gamma("826.1").gamma("2158.6");
    d.level("2505.7", "4+").gamma("1173.2").gamma("347.1");
    auto e = d.build();
    levelscheme::LevelScheme scheme(e.get(), {}, nullptr, nullptr);
    scheme.set_show_handles(false);
    gfx::RecordingCanvas screen;
    scheme.set_client_size(500, 300);
    scheme.prepare(screen);
    scheme.set_scale_entry(100);  // zoomed in: one unit per keV
    scheme.prepare(screen);

    std::string shown;
    int pages = 0;
    {
        SchemePrintContent content(scheme, "data/ensdf.060", 2400);
        WindowPrintout printout(content, PrintKind::LevelView, scheme.title());
        gfx::RecordingCanvas measure;
        measure.set_printer(true);
        PageParams params;
        params.include_date_time = false;
        pages = printout.set_print_params(measure, {850, 1100, 100, 100}, params, nullptr);
        EXPECT_GE(printout.rows(), 3);
        EXPECT_EQ(pages, printout.columns() * printout.rows());
        for (int n = 1; printout.has_page(n); ++n) {
            gfx::RecordingCanvas page;
            page.set_printer(true);
            printout.print_page(page, n);
            shown += page.shown_text();
            if (n == 1) {
                EXPECT_NE(page.shown_text().find("data/ensdf.060; ADOPTED LEVELS, GAMMAS"), std::string::npos);
                EXPECT_NE(page.shown_text().find("60NI:"), std::string::npos);
            }
        }
    }
    for (const char* label : {"1332.5", "2158.6", "2505.7", "826.1", "347.1", "4+"})
        EXPECT_NE(shown.find(label), std::string::npos) << label;
    EXPECT_EQ(scheme.client_width(), 500);
    EXPECT_EQ(scheme.client_height(), 300);
}

// The 60Co beta-minus decay scheme with its decay rows (4 levels) is a
// little wider than an A4 page: scaled to the page's width it fits one
// page, levels, energies and half-lives together.
TEST(SchemePrintout, SmallDecaySchemeOnOneA4Page) {
    const auto d = levelscheme::test::load_dataset("ensdf.060", "60CO B- DECAY (1925.28 D)");
    if (!d) GTEST_SKIP() << "no shared data";
    levelscheme::LevelScheme scheme(d->ensdf.get(), {}, nullptr, nullptr);
    scheme.set_show_handles(false);
    scheme.toggle_legend();
    SchemePrintContent content(scheme, "ensdf.060");
    WindowPrintout printout(content, PrintKind::LevelView, scheme.title());
    gfx::RecordingCanvas measure;
    measure.set_printer(true);
    ASSERT_EQ(printout.set_print_params(measure, {9921, 14031, 1200, 1200}, PageParams{}, nullptr), 1);
    EXPECT_LT(printout.fit_scale(), 1.0);
    EXPECT_GE(printout.fit_scale(), WindowPrintout::kLeastFitScale);
    gfx::RecordingCanvas page;
    page.set_printer(true);
    printout.print_page(page, 1);
    const std::string shown = page.shown_text();
    for (const char* label : {"1332.508", "2158.612", "2505.748", "3.3 ps", "0.9 ps", "7.512", "14.70"})
        EXPECT_NE(shown.find(label), std::string::npos) << label;
    // Everything lies within the page's margins (0.75 inch each side).
    for (const auto& t : page.texts())
        if (t.p.y > 1.0 * 1200 + 100 && t.p.y < 14031 - 1.0 * 1200) {
            EXPECT_GE(t.p.x, 0.75 * 1200 - 1) << t.text;
            EXPECT_LE(t.p.x + t.width, 9921 - 0.75 * 1200 + 1) << t.text;
        }
}

}  // namespace
}  // namespace kestrova::print
