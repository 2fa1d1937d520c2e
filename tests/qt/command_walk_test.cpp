// Every command a view offers, walked in a real main window as a user would
// choose it: an enabled command has a handler, and carrying it out changes
// something the user can see (the picture, the status line, a title, a
// dialog, a message, a file, the windows); a command that cannot do
// anything is disabled, by a rule named here. A command added without its
// handler fails this walk.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QImage>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "common/command_ids.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/qt/dataset_view.hpp"
#include "levelscheme/qt/level_view.hpp"
#include "plot/qt/plot_view.hpp"
#include "qt_test_support.hpp"
#include "shell/app_core.hpp"
#include "shell/qt/command_listing.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/reference_frame.hpp"
#include "shell/qt/views.hpp"
#include "table/qt/table_view.hpp"
#include "test_support.hpp"

namespace kestrova::qttest {
namespace {

using namespace kestrova::shell;
using namespace kestrova::shell::qt;

// Closes every modal dialog as it appears, counting them: a dialog is what
// a user sees of many commands.
class DialogCloser : public QObject {
public:
    DialogCloser() {
        timer_.setInterval(15);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                titles.push_back(m->windowTitle().toStdString());
                if (auto* d = qobject_cast<QDialog*>(m))
                    d->reject();
                else
                    m->close();
            }
        });
        timer_.start();
    }
    std::vector<std::string> titles;

private:
    QTimer timer_;
};

class Walk {
public:
    Walk() {
        core = std::make_unique<AppCore>(home.str());
        core->init_global(std::time(nullptr));
        window = std::make_unique<MainWindow>(*core, presenter);
        window->resize(1200, 800);
        window->show();
        settle();
    }
    ~Walk() {
        // Whatever a command left open goes with the window.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible()) w->close();
        window->close();
        settle();
        window.reset();
    }

    // What a user can see of the window, as one text.
    std::string look() {
        settle();
        std::string s;
        s += "views " + std::to_string(window->views().size()) + "\n";
        ViewBase* v = window->active_view();
        s += "active " + (v ? v->title().toStdString() : std::string("-")) + "\n";
        s += "status " + window->statusBar()->currentMessage().toStdString() + "\n";
        s += "shown " + std::to_string(presenter.shown.size()) + " asked " + std::to_string(presenter.asked.size()) +
             " files " + std::to_string(presenter.file_requests.size()) + " dialogs " +
             std::to_string(closer.titles.size()) + "\n";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) s += "window " + w->objectName().toStdString() + w->windowTitle().toStdString() + "\n";
        for (QAction* a : window->findChildren<QAction*>())
            if (a->isCheckable()) s += a->text().toStdString() + (a->isChecked() ? " on\n" : " off\n");
        // A table's sort shows in its Sorting menu (the direction the next
        // choice gives).
        if (v)
            for (const table::MenuItem& item : v->sort_items()) s += "sort " + item.label + "\n";
        if (QMdiSubWindow* f = window->mdi()->activeSubWindow()) {
            s += "frame " + f->windowTitle().toStdString() + (f->isMaximized() ? " max\n" : "\n");
            const QImage picture = f->widget()->grab().toImage();
            s += "picture " +
                 QCryptographicHash::hash(QByteArrayView(picture.constBits(), picture.sizeInBytes()),
                                          QCryptographicHash::Md5)
                     .toHex()
                     .toStdString() +
                 "\n";
        }
        s += "settings " + std::to_string(std::hash<std::string>{}(read_file(home / "kestrova.ini"))) + "\n";
        return s;
    }

    TempDir home;
    RecordingPresenter presenter;
    DialogCloser closer;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<MainWindow> window;
};

// Commands that end the walk (they close what the others act on) or that
// stand for the program itself.
const std::set<int> kLast{cmd::Exit, cmd::FileClose};

// Why an enabled command may leave the picture as it was: the rule, named.
const std::map<int, std::string> kNoChangeRules{
    // Writes the view's size to the settings, which may already hold it.
    {cmd::SaveViewSize, "the size saved may equal the one held"},
    // The settings already hold the defaults in a fresh application directory.
    {cmd::ResetSettings, "a fresh application directory holds the defaults"},
};

// Choosing the item of a group of choices that is chosen already (the data
// source in use) changes nothing, and says so by its check mark.
const std::set<int> kChoices{cmd::InternetDatabase, cmd::LocalDatabase, cmd::InternetReferences, cmd::LocalReferences};

// Walks every enabled command of the menu bar and tool bar, then the
// context menu's entries of the focused data-set view; returns the
// commands found enabled without a handler, or that changed nothing.
std::vector<std::string> walk_commands(Walk& w, const std::string& what) {
    std::vector<std::string> faults;
    std::vector<MainWindow::CommandState> states = w.window->command_states();
    for (const MainWindow::CommandState& c : states) {
        if (!c.enabled) continue;
        if (!c.handled)
            faults.push_back(what + ": " + std::to_string(c.id) + " " + c.text.toStdString() +
                             " is enabled with no handler");
    }
    for (const MainWindow::CommandState& c : states) {
        if (!c.enabled || kLast.count(c.id)) continue;
        // The state may have changed since the listing.
        if (!w.window->command_enabled(c.id)) continue;
        const std::string before = w.look();
        w.window->command(c.id);
        const std::string after = w.look();
        const bool chosen_already = kChoices.count(c.id) && c.checked.value_or(false);
        if (before == after && !kNoChangeRules.count(c.id) && !chosen_already)
            faults.push_back(what + ": " + std::to_string(c.id) + " " + c.text.toStdString() + " changed nothing");
    }
    return faults;
}

// The context menu of the focused data-set view, each entry carried out.
std::vector<std::string> walk_context_menu(Walk& w, QMenu* menu, const std::string& what) {
    std::vector<std::string> faults;
    if (!menu) return faults;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        emit m->aboutToShow();
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            if (!a->isEnabled()) continue;
            const std::string before = w.look();
            a->trigger();
            const std::string after = w.look();
            if (before == after)
                faults.push_back(what + ": context menu \"" + a->text().toStdString() + "\" changed nothing");
        }
    };
    walk(menu);
    return faults;
}

std::string ensdf_file(const char* name) {
    return (kestrova::test::shared_data() / "ensdf" / "nndc-2023-11" / name).string();
}

// The data set of nuclide (A, Z) in a mass-chain file whose DSID begins
// with `dsid` (by default its adopted one).
std::optional<int> adopted(const std::string& file, int A, int Z, std::string_view dsid = "ADOPTED LEVELS") {
    const std::string text = read_file(file);
    const std::vector<ensdf::DS> index = ensdf::scan_datasets(text);
    for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i].A == A && index[i].Z == Z && index[i].dsid.rfind(dsid, 0) == 0) return static_cast<int>(i);
    return std::nullopt;
}

bool open(Walk& w, ListedView kind, const std::string& file, std::optional<int> ds = std::nullopt) {
    QString error;
    const bool ok = open_for_listing(*w.window, kind, file, ds, error);
    EXPECT_TRUE(ok) << error.toStdString();
    settle();
    return ok;
}

ensdf::qt::DataSetView* dataset_view(Walk& w) {
    auto* c = dynamic_cast<CommonView*>(w.window->active_view());
    return c ? c->dataset_view() : nullptr;
}

// ---------------------------------------------------------------------------

TEST(CommandWalk, LevelSchemeInLevelAndBandMode) {
    if (!std::filesystem::exists(ensdf_file("ensdf.156"))) GTEST_SKIP() << "the 2023-11 distribution is not beside";
    for (const ListedView kind : {ListedView::Level, ListedView::Band}) {
        Walk w;
        ASSERT_TRUE(open(w, kind, ensdf_file("ensdf.156"), adopted(ensdf_file("ensdf.156"), 156, 66)));
        const std::string what = kind == ListedView::Level ? "level scheme" : "band mode";
        // The context menu first: the menu commands open other views.
        auto* level = dynamic_cast<levelscheme::qt::LevelView*>(dataset_view(w));
        ASSERT_NE(level, nullptr);
        std::vector<std::string> faults = walk_context_menu(w, level->context_menu(), what);
        w.window->mdi()->setActiveSubWindow(w.window->frame_of(dynamic_cast<ViewBase*>(level->parentWidget())));
        for (auto& f : walk_commands(w, what)) faults.push_back(f);
        EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
    }
}

TEST(CommandWalk, TableInEachMode) {
    if (!std::filesystem::exists(ensdf_file("ensdf.152"))) GTEST_SKIP() << "the 2023-11 distribution is not beside";
    // 152Eu's EC decay has levels, gammas and EC branches.
    Walk w;
    ASSERT_TRUE(open(w, ListedView::Table, ensdf_file("ensdf.152"),
                     adopted(ensdf_file("ensdf.152"), 152, 62, "152EU EC DECAY")));
    auto* table = dynamic_cast<table::qt::TableView*>(dataset_view(w));
    ASSERT_NE(table, nullptr);
    std::vector<std::string> faults = walk_context_menu(w, table->context_menu(), "table");
    for (auto& f : walk_commands(w, "table")) faults.push_back(f);
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
}

TEST(CommandWalk, BandPlotAndItsUndo) {
    if (!std::filesystem::exists(ensdf_file("ensdf.156"))) GTEST_SKIP() << "the 2023-11 distribution is not beside";
    Walk w;
    ASSERT_TRUE(open(w, ListedView::Plot, ensdf_file("ensdf.156"), adopted(ensdf_file("ensdf.156"), 156, 66)));
    auto* plot = dynamic_cast<plot::qt::PlotView*>(dataset_view(w));
    ASSERT_NE(plot, nullptr);
    // The plot's menu goes when an entry is chosen: a new one for each entry.
    std::vector<std::string> faults;
    const int entries = static_cast<int>(plot->context_menu({0, 0})->actions().size());
    for (int i = 0; i < entries; ++i) {
        QAction* a = plot->context_menu({0, 0})->actions().at(i);
        if (a->isSeparator() || !a->isEnabled()) continue;
        const std::string text = a->text().toStdString();
        const std::string before = w.look();
        a->trigger();
        if (w.look() == before) faults.push_back("band plot: context menu \"" + text + "\" changed nothing");
        w.window->mdi()->setActiveSubWindow(w.window->frame_of(dynamic_cast<ViewBase*>(plot->parentWidget())));
    }
    for (QMenu* m : plot->findChildren<QMenu*>()) m->close();
    w.window->mdi()->setActiveSubWindow(w.window->frame_of(dynamic_cast<ViewBase*>(plot->parentWidget())));
    for (auto& f : walk_commands(w, "band plot")) faults.push_back(f);
    // Undo is offered once something was changed, and brings it back.
    const auto x = plot->plot().x();
    QMenu* quantities = plot->quantity_menu(false, {0, 0});
    ASSERT_GE(quantities->actions().size(), 2);
    quantities->actions().at(1)->trigger();  // I(I+1)
    ASSERT_NE(plot->plot().x(), x);
    QMenu* menu = plot->context_menu({0, 0});
    ASSERT_TRUE(menu->actions().front()->isEnabled());
    menu->actions().front()->trigger();
    EXPECT_EQ(plot->plot().x(), x);
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
}

TEST(CommandWalk, ChartWindow) {
    Walk w;
    // A copy beside its databases: Save writes the chart.
    const std::filesystem::path charts = std::filesystem::path(KESTROVA_SOURCE_DIR) / "data" / "chart";
    for (const char* f : {"half-life.chr", "nerith.dat", "nerith.dcy"})
        std::filesystem::copy_file(charts / f, std::filesystem::path(w.home.str()) / f);
    ASSERT_TRUE(open(w, ListedView::Chart, w.home / "half-life.chr"));
    const std::vector<std::string> faults = walk_commands(w, "chart");
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
}

TEST(CommandWalk, ReferenceWindowPrintsAndPreviews) {
    Walk w;
    ASSERT_TRUE(open(w, ListedView::Refs, "1988AB01"));
    const QJsonArray listed = command_listing(*w.window, ListedView::Refs);
    std::set<std::string> texts;
    for (const auto& v : listed) {
        texts.insert(v.toObject()["text"].toString().toStdString());
        EXPECT_TRUE(v.toObject()["handled"].toBool()) << v.toObject()["text"].toString().toStdString();
    }
    EXPECT_TRUE(texts.count("&Print...") && texts.count("Print Pre&view")) << testing::PrintToString(texts);
    // The preview opens as a dialog.
    const std::size_t dialogs = w.closer.titles.size();
    w.window->references().print(true);
    settle();
    EXPECT_GT(w.closer.titles.size(), dialogs);
}

// The frame hears every request of every kind of data-set view.
TEST(CommandWalk, EveryDataSetViewsRequestsReachTheFrame) {
    if (!std::filesystem::exists(ensdf_file("ensdf.156"))) GTEST_SKIP() << "the 2023-11 distribution is not beside";
    for (const ListedView kind : {ListedView::Level, ListedView::Table, ListedView::Plot}) {
        Walk w;
        ASSERT_TRUE(open(w, kind, ensdf_file("ensdf.156"), adopted(ensdf_file("ensdf.156"), 156, 66)));
        ensdf::qt::DataSetView* v = dataset_view(w);
        ASSERT_NE(v, nullptr);
        emit v->requests().status_text("status from the view");
        EXPECT_EQ(w.window->statusBar()->currentMessage(), "status from the view");
        emit v->requests().title_changed("A title from the view");
        EXPECT_EQ(w.window->active_view()->title(), "A title from the view");
        const std::size_t dialogs = w.closer.titles.size();
        emit v->requests().command_requested(cmd::SelectLevels);
        settle();
        EXPECT_GT(w.closer.titles.size(), dialogs) << "Select Levels opened no dialog";
    }
}

}  // namespace
}  // namespace kestrova::qttest
