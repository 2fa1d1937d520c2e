// Building a chart from its window: progress per mass chain, Cancel between
// chains, one build in the whole program, and closing the window or the main
// window while a build runs. The data: the first mass chains of the 2023-11
// distribution, imported once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "chart/chart.hpp"
#include "chart/chart_build.hpp"
#include "chart/chart_view.hpp"
#include "chart/legend.hpp"
#include "chart/qt/chart_commands.hpp"
#include "chart/qt/chart_window.hpp"
#include "common/command_ids.hpp"
#include "qt_test_support.hpp"
#include "shell/app_core.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/views.hpp"
#include "test_support.hpp"

namespace kestrova::qttest {
namespace {

namespace fs = std::filesystem;
using chart::qt::ChartWindow;

constexpr int kImportedChains = 16;  // ensdf.001 .. ensdf.016
constexpr int kLastChain = 20;       // the chart is built up to here: 17..20 have no files

const std::string kYrastChart = std::string(KESTROVA_SOURCE_DIR) + "/data/chart/yrast-slope.chr";

// The first mass chains of the distribution, imported once per run; empty
// when the data are not there.
const std::string& few_chains_db() {
    static TempDir dir;
    static const std::string root = []() -> std::string {
        const fs::path dist = test::shared_data() / "ensdf" / "nndc-2023-11";
        QStringList args{"import"};
        for (int a = 1; a <= kImportedChains; ++a) {
            char name[16];
            std::snprintf(name, sizeof name, "ensdf.%03d", a);
            if (!fs::exists(dist / name)) return {};
            args << QString::fromStdString((dist / name).string());
        }
        args << "--to" << QString::fromStdString(dir / "db");
        QProcess p;
        p.start(KESTROVA_CLI, args);
        if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
        return dir / "db";
    }();
    return root;
}

// A copy of the yrast-slope chart beside the bundled databases, for the
// main window, which may save what it built over the file.
const std::string& yrast_copy() {
    static TempDir dir;
    static const std::string path = [] {
        const fs::path bundled = fs::path(kYrastChart).parent_path();
        fs::copy_file(kYrastChart, dir / "yrast-slope.chr");
        fs::create_symlink(bundled / "nerith.dat", dir / "nerith.dat");
        fs::create_symlink(bundled / "nerith.dcy", dir / "nerith.dcy");
        return dir / "yrast-slope.chr";
    }();
    return path;
}

// The yrast-slope chart, its build limited to the first mass chains.
std::unique_ptr<chart::Chart> yrast_chart() {
    auto c = std::make_unique<chart::Chart>();
    CollectingSink sink;
    if (!chart::OpenChart(kYrastChart, fs::path(kYrastChart).parent_path().string(), *c, sink)) return nullptr;
    c->params.amx = kLastChain;
    return c;
}

// Runs `f` once, from the events let run after mass chain `at`.
void at_chain(ChartWindow* w, int at, std::function<void()> f) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(w, &ChartWindow::chain_built, w, [=](int a) {
        if (a != at || *done) return;
        *done = true;
        QTimer::singleShot(0, f);
    });
}

std::vector<std::string> lines_of(const chart::Chart& c, int a) {
    std::vector<std::string> out;
    if (a >= static_cast<int>(c.chains.size())) return out;
    for (const auto& n : c.chains[static_cast<std::size_t>(a)])
        for (const auto& l : n.lines) out.push_back(l);
    return out;
}

class ChartBuildWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (few_chains_db().empty()) GTEST_SKIP() << "the 2023-11 distribution is not in ../shared/data";
        auto c = yrast_chart();
        if (!c) GTEST_SKIP() << "the bundled yrast-slope chart cannot be opened";
        w = std::make_unique<ChartWindow>(nullptr, &sink);
        w->resize(1000, 700);
        w->set_chart(std::move(c));
        w->set_store_root(few_chains_db());
        w->ask_missing = [this](const chart::ChartNuclide&, const std::string&) {
            ++missing_asked;
            return chart::MissingChoice::SkipAll;
        };
    }
    CollectingSink sink;
    std::unique_ptr<ChartWindow> w;
    int missing_asked = 0;
};

TEST_F(ChartBuildWindowTest, BuildReportsEveryChainAndColoursTheSlopes) {
    std::vector<int> chains;
    std::vector<QString> status;
    QObject::connect(w.get(), &ChartWindow::chain_built, [&](int a) { chains.push_back(a); });
    QObject::connect(w.get(), &ChartWindow::build_status, [&](int, const QString& t) { status.push_back(t); });
    QSignalSpy started(w.get(), &ChartWindow::build_started);
    QSignalSpy finished(w.get(), &ChartWindow::build_finished);
    w->build();

    ASSERT_EQ(started.count(), 1);
    const int first = started[0][0].toInt();
    EXPECT_EQ(started[0][1].toInt(), kLastChain);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(w->last_build().outcome, chart::BuildOutcome::Done);
    EXPECT_FALSE(w->building());
    EXPECT_FALSE(chart::AnyChartBuilding());
    // Every chain in turn, up to the chart's last.
    ASSERT_FALSE(chains.empty());
    EXPECT_TRUE(std::is_sorted(chains.begin(), chains.end()));
    EXPECT_LE(chains.front(), std::max(first, 0));
    EXPECT_GE(chains.back(), kLastChain);
    ASSERT_FALSE(status.empty());
    EXPECT_TRUE(status.front().startsWith("Processing ")) << status.front().toStdString();
    EXPECT_TRUE(std::find(status.begin(), status.end(), "Processing 12C") != status.end());
    // One question for all the nuclides without a file.
    EXPECT_EQ(missing_asked, 1);
    EXPECT_GT(w->last_build().missing, 1);
    // 12C got its slope, its box a bin colour of the range.
    const chart::ChartNuclide* c12 = w->chart().FindNuclide(12, 6);
    ASSERT_NE(c12, nullptr);
    EXPECT_LT(std::abs(c12->value), 1e30);
    EXPECT_GT(w->last_build().slopes, 3);
    EXPECT_LT(w->chart().fmin, w->chart().fmax);
    // The window paints the new bins: the light nuclides in sight, 12C's box
    // in its bin's colour.
    chart::ChartView& v = w->view();
    v.scroll_to(0, static_cast<int>((v.ymax() - (6 * v.dy() + v.my())) / v.dy()) - v.height() / v.dy() / 2);
    w->sync_from_view();
    w->grab();
    const QImage img = w->viewport()->grab().toImage();
    const QPoint c = w->box_centre(12, 6);
    const gfx::Color want = chart::BoxColour(w->chart().color, *c12);
    EXPECT_EQ(img.pixelColor(c.x() - v.dx() / 2 + 4, c.y() + v.dy() / 2 - 4), QColor(want.r, want.g, want.b));
}

TEST_F(ChartBuildWindowTest, CancelStopsAfterTheChainAndKeepsWhatWasBuilt) {
    const auto later = lines_of(w->chart(), 14);
    ASSERT_FALSE(later.empty()) << "the bundled chart comes built";
    // Whatever the bundled lines are, a build over the imported data gives
    // its own: mark those of chain 14 to see that they stay.
    for (auto& n : w->chart().chains[14]) n.lines.push_back("kept");
    const auto marked = lines_of(w->chart(), 14);
    bool enabled_while_building = false;
    at_chain(w.get(), 8, [&] {
        enabled_while_building = chart::qt::chart_commands().enabled(cmd::CancelBuild, *w);
        chart::qt::chart_commands().run(cmd::CancelBuild, *w);
    });
    w->build();
    EXPECT_TRUE(enabled_while_building);
    EXPECT_EQ(w->last_build().outcome, chart::BuildOutcome::Cancelled);
    EXPECT_EQ(w->last_build().last_chain, 8);
    EXPECT_FALSE(w->building());
    EXPECT_FALSE(w->cancel_pending());
    EXPECT_FALSE(chart::qt::chart_commands().enabled(cmd::CancelBuild, *w));
    EXPECT_TRUE(chart::qt::chart_commands().enabled(cmd::BuildChart, *w));
    // Built up to 8 (12C comes later and keeps its marked lines).
    EXPECT_EQ(lines_of(w->chart(), 14), marked);
    bool built_below = false;
    for (const auto& l : lines_of(w->chart(), 8)) built_below |= l.find("intercept=") != std::string::npos;
    EXPECT_TRUE(built_below);
    // Built again, the marks go.
    w->build();
    EXPECT_EQ(w->last_build().outcome, chart::BuildOutcome::Done);
    EXPECT_NE(lines_of(w->chart(), 14), marked);
}

TEST_F(ChartBuildWindowTest, SecondBuildIsRefusedWhileOneRuns) {
    auto other = std::make_unique<ChartWindow>(nullptr, &sink);
    other->set_chart(yrast_chart());
    other->set_store_root(few_chains_db());
    bool build_enabled = true, other_build_enabled = true, save_enabled = true;
    QStringList menu_enabled;
    at_chain(w.get(), 4, [&] {
        std::unique_ptr<QMenu> menu(w->context_menu());
        for (QAction* a : menu->actions())
            if (a->isEnabled() && a->text().contains("uild")) menu_enabled << a->text();
        build_enabled = chart::qt::chart_commands().enabled(cmd::BuildChart, *w);
        other_build_enabled = chart::qt::chart_commands().enabled(cmd::BuildChart, *other);
        save_enabled = w->can_save();
        other->build();  // another chart
        w->build();      // this one again
    });
    w->build();
    EXPECT_FALSE(build_enabled);
    EXPECT_FALSE(other_build_enabled);
    EXPECT_FALSE(save_enabled);
    EXPECT_EQ(menu_enabled, QStringList{"C&ancel building chart"});
    EXPECT_TRUE(w->can_save());
    EXPECT_EQ(w->last_build().outcome, chart::BuildOutcome::Done);
    EXPECT_FALSE(other->building());
    std::size_t warnings = 0;
    for (const auto& d : sink.items)
        if (d.text == chart::kAlreadyBuildingText) {
            ++warnings;
            EXPECT_EQ(d.caption, chart::kAlreadyBuildingCaption);
            EXPECT_EQ(d.severity, Severity::Warning);
        }
    EXPECT_EQ(warnings, 2u);
}

// The window deleted while the events after a chain run: the build stops at
// the next chain and touches nothing of the window (the sanitizer build runs
// this).
TEST_F(ChartBuildWindowTest, WindowDeletedDuringBuildStopsIt) {
    ChartWindow* raw = w.get();
    at_chain(raw, 3, [&] { w.reset(); });
    raw->build();
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(chart::AnyChartBuilding());
}

// The main window: the progress bar and the status text during a build,
// and closing a chart view or the main window while it builds.
class ChartBuildShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (few_chains_db().empty()) GTEST_SKIP() << "the 2023-11 distribution is not in ../shared/data";
        write_file(home / "kestrova.ini", "[ENSDF DATABASE]\nCatalogDir=" + few_chains_db() + "\nUseInternetDB=no\n");
        core = std::make_unique<shell::AppCore>(home.str());
        core->init_global(std::time(nullptr));
        window = std::make_unique<shell::qt::MainWindow>(*core, presenter);
        window->show_initial();
        window->open_by_name(yrast_copy());
        view = dynamic_cast<shell::qt::ChartView*>(window->active_view());
        ASSERT_NE(view, nullptr);
        cw = view->chart_window();
        ASSERT_NE(cw, nullptr);
        cw->chart().params.amx = kLastChain;
    }
    void TearDown() override {
        if (window) window->close();
        settle();
        window.reset();
        settle();
    }
    TempDir home;
    RecordingPresenter presenter;
    std::unique_ptr<shell::AppCore> core;
    std::unique_ptr<shell::qt::MainWindow> window;
    QPointer<shell::qt::ChartView> view;
    QPointer<ChartWindow> cw;
};

TEST_F(ChartBuildShellTest, ProgressBarAndStatusTextFollowTheBuild) {
    std::vector<int> values;
    QStringList texts;
    bool save_enabled = true, build_enabled = true, cancel_enabled = false;
    QObject::connect(cw.data(), &ChartWindow::chain_built, [&](int) {
        if (auto* bar = window->statusBar()->findChild<QProgressBar*>("chartBuildProgress")) {
            values.push_back(bar->value());
            EXPECT_EQ(bar->maximum(), kLastChain);
        }
        texts << window->statusBar()->currentMessage();
        save_enabled &= window->command_enabled(cmd::FileSaveAs);
        build_enabled &= window->command_enabled(cmd::BuildChart);
        cancel_enabled |= window->command_enabled(cmd::CancelBuild);
    });
    ASSERT_TRUE(window->command_enabled(cmd::BuildChart));
    EXPECT_FALSE(window->command_enabled(cmd::CancelBuild));
    window->command(cmd::BuildChart);

    EXPECT_EQ(cw->last_build().outcome, chart::BuildOutcome::Done);
    ASSERT_GT(values.size(), 10u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_LT(values.front(), values.back());
    EXPECT_EQ(values.back(), kLastChain);
    // From the first nuclide on (before it, the window's own text).
    while (!texts.isEmpty() && !texts.front().startsWith("Processing ")) texts.pop_front();
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& t : texts) EXPECT_TRUE(t.startsWith("Processing ")) << t.toStdString();
    EXPECT_FALSE(texts.filter("Processing 12").isEmpty()) << texts.join(", ").toStdString();
    EXPECT_FALSE(save_enabled);
    EXPECT_FALSE(build_enabled);
    EXPECT_TRUE(cancel_enabled);
    // The nuclides without a file: one question through the presenter.
    ASSERT_EQ(presenter.asked.size(), 1u);
    EXPECT_EQ(presenter.asked[0].caption, chart::kEnsdfDBCaption);
    EXPECT_NE(presenter.asked[0].text.find("Skip all"), std::string::npos);
    // Over: no bar, what the build did in the status bar, Save again.
    EXPECT_EQ(window->statusBar()->findChild<QProgressBar*>("chartBuildProgress"), nullptr);
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString().rfind("Chart built: ", 0), 0u)
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(window->command_enabled(cmd::FileSaveAs));
    EXPECT_TRUE(window->command_enabled(cmd::BuildChart));
}

TEST_F(ChartBuildShellTest, AbortAnsweredToMissingFilesEndsTheBuild) {
    presenter.answers.push_back(shell::Answer::No);
    const auto before = lines_of(cw->chart(), kLastChain);
    window->command(cmd::BuildChart);
    EXPECT_EQ(cw->last_build().outcome, chart::BuildOutcome::Aborted);
    // A nuclide of the imported chains has no file already (one that ENSDF
    // does not cover): the build ends there.
    EXPECT_LT(cw->last_build().last_chain, kImportedChains);
    EXPECT_EQ(lines_of(cw->chart(), kLastChain), before);
    EXPECT_EQ(presenter.asked.size(), 1u);
}

// Closing during a build: refused at once, the build cancelled, and the
// close carried out once the current chain is done.
TEST_F(ChartBuildShellTest, ClosingDuringBuildCancelsAndClosesAfterTheChain) {
    struct Case {
        const char* what;
        bool main_window;
    };
    for (const Case c : {Case{"the chart view", false}, Case{"the main window", true}}) {
        SCOPED_TRACE(c.what);
        if (!view) {
            window->open_by_name(yrast_copy());
            view = dynamic_cast<shell::qt::ChartView*>(window->active_view());
            ASSERT_NE(view, nullptr);
            cw = view->chart_window();
            cw->chart().params.amx = kLastChain;
        }
        const QPointer<QWidget> frame = view->parentWidget();
        bool still_there = false;
        at_chain(cw, 5, [&] {
            if (c.main_window)
                window->close();
            else
                frame->close();
            still_there = frame && cw && cw->building();
        });
        // What was built is offered for saving as the view closes.
        presenter.asked.clear();
        presenter.answers = {shell::Answer::No};
        window->command(cmd::BuildChart);
        EXPECT_TRUE(still_there);
        settle();
        ASSERT_EQ(presenter.asked.size(), 1u);
        EXPECT_EQ(presenter.asked[0].text, "Save the changes to \"" + yrast_copy() + "\"?");
        if (c.main_window) {
            EXPECT_FALSE(window->isVisible());
        } else {
            EXPECT_TRUE(frame.isNull());
            EXPECT_TRUE(view.isNull());
        }
        EXPECT_FALSE(chart::AnyChartBuilding());
    }
}

}  // namespace
}  // namespace kestrova::qttest
