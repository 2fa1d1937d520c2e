// The chart window driven as a user would: clicks list a nuclide's lines,
// double clicks ask for its data, legend and title clicks edit them, zoom
// and the navigation window; the main window opens a double-clicked
// nuclide's level scheme.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <memory>

#include "chart/chart_view.hpp"
#include "chart/legend.hpp"
#include "chart/qt/chart_dialogs.hpp"
#include "chart/qt/chart_window.hpp"
#include "chart/qt/chart_wizard.hpp"
#include "chart/qt/small_chart.hpp"
#include "chart_fixture.hpp"
#include "common/command_ids.hpp"
#include "qt_test_support.hpp"
#include "shell/app_core.hpp"
#include "shell/qt/editor_view.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/views.hpp"

namespace kestrova::qttest {
namespace {

using chart::qt::ChartWindow;
using chart::qt::OpenKind;

// Sends one synthetic left-button event synchronously, so the window has handled it before this
// returns. On a release no button is held any more; on every other type the left button is held.
void send(QWidget* to, QEvent::Type type, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(type, QPointF(p), to->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, mods);
    QApplication::sendEvent(to, &ev);
}
// A single click is a press followed by a release at the same point, with the same modifiers.
void click(QWidget* to, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    send(to, QEvent::MouseButtonPress, p, mods);
    send(to, QEvent::MouseButtonRelease, p, mods);
}
// Delivers the events in the order Qt uses for a real double click: press, release, double-click
// press, release. The window therefore sees a plain click first, then the double click.
void double_click(QWidget* to, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    click(to, p, mods);
    send(to, QEvent::MouseButtonDblClick, p, mods);
    send(to, QEvent::MouseButtonRelease, p, mods);
}

// A window over the half-life chart, 60Co in sight.
class ChartWindowTest : public ::testing::Test {
protected:
    // Skips the whole fixture when the bundled chart cannot be opened. The first grab() paints the
    // window once before show() reads the view's sizes, and show(60, 27) puts 60Co in the middle
    // for every test.
    void SetUp() override {
        auto c = std::make_unique<chart::Chart>();
        if (!test::open_half_life_with_values(*c)) GTEST_SKIP() << "the bundled half-life chart cannot be opened";
        w = std::make_unique<ChartWindow>();
        w->resize(1600, 1000);
        w->set_chart(std::move(c));
        w->grab();
        show(60, 27);
    }
    // Scrolls the box of (A, Z) into the middle of the window.
    void show(int a, int z) {
        chart::ChartView& v = w->view();
        v.scroll_to((a - z) - v.width() / v.dx() / 2 + 3, 0);
        // Rows count down from the chart's top, so the box's y (Z * dy + my) is taken from ymax
        // and divided by dy. Half the rows that fit are then subtracted to centre the box
        // vertically.
        const int row = static_cast<int>((v.ymax() - (z * v.dy() + v.my())) / v.dy());
        v.scroll_to(v.scroll_x(), row - v.height() / v.dy() / 2);
        // The scroll is first set on the view, then copied into the window with sync_from_view().
        // The grab() repaints, so box_centre() and later grabs see the new position.
        w->sync_from_view();
        w->grab();
    }
    // The viewport is the widget that takes the mouse events and the widget that is grabbed for
    // pixels.
    QWidget* vp() const { return w->viewport(); }
    std::unique_ptr<ChartWindow> w;
};

// nuclide_listed carries A, Z and a text that starts with the nuclide's label. The list window
// gets one item per line of the box, with the label as its title.
TEST_F(ChartWindowTest, ClickListsTheNuclidesLines) {
    QSignalSpy listed(w.get(), &ChartWindow::nuclide_listed);
    click(vp(), w->box_centre(60, 27));
    ASSERT_EQ(listed.count(), 1);
    EXPECT_EQ(listed[0][0].toInt(), 60);
    EXPECT_EQ(listed[0][1].toInt(), 27);
    EXPECT_TRUE(listed[0][2].toString().startsWith("60Co: LogT=")) << listed[0][2].toString().toStdString();
    QListWidget* list = w->list_window();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "60Co");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith("LogT=8.2"));  // 5.27 years
    // Outside every box: nothing.
    click(vp(), QPoint(2, 2));
    EXPECT_EQ(listed.count(), 1);
}

// The spy stores each signal argument in a QVariant, so OpenKind has to be registered as a
// metatype before the spy can record it.
TEST_F(ChartWindowTest, DoubleClickAsksForTheNuclidesData) {
    qRegisterMetaType<OpenKind>("kestrova::chart::qt::OpenKind");
    QSignalSpy open(w.get(), &ChartWindow::open_nuclide_requested);
    double_click(vp(), w->box_centre(60, 27));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open[0][0].toInt(), 60);
    EXPECT_EQ(open[0][1].toInt(), 27);
    EXPECT_EQ(open[0][2].value<OpenKind>(), OpenKind::Draw);
    // The same double click with Shift held asks for the table instead of the drawing.
    double_click(vp(), w->box_centre(60, 27), Qt::ShiftModifier);
    ASSERT_EQ(open.count(), 2);
    EXPECT_EQ(open[1][2].value<OpenKind>(), OpenKind::Table);
}

// Each click is aimed with the hit rectangles that the last paint recorded in legend_hits. This is
// why every change to the chart is followed by a grab() before the next click.
TEST_F(ChartWindowTest, LegendAndTitleClicksEditThem) {
    chart::ChartView& v = w->view();
    w->chart().color.show_central = true;  // central values on the labels
    w->chart().legend_box[2] = -1;
    const auto& lb = w->chart().legend_box;
    // Scrolls so that the legend's corner lies two boxes inside the view.
    v.scroll_to(lb[0] / v.dx() - 2, lb[1] / v.dy() - 2);
    w->sync_from_view();
    w->grab();
    ASSERT_GT(v.legend_hits.entries, 3);
    // Hit rectangles are in chart coordinates. Taking away the view's origin turns a rectangle's
    // centre into a viewport point.
    auto at = [&](const gfx::Rect& r) {
        const gfx::Point o = v.origin();
        return QPoint(static_cast<int>((r.left + r.right) / 2 - o.x), static_cast<int>((r.top + r.bottom) / 2 - o.y));
    };
    int scheme = 0, colours = 0;
    // Hooks stand in for the modal dialogs. The scheme dialog reports a cancel. The colour chooser
    // writes Rgb{1, 2, 3} and accepts, so the chosen bin must take exactly that colour.
    w->colour_scheme_dialog = [&] {
        ++scheme;
        return false;
    };
    w->choose_colour = [&](chart::Rgb& c) {
        ++colours;
        c = chart::Rgb{1, 2, 3};
        return true;
    };
    click(vp(), at(v.legend_hits.title));
    EXPECT_EQ(scheme, 1);
    click(vp(), at(v.legend_hits.colour[2]));
    EXPECT_EQ(colours, 1);
    EXPECT_EQ(w->chart().color.colour[2], (chart::Rgb{1, 2, 3}));
    // A central value typed on a label: the bins follow, the limits stay the user's.
    QString asked;
    w->ask_text = [&](const QString& title, const QString&, QString& text) {
        asked = title;
        text = "7.25";
        return true;
    };
    click(vp(), at(v.legend_hits.label[3]));
    EXPECT_EQ(asked, "value for the color");
    EXPECT_FLOAT_EQ(w->chart().color.central[3], 7.25f);
    EXPECT_TRUE(w->chart().color.keep_user_limits);
    // With interval labels a label asks for both limits.
    w->chart().color.show_central = false;
    w->chart().legend_box[2] = -1;
    w->grab();
    QStringList answers{"1.5", "2.5"};
    QStringList titles;
    // Both questions go through this same hook. takeFirst() hands out "1.5" and then "2.5", which
    // become the bin's lower and upper limits.
    w->ask_text = [&](const QString& title, const QString&, QString& text) {
        titles << title;
        text = answers.takeFirst();
        return true;
    };
    click(vp(), at(v.legend_hits.label[4]));
    EXPECT_EQ(titles, (QStringList{"Range for the color", "Range for the color"}));
    EXPECT_FLOAT_EQ(w->chart().color.lower[4], 1.5f);
    EXPECT_FLOAT_EQ(w->chart().color.upper[4], 2.5f);
    // The title.
    const auto& tb = w->chart().title_box;
    v.scroll_to(tb[0] / v.dx() - 1, tb[1] / v.dy() - 1);
    w->sync_from_view();
    w->grab();
    // The 80 characters typed come back as a 49-character title, so the window keeps only the
    // first 49.
    w->ask_text = [&](const QString& title, const QString&, QString& text) {
        asked = title;
        text = QString(80, 'x');
        return true;
    };
    click(vp(), at(v.title_rect()));
    EXPECT_EQ(asked, "Change Title");
    EXPECT_EQ(w->chart().params.ttl, std::string(49, 'x'));
}

// Twenty steps in each direction reach the zoom limits: dx stops at 1 going out and at no less
// than 80 going in. A grab at each step checks that painting works at every size on the way.
TEST_F(ChartWindowTest, ZoomOutsAndInsPaint) {
    for (int i = 0; i < 20; ++i) {
        w->zoom_out();
        ASSERT_FALSE(w->grab().isNull());
    }
    EXPECT_EQ(w->view().dx(), 1);
    for (int i = 0; i < 20; ++i) {
        w->zoom_in();
        ASSERT_FALSE(w->grab().isNull());
    }
    EXPECT_GE(w->view().dx(), 80);
    // A click at any size still finds the box under it.
    show(60, 27);
    QSignalSpy listed(w.get(), &ChartWindow::nuclide_listed);
    click(vp(), w->box_centre(60, 27));
    ASSERT_EQ(listed.count(), 1);
}

// With decay_mode on, a click starts a chain instead of listing lines. With the kDaughters mask
// set, 238U's daughter 234Th, two protons and four nucleons down, gets marks too.
TEST_F(ChartWindowTest, DecayChainModeMarksAndPaintsTheChain) {
    w->view().decay_mode = true;
    w->view().chains.mask = chart::kDaughters;
    show(238, 92);
    QSignalSpy listed(w.get(), &ChartWindow::nuclide_listed);
    click(vp(), w->box_centre(238, 92));
    EXPECT_EQ(listed.count(), 0);  // a click starts a chain instead
    EXPECT_TRUE(w->view().chains.marks(238, 92) & chart::kChainStart);
    EXPECT_NE(w->view().chains.marks(234, 90), 0);
    // The pixel is taken 4 pixels inside the box's top right corner and must be pure red, the
    // painted chain colour.
    const QImage img = vp()->grab().toImage();
    const QPoint c = w->box_centre(238, 92);
    // Its top right corner: clear of the label and of the link down to 234Th.
    EXPECT_EQ(img.pixelColor(c.x() + w->view().dx() / 2 - 4, c.y() - w->view().dy() / 2 + 4), QColor(255, 0, 0));
}

// A single grab covers both boxes. Each pixel is read 4 pixels inside its box's lower left corner
// and compared with BoxColour() for the nuclide's bin.
TEST_F(ChartWindowTest, PaintedBoxHasItsBinColour) {
    const QImage img = vp()->grab().toImage();
    for (auto [a, z] : {std::pair{60, 27}, std::pair{59, 27}}) {
        const chart::ChartNuclide* n = w->chart().FindNuclide(a, z);
        ASSERT_NE(n, nullptr);
        const gfx::Color want = chart::BoxColour(w->chart().color, *n);
        const QPoint c = w->box_centre(a, z);
        const QColor got = img.pixelColor(c.x() - w->view().dx() / 2 + 4, c.y() + w->view().dy() / 2 - 4);
        EXPECT_EQ(got, QColor(want.r, want.g, want.b)) << a;
    }
}

// In the navigation window a plain drag inside the view rectangle scrolls the main view. Dragging
// 40 small-chart pixels must move scroll_x by more than 10 columns.
TEST_F(ChartWindowTest, NavigationDragScrollsAndControlDragMovesTheLegend) {
    w->show_navigation();
    chart::qt::SmallChart* nav = w->navigation();
    ASSERT_NE(nav, nullptr);
    nav->resize(300, 200);
    nav->grab();
    const chart::ChartView& v = w->view();
    // The view rectangle comes from the navigation window's current size. The press lands at its
    // centre so that the drag grabs the rectangle.
    const gfx::Rect r = v.navigation_view_rect(nav->width(), nav->height());
    const QPoint from(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
    const int before = v.scroll_x();
    send(nav, QEvent::MouseButtonPress, from);
    send(nav, QEvent::MouseMove, from + QPoint(40, 0));
    send(nav, QEvent::MouseButtonRelease, from + QPoint(40, 0));
    EXPECT_GT(v.scroll_x(), before + 10);
    EXPECT_FALSE(w->modified());  // scrolling is no edit
    // Control-drag of the reduced legend moves the legend, an edit of the chart.
    const gfx::Rect l = v.navigation_rect_of(v.legend_rect(), nav->width(), nav->height());
    const QPoint on(static_cast<int>(l.left + 2), static_cast<int>(l.top + 2));
    const int legend_x = w->chart().legend_box[0];
    send(nav, QEvent::MouseButtonPress, on, Qt::ControlModifier);
    send(nav, QEvent::MouseMove, on - QPoint(50, 0), Qt::ControlModifier);
    send(nav, QEvent::MouseButtonRelease, on - QPoint(50, 0), Qt::ControlModifier);
    EXPECT_LT(w->chart().legend_box[0], legend_x - 1000);
    EXPECT_TRUE(w->modified());
    EXPECT_FALSE(w->grab().isNull());
}

TEST_F(ChartWindowTest, ColourDialogKeepsWholeRangeTexts) {
    // 12 characters once cut "-1.23457e-05" to "-1.23457e-0": OK changed the range.
    chart::Chart& c = w->chart();
    // Every defined value is set to -1.23456789e-05 times a factor from 1 to 7, chosen by A mod 7.
    // The range runs from 7 times that value (-8.64198e-05 at six significant digits) to the value
    // itself.
    c.color.unit = 0;
    for (auto& chain : c.chains)
        for (auto& n : chain)
            if (n.value < chart::kUndefined) n.value = -1.23456789e-05 * (1 + (n.a % 7));
    c.fmin = -1.23456789e-05 * 7;
    c.fmax = -1.23456789e-05;
    chart::Recolour(c, c.fmin, c.fmax);
    const auto lower = c.color.lower, upper = c.color.upper;
    chart::qt::ColourSchemeDialog d(c);
    EXPECT_EQ(d.min_edit()->text(), "-8.64198e-05");
    EXPECT_EQ(d.max_edit()->text(), "-1.23457e-05");
    // Accepting with the texts unchanged must leave the outer bin limits within 1e-10 of what
    // Recolour set.
    d.accept();
    EXPECT_NEAR(c.color.upper[static_cast<std::size_t>(c.color.nbin - 1)],
                upper[static_cast<std::size_t>(c.color.nbin - 1)], 1e-10);
    EXPECT_NEAR(c.color.lower[0], lower[0], 1e-10);
}

// The colouring range set in the dialog is what it shows the next time;
// Cancel puts the chart back as it was, quantity and range.
TEST_F(ChartWindowTest, ColourDialogKeepsItsRangeAndCancelChangesNothing) {
    // The first dialog is accepted with -3 and 7. The second dialog must show those same texts,
    // read back from the chart.
    chart::Chart& c = w->chart();
    {
        chart::qt::ColourSchemeDialog d(c);
        d.min_edit()->setText("-3");
        d.max_edit()->setText("7");
        d.accept();
    }
    {
        chart::qt::ColourSchemeDialog again(c);
        EXPECT_EQ(again.min_edit()->text(), "-3");
        EXPECT_EQ(again.max_edit()->text(), "7");
    }
    const std::string quantity = c.params.coloraccordingto;
    const auto lower = c.color.lower;
    // The hook moves the quantity list to the first row that differs from the current quantity,
    // then reports a cancel. The quantity, the lower limits and the stored range must all stay as
    // they were.
    w->colour_scheme_dialog = [&c] {
        chart::qt::ColourSchemeDialog d(c);
        // Another quantity chosen in the list, then Cancel.
        const int rows = d.quantity_list()->count();
        for (int r = 0; r < rows; ++r)
            if (d.quantity_list()->item(r)->text().toStdString() != c.params.coloraccordingto) {
                d.quantity_list()->setCurrentRow(r);
                break;
            }
        return false;
    };
    w->select_colour_scheme();
    EXPECT_EQ(c.params.coloraccordingto, quantity);
    EXPECT_EQ(c.color.lower, lower);
    ASSERT_TRUE(c.colour_range);
    EXPECT_EQ(c.colour_range->first, -3);
}

// equal_ranges and unit are set to other values first, so that ApplyFieldChoice can be seen to
// reset them.
TEST_F(ChartWindowTest, FieldDialogChoosesFieldsAndTheColouringQuantity) {
    chart::Chart& c = w->chart();
    c.color.equal_ranges = false;
    c.color.unit = 5;
    chart::qt::FieldDialog d(c);
    QListWidget* list = d.list();
    ASSERT_GE(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "LogT");  // the definitions first
    EXPECT_TRUE(list->item(1)->text().startsWith("T=half-life"));
    // Rows are selected in reverse order. chosen() still returns list order, keeping each name
    // only up to "=", so row 1 "T=half-life..." gives "T".
    list->item(2)->setSelected(true);
    list->item(1)->setSelected(true);
    const std::vector<std::string> chosen = d.chosen();
    EXPECT_EQ(chosen, (std::vector<std::string>{"T", "dT"}));  // list order, names up to "="
    // The first chosen name becomes the colouring quantity. Equal ranges come back on, and unit
    // and isomer go to 0.
    chart::qt::ApplyFieldChoice(c, chosen, -3);
    EXPECT_EQ(c.params.findstr, chosen);
    EXPECT_EQ(c.params.coloraccordingto, "T");
    EXPECT_TRUE(c.color.equal_ranges);
    EXPECT_EQ(c.color.unit, 0.f);
    EXPECT_EQ(c.params.isomer, 0);
}

// The main window over the sample database with the half-life chart open.
class ChartInShell : public ::testing::Test {
protected:
    // The ini points the catalogue at the sample database with the internet database switched off.
    // The chart is saved into its own directory, with links to the bundled nerith files placed
    // beside it.
    void SetUp() override {
        write_file(home / "kestrova.ini", "[ENSDF DATABASE]\nCatalogDir=" + sample_database() + "\nUseInternetDB=no\n");
        chart::Chart built;
        if (!test::open_half_life_with_values(built)) GTEST_SKIP() << "the bundled half-life chart cannot be opened";
        std::filesystem::create_symlink(test::bundled_charts() / "nerith.dat", charts / "nerith.dat");
        std::filesystem::create_symlink(test::bundled_charts() / "nerith.dcy", charts / "nerith.dcy");
        CollectingSink sink;
        ASSERT_TRUE(chart::SaveChart(built, path(), sink));
        core = std::make_unique<shell::AppCore>(home.str());
        core->init_global(std::time(nullptr));
        window = std::make_unique<shell::qt::MainWindow>(*core, presenter);
        window->show_initial();
        window->open_by_name(path());
        view = dynamic_cast<shell::qt::ChartView*>(window->active_view());
        ASSERT_NE(view, nullptr);
        cw = view->chart_window();
        ASSERT_NE(cw, nullptr);
        ASSERT_GT(cw->chart().NuclideCount(), 3000u);
    }
    // settle() after close() lets the deferred deletions run before the window is destroyed. The
    // core goes last, because the main window was built on *core.
    void TearDown() override {
        if (window) {
            window->close();
            settle();
            window.reset();
        }
        core.reset();
    }
    std::string path() const { return charts / "half-life.chr"; }
    // The menu is found by its menu-bar text; nullptr if there is none.
    QMenu* chart_menu() const {
        for (QAction* a : window->menuBar()->actions())
            if (a->text() == "&Chart") return a->menu();
        return nullptr;
    }

    TempDir home, charts;
    RecordingPresenter presenter;
    std::unique_ptr<shell::AppCore> core;
    std::unique_ptr<shell::qt::MainWindow> window;
    shell::qt::ChartView* view = nullptr;
    ChartWindow* cw = nullptr;
};

// A double click on 98Ru opens its level scheme from the sample database.
TEST_F(ChartInShell, DoubleClickOpensTheLevelScheme) {
    EXPECT_TRUE(window->command_enabled(kestrova::cmd::ZoomIn));
    EXPECT_TRUE(window->command_enabled(kestrova::cmd::DecayChain));
    EXPECT_TRUE(window->command_enabled(kestrova::cmd::FileSaveAs));
    // The "Chart" menu shows for the chart.
    ASSERT_NE(chart_menu(), nullptr);
    EXPECT_TRUE(chart_menu()->menuAction()->isVisible());
    // While a build runs, both Save and Save As are disabled. set_building(false) turns the flag
    // off again before the double clicks.
    cw->set_building(true);
    EXPECT_FALSE(window->command_enabled(kestrova::cmd::FileSaveAs));
    EXPECT_FALSE(window->command_enabled(kestrova::cmd::FileSave));
    cw->set_building(false);

    const std::size_t views = window->views().size();
    // 98Ru in sight, then a double click on it.
    chart::ChartView& v = cw->view();
    cw->resize(1200, 800);
    // Centres 98Ru with the same arithmetic as ChartWindowTest::show, without the offset of three
    // columns.
    v.scroll_to((98 - 44) - v.width() / v.dx() / 2,
                static_cast<int>((v.ymax() - (44 * v.dy() + v.my())) / v.dy()) - v.height() / v.dy() / 2);
    cw->sync_from_view();
    double_click(cw->viewport(), cw->box_centre(98, 44));
    ASSERT_EQ(window->views().size(), views + 1) << testing::PrintToString(presenter.lines());
    EXPECT_EQ(window->active_view()->kind(), shell::ViewKind::LevelScheme);
    // A nuclide without a file in the database: a message, no view.
    v.scroll_to((60 - 27) - v.width() / v.dx() / 2,
                static_cast<int>((v.ymax() - (27 * v.dy() + v.my())) / v.dy()) - v.height() / v.dy() / 2);
    cw->sync_from_view();
    // 60Co has no file in the sample database. The double click shows exactly one "Failed to open"
    // message and adds no view.
    presenter.shown.clear();
    double_click(cw->viewport(), cw->box_centre(60, 27));
    EXPECT_EQ(window->views().size(), views + 1);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_NE(presenter.lines()[0].find("Failed to open"), std::string::npos) << presenter.lines()[0];
}

// The right button shows the main window's "Chart" menu: every command of
// the chart window, its switches checked while on, printing, the editor,
// another view, Save and Save As.
TEST_F(ChartInShell, RightButtonShowsTheChartMenu) {
    // A context-menu event on the viewport brings up the menu bar's "&Chart" menu as a popup.
    // Separators are left out of the compared texts.
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(50, 50), cw->viewport()->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(cw->viewport(), &right);
    QMenu* menu = chart_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    std::vector<std::string> texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts.push_back(a->text().toStdString());
    const std::vector<std::string> expected{"&Set scale...",
                                            "Zoom &In",
                                            "Zoom &Out",
                                            "Display Decay Chain",
                                            "Select &color scheme...",
                                            "Hide data in nuclide box.",
                                            "Select &field...",
                                            "&Build chart",
                                            "C&ancel building chart",
                                            "S&et nuclide ID font size",
                                            "Set title font size",
                                            "Set data font size",
                                            "Set legend title font size",
                                            "Set legend font size",
                                            "&Chart...",
                                            "&Preview Chart...",
                                            "&Navigation Window...",
                                            "P&review Navigation Window...",
                                            "Display &navgation window",
                                            "Open &editor",
                                            "Add &View",
                                            "&Save",
                                            "Save &As...",
                                            "Save the sizes of the current &chart view"};
    EXPECT_EQ(texts, expected);
    menu->hide();

    // The switches follow the window.
    QAction* chain = window->action(kestrova::cmd::DecayChain);
    QAction* hide = window->action(kestrova::cmd::HideData);
    // HideData is run from the main window. The right click that follows rebuilds the menu, so the
    // checked states are read after it: Hide data checked, Decay chain unchecked.
    window->command(kestrova::cmd::HideData);
    QApplication::sendEvent(cw->viewport(), &right);
    EXPECT_TRUE(hide->isCheckable() && hide->isChecked());
    EXPECT_TRUE(chain->isCheckable() && !chain->isChecked());
    EXPECT_TRUE(cw->view().hide_data);
    menu->hide();
    window->command(kestrova::cmd::HideData);
    EXPECT_FALSE(cw->view().hide_data);

    // Save writes the chart over its file, whole; the editor shows it.
    cw->chart().params.ttl = "Half-lives, saved again";
    // The file is reopened to check that the new title and the full nuclide count were written. An
    // empty presenter.shown means Save showed no message.
    window->command(kestrova::cmd::FileSave);
    chart::Chart saved;
    CollectingSink sink;
    ASSERT_TRUE(chart::OpenChart(path(), charts.str(), saved, sink));
    EXPECT_EQ(saved.params.ttl, "Half-lives, saved again");
    EXPECT_EQ(saved.NuclideCount(), cw->chart().NuclideCount());
    EXPECT_TRUE(presenter.shown.empty()) << testing::PrintToString(presenter.lines());
    window->command(kestrova::cmd::OpenEditor);
    auto* editor = dynamic_cast<shell::qt::EditorView*>(window->active_view());
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor->editor()->toPlainText().indexOf("Half-lives, saved again"), -1);

    // Another view of the same chart.
    const std::size_t views = window->views().size();
    // AddView duplicates the active view, so the chart view is made active again after the editor.
    // The new view must share the same document.
    window->focus_view(view);
    window->command(kestrova::cmd::AddView);
    ASSERT_EQ(window->views().size(), views + 1);
    auto* second = dynamic_cast<shell::qt::ChartView*>(window->active_view());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, view);
    EXPECT_EQ(&second->document(), &view->document());
    EXPECT_EQ(second->chart_window()->chart().NuclideCount(), cw->chart().NuclideCount());
}

// A chart edited in the window is not closed without asking: Cancel keeps
// it open, No leaves the file as it was, Yes saves. Zooming is no edit.
TEST_F(ChartInShell, EditedChartIsOfferedForSavingOnClose) {
    const std::string before = read_file(path());
    // Zooming leaves modified() false. The font size given through the ask_text hook is an edit
    // and sets it.
    window->command(kestrova::cmd::ZoomOut);
    EXPECT_FALSE(cw->modified());
    cw->ask_text = [](const QString&, const QString&, QString& text) {
        text = "60";
        return true;
    };
    window->command(kestrova::cmd::TitleFontSize);
    EXPECT_EQ(cw->chart().title_font_size, 60);
    ASSERT_TRUE(cw->modified());

    const QPointer<QWidget> frame = view->parentWidget();
    // Cancel keeps the frame and leaves the file unchanged. Yes, on the second close, saves and
    // destroys the frame.
    presenter.answers = {shell::Answer::Cancel};
    frame->close();
    settle();
    ASSERT_EQ(presenter.asked.size(), 1u);
    EXPECT_EQ(presenter.asked[0].text, "Save the changes to \"" + path() + "\"?");
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(read_file(path()), before);

    presenter.answers = {shell::Answer::Yes};
    frame->close();
    settle();
    EXPECT_TRUE(frame.isNull());
    chart::Chart saved;
    CollectingSink sink;
    ASSERT_TRUE(chart::OpenChart(path(), charts.str(), saved, sink));
    EXPECT_EQ(saved.title_font_size, 60);

    // Opened again and edited: No closes it and leaves the file alone.
    window->open_by_name(path());
    auto* again = dynamic_cast<shell::qt::ChartView*>(window->active_view());
    ASSERT_NE(again, nullptr);
    const std::string saved_text = read_file(path());
    again->chart_window()->ask_text = [](const QString&, const QString&, QString& text) {
        text = "20";
        return true;
    };
    window->command(kestrova::cmd::LegendFontSize);
    const QPointer<QWidget> second = again->parentWidget();
    presenter.answers = {shell::Answer::No};
    second->close();
    settle();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(read_file(path()), saved_text);
    // presenter.asked is never cleared here, so the three closes add up to three questions.
    EXPECT_EQ(presenter.asked.size(), 3u);
}

// "New chart...": the wizard's choices become a chart file beside the one in
// view, which opens unbuilt with the database's nuclides, ready to build.
TEST_F(ChartInShell, NewChartFromTheWizardOpensUnbuilt) {
    // presenter.files answers the save-file question with the path of the new chart. Because the
    // wizard runs modally inside command(), a 20 ms timer looks for it, fills it in and accepts
    // it.
    const std::string made = charts / "first-2plus-light.chr";
    presenter.files = {shell::qt::ChosenFile{QString::fromStdString(made), 0}};
    QTimer fill;
    bool seen = false, slope_blocks_colour = false;
    QObject::connect(&fill, &QTimer::timeout, [&] {
        auto* w = qobject_cast<chart::qt::ChartWizard*>(QApplication::activeModalWidget());
        if (!w) return;
        seen = true;
        w->title_edit()->setText("First 2+ levels, light nuclei");
        w->range_edit(0)->setText("20-40");
        w->parity_box(1)->setCurrentIndex(1);  // even
        w->parity_box(2)->setCurrentIndex(1);
        w->spins_edit()->setText("2");
        w->level_item("E")->setChecked(true);
        w->level_item("JPI")->setChecked(true);
        // The slope would colour the chart itself: the colour choice waits.
        w->slope_box()->setChecked(true);
        slope_blocks_colour = !w->colour_box()->isEnabled();
        w->slope_box()->setChecked(false);
        w->colour_box()->setCurrentIndex(w->colour_box()->findData(QStringLiteral("E")));
        // next() four times walks the wizard's pages before accept().
        for (int i = 0; i < 4; ++i) w->next();
        w->accept();
    });
    fill.start(20);
    ASSERT_TRUE(window->command_enabled(kestrova::cmd::NewChart));
    const std::size_t views = window->views().size();
    window->command(kestrova::cmd::NewChart);
    fill.stop();
    ASSERT_TRUE(seen);
    ASSERT_EQ(presenter.file_requests.size(), 1u);
    // The file is asked for in the directory of the chart in view, and the written text holds the
    // title, the nucleus filter, the level search and the colouring quantity.
    EXPECT_EQ(presenter.file_requests[0].directory.toStdString(), charts.str());
    const std::string text = read_file(made);
    EXPECT_NE(text.find("TITLE: First 2+ levels, light nuclei\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Nucleus(A=20-40,Even-N,Even-Z)"), std::string::npos) << text;
    EXPECT_NE(text.find("FindLevel(spin=2)\nLevelOut(E,JPI)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ColorAccordingTo(E)\n"), std::string::npos) << text;
    EXPECT_TRUE(slope_blocks_colour);
    ASSERT_EQ(window->views().size(), views + 1);
    auto* opened = dynamic_cast<shell::qt::ChartView*>(window->active_view());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->document().path(), made);
    // The new chart opens unbuilt, though every nuclide of the database is already in it, and
    // Build is enabled.
    EXPECT_FALSE(opened->chart_window()->chart().built);
    EXPECT_GT(opened->chart_window()->chart().NuclideCount(), 3000u);
    EXPECT_TRUE(window->command_enabled(kestrova::cmd::BuildChart));
    EXPECT_TRUE(presenter.shown.empty()) << testing::PrintToString(presenter.lines());

    // Cancelled in the wizard: nothing is asked or written.
    presenter.file_requests.clear();
    // Here the timer rejects the wizard. No file is then requested and the number of views stays
    // as it was.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* w = qobject_cast<chart::qt::ChartWizard*>(QApplication::activeModalWidget())) w->reject();
    });
    cancel.start(20);
    window->command(kestrova::cmd::NewChart);
    cancel.stop();
    EXPECT_TRUE(presenter.file_requests.empty());
    EXPECT_EQ(window->views().size(), views + 1);
}

}  // namespace
}  // namespace kestrova::qttest
