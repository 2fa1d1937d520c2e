// The chart window's and the navigation window's printouts in the print
// preview under the offscreen platform: one page each, the caption names
// the view, the page and the page count, and the chart page shows the
// boxes the window shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>

#include <memory>

#include "chart/qt/chart_print.hpp"
#include "chart/qt/chart_window.hpp"
#include "chart_fixture.hpp"
#include "common/diagnostics.hpp"
#include "gfx/qt/qt_canvas.hpp"
#include "print/printout.hpp"
#include "print/qt/print_preview.hpp"

namespace kestrova::qttest {
namespace {

TEST(ChartPrintPreview, ChartAndNavigationWindowOnOnePage) {
    auto c = std::make_unique<chart::Chart>();
    if (!test::open_half_life_with_values(*c)) GTEST_SKIP() << "the bundled half-life chart cannot be opened";
    chart::qt::ChartWindow w;
    w.resize(800, 600);
    w.set_chart(std::move(c));
    w.grab();
    const std::string title = "half-life.chr";
    struct Case {
        bool navigation;
        print::PrintKind kind;
    };
    for (const Case& k : {Case{false, print::PrintKind::Chart}, Case{true, print::PrintKind::SmallChart}}) {
        SCOPED_TRACE(k.navigation ? "navigation" : "chart");
        auto content = chart::qt::chart_print_content(w.view(), k.navigation);
        print::WindowPrintout printout(*content, k.kind, title);
        CollectingSink sink;
        print::PrintPreviewDialog dialog(printout, print::PageParams{}, &sink);
        dialog.printer().setPageSize(QPageSize(QPageSize::A4));
        dialog.preview()->updatePreview();
        dialog.show();
        QApplication::processEvents();
        ASSERT_EQ(dialog.page_count(), 1);
        EXPECT_EQ(dialog.preview()->pageCount(), 1);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("half-life.chr - Print preview - Page 1 of 1"));
        dialog.next_page();
        EXPECT_EQ(dialog.current_page(), 1);
        EXPECT_TRUE(sink.items.empty());
        // The file line is the chart's title.
        EXPECT_EQ(content->file_line(), w.chart().params.ttl);
    }
    // The chart page's content is the window's picture: the same size.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&probe);
    gfx::QtCanvas canvas(p);
    const auto content = chart::qt::chart_print_content(w.view(), false);
    const print::ContentSize size = content->content_size(canvas);
    EXPECT_EQ(size.width, w.view().width());
    EXPECT_EQ(size.height, w.view().height());
}

}  // namespace
}  // namespace kestrova::qttest
