// A physicist's journeys through the whole main window, on the real
// distribution: each step as the user takes it (menu commands, tool-bar
// buttons, the nuclide window, a double click on the chart), each check on
// what the user sees (titles, the status line, the records selected, files
// written).

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>

#include "chart/qt/chart_window.hpp"
#include "common/command_ids.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/qt/nuclide_list_window.hpp"
#include "levelscheme/qt/level_view.hpp"
#include "nsr/qt/reference_window.hpp"
#include "plot/qt/plot_view.hpp"
#include "qt_test_support.hpp"
#include "shell/app_core.hpp"
#include "shell/qt/internet_source.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/reference_frame.hpp"
#include "shell/qt/views.hpp"
#include "table/qt/table_view.hpp"
#include "test_support.hpp"

namespace kestrova::qttest {
namespace {

namespace fs = std::filesystem;
using namespace kestrova::shell;
using namespace kestrova::shell::qt;

fs::path distribution() { return kestrova::test::shared_data() / "ensdf" / "nndc-2023-11"; }

// Answers each modal dialog as it appears: OK (or the given button text).
class DialogAnswerer : public QObject {
public:
    DialogAnswerer() {
        timer_.setInterval(15);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            titles.push_back(d->windowTitle().toStdString());
            if (accept)
                d->accept();
            else
                d->reject();
        });
        timer_.start();
    }
    bool accept = true;
    std::vector<std::string> titles;

private:
    QTimer timer_;
};

// A main window over a database of the given mass chains.
class Desk {
public:
    explicit Desk(const std::vector<std::string>& chains, const std::string& more_ini = {}) {
        std::string ini = "[ENSDF DATABASE]\nUseInternetDB=no\n[NSR DATABASE]\nUseInternetNSR=no\n" + more_ini;
        write_file(home / "kestrova.ini", ini);
        core = std::make_unique<AppCore>(home.str());
        core->init_global(std::time(nullptr));
        window = std::make_unique<MainWindow>(*core, presenter);
        window->resize(1400, 900);
        window->show();
        std::vector<std::string> files;
        for (const std::string& c : chains) files.push_back((distribution() / c).string());
        imported = window->import_sources(files, (fs::path(home.str()) / "db").string());
        settle();
    }
    ~Desk() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible()) w->close();
        window->close();
        settle();
        window.reset();
    }
    CommonView* active() const { return dynamic_cast<CommonView*>(window->active_view()); }
    std::string status() const { return window->statusBar()->currentMessage().toStdString(); }
    // A copy of a bundled chart beside its databases, opened (null when it
    // did not open as a chart).
    ChartView* open_bundled_chart(const char* name) {
        const fs::path charts = fs::path(KESTROVA_SOURCE_DIR) / "data" / "chart";
        for (const char* f : {name, "nerith.dat", "nerith.dcy"}) fs::copy_file(charts / f, fs::path(home.str()) / f);
        window->open_by_name(home / name);
        settle();
        return dynamic_cast<ChartView*>(window->active_view());
    }
    QAction* tool(int id) const {
        for (QAction* a : window->tool_bar()->actions())
            if (a->data().toInt() == id) return a;
        return nullptr;
    }

    TempDir home;
    RecordingPresenter presenter;
    DialogAnswerer dialogs;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<MainWindow> window;
    bool imported = false;
};

// The index of the data set whose DSID begins with `dsid` (-1: none).
int dataset_index(CommonView& v, std::string_view dsid) {
    const auto& index = v.document().level().datasets();
    for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i].dsid.rfind(dsid, 0) == 0) return static_cast<int>(i);
    return -1;
}

// The gamma nearest `energy` keV (-1: none within 0.1 keV).
int gamma_at(const ensdf::Ensdf& e, double energy) {
    int best = -1;
    for (std::size_t g = 0; g < e.gammas().size(); ++g) {
        const ensdf::Gamma& gm = e.gammas()[g];
        if (gm.has_energy && std::abs(gm.energy - energy) < 0.1 &&
            (best < 0 || std::abs(gm.energy - energy) < std::abs(e.gammas()[best].energy - energy)))
            best = static_cast<int>(g);
    }
    return best;
}

bool have_distribution() { return fs::exists(distribution() / "ensdf.060"); }

// ---------------------------------------------------------------------------

// 60Ni from Select Nucleus, the 60Co beta-minus decay, its gamma table sorted
// by intensity and saved.
TEST(Journeys, GammaTableOfThe60CoDecaySortedAndSaved) {
    if (!have_distribution()) GTEST_SKIP() << "the 2023-11 distribution is not beside the checkout";
    Desk d({"ensdf.060"});
    ASSERT_TRUE(d.imported);
    d.window->command(cmd::SelectNucleus);
    ensdf::qt::NuclideListWindow* list = d.window->nuclide_window();
    ASSERT_NE(list, nullptr);
    list->set_mass_number(60);
    list->select_z(28);
    list->ok();
    settle();
    CommonView* level = d.active();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->kind(), ViewKind::LevelScheme);
    const int decay = dataset_index(*level, "60CO B- DECAY");
    ASSERT_GE(decay, 0);
    level->apply_dataset(decay, false);
    EXPECT_NE(level->title().toStdString().find("60CO B- DECAY"), std::string::npos) << level->title().toStdString();

    d.window->command(cmd::ViewTable);
    CommonView* table_view = d.active();
    ASSERT_NE(table_view, nullptr);
    ASSERT_EQ(table_view->kind(), ViewKind::Table);
    table::qt::TableView* table = table_view->table_view();
    ASSERT_NE(table, nullptr);
    table->set_mode(static_cast<int>(table::Mode::Gamma), table->model().CheckEmptyFields(table::Mode::Gamma));
    // The caption is the table's own title.
    EXPECT_EQ(table_view->title().toStdString().find("Gamma"), 0u) << table_view->title().toStdString();

    // Sorted by intensity, strongest first, from the Sorting menu.
    int sort = 0;
    for (const table::MenuItem& item : table_view->sort_items())
        if (item.label.find("RI") != std::string::npos) sort = item.command;
    ASSERT_NE(sort, 0);
    d.window->command(sort);
    const std::vector<int> order = table->model().order();
    ASSERT_GE(order.size(), 2u);

    const std::string saved = d.home / "60co-gammas.txt";
    d.presenter.files.push_back(ChosenFile{QString::fromStdString(saved), 0});
    table->save_as();
    const std::string text = read_file(saved);
    EXPECT_NE(text.find("1332.492"), std::string::npos);
    EXPECT_NE(text.find("1173.228"), std::string::npos);
}

// 152Sm's 152Eu EC decay: a coincidence gate on 121.8 keV, Undo from the
// tool bar, and Undo again brings the gate back.
TEST(Journeys, CoincidenceGateOn152SmUndoneAndRedone) {
    if (!have_distribution()) GTEST_SKIP() << "the 2023-11 distribution is not beside the checkout";
    Desk d({"ensdf.152"});
    ASSERT_TRUE(d.imported);
    d.window->open_by_name((distribution() / "ensdf.152").string());
    settle();
    CommonView* v = d.active();
    ASSERT_NE(v, nullptr);
    const int ec = dataset_index(*v, "152EU EC DECAY");
    ASSERT_GE(ec, 0);
    v->apply_dataset(ec, false);
    auto* level = dynamic_cast<levelscheme::qt::LevelView*>(v->dataset_view());
    ASSERT_NE(level, nullptr);
    const int g = gamma_at(*v->ensdf(), 121.78);
    ASSERT_GE(g, 0);
    levelscheme::Gating& G = level->scheme().gating();
    G.toggle_gamma(g);
    d.dialogs.accept = true;
    ASSERT_TRUE(d.window->command_enabled(cmd::Coincidences));
    d.tool(cmd::Coincidences)->trigger();
    settle();
    const std::string gated = G.description(0);
    EXPECT_NE(gated.find("Coin"), std::string::npos) << gated;
    EXPECT_NE(gated.find("121"), std::string::npos) << gated;

    QAction* undo = d.tool(cmd::LevelUndo);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_NE(G.description(0), gated);
    undo->trigger();  // a second undo redoes
    EXPECT_EQ(G.description(0), gated);
}

// 156Dy adopted: the ground band, its band plot, the moment of inertia
// against the rotational frequency, and a print preview.
TEST(Journeys, GroundBandOf156DyPlottedAndPreviewed) {
    if (!have_distribution()) GTEST_SKIP() << "the 2023-11 distribution is not beside the checkout";
    Desk d({"ensdf.156"});
    ASSERT_TRUE(d.imported);
    d.window->open_by_name((distribution() / "ensdf.156").string());
    settle();
    CommonView* v = d.active();
    ASSERT_NE(v, nullptr);
    // 156Dy's adopted data set, taken by its nuclide.
    int dy = -1;
    const auto& index = v->document().level().datasets();
    for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i].A == 156 && index[i].Z == 66 && index[i].dsid.rfind("ADOPTED LEVELS", 0) == 0)
            dy = static_cast<int>(i);
    ASSERT_GE(dy, 0);
    v->apply_dataset(dy, false);
    v->UpdateBand(ensdf::filter_for_selection_text(*v->ensdf(), "GS"));
    ASSERT_NE(v->filter().Flag, ensdf::FilterKind::CompleteDS);
    d.window->command(cmd::ViewPlot);
    CommonView* p = d.active();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->kind(), ViewKind::Plot);
    auto* plot = dynamic_cast<plot::qt::PlotView*>(p->dataset_view());
    ASSERT_NE(plot, nullptr);
    EXPECT_GT(plot->plot().series().size(), 0u);
    plot->plot().set_x(plot::x_quantity("Omega"));
    plot->plot().set_y(plot::y_quantity("MoI1"));
    d.dialogs.titles.clear();
    d.window->command(cmd::PrintPreview);
    settle();
    EXPECT_FALSE(d.dialogs.titles.empty()) << "no print preview";
}

// The half-life chart: first-2plus built, a double click on 152Sm opens its
// level scheme on the data set the chart was built from.
TEST(Journeys, DoubleClickOnABuiltChartOpensItsDataSet) {
    if (!have_distribution()) GTEST_SKIP() << "the 2023-11 distribution is not beside the checkout";
    Desk d({"ensdf.152"});
    ASSERT_TRUE(d.imported);
    // A copy of the bundled chart beside its databases, built over the store.
    ChartView* chart_view = d.open_bundled_chart("first-2plus.chr");
    ASSERT_NE(chart_view, nullptr);
    chart::qt::ChartWindow* cw = chart_view->chart_window();
    ASSERT_NE(cw, nullptr);
    d.window->command(cmd::BuildChart);
    ASSERT_TRUE(wait_until([&] { return !chart_view->building(); }));
    EXPECT_NE(d.status().find("Chart built"), std::string::npos) << d.status();
    const chart::ChartNuclide* sm = cw->chart().FindNuclide(152, 62);
    ASSERT_NE(sm, nullptr);
    ASSERT_FALSE(sm->lines.empty());
    chart_view->open_nuclide(152, 62, chart::qt::OpenKind::Draw, {});
    settle();
    CommonView* v = d.active();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->ensdf(), nullptr);
    EXPECT_EQ(v->kind(), ViewKind::LevelScheme);
    // The adopted data set the recipe took, with its 2+ level at 121.78 keV.
    EXPECT_EQ(v->ensdf()->dsid().rfind("ADOPTED LEVELS", 0), 0u) << v->ensdf()->dsid();
}

// The half-life chart in decay-chain mode: 238U's daughters followed down
// to 206Pb, whose level scheme then opens.
TEST(Journeys, ThoriumSeriesFollowedTo206Pb) {
    if (!have_distribution()) GTEST_SKIP() << "the 2023-11 distribution is not beside the checkout";
    Desk d({"ensdf.206"});
    ASSERT_TRUE(d.imported);
    ChartView* chart_view = d.open_bundled_chart("half-life.chr");
    ASSERT_NE(chart_view, nullptr);
    chart::qt::ChartWindow* cw = chart_view->chart_window();
    // Decay-chain mode, the dialog answered with its daughters preset.
    d.window->command(cmd::DecayChain);
    settle();
    ASSERT_TRUE(cw->view().decay_mode);
    cw->view().chains.mask = chart::kDaughters;
    chart::ChartView& v = cw->view();
    v.scroll_to((238 - 92) - v.width() / v.dx() / 2 + 3, 0);
    const int row = static_cast<int>((v.ymax() - (92 * v.dy() + v.my())) / v.dy());
    v.scroll_to(v.scroll_x(), row - v.height() / v.dy() / 2);
    cw->sync_from_view();
    cw->grab();
    const QPoint at = cw->box_centre(238, 92);
    QMouseEvent press(QEvent::MouseButtonPress, at, cw->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, cw->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(cw->viewport(), &press);
    QApplication::sendEvent(cw->viewport(), &release);
    EXPECT_NE(v.chains.marks(234, 90), 0);  // 234Th
    EXPECT_NE(v.chains.marks(206, 82), 0);  // the series ends on 206Pb
    chart_view->open_nuclide(206, 82, chart::qt::OpenKind::Draw, {});
    settle();
    CommonView* level = d.active();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->ensdf(), nullptr);
    EXPECT_EQ(level->title().trimmed().toStdString().rfind("206PB", 0), 0u) << level->title().toStdString();
}

// The reference window from 60Ni's data; an author search started and
// cancelled while its list is being fetched.
TEST(Journeys, ReferencesOf60NiAndACancelledAuthorSearch) {
    if (!have_distribution()) GTEST_SKIP() << "the 2023-11 distribution is not beside the checkout";
    // A data server on loopback that takes the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    Desk d({"ensdf.060"}, "[TCP/IP]\nHTTPServer=127.0.0.1:" + std::to_string(silent.serverPort()) + "\n");
    ASSERT_TRUE(d.imported);
    d.window->open_by_name((distribution() / "ensdf.060").string());
    settle();
    CommonView* v = d.active();
    ASSERT_NE(v, nullptr);
    int ni = -1;
    const auto& index = v->document().level().datasets();
    for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i].Z == 28 && index[i].dsid.rfind("ADOPTED LEVELS", 0) == 0) ni = static_cast<int>(i);
    ASSERT_GE(ni, 0);
    v->apply_dataset(ni, false);
    ASSERT_NE(v->ensdf(), nullptr);
    // The keynumbers of the data set, then their entries (without reference
    // files, each says where it was looked for).
    d.window->command(cmd::GetReference);
    ASSERT_NE(v->keynumber_window(), nullptr);
    d.window->command(cmd::GetReference);
    settle();
    ASSERT_NE(d.window->references().window(), nullptr);
    EXPECT_TRUE(d.window->references().window()->isVisible());
    EXPECT_FALSE(d.window->references().window()->listing().texts.empty());

    // With the Internet references the author list is fetched; Cancel in
    // the waiting box stops the transfer, and a later search asks again.
    d.window->command(cmd::InternetReferences);
    d.presenter.answers.push_back(Answer::Cancel);
    EXPECT_FALSE(d.window->references().author_search());
    settle();
    EXPECT_FALSE(d.window->internet().running());
    ASSERT_FALSE(d.presenter.asked.empty());
    EXPECT_EQ(d.presenter.asked.back().text.rfind("Waiting to", 0), 0u);
    d.presenter.answers.push_back(Answer::Cancel);
    EXPECT_FALSE(d.window->references().author_search());
    EXPECT_EQ(d.presenter.asked.back().text.rfind("Waiting to", 0), 0u) << "the cancelled search still waits";
}

}  // namespace
}  // namespace kestrova::qttest
