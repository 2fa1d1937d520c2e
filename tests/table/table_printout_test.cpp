// The table printed: its comment panes as sections, the comment column laid
// out for the page, a table without rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../levelscheme/scheme_test_support.hpp"
#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "print/printout.hpp"
#include "table/table_printout.hpp"

namespace kestrova::table {
namespace {

using levelscheme::test::DataSet;

// 0, 1332.5 and 2505.7 keV with gammas between them, general comments and
// a flagged gamma comment (a footnote); a comment column on every gamma.
std::unique_ptr<ensdf::Ensdf> fixture(int general_comments) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    for (int i = 0; i < general_comments; ++i)
        d.record({{7, "C"}, {10, "general remark " + std::to_string(i) + " on how the levels were placed"}});
    d.record({{7, "C"}, {8, "G"}, {10, "RI$relative to 1332"}});
    d.level("0", "0+").level("1332.5", "2+");
    d.record({{8, "G"}, {10, "1332.5"}, {22, "100"}});
    d.record({{7, "c"},
              {8, "G"},
              {10,
               "a long comment on this gamma that wraps over several lines of the "
               "comment column when the page is narrow enough to need it"}});
    d.level("2505.7", "4+");
    d.record({{8, "G"}, {10, "1173.2"}, {22, "100"}});
    return d.build();
}

constexpr print::Device kA4{9921, 14031, 1200, 1200};
// 3 inches wide: 150 window units between the default margins.
constexpr print::Device kNarrow{3600, 14031, 1200, 1200};

struct Printed {
    int pages = 0;
    std::vector<int> sections;
    int comment_width = 0;
};

Printed print_table(const TableModel& m, std::array<bool, 4> shown, const print::Device& device) {
    TablePrintContent content(m, TableGeometry{}, "fixture.ens", shown);
    print::WindowPrintout printout(content, print::PrintKind::TableView, m.title());
    gfx::RecordingCanvas canvas;
    canvas.set_printer(true);
    Printed p;
    p.pages = printout.set_print_params(canvas, device, print::PageParams{}, nullptr);
    for (int n = 1; n <= p.pages; ++n) printout.print_page(canvas, n);
    p.sections = content.sections();
    p.comment_width = content.printed_comment_width();
    return p;
}

TEST(TablePrintout, PanesAsSectionsAndCommentWidth) {
    auto few = fixture(2);
    auto many = fixture(400);
    TableModel small(few.get(), nullptr, false);
    small.select(Mode::Gamma);
    TableModel big(many.get(), nullptr, false);
    big.select(Mode::Gamma);
    const auto all = TablePrintContent::available_panes(big);
    ASSERT_TRUE(all[print::GeneralComments]);
    ASSERT_TRUE(all[print::Footnotes]);
    EXPECT_FALSE(all[print::CrossReferences]);  // gammas have no cross references
    auto hidden = all;
    hidden[print::GeneralComments] = false;

    struct Case {
        const char* what;
        const TableModel& model;
        std::array<bool, 4> shown;
        print::Device device;
        std::vector<int> sections;
        int min_pages, max_pages;
        int comment_width;  // 0: more than 200; -1: under the rows, within the page
    };
    const Case cases[] = {
        {"a short table fits one page", small, all, kA4, {0, 1, 2}, 1, 1, 0},
        {"400 general comments take pages", big, all, kA4, {0, 1, 2}, 3, 100, 0},
        {"a hidden pane adds no page", big, hidden, kA4, {1, 2}, 1, 1, 0},
        {"a page too narrow for the comment column puts the comments under the rows",
         small,
         all,
         kNarrow,
         {0, 1, 2},
         1,
         100,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Printed p = print_table(c.model, c.shown, c.device);
        EXPECT_EQ(p.sections, c.sections);
        EXPECT_GE(p.pages, c.min_pages);
        EXPECT_LE(p.pages, c.max_pages);
        if (c.comment_width > 0) {
            EXPECT_EQ(p.comment_width, c.comment_width);
        } else if (c.comment_width < 0) {
            EXPECT_GT(p.comment_width, 0);
            EXPECT_LE(p.comment_width, 150);  // the page is 150 units wide
        } else {
            EXPECT_GT(p.comment_width, 200);
        }
    }
}

// Nothing printed is cut off at the page's right edge: on a page too narrow
// for the comment column every word of the long gamma comment is printed,
// each within the page.
TEST(TablePrintout, CommentsUnderTheRowsStayOnThePage) {
    auto e = fixture(1);
    TableModel m(e.get(), nullptr, false);
    m.select(Mode::Gamma);
    TablePrintContent content(m, TableGeometry{}, "fixture.ens", TablePrintContent::available_panes(m));
    print::WindowPrintout printout(content, print::PrintKind::TableView, m.title());
    gfx::RecordingCanvas canvas;
    canvas.set_printer(true);
    const int pages = printout.set_print_params(canvas, kNarrow, print::PageParams{}, nullptr);
    ASSERT_GE(pages, 1);
    std::string shown;
    for (int n = 1; n <= pages; ++n) {
        gfx::RecordingCanvas page;
        page.set_printer(true);
        printout.print_page(page, n);
        const double right = kNarrow.horzres - 0.75 * kNarrow.logpixelsx;  // the right margin
        for (const auto& t : page.texts()) {
            bool of_the_comment = false;
            for (const char* word : {"long", "wraps", "several", "lines", "gamma"})
                of_the_comment = of_the_comment || t.text.find(word) != std::string::npos;
            if (of_the_comment) EXPECT_LE(t.p.x + t.width, right + 1) << t.text;
        }
        shown += page.shown_text();
    }
    for (const char* word : {"long", "wraps", "several", "lines", "gamma"})
        EXPECT_NE(shown.find(word), std::string::npos) << word << " in " << shown;
}

// A level table whose selection keeps no level: the table section is its
// caption line alone and printing reads no row.
TEST(TablePrintout, TableWithoutRowsPrintsItsCaption) {
    auto e = fixture(2);
    ensdf::LevelSelection none;
    none.level_marks.assign(static_cast<std::size_t>(e->nLevel()), ensdf::kLevelNotShown);
    none.gamma_marks.assign(static_cast<std::size_t>(e->nGamma()), ensdf::kGammaNotShown);
    TableModel m(e.get(), &none, true);
    m.select(Mode::Level);
    ASSERT_EQ(m.row_count(), 0u);
    TablePrintContent content(m, TableGeometry{}, "fixture.ens", TablePrintContent::available_panes(m));
    print::WindowPrintout printout(content, print::PrintKind::TableView, m.title());
    gfx::RecordingCanvas canvas;
    canvas.set_printer(true);
    ASSERT_EQ(printout.set_print_params(canvas, kA4, print::PageParams{}, nullptr), 1);
    printout.print_page(canvas, 1);
    gfx::RecordingCanvas probe;
    EXPECT_TRUE(content.line_tops(probe, print::TableRows, 650).empty());
}

// Where a page ends: a comment column pushed past the page edge leaves no
// empty rows behind, and an entry or row of several text lines gives a top
// to each line, so that the section's end takes in its last line whole.
TEST(TablePrintout, LineTopsFollowWhatIsPrinted) {
    auto e = fixture(1);
    TableModel m(e.get(), nullptr, false);
    m.select(Mode::Gamma);
    ASSERT_EQ(m.row_count(), 2u);
    TablePrintContent content(m, TableGeometry{}, "fixture.ens", TablePrintContent::available_panes(m));
    gfx::RecordingCanvas canvas;
    canvas.set_printer(true);
    const int lh = TableGeometry{}.line_height();

    // 150 units: no room for the comment column. Its long comment goes under
    // its row, a top for each of its lines, one line height apart.
    const std::vector<int> narrow = content.line_tops(canvas, print::TableRows, 150);
    ASSERT_GT(narrow.size(), 4u);
    for (std::size_t i = 1; i < narrow.size(); ++i) EXPECT_EQ(narrow[i] - narrow[i - 1] <= lh + lh / 3, true);
    // On a wide page the comment column prints.
    EXPECT_EQ(content.line_tops(canvas, print::TableRows, 5000).size(), 2u);
    EXPECT_GT(content.printed_comment_width(), 200);

    // A general remark wrapped into several lines on a narrow pane.
    const std::vector<int> pane = content.line_tops(canvas, print::GeneralComments, 150);
    EXPECT_GT(pane.size(), m.general_comments().size());
    EXPECT_TRUE(std::is_sorted(pane.begin(), pane.end()));
    // On a wide page each remark is one line, and a blank line closes the
    // pane, so that the next section's heading keeps clear of its last line.
    const std::vector<int> wide = content.line_tops(canvas, print::GeneralComments, 5000);
    ASSERT_EQ(wide.size(), m.general_comments().size() + 1);
    EXPECT_GT(wide.back() - wide[wide.size() - 2], lh / 2);
}

}  // namespace
}  // namespace kestrova::table

namespace kestrova::table {
namespace {

// The 60Ni tables on A4: every page starts with a whole line (the general
// comments' lines are closer than the table's line height, which used to
// put page ends inside a line).
TEST(TablePrintout, SixtyNickelPagesBreakBetweenLines) {
    auto ni = levelscheme::test::load_dataset("ensdf.060", "ADOPTED LEVELS, GAMMAS", "60NI");
    if (!ni) GTEST_SKIP() << "no shared data";
    for (const Mode mode : {Mode::Level, Mode::Gamma}) {
        TableModel m(ni->ensdf.get(), nullptr, false);
        m.select(mode);
        TablePrintContent content(m, TableGeometry{}, "ensdf.060", TablePrintContent::available_panes(m));
        print::WindowPrintout printout(content, print::PrintKind::TableView, m.title());
        gfx::RecordingCanvas canvas;
        canvas.set_printer(true);
        ASSERT_GT(printout.set_print_params(canvas, kA4, print::PageParams{}, nullptr), 5);
        for (const auto& start : printout.page_starts())
            EXPECT_EQ(start.offset, 0) << "section " << start.section << " line " << start.line;
    }
}

}  // namespace
}  // namespace kestrova::table
