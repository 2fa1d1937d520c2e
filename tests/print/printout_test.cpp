// The printout's page layout on a recording surface: page counts of the
// tiled, one-page and paginated kinds, the page furniture, the mapping of
// window units to the device, and refusals of pages and margins that leave
// no room.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gfx/recording_canvas.hpp"
#include "print/mapped_canvas.hpp"
#include "print/printout.hpp"

namespace kestrova::print {
namespace {

using gfx::RecordingCanvas;

// Letter at 100 pixels per inch: one device pixel per window unit. With
// the default margins the tiled page is 700 x 880 units (title band 20),
// the page content 900 units high.
constexpr Device kLetter100{850, 1100, 100, 100};

// A view of a given size, or of sections of lines of a given count each
// one line high; it draws one filled rectangle over what it is asked to
// paint and remembers the requests.
class FakeContent final : public PrintContent {
public:
    // Line height in window units, returned by line_height and used by rows() to space line tops;
    // tests set it before calling rows().
    int lh = 13;
    ContentSize size{};
    // Returned by sections() as the panes the printout lays out, in order; by default only the
    // table is shown.
    std::vector<int> shown_sections{TableRows};
    // Line tops of each section, indexed by the section number, so every section number a test
    // uses must pick one of these four entries; line_tops returns the entry unchanged.
    std::vector<std::vector<int>> lines{{}, {}, {}, {}};  // tops per section
    // Every window asked of paint or paint_section, in call order, so a test can check what part
    // of the content was requested.
    std::vector<gfx::Rect> painted;
    // Section of every draw_heading call across all pages printed with this view; tests compare
    // the whole sequence.
    std::vector<int> headings;
    int end_printing_calls = 0;

    // n lines of one line height each in section s.
    void rows(int s, int n) {
        // Clearing first makes a second call for the same section replace its lines rather than
        // append to them.
        lines[static_cast<std::size_t>(s)].clear();
        // Tops are evenly spaced one line height apart: with lh 10 and n 3 they are 0, 10 and 20.
        for (int i = 0; i < n; ++i) lines[static_cast<std::size_t>(s)].push_back(i * lh);
    }

    // Tests search the printed text for part of this string to tell whether the file line was
    // drawn on a page.
    std::string file_line() const override { return "/data/ensdf.060; 60CO B- DECAY (1925.28 D)"; }
    int line_height(gfx::Canvas&) override { return lh; }
    ContentSize content_size(gfx::Canvas&) override { return size; }
    // The fill covers the whole content size from the view's origin, whatever window is asked. Its
    // colour rgb(1, 2, 3) is the marker the cases look for to see where and how large the content
    // landed on the device.
    void paint(gfx::Canvas& c, const gfx::Rect& window) override {
        painted.push_back(window);
        c.fill_rect({0, 0, static_cast<double>(size.width), static_cast<double>(size.height)}, gfx::rgb(1, 2, 3));
    }
    std::vector<int> sections() const override { return shown_sections; }
    std::vector<int> line_tops(gfx::Canvas&, int s, int) override { return lines[static_cast<std::size_t>(s)]; }
    // Headings are drawn at a fixed local point (5, 10) with a "heading " prefix, which the
    // section test uses to find them and measure their spacing.
    void draw_heading(gfx::Canvas& c, int s, int) override {
        headings.push_back(s);
        c.draw_text({5, 10}, "heading " + std::to_string(s), gfx::Font{});
    }
    // Draws a strip 10 wide over the asked window's vertical span, with the section number carried
    // in the red channel of its colour.
    void paint_section(gfx::Canvas& c, int s, const gfx::Rect& window) override {
        painted.push_back(window);
        c.fill_rect({0, window.top, 10, window.bottom}, gfx::rgb(s, 0, 0));
    }
    // Counted so the paginated case can check that ending the print job reaches the view exactly
    // once.
    void end_printing() override { ++end_printing_calls; }
};

// The text records and the joined shown text of one printed page; the other records are dropped.
struct Printed {
    std::vector<RecordingCanvas::Record> texts;
    std::string shown;
};

// Prints page n onto a fresh recording canvas, so texts from earlier pages never mix into the
// result.
Printed print(WindowPrintout& p, int n) {
    RecordingCanvas page(0.5);
    p.print_page(page, n);
    return {page.texts(), page.shown_text()};
}

// A plain substring search over the page's shown text.
bool has_text(const Printed& p, const std::string& t) { return p.shown.find(t) != std::string::npos; }

// One layout case: setup edits the view, page parameters and device before the printout is built;
// pages is the count set_print_params must return; check runs on the laid-out printout afterwards.
struct EdgeCase {
    const char* name;
    PrintKind kind;
    std::function<void(FakeContent&, PageParams&, Device&)> setup;
    int pages;
    std::function<void(WindowPrintout&, FakeContent&)> check;
};

TEST(Printout, EdgeCases) {
    const EdgeCase cases[] = {
        {"a scheme narrower than a page is centred on one column", PrintKind::LevelView,
         [](FakeContent& v, PageParams&, Device&) {
             // 300 wide on a 700-unit page leaves 400 units spare across.
             v.size = {300, 200};
         },
         1,
         [](WindowPrintout& p, FakeContent& v) {
             EXPECT_EQ(p.columns(), 1);
             // The spare width; half of it, 200, is the shift that centres the drawing.
             EXPECT_EQ(p.x_excess(), 400);
             RecordingCanvas page;
             p.print_page(page, 1);
             // The view's (0, 0) lands 200 units right of the left margin.
             bool found = false;
             for (const auto& r : page.records())
                 if (r.kind == RecordingCanvas::Kind::FillRect && r.color == gfx::rgb(1, 2, 3)) {
                     // 75 is where the left margin ends on this device, so the content's left edge
                     // sits at 75 plus the 200-unit centring shift.
                     EXPECT_DOUBLE_EQ(r.rect.left, 75 + 200);
                     EXPECT_DOUBLE_EQ(r.rect.right - r.rect.left, 300);
                     found = true;
                 }
             EXPECT_TRUE(found);
             ASSERT_EQ(v.painted.size(), 1u);
             // The centring moves the drawing on the device; the window asked of the view still
             // starts at its own left edge.
             EXPECT_EQ(v.painted[0].left, 0);  // nothing asked for left of the content
         }},
        {"tiled pages overlap by 120 across and 40 down; rows count from the bottom", PrintKind::LevelView,
         [](FakeContent& v, PageParams&, Device&) {
             // Scaling to the page would need 700 / 1500, about 0.47, which is under half, so the
             // drawing is tiled at full size.
             v.size = {1500, 2000};
         },
         9,
         [](WindowPrintout& p, FakeContent&) {
             EXPECT_EQ(p.page_width(), 700);
             EXPECT_EQ(p.page_height(), 880);
             // Each column after the first adds 700 - 120 = 580 and each row adds 880 - 40 = 840,
             // until the drawing is covered: three columns for 1500 across, three rows for 2000
             // down, nine pages.
             EXPECT_EQ(p.columns(), 3);  // 700, 1280, 1860
             EXPECT_EQ(p.rows(), 3);     // 880, 1720, 2560
             // Three rows reach 2560, overshooting the 2000-unit drawing by 560; the top row
             // starts that far above it, which is why page 3 starts at y -560.
             EXPECT_EQ(p.y_offset(), 560);
             // Page 1: first column, bottom of the drawing.
             EXPECT_EQ(p.window_start(1).y, 2000 - 880);
             EXPECT_EQ(p.window_start(2).y - p.window_start(1).y, -(880 - 40));
             EXPECT_EQ(p.window_start(3).y, -560);
             // Page 4 is the foot of the second column, one step of 580 to the right of page 1.
             EXPECT_EQ(p.window_start(4).x - p.window_start(1).x, 700 - 120);
         }},
        {"a drawing wider than the page that fits it scaled to its width prints on one page", PrintKind::LevelView,
         [](FakeContent& v, PageParams&, Device&) {
             // Scaled by 700 / 1000 = 0.7, which is at least half, the drawing becomes 700 x 350
             // and fits one 700 x 880 page.
             v.size = {1000, 500};  // 0.7 of it: 700 x 350
         },
         1,
         [](WindowPrintout& p, FakeContent&) {
             EXPECT_DOUBLE_EQ(p.fit_scale(), 0.7);
             RecordingCanvas page;
             p.print_page(page, 1);
             bool found = false;
             for (const auto& r : page.records())
                 if (r.kind == RecordingCanvas::Kind::FillRect && r.color == gfx::rgb(1, 2, 3)) {
                     found = true;
                     // Scaled coordinates are fractional doubles, so they are compared within a
                     // tolerance.
                     EXPECT_NEAR(r.rect.left, 75, 1e-6);
                     EXPECT_NEAR(r.rect.right - r.rect.left, 700, 1e-6);
                     EXPECT_NEAR(r.rect.bottom - r.rect.top, 350, 1e-6);
                 }
             EXPECT_TRUE(found);
         }},
        {"a drawing that would print at less than half its size is tiled", PrintKind::LevelView,
         [](FakeContent& v, PageParams&, Device&) {
             // 700 / 1500 is under half, so the scale stays 1.0 and the drawing tiles into three
             // columns (700, 1280, 1860) of one row, since 500 fits 880.
             v.size = {1500, 500};
         },
         3, [](WindowPrintout& p, FakeContent&) { EXPECT_DOUBLE_EQ(p.fit_scale(), 1.0); }},
        {"no number on the first page, - 2 - on the second", PrintKind::LevelView,
         [](FakeContent& v, PageParams& pp, Device&) {
             // 600 fits the page width, so one column; 1500 down needs two rows (880, 1720),
             // giving two pages.
             v.size = {600, 1500};
             pp.include_page_number_on_first_page = false;
         },
         2,
         [](WindowPrintout& p, FakeContent&) {
             // Each call prints onto its own canvas, so the texts of the two pages stay apart.
             const Printed one = print(p, 1), two = print(p, 2);
             EXPECT_FALSE(has_text(one, "- 1 -"));
             EXPECT_TRUE(has_text(two, "- 2 -"));
             EXPECT_FALSE(has_text(one, "(continued)"));
             EXPECT_TRUE(has_text(two, "(continued)"));
             // The producer line is printed even though the first page carries no number.
             EXPECT_TRUE(has_text(one, "Produced by Kestrova"));
             EXPECT_TRUE(has_text(one, "/data/ensdf.060; 60CO B- DECAY (1925.28 D)"));
         }},
        {"the Include options switch the file line, number and date off, never the producer line", PrintKind::LevelView,
         [](FakeContent& v, PageParams& pp, Device&) {
             v.size = {100, 100};
             // The chained assignment switches all three options off at once.
             pp.include_filename = pp.include_page_number = pp.include_date_time = false;
         },
         1,
         [](WindowPrintout& p, FakeContent&) {
             // The date text is set after layout; with the option off, no part of it, such as its
             // year, may appear.
             p.set_date_text("Sat Dec 12 18:21:17 2026\nsecond line");
             const Printed one = print(p, 1);
             EXPECT_FALSE(has_text(one, "ensdf.060"));
             EXPECT_FALSE(has_text(one, "- 1 -"));
             EXPECT_FALSE(has_text(one, "2026"));
             EXPECT_TRUE(has_text(one, "Produced by Kestrova"));
         }},
        {"the title band is cut at the right margin", PrintKind::LevelView,
         [](FakeContent& v, PageParams&, Device& d) {
             v.size = {100, 100};
             // 250 pixels less the 150 of the two margins leaves 100 units, so the title's clip
             // should run from 75 to 175.
             d.horzres = 250;  // 100 units between the margins
         },
         1,
         [](WindowPrintout& p, FakeContent&) {
             RecordingCanvas page;
             p.print_page(page, 1);
             const auto& r = page.records();
             // The title text is the one holding part of the title given to the printout's
             // constructor in the case loop.
             const auto title = std::find_if(r.begin(), r.end(), [](const RecordingCanvas::Record& x) {
                 return x.kind == RecordingCanvas::Kind::Text && x.shown.find("60NI") != std::string::npos;
             });
             ASSERT_NE(title, r.end());
             // A reverse iterator built from the title's position starts at the record just before
             // the title, so this finds the nearest clip set before the title was drawn.
             const auto clip = std::find_if(std::make_reverse_iterator(title), r.rend(),
                                            [](const auto& x) { return x.kind == RecordingCanvas::Kind::Clip; });
             ASSERT_NE(clip, r.rend());
             EXPECT_DOUBLE_EQ(clip->rect.left, 75);
             EXPECT_DOUBLE_EQ(clip->rect.right, 175);
         }},
        {"the date line is cut at its first line break", PrintKind::PlotView,
         [](FakeContent& v, PageParams&, Device&) {
             v.size = {100, 100};
         },
         1,
         [](WindowPrintout& p, FakeContent&) {
             // Only the text before the first line break is printed.
             p.set_date_text("Sat Dec 12 18:21:17 2026\nsecond line");
             const Printed one = print(p, 1);
             EXPECT_TRUE(has_text(one, "Sat Dec 12 18:21:17 2026"));
             EXPECT_FALSE(has_text(one, "second line"));
         }},
        {"a page break exactly on a line top starts the next page at that line", PrintKind::TableView,
         [](FakeContent& v, PageParams&, Device&) {
             v.lh = 10;
             v.rows(TableRows, 200);  // 888 below the title band, one line for the heading: ends at 870
         },
         3,
         [](WindowPrintout& p, FakeContent&) {
             ASSERT_GE(p.page_starts().size(), 2u);
             // A page start names a section, a line in it and an offset into that line; offset 0
             // means the page begins at the top of the line.
             EXPECT_EQ(p.page_starts()[1], (WindowPrintout::PageStart{TableRows, 87, 0}));
         }},
        {"a line the page end would cut starts the next page whole", PrintKind::TableView,
         [](FakeContent& v, PageParams&, Device&) {
             v.lh = 10;
             for (int i = 0; i < 100; ++i) v.lines[TableRows].push_back(i * 14);  // lines 14 apart
         },
         2,
         [](WindowPrintout& p, FakeContent&) {
             // The page ends at 878: line 62 (868 to 882) goes over whole.
             EXPECT_EQ(p.page_starts()[1], (WindowPrintout::PageStart{TableRows, 62, 0}));
         }},
        {"lines closer than the line height break between lines on every page", PrintKind::TableView,
         [](FakeContent& v, PageParams&, Device&) {
             // The line height of 17 exceeds the 16-unit spacing of the pane's lines, so each
             // line's span comes from the tops, not from the height.
             v.lh = 17;
             v.shown_sections = {GeneralComments, TableRows};
             // 400 tops 16 apart span 6400 units of pane, followed by a short table, for eight
             // pages in all.
             for (int i = 0; i < 400; ++i) v.lines[GeneralComments].push_back(i * 16);  // a pane's lines
             v.rows(TableRows, 10);
         },
         8,
         [](WindowPrintout& p, FakeContent& v) {
             // No page may start partway into a line, even though the line height exceeds the
             // spacing between lines.
             for (const auto& start : p.page_starts()) {
                 EXPECT_EQ(start.offset, 0) << start.section << " " << start.line;
                 (void)v;
             }
         }},
        {"a line taller than a page goes on over the next page", PrintKind::TableView,
         [](FakeContent& v, PageParams&, Device&) {
             v.lh = 10;
             v.lines[TableRows] = {0, 2000};  // the first line is 2000 units tall
         },
         3,
         [](WindowPrintout& p, FakeContent&) {
             ASSERT_GE(p.page_starts().size(), 2u);
             EXPECT_EQ(p.page_starts()[1], (WindowPrintout::PageStart{TableRows, 0, 878}));
         }},
        {"a hidden pane adds no section and no page", PrintKind::TableView,
         [](FakeContent& v, PageParams&, Device&) {
             v.lh = 10;
             v.rows(GeneralComments, 80);
             v.rows(TableRows, 80);
             // The general comments pane still has lines, but sections() no longer lists it.
             v.shown_sections = {TableRows};  // the general comments pane is hidden
         },
         1,
         [](WindowPrintout& p, FakeContent& v) {
             print(p, 1);
             // The table's 80 lines fit one page, and only the table's heading is drawn.
             EXPECT_EQ(v.headings, std::vector<int>{TableRows});
         }},
        {"a shown pane is printed before the table", PrintKind::TableView,
         [](FakeContent& v, PageParams&, Device&) {
             v.lh = 10;
             v.rows(GeneralComments, 80);
             v.rows(TableRows, 80);
             // Both panes of 80 lines plus two headings need two pages.
             v.shown_sections = {GeneralComments, TableRows};
         },
         2,
         [](WindowPrintout& p, FakeContent& v) {
             print(p, 1);
             print(p, 2);
             // The table heading is drawn again on page 2, where the table continues.
             EXPECT_EQ(v.headings, (std::vector<int>{GeneralComments, TableRows, TableRows}));
         }},
        {"every page sets its clip to the whole sheet before the furniture", PrintKind::TableView,
         // A paint device that starts a new page with the last page's clip
         // (the print preview's) would hide the file line, the page number
         // and the date of every page after the first.
         [](FakeContent& v, PageParams&, Device&) {
             v.lh = 10;
             v.rows(TableRows, 300);
         },
         4,
         [](WindowPrintout& p, FakeContent&) {
             // Every page, not only the first, is checked separately on its own canvas.
             for (int n = 1; n <= p.page_count(); ++n) {
                 RecordingCanvas page;
                 p.print_page(page, n);
                 const auto& r = page.records();
                 const auto first_text = std::find_if(
                     r.begin(), r.end(), [](const auto& x) { return x.kind == RecordingCanvas::Kind::Text; });
                 ASSERT_NE(first_text, r.end());
                 EXPECT_NE(first_text->text.find("ensdf.060"), std::string::npos);  // the file line first
                 // The clip must come before the first text, which must be the file line.
                 const auto clip = std::find_if(r.begin(), first_text,
                                                [](const auto& x) { return x.kind == RecordingCanvas::Kind::Clip; });
                 ASSERT_NE(clip, first_text) << "page " << n;
                 // The clip covers the whole 850 x 1100 sheet, not the area between the margins.
                 EXPECT_DOUBLE_EQ(clip->rect.left, 0);
                 EXPECT_DOUBLE_EQ(clip->rect.right, 850);
                 EXPECT_DOUBLE_EQ(clip->rect.bottom, 1100);
                 // The search starts at the clip itself, so a reset clip is required after that
                 // clip and before the first text.
                 const auto reset = std::find_if(
                     clip, first_text, [](const auto& x) { return x.kind == RecordingCanvas::Kind::ResetClip; });
                 EXPECT_NE(reset, first_text) << "page " << n;
             }
         }},
        {"a paginated view lays itself out for the screen again when printing ends", PrintKind::NSR,
         [](FakeContent& v, PageParams&, Device&) { v.rows(0, 5); }, 1,
         [](WindowPrintout& p, FakeContent& v) {
             // printing() is a free function, so the state begin_printing sets is seen outside the
             // printout until end_printing clears it.
             p.begin_printing();
             EXPECT_TRUE(printing());
             const Printed one = print(p, 1);
             p.end_printing();
             EXPECT_FALSE(printing());
             EXPECT_EQ(v.end_printing_calls, 1);
             // The references page prints its own heading and no file line.
             EXPECT_TRUE(has_text(one, "NSR References"));
             EXPECT_FALSE(has_text(one, "ensdf.060"));  // no file line on reference pages
         }},
        {"the navigation chart is scaled to fit the page", PrintKind::SmallChart,
         [](FakeContent& v, PageParams&, Device&) {
             // 2000 x 1000 into a 700-unit width scales by 0.35, giving 700 x 350.
             v.size = {2000, 1000};
         },
         1,
         [](WindowPrintout& p, FakeContent&) {
             RecordingCanvas page;
             p.print_page(page, 1);
             for (const auto& r : page.records())
                 if (r.kind == RecordingCanvas::Kind::FillRect && r.color == gfx::rgb(1, 2, 3)) {
                     EXPECT_DOUBLE_EQ(r.rect.left, 75);
                     EXPECT_DOUBLE_EQ(r.rect.right, 775);  // 2000 wide into 700 pixels
                     // The scaled height is checked within half a unit.
                     EXPECT_NEAR(r.rect.bottom - r.rect.top, 350, 0.5);
                 }
         }},
    };
    // Each case starts from a fresh view, default page parameters and the Letter device, applies
    // its setup and lays out the printout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeContent view;
        PageParams params;
        Device device = kLetter100;
        c.setup(view, params, device);
        // The title is the one the title band case finds by its prefix.
        WindowPrintout p(view, c.kind, "60NI:60CO B- DECAY");
        RecordingCanvas measure;
        CollectingSink sink;
        // A successful layout reports nothing to the sink, and has_page holds exactly up to the
        // returned count.
        EXPECT_EQ(p.set_print_params(measure, device, params, &sink), c.pages);
        EXPECT_TRUE(sink.items.empty());
        EXPECT_TRUE(p.has_page(c.pages));
        EXPECT_FALSE(p.has_page(c.pages + 1));
        c.check(p, view);
    }
}

TEST(Printout, DateLineOfATime) {
    // Both expected texts use the same 24-character layout of weekday, month, day, time and year.
    EXPECT_EQ(date_time_text(0, true), "Thu Jan 01 00:00:00 1970");
    EXPECT_EQ(date_time_text(1797000000, true), "Fri Dec 11 14:40:00 2026");
}

TEST(Printout, LayoutWidthsOfThePaginatedViews) {
    struct Width {
        int got, want;
    };
    // The first expected width is 395; the inline comments mark results floored at 200 when too
    // little width is left.
    const Width widths[] = {
        {table_comment_width(700, 300, 10, 5), 700 - 290 - 15},
        {table_comment_width(700, 600, 10, 5), 200},  // too narrow: raised to 200
        {table_comment_width(300, 600, 10, 5), 200},
        {pane_width(700, 5), 690},
        {references_width(700, 13), 669},
    };
    for (const auto& w : widths) EXPECT_EQ(w.got, w.want);
}

TEST(Printout, TheDeviceGetsWindowUnitsScaled) {
    RecordingCanvas device;
    // Window point (x, y) maps to device (100 + 12 (x - 10), 200 + 6 (y - 20)), with 12 the scale
    // across and 6 the scale down.
    MappedCanvas c(device, {100, 200}, {10, 20}, 12, 6);
    gfx::Font f;
    f.pixel_height = 10;
    // (10, 30) maps to (100 + 0, 200 + 6 x 10) = (100, 260).
    c.draw_text({10, 30}, "ab", f);
    c.set_pen({gfx::kBlack, 1});
    c.move_to({10, 20});
    c.line_to({20, 20});
    const auto& r = device.records();
    ASSERT_EQ(device.texts().size(), 1u);
    EXPECT_EQ(device.texts()[0].p, (gfx::Point{100, 260}));
    // The font's pixel height is scaled by the vertical factor: 10 x 6 = 60.
    EXPECT_EQ(device.texts()[0].font.pixel_height, 60);
    // Text width is measured on the device and divided by the horizontal factor, so it comes back
    // in window units.
    EXPECT_DOUBLE_EQ(c.text_width("ab", f), device.text_width("ab", device.texts()[0].font) / 12);
    // The line's end (20, 20) maps to (100 + 12 x 10, 200 + 0) = (220, 200), and the 1-unit pen
    // widens to 12 pixels.
    EXPECT_EQ(r.back().p, (gfx::Point{220, 200}));
    EXPECT_EQ(r.back().pen.width, 12);
}

// Tiled pages on a printable width of 0.9 inch (a label printer) or up to
// the overlap: the step is the page itself, and the count ends.
TEST(Printout, NarrowPagesTileWithoutOverlap) {
    struct Narrow {
        int horzres;  // pixels at 100 per inch
        int width;    // printable window units
        int columns;  // of a scheme 1000 wide
    };
    // Widths are horzres less the 150 margin pixels. At 90 the step is 90, and 12 columns reach
    // 1080 ≥ 1000. At 120 the step is 120, and 9 columns reach 1080. At 121 the step is 121 - 120
    // = 1, so 121 + 879 = 1000 needs 880 columns.
    const Narrow cases[] = {{240, 90, 12}, {270, 120, 9}, {271, 121, 880}};
    for (const auto& n : cases) {
        SCOPED_TRACE(n.horzres);
        FakeContent view;
        view.size = {1000, 100};
        WindowPrintout p(view, PrintKind::LevelView, "t");
        RecordingCanvas measure;
        // A null sink is accepted here, as layout succeeds.
        p.set_print_params(measure, {n.horzres, 1100, 100, 100}, PageParams{}, nullptr);
        EXPECT_EQ(p.page_width(), n.width);
        EXPECT_EQ(p.columns(), n.columns);
        // The tiling step equals the page width once the width is 120 or less; otherwise it is the
        // width less the 120-unit overlap.
        EXPECT_EQ(p.step_x(), n.width > 120 ? n.width - 120 : n.width);
    }
}

// A page too small for one line, or for two lines of a paginated view:
// a printer error, no pages, nothing printed.
TEST(Printout, PageTooSmallForTheMargins) {
    struct Small {
        const char* name;
        PrintKind kind;
        Device device;
    };
    const Small cases[] = {
        {"tiled, lower than a line", PrintKind::LevelView, {850, 210, 100, 100}},
        {"one page, narrower than a line", PrintKind::PlotView, {155, 1100, 100, 100}},
        {"paginated, room for one line", PrintKind::TableView, {850, 240, 100, 100}},
        {"references, room for one line", PrintKind::NSR, {850, 240, 100, 100}},
        {"no device", PrintKind::LevelView, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeContent view;
        view.size = {1000, 1000};
        view.rows(TableRows, 50);
        view.rows(0, 50);
        WindowPrintout p(view, c.kind, "t");
        RecordingCanvas measure;
        CollectingSink sink;
        // A refused layout yields zero pages and exactly one error with this caption and text.
        EXPECT_EQ(p.set_print_params(measure, c.device, PageParams{}, &sink), 0);
        ASSERT_EQ(sink.items.size(), 1u);
        EXPECT_EQ(sink.items[0].caption, "Kestrova -- Printer Error");
        EXPECT_EQ(sink.items[0].text, "The page is too small for the margins");
        EXPECT_FALSE(p.has_page(1));
        RecordingCanvas page;
        // Printing a page after a refused layout draws nothing.
        p.print_page(page, 1);
        EXPECT_TRUE(page.records().empty());
    }
}

// A section without lines (a data set without gammas, a filter that keeps
// no level) takes its heading line only; the next section follows it.
TEST(Printout, SectionWithoutLinesTakesItsHeadingOnly) {
    FakeContent view;
    view.lh = 10;
    // The table section has no line tops at all; only the cross references have lines.
    view.shown_sections = {TableRows, CrossReferences};
    view.rows(CrossReferences, 3);
    WindowPrintout p(view, PrintKind::TableView, "t");
    RecordingCanvas measure;
    ASSERT_EQ(p.set_print_params(measure, kLetter100, PageParams{}, nullptr), 1);
    RecordingCanvas page;
    p.print_page(page, 1);
    EXPECT_EQ(view.headings, (std::vector<int>{TableRows, CrossReferences}));
    // Headings one line apart under the title band (12 units).
    std::vector<double> heading_y;
    for (const auto& t : page.texts())
        if (t.text.rfind("heading", 0) == 0) heading_y.push_back(t.p.y);
    ASSERT_EQ(heading_y.size(), 2u);
    EXPECT_DOUBLE_EQ(heading_y[1] - heading_y[0], 10);
    // 122 is the 100-unit top margin, the 12-unit title band and the heading's own local y of 10;
    // the empty table adds only its heading line before the next heading.
    EXPECT_DOUBLE_EQ(heading_y[0], 100 + 12 + 10);
}

// Margins that are not numbers, negative, or wider than the paper are
// refused with a message; the previous ones stay.
TEST(PageParams, BadMarginsAreRefused) {
    struct Text {
        const char* text;
        bool ok;
        double value;
    };
    // Surrounding spaces, a trailing dot and a trailing carriage return are accepted; a negative
    // value, letters, an empty text, a unit suffix, a value beyond double range and nan are
    // refused.
    const Text texts[] = {{"1.", true, 1.0}, {" 0.5 ", true, 0.5}, {"0", true, 0},    {"-0.25", false, 0},
                          {"abc", false, 0}, {"", false, 0},       {"1in", false, 0}, {"1e400", false, 0},
                          {"nan", false, 0}, {"2.5\r", true, 2.5}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        const auto v = parse_margin(t.text);
        EXPECT_EQ(v.has_value(), t.ok);
        if (v) {
            EXPECT_DOUBLE_EQ(*v, t.value);
        }
    }

    PageParams previous;
    previous.margins = {0.5, 0.5, 0.5, 0.5};
    // Each reader returns the given LeftMargin text, "no" for IncludeDateTime, and the fallback
    // for every other key.
    auto reader = [](std::string left) {
        return [left](std::string_view name, std::string_view fallback) {
            if (name == "LeftMargin") return left;
            if (name == "IncludeDateTime") return std::string("no");
            return std::string(fallback);
        };
    };
    CollectingSink sink;
    // A negative left margin keeps all of the previous margins, yet the other settings are still
    // read, and one error is reported.
    PageParams p = read_page_params(reader("-1"), previous, &sink);
    EXPECT_EQ(p.margins, previous.margins);
    EXPECT_FALSE(p.include_date_time);
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "Kestrova -- Printer Error");
    sink.items.clear();
    p = read_page_params(reader("0.3"), previous, &sink);
    // With a valid left margin, the other three come from the fallback texts, not from the
    // previous 0.5 values.
    EXPECT_EQ(p.margins, (Margins{1.0, 1.0, 0.3, 0.75}));
    EXPECT_TRUE(sink.items.empty());

    // Page Setup on Letter (8.5 x 11 in).
    PageParams setup;
    // Arguments fill the margins in field order: here the two side margins, 4.5 + 4, take the full
    // 8.5-inch width; next, top and bottom take the full 11-inch height; then a margin is not a
    // number. Each refusal leaves the margins unchanged and adds one message.
    EXPECT_FALSE(apply_margin_texts(setup, "1", "1", "4.5", "4", 8.5, 11, &sink));
    EXPECT_FALSE(apply_margin_texts(setup, "6", "5", "1", "1", 8.5, 11, &sink));
    EXPECT_FALSE(apply_margin_texts(setup, "x", "1", "1", "1", 8.5, 11, &sink));
    EXPECT_EQ(setup.margins, Margins{});
    EXPECT_EQ(sink.items.size(), 3u);
    EXPECT_TRUE(apply_margin_texts(setup, "0.5", "0.5", "0.25", "0.25", 8.5, 11, &sink));
    EXPECT_EQ(setup.margins, (Margins{0.5, 0.5, 0.25, 0.25}));

    // Margins handed to the printout that leave no room on the sheet.
    FakeContent view;
    view.size = {100, 100};
    WindowPrintout printout(view, PrintKind::LevelView, "t");
    RecordingCanvas measure;
    sink.items.clear();
    PageParams wide;
    wide.margins = {1, 1, 5, 5};
    // Side margins of 5 + 5 inches exceed the 8.5-inch sheet; the printout reports one error,
    // falls back to default margins and still lays out one 700-unit-wide page.
    EXPECT_EQ(printout.set_print_params(measure, kLetter100, wide, &sink), 1);
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(printout.params().margins, Margins{});
    EXPECT_EQ(printout.page_width(), 700);
}

TEST(PageParams, WrittenAndReadBack) {
    // The transparent comparator lets find take the string_view key the reader is given.
    std::map<std::string, std::string, std::less<>> file;
    PageParams p;
    p.margins = {0.5, 1.25, 0.3, 0.4};
    p.include_page_number_on_first_page = false;
    ASSERT_TRUE(write_page_params(
        [&](std::string_view k, std::string_view v) {
            file[std::string(k)] = std::string(v);
            return true;
        },
        p));
    // Margins are written with six decimals and booleans as "No", as the expected texts show.
    EXPECT_EQ(file["TopMargin"], "0.500000");
    EXPECT_EQ(file["IncludePageNumberOnFirstPage"], "No");
    // Keys missing from the map fall back to the defaults the reader is offered; every written
    // field must read back equal.
    const PageParams back = read_page_params([&](std::string_view k, std::string_view fb) {
        const auto it = file.find(k);
        return it == file.end() ? std::string(fb) : it->second;
    });
    EXPECT_EQ(back, p);
}

}  // namespace
}  // namespace kestrova::print
