// The level scheme as a printout: tiled pages show every level of the
// scheme, the file line names the file and the data set, and the view gets
// its window size back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "scheme_test_support.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"
#include "levelscheme/scheme_printout.hpp"
#include "print/printout.hpp"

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

}  // namespace
}  // namespace kestrova::print
