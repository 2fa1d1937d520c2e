// The print preview of a table (38Ar's gamma table with its comment panes)
// and of a band plot (156Dy) under the offscreen platform: the caption names
// the view, the page and the page count, and the pages turn within the
// printout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintPreviewWidget>

#include <algorithm>

#include "../levelscheme/scheme_test_support.hpp"
#include "common/diagnostics.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/selection.hpp"
#include "plot/plot_printout.hpp"
#include "plot/qt/plot_view.hpp"
#include "print/printout.hpp"
#include "print/qt/print_preview.hpp"
#include "table/qt/table_view.hpp"
#include "table/table_printout.hpp"

namespace kestrova::print {
namespace {

// Opens the preview of `printout` on A4 and turns its pages; at least
// `min_pages` pages.
void expect_preview_turns(WindowPrintout& printout, const std::string& title, int min_pages) {
    // The sink collects whatever the dialog reports. The last check expects it to be empty, so any
    // report made while laying out or turning pages fails the test.
    CollectingSink sink;
    PrintPreviewDialog dialog(printout, PageParams{}, &sink);
    // A4 is set before updatePreview, so the pages are counted on A4 and not on the printer's
    // default size.
    dialog.printer().setPageSize(QPageSize(QPageSize::A4));
    dialog.preview()->updatePreview();
    dialog.show();
    QApplication::processEvents();
    // The dialog's own count must equal the QPrintPreviewWidget's count, so that the caption and
    // the shown pages agree.
    const int n = dialog.page_count();
    ASSERT_GE(n, min_pages);
    EXPECT_EQ(dialog.preview()->pageCount(), n);
    auto caption = [&](int page) {
        // For n = 5 and page 2, the caption ends in "Print preview - Page 2 of 5".
        return QStringLiteral("%1 - Print preview - Page %2 of %3").arg(QString::fromStdString(title)).arg(page).arg(n);
    };
    EXPECT_EQ(dialog.windowTitle(), caption(1));
    // Each entry pairs a navigation member of the dialog with the page expected after calling it,
    // so one loop drives every turn.
    struct Turn {
        void (PrintPreviewDialog::*turn)();
        int page;
    };
    // The steps test both ends: next_page on the last page stays on n, and previous_page on the
    // first stays on 1. With n = 1, min and max make every expected page 1.
    const Turn turns[] = {{&PrintPreviewDialog::next_page, std::min(2, n)},
                          {&PrintPreviewDialog::last_page, n},
                          {&PrintPreviewDialog::next_page, n},
                          {&PrintPreviewDialog::previous_page, std::max(1, n - 1)},
                          {&PrintPreviewDialog::first_page, 1},
                          {&PrintPreviewDialog::previous_page, 1}};
    // Events are processed after each turn, as after show, before the page and caption are
    // compared.
    for (const auto& t : turns) {
        (dialog.*t.turn)();
        QApplication::processEvents();
        EXPECT_EQ(dialog.current_page(), t.page);
        EXPECT_EQ(dialog.windowTitle(), caption(t.page));
    }
    EXPECT_TRUE(sink.items.empty());
}

TEST(ViewPrintPreview, TableWithItsPanes) {
    auto d = levelscheme::test::load_dataset("ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR");
    if (!d) GTEST_SKIP() << "the shared data are not beside the repository";
    table::qt::TableView view(d->ensdf.get(), nullptr, false);
    // The mode is passed together with the empty-field result that the model computes for it.
    view.set_mode(static_cast<int>(table::Mode::Gamma), view.model().CheckEmptyFields(table::Mode::Gamma));
    // One flag per pane. At least one must be true, so the printout carries comment panes.
    const auto panes = table::TablePrintContent::available_panes(view.model());
    ASSERT_TRUE(std::any_of(panes.begin(), panes.end(), [](bool b) { return b; }));
    table::TablePrintContent content(view.model(), view.geometry(), "ensdf.038", panes);
    WindowPrintout printout(content, PrintKind::TableView, view.model().title());
    // The gamma table and its panes must fill at least three pages.
    expect_preview_turns(printout, view.model().title(), 3);
}

TEST(ViewPrintPreview, BandPlot) {
    auto d = levelscheme::test::load_dataset("ensdf.156", "ADOPTED LEVELS, GAMMAS", "156DY");
    if (!d) GTEST_SKIP() << "the shared data are not beside the repository";
    plot::qt::PlotView view;
    // The view is not shown. The 600 by 400 set here are the sizes that width() and height() pass
    // to the print content.
    view.resize(600, 400);
    view.set_dataset(d->ensdf.get(), ensdf::SelectLevelFilter{});
    plot::PlotPrintContent content(view.plot(), view.width(), view.height(), "ensdf.156", d->ensdf->dsid());
    WindowPrintout printout(content, PrintKind::PlotView, view.plot().title());
    // A single page is enough here. The turn table is built to hold when n is 1.
    expect_preview_turns(printout, view.plot().title(), 1);
}

}  // namespace
}  // namespace kestrova::print
