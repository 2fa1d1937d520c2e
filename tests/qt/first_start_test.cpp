// The first minutes with the viewer: the start page while no database can be
// used, an import of ENSDF files from the viewer that switches the source to
// the new database (and a cancelled one that leaves the old one whole), and
// the first picture of a level scheme in the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "../levelscheme/scheme_test_support.hpp"
#include "common/command_ids.hpp"
#include "common/paths.hpp"
#include "ensdf/qt/nuclide_list_window.hpp"
#include "ensdf/qt/selection_dialogs.hpp"
#include "ensdf/store.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"
#include "levelscheme/qt/level_view.hpp"
#include "qt_test_support.hpp"
#include "shell/app_core.hpp"
#include "shell/first_start.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/start_page.hpp"
#include "shell/qt/views.hpp"
#include "test_support.hpp"

namespace kestrova::qttest {
namespace {

namespace fs = std::filesystem;
using namespace kestrova::shell;
using namespace kestrova::shell::qt;
namespace cmd = kestrova::cmd;

fs::path distribution() { return kestrova::test::shared_data() / "ensdf" / "nndc-2023-11"; }

// Tests that need real mass-chain files look here, and check for ensdf.060 before running.
#define NEED_DISTRIBUTION()                        \
    if (!fs::exists(distribution() / "ensdf.060")) \
    GTEST_SKIP() << "the ENSDF distribution is not in ../shared/data beside the checkout"

// Members are destroyed in reverse order, so home outlives the core and window that use it, and
// the core outlives the window, which the destructor resets first.
class Session {
public:
    explicit Session(const std::string& ini = {}) {
        // The settings file must exist before AppCore is built, since the core is given only the
        // home folder.
        if (!ini.empty()) write_file(home / "kestrova.ini", ini);
        core = std::make_unique<AppCore>(home.str());
        core->init_global(std::time(nullptr));
        window = std::make_unique<MainWindow>(*core, presenter);
        // The window first shows either the start page or the chosen database; settle lets the
        // queued work finish before any check.
        window->show_initial();
        settle();
    }
    // The window is closed and its events processed while core and home still exist, so whatever
    // runs on close (such as writing settings) sees them.
    ~Session() {
        window->close();
        settle();
        window.reset();
    }
    TempDir home;
    RecordingPresenter presenter;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<MainWindow> window;
};

// Every file of a store as its catalog and tree show it, links followed.
std::map<std::string, std::string> store_files(const fs::path& root) {
    // Keys are paths relative to root, so two snapshots compare equal only when the same files
    // hold the same bytes; reading in binary keeps the bytes exact.
    std::map<std::string, std::string> out;
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // A missing catalog.log reads as an empty string rather than failing.
    out["catalog.log"] = read(root / "catalog.log");
    // Following directory links lets the snapshot reach files stored behind a linked ensdf2.
    for (const auto& e :
         fs::recursive_directory_iterator(root / "ensdf2", fs::directory_options::follow_directory_symlink))
        if (e.is_regular_file()) out[e.path().lexically_relative(root).string()] = read(e.path());
    return out;
}

// Item texts of the nuclide list in row order, as shown for the current mass number.
std::vector<std::string> listed(const ensdf::qt::NuclideListWindow* w) {
    std::vector<std::string> out;
    for (int i = 0; i < w->list()->count(); ++i) out.push_back(w->list()->item(i)->text().toStdString());
    return out;
}

TEST(FirstStart, EmptyApplicationDirectoryShowsTheStartPage) {
    Session s;
    ASSERT_TRUE(s.window->start_page_shown());
    StartPage* page = s.window->start_page();
    EXPECT_TRUE(page->isVisible());
    // An empty home has no settings, which the reason reports as the Internet data server case
    // (compare the first case of DatabaseState).
    EXPECT_NE(page->reason().toStdString().find("Internet data server"), std::string::npos);
    // The streamed button text names which button failed.
    for (QPushButton* b : {page->sample_button(), page->import_button(), page->folder_button()})
        EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
    // The sample is found in the checkout.
    EXPECT_TRUE(page->sample_button()->isEnabled());

    // Closed, and shown again from the Help menu.
    page->close_button()->click();
    // Closing hides the page; the StartPage command brings it back.
    EXPECT_FALSE(s.window->start_page_shown());
    s.window->command(cmd::StartPage);
    EXPECT_TRUE(s.window->start_page_shown());

    // One click: the sample database, whose nuclides the selection lists.
    page->sample_button()->click();
    // The sample opens through queued work, so events are processed before the checks.
    settle();
    EXPECT_FALSE(s.window->start_page_shown());
    ASSERT_TRUE(s.window->catalog());
    EXPECT_FALSE(s.core->use_internet_db());
    // Opening the sample switches to the local database and points the catalog at the sample root.
    EXPECT_EQ(s.core->catalog_dir(), sample_root(*s.core));
    ASSERT_TRUE(s.window->nuclide_window());
    EXPECT_FALSE(listed(s.window->nuclide_window()).empty());
    // The streamed message is built only when the expectation fails, so front() is read only when
    // something was shown.
    EXPECT_TRUE(s.presenter.shown.empty()) << s.presenter.lines().front();
    // Real evaluated data: the mass chains the sample was chosen for, read whole
    // (its provenance note beside them passed over).
    for (const char* nuclide : {"a041_060/060Co.enx", "a121_140/137Cs.enx", "a141_160/152Eu.enx", "a141_160/156Dy.enx",
                                "a221_240/237Np.enx", "a241_272/241Am.enx", "a101_120/111In.enx"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(sample_root(*s.core)) / "ensdf2" / nuclide)) << nuclide;
}

TEST(FirstStart, OpenTheSampleDatabaseFromTheHelpMenu) {
    Session s;
    ASSERT_TRUE(s.window->start_page_shown());
    s.window->command(cmd::OpenSample);
    settle();
    EXPECT_FALSE(s.window->start_page_shown());
    ASSERT_TRUE(s.window->catalog());
    EXPECT_EQ(s.core->catalog_dir(), sample_root(*s.core));
    EXPECT_TRUE(s.window->nuclide_window());
    EXPECT_TRUE(s.presenter.shown.empty()) << s.presenter.lines().front();
    // It opens on the bundled half-life chart.
    const auto views = s.window->views();
    // Exactly one view opens, and it is a chart whose file name is half-life.chr.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views.front()->kind(), ViewKind::Chart);
    EXPECT_EQ(kestrova::common::last_component(views.front()->document().path()), "half-life.chr");
}

TEST(FirstStart, ChoosingALocalDatabaseLeavesTheStartPage) {
    Session s;
    ASSERT_TRUE(s.window->start_page_shown());
    // The queued choice is the answer the presenter gives to the file request that the
    // LocalDatabase command makes.
    s.presenter.files.push_back(ChosenFile{QString::fromStdString(sample_database() + "/catalog.log"), 0});
    s.window->command(cmd::LocalDatabase);
    EXPECT_TRUE(s.window->catalog());
    EXPECT_FALSE(s.window->start_page_shown());
}

TEST(FirstStart, UsableDatabaseShowsNoStartPage) {
    // A local sample catalog with the Internet source off counts as usable, so no start page
    // appears.
    Session s("[ENSDF DATABASE]\nCatalogDir=" + sample_database() + "\nUseInternetDB=no\n");
    EXPECT_FALSE(s.window->start_page_shown());
    const DatabaseState st = database_state(*s.core);
    EXPECT_TRUE(st.usable) << st.reason;
}

TEST(FirstStart, DatabaseStateSaysWhyNoneIsUsable) {
    TempDir bad;
    write_file(bad / "catalog.log", "not a catalog");
    struct Case {
        std::string ini;
        std::string reason_part;
    };
    // One case per reason: no settings, no folder set, a folder without catalog.log, and a
    // catalog.log whose text is no catalog.
    const std::vector<Case> cases = {
        {"", "Internet data server"},
        {"[ENSDF DATABASE]\nUseInternetDB=no\n", "no database folder is chosen"},
        {"[ENSDF DATABASE]\nCatalogDir=/nonexistent/kestrova\nUseInternetDB=no\n", "holds no readable catalog.log"},
        {"[ENSDF DATABASE]\nCatalogDir=" + bad.str() + "\nUseInternetDB=no\n", "cannot be used"},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the settings text of the case.
        SCOPED_TRACE(c.ini);
        // Each case gets a fresh home and a bare AppCore with no window, so database_state sees
        // only that case's settings.
        TempDir home;
        if (!c.ini.empty()) write_file(home / "kestrova.ini", c.ini);
        AppCore core(home.str());
        core.init_global(std::time(nullptr));
        const DatabaseState st = database_state(core);
        EXPECT_FALSE(st.usable);
        EXPECT_NE(st.reason.find(c.reason_part), std::string::npos) << st.reason;
    }
}

TEST(FirstStart, ImportFromTheViewerSwitchesToTheNewDatabase) {
    NEED_DISTRIBUTION();
    Session s;
    ASSERT_TRUE(s.window->start_page_shown());
    const std::vector<std::string> files = {(distribution() / "ensdf.060").string(),
                                            (distribution() / "ensdf.152").string()};
    // Each emission of importProgress is recorded as a (done, total) pair.
    std::vector<std::pair<int, int>> progress;
    QObject::connect(s.window.get(), &MainWindow::importProgress,
                     [&](int done, int total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(s.window->import_sources(files));
    // One report per file, with no report at zero: two files give (1,2) then (2,2).
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    // With no destination given, the import writes to ensdf-db under home.
    const std::string root = (fs::path(s.home.str()) / "ensdf-db").string();
    EXPECT_FALSE(s.core->use_internet_db());
    EXPECT_EQ(s.core->catalog_dir(), root);
    EXPECT_TRUE(s.presenter.shown.empty());
    EXPECT_FALSE(s.window->start_page_shown());
    EXPECT_NE(s.window->statusBar()->currentMessage().toStdString().find("Imported"), std::string::npos);

    // Select Nucleus lists the nuclides of the new database.
    s.window->command(cmd::SelectNucleus);
    auto* list = s.window->nuclide_window();
    ASSERT_TRUE(list);
    list->set_mass_number(60);
    const auto a60 = listed(list);
    EXPECT_NE(std::find(a60.begin(), a60.end(), "60Ni (Z=28)"), a60.end()) << ::testing::PrintToString(a60);
    list->set_mass_number(152);
    const auto a152 = listed(list);
    EXPECT_NE(std::find(a152.begin(), a152.end(), "152Eu (Z=63)"), a152.end()) << ::testing::PrintToString(a152);
    // A mass number of neither file lists nothing available.
    list->set_mass_number(61);
    for (const std::string& item : listed(list)) EXPECT_NE(item.find("unavailable"), std::string::npos) << item;

    // The settings keep the new source for the next start.
    const std::string ini = read_file(s.home / "kestrova.ini");
    // The new source is written to the settings so the next start reads it.
    EXPECT_NE(ini.find("CatalogDir=" + root), std::string::npos) << ini;
}

TEST(FirstStart, CancelMidwayLeavesThePreviousDatabaseWhole) {
    NEED_DISTRIBUTION();
    Session s;
    // The first import creates the database that the cancelled and failed imports must leave
    // unchanged.
    ASSERT_TRUE(s.window->import_sources({(distribution() / "ensdf.060").string()}));
    const std::string root = *s.core->catalog_dir();
    const auto before = store_files(root);
    // The catalog pointer is kept to show that the window did not replace its catalog.
    const ensdf::Catalog* catalog = s.window->catalog();
    ASSERT_TRUE(catalog);

    // Cancel once the first of three files is read.
    QObject::connect(s.window.get(), &MainWindow::importProgress, [&](int done, int) {
        if (done == 1) s.window->import_progress()->cancel();
    });
    EXPECT_FALSE(
        s.window->import_sources({(distribution() / "ensdf.152").string(), (distribution() / "ensdf.137").string(),
                                  (distribution() / "ensdf.208").string()}));
    EXPECT_EQ(store_files(root), before);
    EXPECT_EQ(s.window->catalog(), catalog);
    EXPECT_EQ(s.core->catalog_dir(), root);
    EXPECT_NE(s.window->statusBar()->currentMessage().toStdString().find("Import cancelled"), std::string::npos);
    EXPECT_TRUE(s.presenter.shown.empty());
    // No work directory is left beside the one in use.
    const fs::path current = fs::read_symlink(fs::path(root) / ".kestrova-store").filename();
    for (const auto& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 matches only at the start, so this is a prefix test.
        if (name.rfind(".kestrova-import-", 0) == 0) {
            EXPECT_EQ(name, current.string());
        }
    }

    // A failed import says which file and also leaves it whole.
    const fs::path junk = fs::path(s.home.str()) / "junk.ens";
    // The explicit length 7 keeps the leading NUL byte, which would otherwise end the literal,
    // plus the six letters.
    write_file(junk.string(), std::string("\0binary", 7));
    EXPECT_FALSE(s.window->import_sources({junk.string()}));
    EXPECT_EQ(store_files(root), before);
    // Exactly one message is shown, and it names the file that failed.
    ASSERT_EQ(s.presenter.shown.size(), 1u);
    EXPECT_NE(s.presenter.shown[0].text.find(junk.string()), std::string::npos) << s.presenter.shown[0].text;
}

TEST(FirstStart, NuclideSelectionRemembersTheLastMassNumber) {
    const std::string db = "[ENSDF DATABASE]\nCatalogDir=" + sample_database() + "\nUseInternetDB=no\n";
    {
        Session s(db + "[Nuclide Selection]\nMassNumber=150\n");
        s.window->command(cmd::SelectNucleus);
        ASSERT_TRUE(s.window->nuclide_window());
        // The window opens on the mass number read from the settings.
        EXPECT_EQ(s.window->nuclide_window()->mass_number(), 150);
    }
    Session s(db);
    s.window->command(cmd::SelectNucleus);
    auto* list = s.window->nuclide_window();
    ASSERT_TRUE(list);
    // Choosing A=98, Z=44 and pressing OK must write MassNumber=98 to the settings.
    list->set_mass_number(98);
    list->select_z(44);
    list->ok();
    settle();
    EXPECT_NE(read_file(s.home / "kestrova.ini").find("MassNumber=98"), std::string::npos);
}

// The nuclides above A=272 are listed: the catalog keeps them in its
// extension and the window's mass numbers reach its last record. A catalog
// without the extension (written before) still serves A up to 272.
TEST(FirstStart, NuclideSelectionListsNuclidesAbove272) {
    NEED_DISTRIBUTION();
    TempDir store;
    // The store is built by the command-line import from one ordinary and one superheavy mass
    // chain.
    const auto r = kestrova::test::run_cli("import " + (distribution() / "ensdf.060").string() + " " +
                                           (distribution() / "ensdf.294").string() + " --to " + store.str());
    ASSERT_EQ(r.status, 0) << r.out;
    {
        Session s("[ENSDF DATABASE]\nCatalogDir=" + store.str() + "\nUseInternetDB=no\n");
        s.window->command(cmd::SelectNucleus);
        auto* list = s.window->nuclide_window();
        ASSERT_TRUE(list);
        // The spin box reaches the catalog's full mass range when the catalog has its extension.
        EXPECT_EQ(list->findChild<QSpinBox*>("massNumber")->maximum(), ensdf::kCatalogMaxMass);
        list->set_mass_number(294);
        // Exactly these three nuclides, in rising Z, are listed at A=294.
        EXPECT_EQ(listed(list), (std::vector<std::string>{"294Lv (Z=116)", "294Ts (Z=117)", "294Og (Z=118)"}));
    }
    // The three blocks alone: the list ends at 272 and 60 is listed as before.
    const std::string whole = read_file(store / "catalog.log");
    // The full catalog is 3 × 300 records of 60 bytes: 54000 bytes.
    ASSERT_EQ(whole.size(), 3u * 300u * 60u);
    // Keeping the first 3 × 272 × 60 = 48960 bytes drops the trailing 5040 bytes, leaving a
    // catalog without the extension.
    write_file(store / "catalog.log", whole.substr(0, 3 * 272 * 60));
    Session s("[ENSDF DATABASE]\nCatalogDir=" + store.str() + "\nUseInternetDB=no\n");
    s.window->command(cmd::SelectNucleus);
    auto* list = s.window->nuclide_window();
    ASSERT_TRUE(list);
    // Without the extension, the spin box stops at 272.
    EXPECT_EQ(list->findChild<QSpinBox*>("massNumber")->maximum(), 272);
    list->set_mass_number(60);
    const auto at60 = listed(list);
    EXPECT_NE(std::find(at60.begin(), at60.end(), "60Co (Z=27)"), at60.end()) << ::testing::PrintToString(at60);
    // Reading the shorter catalog shows no message.
    EXPECT_TRUE(s.presenter.shown.empty()) << ::testing::PrintToString(s.presenter.lines());
}

TEST(FirstStart, MassChainFileOffersItsDataSetsFirstAdoptedChosen) {
    NEED_DISTRIBUTION();
    Session s;
    const std::string file = (distribution() / "ensdf.060").string();
    // Opening a whole mass-chain file offers a choice of data set; the presenter records the index
    // it was offered.
    s.window->open_by_name(file);
    ASSERT_EQ(s.presenter.dataset_offers.size(), 1u);
    auto* view = dynamic_cast<CommonView*>(s.window->views().at(0));
    ASSERT_TRUE(view);
    const auto& index = view->document().level().datasets();
    const int offered = s.presenter.dataset_offers[0];
    ASSERT_GE(offered, 0);
    // The offered index is the first data set whose DSID starts with ADOPTED LEVELS: it starts so,
    // and none before it does.
    EXPECT_EQ(index[static_cast<std::size_t>(offered)].dsid.rfind("ADOPTED LEVELS", 0), 0u);
    for (int k = 0; k < offered; ++k)
        EXPECT_NE(index[static_cast<std::size_t>(k)].dsid.rfind("ADOPTED LEVELS", 0), 0u) << k;
    // The view opens on the offered data set.
    EXPECT_EQ(view->ds_index(), offered);

    // The dialog names each data set's nuclide and counts its records as
    // the parse does.
    ensdf::qt::DataSetDialog d(index, offered, nullptr, view->document().level().text());
    ASSERT_EQ(d.list()->count(), static_cast<int>(index.size()));
    EXPECT_EQ(d.chosen(), offered);
    int ni_adopted = -1;
    for (std::size_t k = 0; k < index.size(); ++k)
        if (index[k].Z == 28 && index[k].dsid == "ADOPTED LEVELS, GAMMAS") ni_adopted = static_cast<int>(k);
    ASSERT_GE(ni_adopted, 0);
    // Applying it gives the view a parsed data set whose level and gamma counts the row text must
    // match.
    view->apply_dataset(ni_adopted, false);
    ASSERT_TRUE(view->ensdf());
    // Example row text: "60Ni: ADOPTED LEVELS, GAMMAS (N levels, M gammas)", with N and M from the
    // parse.
    EXPECT_EQ(d.list()->item(ni_adopted)->text().toStdString(),
              "60Ni: ADOPTED LEVELS, GAMMAS (" + std::to_string(view->ensdf()->nLevel()) + " levels, " +
                  std::to_string(view->ensdf()->nGamma()) + " gammas)");

    // A file of one nuclide opens its first data set without asking.
    s.window->open_by_name(sample_file());
    // A single-nuclide file adds no offer, so the count stays at 1.
    EXPECT_EQ(s.presenter.dataset_offers.size(), 1u);
}

// The import's file dialog takes files, or with one button the folder shown.
TEST(FirstStart, ImportDialogTakesTheWholeFolder) {
    TempDir dir;
    // Two empty files give the dialog something to list in the folder.
    write_file(dir / "ensdf.060", "");
    write_file(dir / "ensdf.152", "");
    // DialogPresenter shows real dialogs, so the timer below must answer it.
    DialogPresenter p;
    FileRequest r;
    r.caption = "Import ENSDF files";
    r.directory = QString::fromStdString(dir.str());
    r.filters << "All files (*)";
    bool clicked = false;
    // The timer fires inside the modal dialog's own event loop. An ASSERT here returns only from
    // the lambda, so clicked stays false and the check below catches it.
    QTimer::singleShot(200, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        auto* whole = d->findChild<QPushButton*>("wholeFolder");
        ASSERT_TRUE(whole);
        whole->click();
        clicked = true;
    });
    const QStringList got = p.open_files_or_folder(r);
    EXPECT_TRUE(clicked);
    // The result is the one folder, as a canonical path, since the temporary folder's path may
    // pass through a link.
    EXPECT_EQ(got, QStringList{QString::fromStdString(fs::canonical(dir.str()).string())});
}

// ---------------------------------------------------------------------------
// The first picture

using levelscheme::test::load_dataset;

// Expands to a declaration followed by an if, so it cannot stand as the single statement under an
// if.
#define LOAD_OR_SKIP(var, file, dsid, nucid)    \
    auto var = load_dataset(file, dsid, nucid); \
    if (!var) GTEST_SKIP() << "no " << dsid << " in ../shared/data (not beside the checkout)"

TEST(FirstPicture, FittedDecayViewRefitsWhenResized) {
    LOAD_OR_SKIP(d, "ensdf.060", "60CO B- DECAY (1925.28 D)", "60NI");
    levelscheme::qt::LevelView view(d->ensdf.get(), {}, nullptr);
    view.resize(500, 300);
    // grab paints the view, which lays out the scheme for the current size before its scale is
    // read.
    view.grab();
    const float small = view.scheme().layout().scale;
    const int vw = view.viewport()->width(), vh = view.viewport()->height();
    view.resize(1400, 900);
    view.grab();
    // Going from 500×300 to 1400×900 must more than double the fitted scale, and the layout height
    // must follow the viewport.
    EXPECT_GT(view.scheme().layout().scale, small * 2);
    EXPECT_EQ(view.scheme().layout().h, view.viewport()->height());
    EXPECT_TRUE(view.scheme().fitted());
    // Zoomed, it keeps its scale.
    view.increase_scale();
    view.grab();
    const float zoomed = view.scheme().layout().scale;
    view.resize(vw, vh);
    view.grab();
    EXPECT_FLOAT_EQ(view.scheme().layout().scale, zoomed);
}

// The window's own layout drawn again on a recording surface: no level line
// (a horizontal line in another colour than the box's) runs under the box.
TEST(FirstPicture, ParentBoxOfTheEcDecayCoversNoLevelLine) {
    LOAD_OR_SKIP(d, "ensdf.152", "152EU EC DECAY (13.517 Y)", "152SM");
    levelscheme::qt::LevelView view(d->ensdf.get(), {}, nullptr);
    view.resize(900, 600);
    view.grab();
    // Shows the parent box over the scheme; grab then lays it out.
    view.toggle_parent();
    view.grab();
    ASSERT_TRUE(view.scheme().parent_shown());
    // When KESTROVA_TEST_SHOT is set, a picture is saved to that path for inspection.
    if (const char* shot = std::getenv("KESTROVA_TEST_SHOT")) view.grab().save(shot);
    const QSize size = view.viewport()->size();
    // The check runs twice: at the scroll position the scheme chose, and at the top.
    for (int y : {view.scheme().scroll_y(), 0}) {
        view.verticalScrollBar()->setValue(y);
        view.grab();
        gfx::RecordingCanvas canvas;
        // The scheme is painted again onto a recording canvas over the viewport's rectangle, so
        // each drawn shape can be inspected.
        view.scheme().paint(canvas, {0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())});
        using Kind = gfx::RecordingCanvas::Kind;
        const gfx::RecordingCanvas::Record* box = nullptr;
        for (const auto& r : canvas.records())
            if (r.kind == Kind::Rect && r.rect.width() == 300 && r.rect.height() == 150) box = &r;
        ASSERT_TRUE(box) << "scrolled to " << y;
        int levels_drawn = 0;
        for (const auto& r : canvas.records()) {
            // Only horizontal lines drawn in a colour other than the box's pen count as level
            // lines.
            if (r.kind != Kind::LineTo || r.from.y != r.p.y || r.pen.color == box->pen.color) continue;
            ++levels_drawn;
            const double lo = std::min(r.from.x, r.p.x), hi = std::max(r.from.x, r.p.x);
            // A line overlaps the box when its row lies within the box's top and bottom and its
            // span overlaps left to right. Example: a box from x=100 to 400 and a line from 50 to
            // 120 overlap.
            EXPECT_FALSE(r.p.y >= box->rect.top && r.p.y <= box->rect.bottom && lo < box->rect.right &&
                         hi > box->rect.left)
                << "line at row " << r.p.y << " from " << lo << " to " << hi << ", scrolled to " << y;
        }
        // At least one level line must be drawn, so the check is never passed by drawing nothing.
        EXPECT_GT(levels_drawn, 0);
    }
}

TEST(FirstPicture, CrowdedAdoptedDataSetOpensFilteredWithTheStatusText) {
    NEED_DISTRIBUTION();
    Session s("[ENSDF DATABASE]\nCatalogDir=" + sample_database() + "\nUseInternetDB=no\n");
    s.window->resize(1000, 800);
    // The adopted data set is the first of 60Ni's nuclide file.
    ASSERT_TRUE(
        s.window->import_sources({(distribution() / "ensdf.060").string()}, (fs::path(s.home.str()) / "db").string()));
    // The nuclide file written by the import is opened directly from the new store.
    s.window->open_by_name((fs::path(s.home.str()) / "db" / "ensdf2" / "a041_060" / "060Ni.enx").string());
    ASSERT_FALSE(s.window->views().empty());
    auto* view = s.window->views().front()->findChild<levelscheme::qt::LevelView*>();
    ASSERT_TRUE(view);
    // The narrowed view reports itself in the status line; the wait allows up to 5000 ms.
    ASSERT_TRUE(
        wait_until([&] { return s.window->statusBar()->currentMessage().startsWith("showing the lowest"); }, 5000))
        << s.window->statusBar()->currentMessage().toStdString();
    const std::string text = s.window->statusBar()->currentMessage().toStdString();
    const int total = view->scheme().dataset()->nLevel();
    // The text must end with " of N levels", an em dash and "Selection › Reset shows all", where N
    // is the data set's total level count.
    EXPECT_NE(text.find(" of " + std::to_string(total) + " levels \u2014 Selection \u203a Reset shows all"),
              std::string::npos)
        << text;
    EXPECT_EQ(view->scheme().filter().Flag, ensdf::FilterKind::SelectLevels);
    // Reset shows all and is not narrowed again.
    s.window->command(cmd::ResetSelection);
    settle();
    view->grab();
    settle();
    EXPECT_EQ(view->scheme().filter().Flag, ensdf::FilterKind::CompleteDS);
}

}  // namespace
}  // namespace kestrova::qttest
