// The print preview window under the offscreen platform: its caption names
// the view, the page and the page count, and it turns pages within the
// printout; Page Setup refuses margins that leave no room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPrintPreviewWidget>

#include "common/diagnostics.hpp"
#include "print/printout.hpp"
#include "print/qt/page_setup.hpp"
#include "print/qt/print_preview.hpp"

namespace kestrova::print {
namespace {

// A drawing three pages wide and two high on A4 with the default margins.
class Drawing final : public PrintContent {
public:
    int line_height(gfx::Canvas&) override { return 13; }
    ContentSize content_size(gfx::Canvas&) override { return {1700, 1500}; }
    void paint(gfx::Canvas& c, const gfx::Rect&) override { c.fill_rect({0, 0, 1700, 1500}, gfx::rgb(0, 0, 255)); }
};

TEST(PrintPreview, CaptionAndPageTurning) {
    Drawing drawing;
    WindowPrintout printout(drawing, PrintKind::LevelView, "60NI:Levels");
    CollectingSink sink;
    PrintPreviewDialog dialog(printout, PageParams{}, &sink);
    dialog.printer().setPageSize(QPageSize(QPageSize::A4));
    dialog.preview()->updatePreview();
    dialog.show();
    QApplication::processEvents();
    ASSERT_EQ(dialog.page_count(), 6);
    EXPECT_EQ(printout.columns(), 3);
    EXPECT_EQ(dialog.preview()->pageCount(), 6);
    EXPECT_EQ(dialog.windowTitle(), "60NI:Levels - Print preview - Page 1 of 6");
    struct Turn {
        void (PrintPreviewDialog::*turn)();
        int page;
    };
    const Turn turns[] = {{&PrintPreviewDialog::next_page, 2},     {&PrintPreviewDialog::next_page, 3},
                          {&PrintPreviewDialog::last_page, 6},     {&PrintPreviewDialog::next_page, 6},
                          {&PrintPreviewDialog::previous_page, 5}, {&PrintPreviewDialog::first_page, 1},
                          {&PrintPreviewDialog::previous_page, 1}};
    for (const auto& t : turns) {
        (dialog.*t.turn)();
        QApplication::processEvents();
        EXPECT_EQ(dialog.current_page(), t.page);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("60NI:Levels - Print preview - Page %1 of 6").arg(t.page));
    }
    EXPECT_TRUE(sink.items.empty());
}

// Every page of the preview carries the file line, the page number and the
// date as the printed pages do: dark pixels in the band of the file line
// at the top and of the date at the bottom of pages 1 and 2.
class Lines final : public PrintContent {
public:
    std::string file_line() const override { return "/data/ensdf.060; 60CO B- DECAY (1925.28 D)"; }
    int line_height(gfx::Canvas&) override { return 17; }
    std::vector<int> sections() const override { return {TableRows}; }
    std::vector<int> line_tops(gfx::Canvas&, int, int) override {
        std::vector<int> t;
        for (int i = 0; i < 120; ++i) t.push_back(i * 17);
        return t;
    }
};

TEST(PrintPreview, EveryPageHasItsFurniture) {
    Lines lines;
    WindowPrintout printout(lines, PrintKind::TableView, "60NI:Levels");
    printout.set_date_text("Sat Dec 12 18:00:00 2026");
    PrintPreviewDialog dialog(printout, PageParams{});
    dialog.printer().setPageSize(QPageSize(QPageSize::A4));
    dialog.resize(600, 900);
    dialog.show();
    dialog.preview()->updatePreview();
    QApplication::processEvents();
    ASSERT_GE(dialog.page_count(), 2);
    auto dark_rows = [&](int page) {
        dialog.preview()->setCurrentPage(page);
        QApplication::processEvents();
        const QImage img = dialog.preview()->grab().toImage();
        // The page: the white area's rows; its top and bottom twentieth
        // hold the file line, the date and the producer line, nothing else.
        int top = -1, bottom = -1;
        const int x = img.width() / 2;
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) > 250) {
                if (top < 0) top = y;
                bottom = y;
            }
        int dark = 0;
        for (int y = top; y >= 0 && y <= bottom; ++y) {
            if (y > top + (bottom - top) / 20 && y < bottom - (bottom - top) / 20) continue;
            for (int xx = 0; xx < img.width(); ++xx) dark += qGray(img.pixel(xx, y)) < 128;
        }
        return dark;
    };
    const int one = dark_rows(1), two = dark_rows(2);
    EXPECT_GT(one, 0);
    EXPECT_GT(two, one / 2) << "page 2 lost its file line, number or date";
}

TEST(PrintPreview, PageSetupRefusesMarginsThatLeaveNoRoom) {
    PageParams params;
    CollectingSink sink;
    PageSetupDialog dialog(params, QSizeF(8.5, 11), &sink);
    struct Entry {
        const char* top;
        const char* left;
        bool taken;
    };
    const Entry entries[] = {{"1", "-1", false}, {"1", "four", false}, {"1", "4.5", false}, {"0.5", "0.25", true}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.left);
        dialog.setResult(QDialog::Rejected);
        dialog.field(0)->setText(e.top);
        dialog.field(2)->setText(e.left);
        dialog.field(3)->setText("4");
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, e.taken);
    }
    EXPECT_EQ(sink.items.size(), 3u);
    EXPECT_EQ(sink.items[0].caption, "Kestrova -- Printer Error");
    EXPECT_EQ(params.margins, (Margins{0.5, 1.0, 0.25, 4.0}));
}

}  // namespace
}  // namespace kestrova::print
