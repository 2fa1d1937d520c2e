// The table window on a real data set, offscreen: header clicks sort, a
// second click reverses; the mouse on a marker shows its comment.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include "../levelscheme/scheme_test_support.hpp"
#include "table/qt/table_view.hpp"

namespace kestrova::table::qt {
namespace {

std::vector<float> shown_energies(TableView& v) {
    std::vector<float> out;
    const auto& e = *v.model().dataset();
    for (int row : v.model().order())
        out.push_back(e.levels()[static_cast<std::size_t>(v.model().record(static_cast<std::size_t>(row)))].energy);
    return out;
}

TEST(TableViewQt, HeaderClicksSortAndMarkersShowTheirComment) {
    auto d = levelscheme::test::load_dataset("ensdf.060", "ADOPTED LEVELS, GAMMAS", "60NI");
    if (!d) GTEST_SKIP() << "no shared data";
    TableView view(d->ensdf.get(), nullptr, false);
    view.resize(1000, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    view.layout_now();

    const std::vector<float> ascending = shown_energies(view);
    ASSERT_GT(ascending.size(), 10u);
    // The E-level header: sorted ascending already, a click reverses, a
    // second click restores.
    const auto& x = view.layout().x();
    const QPoint e_header((x[1] + x[2]) / 2, view.header_row()->height() - 5);
    QTest::mouseClick(view.header_row(), Qt::LeftButton, {}, e_header);
    view.layout_now();
    std::vector<float> reversed = shown_energies(view);
    std::vector<float> expected(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(reversed, expected);
    QTest::mouseClick(view.header_row(), Qt::LeftButton, {}, e_header);
    view.layout_now();
    EXPECT_EQ(shown_energies(view), ascending);

    // Hovering a marker: paint, find a marker drawn in the window, move there.
    view.body()->viewport()->repaint();
    if (const char* png = std::getenv("KESTROVA_TABLE_PNG")) view.grab().save(QString::fromLocal8Bit(png));
    QSignalSpy status(&view, &TableView::status_message);
    int key = -1;
    QPoint at;
    for (int y = 0; y < view.body()->viewport()->height() && key < 0; y += 2)
        for (int px = 0; px < view.body()->viewport()->width() && key < 0; px += 2) {
            key = view.layout().marker_at({static_cast<double>(px), static_cast<double>(y)});
            at = QPoint(px, y);
        }
    ASSERT_GE(key, 0) << "no marker in the first rows";
    QTest::mouseMove(view.body()->viewport(), at);
    QCoreApplication::processEvents();
    ASSERT_GE(status.count(), 1);
    const QString text = status.last().at(0).toString();
    EXPECT_EQ(text.toStdString(), view.model().link_text(key));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_NE(text.toStdString(), std::string(kUnknownComment));
}

}  // namespace
}  // namespace kestrova::table::qt

namespace kestrova::table::qt {
namespace {

// A pane the user closed stays closed when another mode (or the same one
// with other columns) is chosen; a pane closed for having no entries opens
// again where it has some.
TEST(TableViewQt, ChoosingAModeKeepsClosedPanesClosed) {
    auto d = levelscheme::test::load_dataset("ensdf.060", "ADOPTED LEVELS, GAMMAS", "60NI");
    if (!d) GTEST_SKIP() << "no shared data";
    TableView view(d->ensdf.get(), nullptr, false);
    ASSERT_TRUE(view.pane_open(0) && view.pane_open(1) && view.pane_open(2));
    view.toggle_general_comments();
    ASSERT_FALSE(view.pane_open(0));
    view.set_mode(static_cast<int>(Mode::Gamma), view.model().CheckEmptyFields(Mode::Gamma));
    EXPECT_FALSE(view.pane_open(0));  // closed by the user
    EXPECT_FALSE(view.pane_open(1));  // no cross references in the gamma table
    EXPECT_TRUE(view.pane_open(2));
    view.set_mode(static_cast<int>(Mode::Level), view.model().CheckEmptyFields(Mode::Level));
    EXPECT_FALSE(view.pane_open(0));
    EXPECT_TRUE(view.pane_open(1));  // its entries are back
    view.toggle_general_comments();
    EXPECT_TRUE(view.pane_open(0));
}

}  // namespace
}  // namespace kestrova::table::qt
