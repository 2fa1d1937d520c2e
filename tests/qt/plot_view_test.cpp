// The band plot view offscreen: the axis-title menus with and without
// bands, "Define Axes" ranges kept across a new selection, the context
// menu's requests, and the plot-style dialog.
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ensdf/ensdf.hpp"
#include "ensdf/selection.hpp"
#include "plot/qt/plot_view.hpp"
#include "qt_test_support.hpp"
#include "shell/app_core.hpp"
#include "shell/qt/main_window.hpp"
#include "test_support.hpp"

namespace kestrova::plot::qt {
namespace {

using kestrova::test::card;

// Band A: 0+ 0, 2+ 100, 4+ 330 keV; band B: 2+ 600, 3+ 700.
std::unique_ptr<ensdf::Ensdf> two_bands() {
    // Each add call appends one card, built by card from (position, text) pairs, and a newline;
    // read_ensdf then parses the whole text in one call.
    std::string t;
    auto add = [&t](std::initializer_list<std::pair<int, std::string>> pieces) { t += card(pieces) + "\n"; };
    add({{1, "156DY"}, {10, "ADOPTED LEVELS, GAMMAS"}});
    add({{1, "156DY"}, {7, "C"}, {8, "L"}, {10, "BAND(A)$Ground band"}});
    add({{1, "156DY"}, {7, "C"}, {8, "L"}, {10, "BAND(B)$Gamma band"}});
    const char* levels[][3] = {
        {"0", "0+", "A"}, {"100", "2+", "A"}, {"330", "4+", "A"}, {"600", "2+", "B"}, {"700", "3+", "B"}};
    // Each level card takes its energy, spin-parity and band letter from one row of levels, so
    // band A gets three levels and band B two.
    for (const auto& l : levels) add({{1, "156DY"}, {8, "L"}, {10, l[0]}, {22, l[1]}, {77, l[2]}});
    return ensdf::read_ensdf(t, ' ');
}

// sendEvent delivers press and release synchronously, so the view has handled the click before
// click returns. The release reports Qt::NoButton as the held buttons because nothing stays
// pressed after it.
void click(QWidget& w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

// The midpoint of the box, e.g. left 10, right 30, top 4, bottom 20 gives (20, 12).
QPointF centre(const gfx::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::vector<std::string> texts(const QMenu* m) {
    std::vector<std::string> out;
    for (const QAction* a : m->actions()) out.push_back(a->text().toStdString());
    return out;
}

// Opens the menu of an axis title by clicking it; the menu is the newest
// child menu of that name.
QMenu* click_title(PlotView& v, bool vertical) {
    v.grab();  // paints: lays the plot out for the size
    const auto& p = v.plot();
    click(v, centre(vertical ? p.y_title_box() : p.x_title_box()));
    const auto menus = v.findChildren<QMenu*>(vertical ? "yQuantityMenu" : "xQuantityMenu");
    // nullptr when the click opened no menu, so every caller asserts before using the result.
    return menus.isEmpty() ? nullptr : menus.back();
}

// With both bands the y menu offers the energy and four moment quantities and the x menu four;
// with the band filter removed only the quantities that need no band remain.
TEST(PlotView, AxisTitleMenusFollowTheBandSelection) {
    auto e = two_bands();
    PlotView v;
    v.resize(600, 400);
    v.set_dataset(e.get(), ensdf::band_filter("AB"));

    QMenu* y = click_title(v, true);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(texts(y), (std::vector<std::string>{"Energy", "MoI1", "MoI2", "MoI12", "MoI22"}));
    // Index 2 is "MoI2" only because of the order asserted just above.
    y->actions()[2]->trigger();
    EXPECT_EQ(v.plot().y(), YQuantity::MoI2);
    y->close();

    QMenu* x = click_title(v, false);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(texts(x), (std::vector<std::string>{"Spin", "I(I+1)", "Omega", "Omega^2"}));
    x->close();

    // Without bands: only "Energy", and "Spin" and "I(I+1)".
    v.set_filter(ensdf::SelectLevelFilter{});
    // MoI2 is no longer offered without bands, so the view falls back to Energy on its own.
    EXPECT_EQ(v.plot().y(), YQuantity::Energy);
    y = click_title(v, true);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(texts(y), (std::vector<std::string>{"Energy"}));
    y->close();
    x = click_title(v, false);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(texts(x), (std::vector<std::string>{"Spin", "I(I+1)"}));
    x->close();
    QApplication::processEvents();
}

// Fixed axis ranges entered in the dialog must survive set_filter, and only "Autoscale" returns
// the axis to automatic.
TEST(PlotView, DefineAxesRangesAreKeptAcrossABandChange) {
    auto e = two_bands();
    PlotView v;
    v.resize(600, 400);
    v.set_dataset(e.get(), ensdf::band_filter("A"));
    v.grab();
    // A click on the y axis line opens "Define Axes".
    const gfx::Point o = v.plot().origin();
    // Screen y grows downward, so this point lies 50 px above the origin and 2 px right of it, on
    // the y axis line.
    click(v, QPointF(o.x + 2, o.y - 50));
    const auto dialogs = v.findChildren<AxesDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    AxesDialog* d = dialogs.front();
    EXPECT_EQ(d->fields(true).max, "AUTO");
    EXPECT_TRUE(d->fields(false).autoscale);
    // The fields go as {max, min, autoscale}: the y axis gets max 1000 and min -50 with autoscale
    // off.
    d->set_fields(true, {"1000", "-50", false});
    d->set_fields(false, {"10", "", false});  // no digit: the minimum stays
    d->accept();
    EXPECT_FALSE(v.plot().y_axis().automatic);
    EXPECT_DOUBLE_EQ(v.plot().y_axis().max, 1000);
    EXPECT_DOUBLE_EQ(v.plot().y_axis().min, -50);
    EXPECT_DOUBLE_EQ(v.plot().x_axis().max, 10);
    EXPECT_DOUBLE_EQ(v.plot().x_axis().min, 0);

    // Band B spans 600 to 700 keV, so autoscaling would have changed the y range; the asserts
    // below show it did not.
    v.set_filter(ensdf::band_filter("B"));
    EXPECT_EQ(v.plot().series().at(0).band, 'B');
    EXPECT_DOUBLE_EQ(v.plot().y_axis().max, 1000);
    EXPECT_DOUBLE_EQ(v.plot().y_axis().min, -50);
    EXPECT_DOUBLE_EQ(v.plot().x_axis().max, 10);

    // The dialog shows the fixed range with "%f"; "Autoscale" gives it back.
    AxesDialog* again = v.define_axes();
    EXPECT_EQ(again->fields(true).max, "1000.000000");
    again->set_fields(true, {"AUTO", "AUTO", true});
    again->accept();
    // 700 is the highest level energy of band B, the range autoscale gives back.
    EXPECT_DOUBLE_EQ(v.plot().y_axis().max, 700);
    QApplication::processEvents();
}

TEST(PlotView, ContextMenuRequestsAndPlotStyle) {
    auto e = two_bands();
    PlotView v;
    v.resize(600, 400);
    v.set_dataset(e.get(), ensdf::band_filter("A"));
    std::vector<std::string> requests;
    // Each request appends its name, so the vector also checks the order of the emitted signals.
    QObject::connect(&v, &PlotView::select_bands_requested, [&] { requests.push_back("bands"); });
    QObject::connect(&v, &PlotView::view_table_requested, [&] { requests.push_back("table"); });
    click(v, QPointF(300, 100), Qt::RightButton);
    const auto menus = v.findChildren<QMenu*>("plotContextMenu");
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(texts(menus.front()),
              (std::vector<std::string>{"&Undo", "Select &DataSet ...", " &Reset selection to all levels",
                                        " Select &Levels ...", " Select &Band(s)...", "View Level", "&View Table"}));
    // Indices 4 and 6 are " Select &Band(s)..." and "&View Table" in the list asserted above.
    menus.front()->actions()[4]->trigger();
    menus.front()->actions()[6]->trigger();
    EXPECT_EQ(requests, (std::vector<std::string>{"bands", "table"}));
    menus.front()->close();

    // A click on a band's line shows "Define plot style", which changes nothing.
    v.grab();
    const Series& s = v.plot().series()[0];
    // Screen points are optional; the midpoint of the segment from point 1 to point 2 needs both.
    ASSERT_TRUE(s.screen[1] && s.screen[2]);
    click(v, QPointF((s.screen[1]->x + s.screen[2]->x) / 2, (s.screen[1]->y + s.screen[2]->y) / 2));
    const auto styles = v.findChildren<PlotStyleDialog*>();
    ASSERT_EQ(styles.size(), 1);
    EXPECT_EQ(styles.front()->windowTitle(), "Define plot style");
    styles.front()->accept();
    // Accepting the dialog without edits keeps the band's own colour.
    EXPECT_EQ(v.plot().series()[0].colour, band_colour('A'));
    QApplication::processEvents();
}

// A ".enp" file opens as a band plot of its first data set; its context
// menu reaches the view's selection commands.
TEST(PlotView, EnpFileOpensAsABandPlot) {
    qttest::TempDir home, data;
    const std::string enp = data / "bands.enp";
    // The sample ENSDF file is copied under the ".enp" extension, so only the name tells the
    // window to open it as a plot.
    qttest::write_file(enp, qttest::read_file(qttest::sample_file()));
    qttest::RecordingPresenter presenter;
    shell::AppCore core(home.str());
    core.init_global(std::time(nullptr));
    auto w = std::make_unique<shell::qt::MainWindow>(core, presenter);
    w->show_initial();
    w->open_by_name(enp);
    ASSERT_EQ(w->views().size(), 1u);
    PlotView* p = w->views()[0]->findChild<PlotView*>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isHidden());
    ASSERT_EQ(p->plot().series().size(), 1u);
    // More than three points shows the plot holds the file's data, not a stub series.
    EXPECT_GT(p->plot().series()[0].points(), 3u);
    EXPECT_EQ(w->views()[0]->title().toStdString().find(" - Plot") != std::string::npos, true);
    w->close();
    // settle runs the deferred deletes that close posted before the window itself is destroyed.
    qttest::settle();
    w.reset();
}

}  // namespace
}  // namespace kestrova::plot::qt
