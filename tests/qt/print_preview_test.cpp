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
