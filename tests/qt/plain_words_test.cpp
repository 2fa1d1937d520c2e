// Data-set texts in widgets: window titles and dialog lists read as words,
// while the drawing keeps the marked-up text.

#include <QListWidget>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>

#include "ensdf/qt/selection_dialogs.hpp"
#include "qt_test_support.hpp"
#include "shell/app_core.hpp"
#include "shell/qt/main_window.hpp"
#include "test_support.hpp"

namespace kestrova::qttest {
namespace {

using namespace kestrova::shell::qt;

TEST(PlainWords, BandDialogAndTitleOf60NiAdoptedShowNoMarkup) {
    const std::filesystem::path file = test::shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.060";
    // Skips rather than fails when the shared ENSDF data is absent.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared data: " << file;
    TempDir home;
    RecordingPresenter presenter;
    shell::AppCore core(home.str());
    core.init_global(std::time(nullptr));
    MainWindow w(core, presenter);
    w.show_initial();
    w.open_by_name(file.string());
    ASSERT_FALSE(w.views().empty());
    // A null result from the cast fails the assertion below instead of crashing on a wrong view
    // type.
    auto* view = dynamic_cast<CommonView*>(w.views().front());
    ASSERT_NE(view, nullptr);

    const auto& index = view->document().level().datasets();
    int adopted = -1;
    // Keeps the index of the last data set with mass 60, Z 28 and that title. It stays -1 if none
    // matches, which the assertion catches.
    for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i].A == 60 && index[i].Z == 28 && index[i].dsid == "ADOPTED LEVELS, GAMMAS")
            adopted = static_cast<int>(i);
    ASSERT_GE(adopted, 0);
    view->apply_dataset(adopted, false);
    ASSERT_NE(view->ensdf(), nullptr);

    // Builds the dialog from the items listed for the view's current filter, without showing it.
    ensdf::qt::BandDialog d(ensdf::band_dialog_items(*view->ensdf(), view->filter()));
    ASSERT_GT(d.list()->count(), 10);
    // Entries must read as words, with γ and ΔJ, and no entry may keep the '|' of the marked-up
    // text.
    EXPECT_EQ(d.list()->item(0)->text().toStdString(), "A: γ cascade based on GS");
    EXPECT_EQ(d.list()->item(1)->text().toStdString(), "B: ΔJ=1 structure based on 3671, 4+");
    for (int i = 0; i < d.list()->count(); ++i)
        EXPECT_FALSE(d.list()->item(i)->text().contains('|')) << d.list()->item(i)->text().toStdString();

    // Choosing band A names it in the title, as words.
    d.list()->item(0)->setCheckState(Qt::Checked);
    // Turns the checked items into a filter. The assertion needs one to come back for band A
    // alone.
    const auto f = ensdf::band_dialog_ok(*view->ensdf(), view->filter(), d.chosen());
    ASSERT_TRUE(f);
    view->apply_filter(*f, false);
    // The view's title, its window title and the frame of its sub-window are each checked, since
    // each holds its own copy of the text.
    EXPECT_EQ(view->title().trimmed().toStdString(), "60NI:γ cascade based on GS");
    EXPECT_FALSE(view->windowTitle().contains('|'));
    EXPECT_FALSE(w.frame_of(view)->windowTitle().contains('|'));

    // Closes the window while core and presenter still exist, then lets pending work finish.
    w.close();
    settle();
}

}  // namespace
}  // namespace kestrova::qttest
