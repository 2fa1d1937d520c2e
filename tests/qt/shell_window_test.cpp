// The main window driven as a user would: files opened by name, from the
// recent-files menu and from a second start of the program; views, their
// commands and their settings.

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>

#include "ensdf/qt/nuclide_list_window.hpp"
#include "ensdf/qt/selection_dialogs.hpp"
#include "levelscheme/qt/level_view.hpp"
#include "qt_test_support.hpp"
#include "shell/app_core.hpp"
#include "shell/commands.hpp"
#include "shell/handover.hpp"
#include "shell/qt/editor_view.hpp"
#include "shell/qt/instance_server.hpp"
#include "shell/qt/main_window.hpp"
#include "table/qt/table_view.hpp"

namespace kestrova::qttest {
namespace {

using namespace kestrova::shell;
using namespace kestrova::shell::qt;
namespace cmd = kestrova::shell::cmd;

// A private application directory with a running main window.
class Session {
public:
    // The optional text is written as the settings file before start(), so the core reads it at
    // init_global; with no text the directory holds no settings file and the run starts from
    // defaults.
    explicit Session(std::optional<std::string> ini = std::nullopt) {
        if (ini) write_file(home / "kestrova.ini", *ini);
        start();
    }
    ~Session() { stop(); }

    // Order matters: the window keeps references to the core and the presenter, so the core is
    // built and initialised with the current time before the window, and stop() drops the window
    // before the core.
    void start() {
        core = std::make_unique<AppCore>(home.str());
        core->init_global(std::time(nullptr));
        window = std::make_unique<MainWindow>(*core, presenter);
        window->show_initial();
    }
    // settle() runs the queued events the close left behind, such as deferred deletes of frames,
    // while the core still exists. A second call, like the destructor's after a test has already
    // called stop(), finds the window pointer null and only resets the core again.
    void stop() {
        if (window) {
            window->close();
            settle();
            window.reset();
        }
        core.reset();
    }
    // Reads the settings file as it is on disk at this moment, so it shows only what the program
    // has already written.
    std::string ini() const { return read_file(home / "kestrova.ini"); }
    std::vector<ViewBase*> views() const { return window->views(); }
    // Uses at(), so an index past the open views throws instead of reading past the end.
    ViewBase* view(std::size_t i) const { return window->views().at(i); }
    // Null when the view at that index is not a CommonView, for example an editor.
    CommonView* common(std::size_t i) const { return dynamic_cast<CommonView*>(view(i)); }

    // Members are destroyed in reverse order, so the window goes first, then the core, then the
    // presenter, and the directory last, after everything that may still write into it.
    TempDir home;
    RecordingPresenter presenter;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<MainWindow> window;
};

// A view's title without the blank a NUCID may start with.
std::string title(const ViewBase* v) { return v->title().trimmed().toStdString(); }

// Gives each test its own file names with the sample's content, such as a.ens and b.ens with the
// same bytes, so the recent list and the views can tell them apart.
std::string copy_sample(const TempDir& dir, const std::string& name) {
    const std::string to = dir / name;
    write_file(to, read_file(sample_file()));
    return to;
}

// Points the catalog at the sample database and turns the Internet source off, so Select Nucleus
// reads a local catalog instead of asking a server.
std::string local_db_ini() { return "[ENSDF DATABASE]\nCatalogDir=" + sample_database() + "\nUseInternetDB=no\n"; }

// ---------------------------------------------------------------------------

TEST(ShellWindow, OpensByNameRecentAndSecondInstanceAndKeepsTheSettingsFile) {
    // A comment line, a hash note, a key with blanks around '=', blank lines and a section the
    // program does not use; each must come back unchanged after a full run.
    const std::string hand =
        "; settings kept by hand\n"
        "[General]\n"
        "Debug=0\n"
        "# my own note\n"
        "MyKey = my value\n"
        "\n"
        "[Somebody Else]\n"
        "Colour=blue\n"
        "\n";
    // written is filled before the Session ends and checked after its scope closes, once the
    // window and core are gone.
    TempDir data;
    const std::string a = copy_sample(data, "a.ens");
    const std::string b = copy_sample(data, "b.ens");
    std::set<std::pair<std::string, std::string>> written;
    {
        Session s(hand);
        MainWindow& w = *s.window;
        // The server is named from the same application directory the spawned process is given
        // below, so it is the one the second start reaches; starting it here makes this process
        // the first instance.
        InstanceServer server(QString::fromStdString(instance_server_name(s.core->app_dir())));
        ASSERT_EQ(server.start({}, false), InstanceServer::Role::First);
        // Every payload the server receives goes straight to the window, as it would in the
        // running program.
        QObject::connect(&server, &InstanceServer::requestReceived, &w, &MainWindow::receive_handover);

        // By name.
        w.open_by_name(a);
        // An .ens file opened by name becomes a level scheme, titled from its first data set and
        // recorded as the current file.
        ASSERT_EQ(s.views().size(), 1u);
        EXPECT_EQ(s.view(0)->kind(), ViewKind::LevelScheme);
        EXPECT_EQ(title(s.view(0)), "98RU:ADOPTED LEVELS, GAMMAS");
        EXPECT_EQ(s.core->current_file(), a);

        // Closing the document puts it first in the recent list; the menu shows it.
        w.command(cmd::FileClose);
        // settle() lets the closed frame be deleted, which releases the document and puts its file
        // on the recent list.
        settle();
        EXPECT_TRUE(s.views().empty());
        EXPECT_TRUE(w.documents().empty());
        // The menu is not really opened, so aboutToShow is emitted by hand; the recent actions are
        // rebuilt then, each with its command id in data(), Recent1 for the first.
        emit w.file_menu()->aboutToShow();
        ASSERT_EQ(w.recent_actions().size(), 1u);
        EXPECT_EQ(w.recent_actions()[0]->text(), "a.ens");
        EXPECT_EQ(w.recent_actions()[0]->data().toInt(), cmd::Recent1);

        // From the recent-files menu.
        w.recent_actions()[0]->trigger();
        ASSERT_EQ(s.views().size(), 1u);
        EXPECT_EQ(s.view(0)->document().path(), a);

        // From a second start: a relative name, its own working directory.
        QProcess second;
        // The working directory is data, so the bare name "b.ens" can only match b; the same home
        // directory goes in through the environment.
        second.setWorkingDirectory(QString::fromStdString(data.str()));
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTROVA_HOME", QString::fromStdString(s.home.str()));
        second.setProcessEnvironment(env);
        second.start(KESTROVA_VIEWER, {"--report-startup", "b.ens"});
        ASSERT_TRUE(wait_until([&] { return second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        // The second start hands its name over and exits with code 0 before showing a window, so
        // the startup time it reports with --report-startup never appears.
        EXPECT_FALSE(second.readAllStandardOutput().contains("startup-ms"));  // it never showed a window
        // The handover arrives through the server's signal, after the process has ended, so the
        // test waits for the second view instead of checking at once.
        ASSERT_TRUE(wait_until([&] { return s.views().size() == 2; }));
        EXPECT_EQ(s.view(1)->document().path(), b);

        // View Table twice: the second time the existing table gets the focus.
        s.window->focus_view(s.view(1));
        // The table view shares the focused view's document object and title rather than loading
        // the file again.
        w.command(cmd::ViewTable);
        ASSERT_EQ(s.views().size(), 3u);
        ViewBase* table = s.view(2);
        EXPECT_EQ(table->kind(), ViewKind::Table);
        EXPECT_EQ(&table->document(), &s.view(1)->document());
        EXPECT_EQ(title(table), title(s.view(1)));
        w.focus_view(s.view(1));
        EXPECT_EQ(w.active_view(), s.view(1));
        // With a table already open for that document, a second View Table adds no view and only
        // moves the focus to the existing table.
        w.command(cmd::ViewTable);
        EXPECT_EQ(s.views().size(), 3u);
        EXPECT_EQ(w.active_view(), table);

        // The presenter records each message box; an empty record means no step showed an error.
        EXPECT_TRUE(s.presenter.shown.empty()) << testing::PrintToString(s.presenter.lines());
        // The settings are written when the window and core go, so the file is read only after
        // stop().
        s.stop();
        const std::string ini = s.ini();
        // Every line written by hand is still there, byte for byte, in order.
        EXPECT_EQ(ini.rfind("; settings kept by hand\n[General]\nDebug=1", 0), std::string::npos);
        std::size_t at = 0;
        // Each search starts just past the previous match, so the lines must appear in this order;
        // the last piece keeps the foreign section with the blank lines on both sides.
        for (const char* line : {"; settings kept by hand\n", "[General]\n", "# my own note\n", "MyKey = my value\n",
                                 "\n[Somebody Else]\nColour=blue\n\n"}) {
            const std::size_t found = ini.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n--\n" << ini;
            at = found + std::string_view(line).size();
        }
        for (const auto& k : ini_keys(ini)) written.insert(k);
        // b was handled last, through the second start, so it is File1 and a moves down to File2.
        EXPECT_NE(ini.find("File1=" + b + "\n"), std::string::npos) << ini;  // the last document handled
        EXPECT_NE(ini.find("File2=" + a + "\n"), std::string::npos) << ini;
    }
    // Exactly the keys a run writes, besides the ones written by hand.
    const std::set<std::pair<std::string, std::string>> want{
        {"General", "Debug"},
        {"General", "MyKey"},
        {"Somebody Else", "Colour"},
        {"ENSDF DATABASE", "UseInternetDB"},
        {"NSR DATABASE", "UseInternetNSR"},
        {"Setup Window", "Maximized"},
        {"Setup Window", "XYHW"},
        {"Recent Files", "NumberOfFiles"},
        {"Recent Files", "File1"},
        {"Recent Files", "File2"},
        {"Level View", "Maximized"},
        {"Table View", "Maximized"},
        // The files open during the run: their notes go when they close,
        // the count stays.
        {"Open Files", "NumberOfFiles"},
    };
    // Exact equality: any key a run adds outside this list, or any hand-written key lost, fails
    // here.
    EXPECT_EQ(written, want);
}

TEST(ShellWindow, BadInputGivesItsMessageAndTheProgramGoesOn) {
    TempDir data;
    const std::string missing = data / "nowhere/none.ens";
    // The length is given because the bytes include NULs, which would otherwise end the string
    // early.
    write_file(data / "ensdf.001", std::string("\x7f"
                                               "ELF\x02\x01\x01\0\0\0binary\xff\xfe",
                                               18));
    write_file(data / "picture.png", "\x89PNG\r\n");
    // A directory with a file name's extension: the path exists, but it is not a file.
    std::filesystem::create_directories(data / "folder.ens");

    struct Case {
        const char* what;
        std::function<void(MainWindow&)> act;
        // presenter.lines() joins caption and text with '|'; views is the number of views expected
        // after the case.
        std::string want;  // "caption|text" of the one message
        std::size_t views;
    };
    // For an unknown kind the caption is the path itself, so the expected line is the path
    // followed by this text.
    const std::string unknown = "|" + std::string(text::kUnknownKind);
    const Case cases[] = {
        {"command line, missing",
         [&](MainWindow& w) {
             // The sample after the missing name is expected to stay unopened: the case wants one
             // message and zero views.
             w.core().set_command_line({missing, sample_file()});
             w.do_command_line();
         },
         missing + "|Failed to open file.", 0},
        {"command line, directory",
         [&](MainWindow& w) {
             w.core().set_command_line({data / "folder.ens"});
             w.do_command_line();
         },
         data / "folder.ens" + "|Failed to open file.", 0},
        {"by name, missing", [&](MainWindow& w) { w.open_by_name(missing); },
         missing + "|Could not locate the file.\nOperation canceled.", 0},
        {"by name, directory", [&](MainWindow& w) { w.open_by_name(data / "folder.ens"); },
         data / "folder.ens" + "|Could not locate the file.\nOperation canceled.", 0},
        {"binary ENSDF", [&](MainWindow& w) { w.open_by_name(data / "ensdf.001"); },
         "No level or gamma data|This data set does not contain levels or gammas.", 1},
        {"unknown kind", [&](MainWindow& w) { w.open_by_name(data / "picture.png"); }, data / "picture.png" + unknown,
         0},
        {"dropped, unknown kind", [&](MainWindow& w) { w.drop_files({data / "picture.png"}); },
         data / "picture.png" + unknown, 0},
        {"recent entry gone",
         [&](MainWindow& w) {
             // A recent entry naming a file that is gone; aboutToShow rebuilds the menu from these
             // settings before the action is triggered.
             w.core().settings().set(key::NumberOfFiles, "1");
             w.core().settings().set(key::RecentFile[0], missing);
             emit w.file_menu()->aboutToShow();
             w.recent_actions().at(0)->trigger();
         },
         missing + "|Could not locate the file.\nOperation canceled.", 0},
    };
    // One Session runs all cases in turn, so each case must leave no view behind; the loop closes
    // every frame and settles before the next one.
    Session s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared each time, so the count below covers only this case's messages.
        s.presenter.shown.clear();
        c.act(*s.window);
        settle();
        // Exactly one message per failure: a second box for the same bad input fails the case.
        ASSERT_EQ(s.presenter.shown.size(), 1u) << testing::PrintToString(s.presenter.lines());
        EXPECT_EQ(s.presenter.lines()[0], c.want);
        EXPECT_EQ(s.views().size(), c.views);
        // A binary ENSDF file still leaves one view, which is closed here like any other.
        for (ViewBase* v : s.views()) s.window->frame_of(v)->close();
        settle();
    }
    // The binary file's view took the path as its title.
    s.window->open_by_name(data / "ensdf.001");
    ASSERT_EQ(s.views().size(), 1u);
    // The title is the first 50 characters of the path; a 70-character path would show only its
    // first 50.
    EXPECT_EQ(s.view(0)->title().toStdString(), (data / "ensdf.001").substr(0, 50));
    // Still working: the sample opens.
    s.window->open_by_name(sample_file());
    EXPECT_EQ(s.views().size(), 2u);
}

TEST(ShellWindow, SettingsFileThatCannotBeUsedGivesDefaults) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
        std::size_t messages;  // "Settings cannot be saved", once
    };
    // Only the directory case stops the settings from being written, so it alone expects one
    // message; a garbled file is read as defaults without one.
    const Case cases[] = {
        {"missing", [](const TempDir&) {}, 0},
        {"a directory in its place", [](const TempDir& d) { std::filesystem::create_directories(d / "kestrova.ini"); },
         1},
        {"garbled",
         [](const TempDir& d) { write_file(d / "kestrova.ini", std::string("\0\xff[Gen\neral\x01=\n==\n[", 18)); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        c.make(home);
        // A fresh home and core for each case, so no settings carry over from the one before.
        AppCore core(home.str());
        core.init_global(std::time(nullptr));
        EXPECT_EQ(core.debug(), 0);
        EXPECT_TRUE(core.use_internet_db());
        EXPECT_TRUE(core.start_maximized());
        RecordingPresenter p;
        {
            // The inner scope destroys the window before the messages are counted, so anything
            // shown while it saves on close is included.
            MainWindow w(core, p);
            w.show_initial();
            w.open_by_name(sample_file());
            EXPECT_EQ(w.views().size(), 1u);
            w.close();
        }
        EXPECT_EQ(p.shown.size(), c.messages) << testing::PrintToString(p.lines());
        // Whatever messages appear, each must be the one about saving the settings.
        for (const auto& line : p.lines()) EXPECT_NE(line.find("Settings cannot be saved"), std::string::npos) << line;
    }
}

TEST(ShellWindow, SecondStartWithoutNameOrWithGarbageOpensNothing) {
    Session s;
    InstanceServer server(QString::fromStdString(instance_server_name(s.core->app_dir())));
    ASSERT_EQ(server.start({}, false), InstanceServer::Role::First);
    int requests = 0;
    // The lambda counts every request before forwarding it, so the test can wait for a given
    // number of them.
    QObject::connect(&server, &InstanceServer::requestReceived, s.window.get(), [&](const QByteArray& p) {
        ++requests;
        s.window->receive_handover(p);
    });

    QProcess second;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTROVA_HOME", QString::fromStdString(s.home.str()));
    second.setProcessEnvironment(env);
    // No file name: the second start only asks the running window to come forward.
    second.start(KESTROVA_VIEWER, {"--report-startup"});
    ASSERT_TRUE(wait_until([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAllStandardOutput().contains("startup-ms"));
    // It only knocked: the running window comes to the front, nothing opens.
    ASSERT_TRUE(wait_until([&] { return requests == 1; }));
    EXPECT_TRUE(s.views().empty());

    // A request that claims more names than it carries, and plain garbage.
    for (const QByteArray& payload :
         {QByteArray("KESTROVA-OPEN 1\n5\n") + QByteArray::number(static_cast<int>(sample_file().size())) + "\n" +
              QByteArray::fromStdString(sample_file()) + "\n",
          QByteArray("\x01\x02garbage\n99999999999\n", 22)}) {
        // Each payload goes over its own connection, written in full and then disconnected, like a
        // separate second start.
        QLocalSocket sock;
        sock.connectToServer(server.socket_path());
        ASSERT_TRUE(sock.waitForConnected(5000));
        sock.write(payload);
        sock.waitForBytesWritten(5000);
        sock.disconnectFromServer();
    }
    // Three requests: the bare knock and the two payloads.
    ASSERT_TRUE(wait_until([&] { return requests == 3; }));
    settle();
    // The names that arrived whole were taken; the count was not trusted.
    EXPECT_EQ(s.views().size(), 1u);
    EXPECT_TRUE(s.presenter.shown.empty()) << testing::PrintToString(s.presenter.lines());
}

TEST(ShellWindow, SelectNucleusListsTheSampleDatabaseAndOpensIt) {
    Session s(local_db_ini());
    MainWindow& w = *s.window;
    w.command(cmd::SelectNucleus);
    ensdf::qt::NuclideListWindow* list = w.nuclide_window();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // The sample database has mass 98, and the list comes up at it with 98Ru among its items and
    // Z=44 selected.
    EXPECT_EQ(list->mass_number(), 98);
    std::vector<std::string> items;
    for (int i = 0; i < list->list()->count(); ++i) items.push_back(list->list()->item(i)->text().toStdString());
    EXPECT_NE(std::find(items.begin(), items.end(), "98Ru (Z=44)"), items.end()) << testing::PrintToString(items);
    EXPECT_EQ(list->selected_z(), 44);
    // Accepting the choice opens the nuclide's file from the database tree, whose path is built
    // from the mass range and the padded mass number.
    list->ok();
    ASSERT_EQ(s.views().size(), 1u);
    EXPECT_EQ(s.view(0)->document().path(), sample_database() + "/ensdf2/a081_100/098Ru.enx");
    EXPECT_EQ(title(s.view(0)), "98RU:ADOPTED LEVELS, GAMMAS");
    // A second time the same window comes up again.
    w.command(cmd::SelectNucleus);
    // The nuclide window is kept after the first use and shown again instead of being created
    // anew.
    EXPECT_EQ(w.nuclide_window(), list);
    EXPECT_TRUE(s.presenter.shown.empty()) << testing::PrintToString(s.presenter.lines());
}

TEST(ShellWindow, DataSourceCommands) {
    Session s;
    MainWindow& w = *s.window;
    const std::string catalog = sample_database() + "/catalog.log";
    // Select Nucleus with the Internet source and no catalog0.log: the
    // catalog is asked for from the data server, which is not there.
    w.command(cmd::SelectNucleus);
    ASSERT_TRUE(wait_until([&] { return !s.presenter.shown.empty(); }));
    ASSERT_EQ(s.presenter.shown.size(), 1u);
    EXPECT_EQ(s.presenter.shown[0].caption, "Kestrova - Network Error");
    EXPECT_NE(s.presenter.shown[0].text.find("Host=\"localhost\""), std::string::npos) << s.presenter.shown[0].text;
    // A failed download leaves no partial file behind and opens no nuclide window.
    EXPECT_FALSE(std::filesystem::exists(s.home / "catalog0.log.part"));
    EXPECT_EQ(w.nuclide_window(), nullptr);
    s.presenter.shown.clear();

    // Local database: the prompt, then the file dialog.
    s.presenter.files.push_back(ChosenFile{QString::fromStdString(catalog), 0});
    w.command(cmd::LocalDatabase);
    ASSERT_EQ(s.presenter.shown.size(), 1u);
    EXPECT_EQ(s.presenter.shown[0].caption, "Kestrova - Show location of the ENSDF Database");
    // The prompt gives an example location in quotes before the file dialog opens.
    EXPECT_NE(s.presenter.shown[0].text.find("\"D:\\ENSDF\\\""), std::string::npos);
    ASSERT_EQ(s.presenter.file_requests.size(), 1u);
    EXPECT_EQ(s.presenter.file_requests[0].proposed_name, "catalog.log");
    EXPECT_TRUE(s.presenter.file_requests[0].filters[0].contains("*.log"));
    EXPECT_FALSE(s.core->use_internet_db());
    EXPECT_TRUE(w.action(cmd::LocalDatabase)->isChecked());
    // CatalogDir is the directory of the chosen catalog, and the source switch is saved at once,
    // not only on exit.
    EXPECT_NE(s.ini().find("CatalogDir=" + sample_database() + "\n"), std::string::npos);
    EXPECT_NE(s.ini().find("UseInternetDB=no"), std::string::npos);
    w.command(cmd::SelectNucleus);
    ASSERT_NE(w.nuclide_window(), nullptr);

    // A catalog that cannot be read.
    s.presenter.shown.clear();
    // A catalog path that does not exist: the prompt and then the error make two messages.
    s.presenter.files.push_back(ChosenFile{QString::fromStdString(s.home / "no-catalog.log"), 0});
    w.command(cmd::LocalDatabase);
    ASSERT_EQ(s.presenter.shown.size(), 2u);
    EXPECT_EQ(s.presenter.lines()[1], "Kestrova|The catalog.log can't be opened, operation canceled!");

    // Back to the Internet: the catalog is forgotten.
    w.command(cmd::InternetDatabase);
    EXPECT_TRUE(s.core->use_internet_db());
    // Switching back to the Internet source drops the loaded catalog.
    EXPECT_EQ(w.catalog(), nullptr);
    EXPECT_NE(s.ini().find("UseInternetDB=yes"), std::string::npos);

    // References.
    s.presenter.shown.clear();
    // NSRDir is taken from the directory of the chosen file; the file named need not exist for the
    // setting to be written.
    s.presenter.files.push_back(ChosenFile{QString::fromStdString(s.home / "nsr/authors.lis"), 0});
    w.command(cmd::LocalReferences);
    EXPECT_EQ(s.presenter.shown.at(0).caption, "Kestrova - Show the location of the NSR Database");
    EXPECT_FALSE(s.core->use_internet_nsr());
    EXPECT_NE(s.ini().find("NSRDir=" + s.home / "nsr"), std::string::npos);
    w.command(cmd::InternetReferences);
    EXPECT_TRUE(s.core->use_internet_nsr());

    // Debug mode on and off.
    w.command(cmd::DebugMode);
    EXPECT_TRUE(w.action(cmd::DebugMode)->isChecked());
    EXPECT_NE(read_file(s.home / "LOG").find("Kestrova Version 2.23"), std::string::npos);
    w.command(cmd::DebugMode);
    EXPECT_FALSE(w.action(cmd::DebugMode)->isChecked());
    EXPECT_NE(read_file(s.home / "LOG").find("DEBUG TURNED OFF"), std::string::npos);
}

TEST(ShellWindow, FileOpenOffersTheTemplatesAndRewritesCwd) {
    TempDir data;
    const std::string path = copy_sample(data, "x.ens");
    Session s;
    // Filter index 4 picks a template that forces a table, although an .ens name alone would open
    // a level scheme.
    s.presenter.files.push_back(ChosenFile{QString::fromStdString(path), 4});  // "Table *.ens"
    s.window->command(cmd::FileOpen);
    ASSERT_EQ(s.presenter.file_requests.size(), 1u);
    const FileRequest& r = s.presenter.file_requests[0];
    // With no CWD saved yet, the dialog starts in the home directory.
    EXPECT_EQ(r.directory.toStdString(), s.home.str());
    // One filter per template, then "All files" last.
    ASSERT_EQ(r.filters.size(), static_cast<qsizetype>(kTemplates.size()) + 1);
    EXPECT_EQ(r.filters.back(), "All files (*)");
    EXPECT_EQ(r.filters[0], "Chart of the Nuclides *.chr (*.chr)");
    EXPECT_EQ(r.filters[9], "Editor *.txt (*.txt *.en2 *.ens *.chr)");
    ASSERT_EQ(s.views().size(), 1u);
    EXPECT_EQ(s.view(0)->kind(), ViewKind::Table);
    EXPECT_EQ(s.core->current_file(), path);
    // After the open, CWD is set to the chosen file's directory.
    EXPECT_NE(s.ini().find("CWD=" + data.str() + "\n"), std::string::npos);
}

TEST(ShellWindow, SelectionCommandsAndHandOver) {
    Session s;
    MainWindow& w = *s.window;
    w.open_by_name(sample_file());
    CommonView* level = s.common(0);
    ASSERT_NE(level, nullptr);
    // The number of levels in the whole parse, compared below with the marks of the unfiltered
    // view.
    const int all = level->ensdf()->nLevel();

    // Level dialog, "Apply to a new window": this view stays, a new one shows the selection.
    {
        // The dialog starts from the view's current filter; an upper energy of 1400 and even
        // parity, accepted with true, ask for a new window.
        ensdf::qt::LevelDialog d(level->filter());
        d.edit(ensdf::qt::LevelDialog::EnergyMax)->setText("1400");
        d.box(ensdf::qt::LevelDialog::EvenParity)->setChecked(true);
        d.accept_choice(true);
        const auto r = d.result();
        EXPECT_TRUE(r.new_window);
        // With new_window set, this view keeps all its levels marked and the selection goes to a
        // second view: 3 levels marked there.
        level->apply_filter(r.filter, r.new_window);
    }
    ASSERT_EQ(s.views().size(), 2u);
    EXPECT_EQ(std::count(level->selection().level_marks.begin(), level->selection().level_marks.end(), 1), all);
    CommonView* narrowed = s.common(1);
    EXPECT_EQ(narrowed->kind(), ViewKind::LevelScheme);
    EXPECT_EQ(title(narrowed), "98RU:Select Levels");
    EXPECT_EQ(std::count(narrowed->selection().level_marks.begin(), narrowed->selection().level_marks.end(), 1), 3);

    // Reset selection.
    w.focus_view(narrowed);
    // Reset Selection acts on the focused view and gives it back the data set's own title.
    w.command(cmd::ResetSelection);
    EXPECT_EQ(title(narrowed), "98RU:ADOPTED LEVELS, GAMMAS");

    // Band dialog: band A in the current window.
    {
        // band_dialog_items lists the bands of the parse under the current filter; band_dialog_ok
        // returns an empty result when no filter can be built, so the assert guards the
        // dereference.
        ensdf::qt::BandDialog d(ensdf::band_dialog_items(*narrowed->ensdf(), narrowed->filter()));
        ASSERT_EQ(d.list()->count(), 2);
        EXPECT_EQ(d.list()->item(0)->text(), "A: Ground-state band.");
        d.list()->item(0)->setCheckState(Qt::Checked);
        d.accept_choice(false);
        const auto f = ensdf::band_dialog_ok(*narrowed->ensdf(), narrowed->filter(), d.chosen());
        ASSERT_TRUE(f);
        narrowed->apply_filter(*f, d.new_window());
    }
    EXPECT_EQ(title(narrowed), "98RU:Ground-state band.");

    // Add a window: the same selection in a new view.
    w.command(cmd::AddWindow);
    ASSERT_EQ(s.views().size(), 3u);
    EXPECT_EQ(s.common(2)->filter(), narrowed->filter());
    EXPECT_EQ(s.common(2)->selection().level_marks, narrowed->selection().level_marks);

    // Data-set dialog: the decay data set here.
    {
        // Row 1 of the two data sets is the decay data set; accepting with false switches this
        // view instead of opening another.
        ensdf::qt::DataSetDialog d(s.common(2)->document().level().datasets(), s.common(2)->ds_index());
        ASSERT_EQ(d.list()->count(), 2);
        d.list()->setCurrentRow(1);
        d.accept_choice(false);
        s.common(2)->apply_dataset(d.chosen(), d.new_window());
    }
    EXPECT_EQ(title(s.common(2)), "98RU:98RH EC DECAY (8.7 M)");

    // The views of one data set share its parse; closing them all releases it.
    ensdf::LevelDocument& doc = level->document().level();
    // Data set 0 is used by the first two views, since the third switched to the decay set: a
    // count of 2 that falls to 1 once the first view's frame is closed and deleted.
    EXPECT_EQ(doc.use_count(0), 2);
    s.window->frame_of(level)->close();
    settle();
    EXPECT_EQ(doc.use_count(0), 1);

    // References: the keynumber list window.
    w.focus_view(s.common(1));
    // Get Reference on the focused view opens its NSR keynumber list, one row per key in the
    // parse.
    w.command(cmd::GetReference);
    QWidget* nsr = s.common(1)->keynumber_window();
    ASSERT_NE(nsr, nullptr);
    EXPECT_EQ(nsr->windowTitle(), "NSR");
    EXPECT_EQ(static_cast<QListWidget*>(nsr)->count(), s.common(1)->ensdf()->nNSRKey());
    EXPECT_TRUE(s.presenter.shown.empty()) << testing::PrintToString(s.presenter.lines());
}

TEST(ShellWindow, ToolBarFollowsTheFocusedKindOfView) {
    TempDir data;
    write_file(data / "notes.txt", "a\tb\nfind me\n");
    Session s;
    MainWindow& w = *s.window;
    // With no view open the tool bar has the layout for no kind; each newly focused view switches
    // it to its own kind.
    EXPECT_EQ(w.tool_bar_ids(), toolbar_layout(std::nullopt));
    w.open_by_name(sample_file());
    EXPECT_EQ(w.tool_bar_ids(), toolbar_layout(ViewKind::LevelScheme));
    w.command(cmd::ViewTable);
    EXPECT_EQ(w.tool_bar_ids(), toolbar_layout(ViewKind::Table));
    w.open_by_name(data / "notes.txt");
    EXPECT_EQ(w.active_view()->kind(), ViewKind::Editor);
    EXPECT_EQ(w.tool_bar_ids(), toolbar_layout(ViewKind::Editor));
    // Send Bug Report is off in a plain editor; only the bug-report editor turns it on.
    EXPECT_FALSE(w.command_enabled(cmd::SendBugReport));
    EXPECT_TRUE(w.command_enabled(cmd::EditFind));
    EXPECT_FALSE(w.command_enabled(cmd::SelectLevels));
    // A dropped chart file: the chart's buttons, and its first lines shown.
    write_file(data / "map.chr", "CHART OF THE NUCLIDES\r\nZmin=1\r\n");
    w.drop_files({data / "map.chr"});
    ASSERT_EQ(w.active_view()->kind(), ViewKind::Chart);
    EXPECT_EQ(w.tool_bar_ids(), toolbar_layout(ViewKind::Chart));
    EXPECT_EQ(static_cast<ChartView*>(w.active_view())->lines(),
              (std::vector<std::string>{"CHART OF THE NUCLIDES", "Zmin=1"}));
    // Every button shows its hint in the status bar.
    for (QAction* a : w.tool_bar()->actions()) {
        if (!a->isSeparator()) {
            EXPECT_EQ(a->statusTip().toStdString(), find_command(a->data().toInt())->hint);
        }
    }
}

TEST(ShellWindow, ReportBugOpensTheEditorAndSendSavesIt) {
    Session s;
    MainWindow& w = *s.window;
    w.command(cmd::ReportBug);
    ASSERT_EQ(s.views().size(), 1u);
    auto* editor = dynamic_cast<EditorView*>(s.view(0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->document().path(), s.home / "bugreprt.txt");
    EXPECT_TRUE(editor->editor()->toPlainText().startsWith("Kestrova Version 2.230 (2.23)"));
    EXPECT_TRUE(w.command_enabled(cmd::SendBugReport));
    editor->editor()->appendPlainText("it broke");
    // The queued No answers the send question; the report is saved to disk all the same.
    s.presenter.answers.push_back(Answer::No);
    w.command(cmd::SendBugReport);
    ASSERT_EQ(s.presenter.asked.size(), 1u);
    EXPECT_EQ(s.presenter.asked[0].caption, "Report Bug");
    EXPECT_EQ(s.presenter.asked[0].text, "Send the bug report?");
    const std::string saved = read_file(s.home / "bugreprt.txt");
    // The saved file uses CRLF everywhere: the last ten bytes are "it broke" plus CR and LF, and
    // every LF follows a CR.
    EXPECT_NE(saved.find("when you are done:\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.substr(saved.size() - 10), "it broke\r\n");
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i] == '\n') {
            ASSERT_EQ(saved[i - 1], '\r') << i;
        }
    }
}

TEST(ShellWindow, FramingSizesAndMaximized) {
    TempDir data;
    const std::string enp = copy_sample(data, "bands.enp");
    write_file(data / "readme.txt", "text\n");
    // ViewHeightWidth is stored height first, so 210,330 gives frames 330 wide and 210 high.
    Session s("[Table View]\nMaximized=yes\n[Plot View]\nViewHeightWidth=210,330\n");
    MainWindow& w = *s.window;
    // An .enp file opens a plot view sized from the Plot View settings.
    w.open_by_name(enp);
    ASSERT_EQ(s.views().size(), 1u);
    EXPECT_EQ(s.view(0)->kind(), ViewKind::Plot);
    EXPECT_EQ(w.frame_of(s.view(0))->size(), QSize(330, 210));
    w.open_by_name(data / "readme.txt");  // the editor sizes itself as a plot view
    EXPECT_EQ(w.frame_of(s.view(1))->size(), QSize(330, 210));
    w.focus_view(s.view(0));
    w.command(cmd::ViewTable);
    ASSERT_EQ(s.views().size(), 3u);
    // The Table View setting opens the table maximized.
    EXPECT_TRUE(w.frame_of(s.view(2))->isMaximized());

    // 169 saves the focused view's size; 170 puts the defaults back.
    w.frame_of(s.view(2))->showNormal();
    w.frame_of(s.view(2))->resize(420, 260);
    w.command(cmd::SaveViewSize);
    EXPECT_NE(s.ini().find("ViewHeightWidth=260,420"), std::string::npos) << s.ini();
    w.command(cmd::ResetSettings);
    // The reset writes the table defaults as one block, with Maximized=yes still at its head, and
    // sets the main window's XYHW to 0,0,300,600.
    EXPECT_NE(s.ini().find("[Table View]\nMaximized=yes\nViewHeightWidth=300,500\nFontSize=13\nColumnWidth=105"),
              std::string::npos)
        << s.ini();
    EXPECT_NE(s.ini().find("XYHW=0,0,300,600"), std::string::npos);
}

TEST(ShellWindow, ANewSelectionIsNotANewDataSetInTheLevelScheme) {
    // 2040 emits 427 to no level: each selection says so once, and keeps
    // the gamma layer the user chose.
    TempDir data;
    // Builds an 80-column record: nuclide in columns 0 to 4, record type in column 7, energy from
    // column 9.
    auto card = [](const char* rec, const char* e) {
        std::string line(80, ' ');
        line.replace(0, 5, "150ND");
        line.replace(7, 1, rec);
        line.replace(9, std::string(e).size(), e);
        return line + "\n";
    };
    std::string text(80, ' ');
    text.replace(0, 5, "150ND");
    text.replace(9, 10, "(A,2NG)   ");
    // Levels at 0, 130 and 2040. Going down from 2040, 1910 reaches the 130 level, while 427
    // reaches 1613, where no level is listed.
    text += "\n" + card("L", "0") + card("L", "130") + card("G", "130") + card("L", "2040") + card("G", "427") +
            card("G", "1910");
    write_file(data / "150nd.ens", text);
    Session s;
    s.window->open_by_name(data / "150nd.ens");
    settle();
    ASSERT_EQ(s.views().size(), 1u);
    auto count = [&] {
        return std::count_if(s.presenter.shown.begin(), s.presenter.shown.end(), [](const Diagnostic& d) {
            return d.text.find("Final level is undefined for Gamma 427") != std::string::npos;
        });
    };
    // Levels from 1000 keV up: 2040 is chosen, with its unplaced gamma.
    ensdf::SelectLevelFilter from1000;
    // All spin classes and parities and a lower energy of 1000, so only the 2040 level passes.
    from1000.Flag = ensdf::FilterKind::SelectLevels;
    from1000.bits = ensdf::SelectLevelFilter::kSpinClasses | ensdf::SelectLevelFilter::kParities |
                    ensdf::SelectLevelFilter::kEnergyMin;
    from1000.emin = 1000;
    // Messages from the open itself are counted first, so only the selections are measured.
    const auto before = count();
    s.common(0)->UpdateBand(from1000);
    settle();
    EXPECT_EQ(count(), before + 1) << testing::PrintToString(s.presenter.lines());
    auto* scheme = s.view(0)->findChild<levelscheme::qt::LevelView*>();
    ASSERT_NE(scheme, nullptr);
    // After the gammas are hidden, a second identical selection must still give its one message,
    // and the layer is read afterwards to check it was not reset.
    scheme->scheme().hide_gammas();
    s.common(0)->UpdateBand(from1000);
    settle();
    EXPECT_EQ(count(), before + 2) << testing::PrintToString(s.presenter.lines());
    EXPECT_EQ(scheme->scheme().layout().iLayer, 0);
}

TEST(ShellWindow, HandOverRestoresAMinimizedMaximizedWindowMaximized) {
    Session s;
    for (const bool maximized : {true, false}) {
        SCOPED_TRACE(maximized);
        // The maximized state is set first and Minimized is then added to it, so the window
        // remembers being maximized while minimized.
        s.window->setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
        settle();
        s.window->setWindowState(s.window->windowState() | Qt::WindowMinimized);
        settle();
        // A handover with no names brings the window back to its state before minimizing:
        // maximized or normal.
        s.window->receive_handover(QByteArray::fromStdString(encode_handover({}, "/")));
        settle();
        EXPECT_FALSE(s.window->isMinimized());
        EXPECT_EQ(s.window->isMaximized(), maximized);
    }
}

TEST(ShellWindow, SaveSizeAndResetReachTheLevelViewsColumns) {
    Session s;
    s.window->open_by_name(sample_file());
    settle();
    ASSERT_EQ(s.views().size(), 1u);
    auto* level = s.view(0)->findChild<levelscheme::qt::LevelView*>();
    ASSERT_NE(level, nullptr);
    // Adopted levels have no parent record: no legend, no parent box.
    EXPECT_FALSE(s.common(0)->handles(cmd::Legends));
    EXPECT_FALSE(s.common(0)->handles(cmd::ParentNuclei));

    // The Save Size action's text names the focused view's kind.
    EXPECT_EQ(s.window->action(cmd::SaveViewSize)->text().toStdString(), "Save the sizes of the current &level view");
    levelscheme::Columns& col = level->scheme().layout().col;
    const int x1 = col.x1;
    // The live column layout is changed in place; saving writes its first value, so an x1 of 40
    // would save as "x1x2x4x6=47,".
    col.x1 += 7;
    s.window->command(cmd::SaveViewSize);
    EXPECT_NE(s.ini().find("x1x2x4x6=" + std::to_string(x1 + 7) + ","), std::string::npos) << s.ini();
    s.window->command(cmd::ResetSettings);
    // The reset puts the live layout's x1 back to its value before the change.
    EXPECT_EQ(level->scheme().layout().col.x1, x1);
}

TEST(ShellWindow, EachFileOfTheCommandLineLeavesTheRecentList) {
    TempDir data;
    const std::string a = copy_sample(data, "a.ens"), b = copy_sample(data, "b.ens"), c = copy_sample(data, "c.ens");
    Session s;
    const Settings& set = s.core->settings();
    set.set(key::NumberOfFiles, "3");
    set.set(key::RecentFile[0], a);
    set.set(key::RecentFile[1], b);
    set.set(key::RecentFile[2], c);
    // Opening files from the command line takes each of them off the recent list: of a, b and c
    // only c is left.
    s.core->set_command_line({a, b});
    s.window->do_command_line();
    settle();
    ASSERT_EQ(s.views().size(), 2u);
    std::vector<std::string> listed;
    for (int i = 0; i < set.recent_count(); ++i)
        listed.push_back(set.get(key::RecentFile[static_cast<std::size_t>(i)]));
    EXPECT_EQ(listed, std::vector<std::string>{c});
}

TEST(ShellWindow, TheEditorWritesBackTheFilesOwnBytes) {
    TempDir data;
    // Bytes outside ASCII with CRLF line ends; the editor shows them as characters with plain line
    // ends.
    const std::string bytes = "T1/2=1.2 \xb5s at 90\xb0 \xb1 2\r\n\x93quoted\x94\r\n";
    const std::string path = data / "old.txt";
    write_file(path, bytes);
    Session s;
    s.window->open_by_name(path);
    settle();
    ASSERT_EQ(s.views().size(), 1u);
    auto* editor = dynamic_cast<EditorView*>(s.view(0));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(
        editor->editor()->toPlainText().startsWith(QString::fromUtf8("T1/2=1.2 \u00b5s at 90\u00b0 \u00b1 2\n")));
    const std::string copy = data / "copy.txt";
    s.presenter.files.push_back(ChosenFile{QString::fromStdString(copy), 0});
    // Save As to a new name must write exactly the bytes read, with the same encoding and CRLF
    // ends.
    s.window->command(cmd::FileSaveAs);
    EXPECT_EQ(read_file(copy), bytes);
}

TEST(ShellWindow, ADocumentGoesWithItsLastView) {
    // A running event loop alone (no explicit deferred deletes): the closed view's
    // document is released and its file is back in the recent list.
    TempDir data;
    const std::string a = copy_sample(data, "a.ens");
    Session s;
    s.window->open_by_name(a);
    ASSERT_EQ(s.window->documents().size(), 1u);
    QMdiSubWindow* frame = s.window->frame_of(s.view(0));
    QEventLoop loop;
    // Both timers fire only once the loop runs; in the 300 ms before it quits, the loop itself
    // carries out the frame's deferred delete.
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(s.window->documents().empty());
    // Releasing the document also puts its file first on the recent list.
    EXPECT_EQ(s.core->settings().get(key::RecentFile[0]), a);
}

TEST(ShellWindow, ClosingTheMainWindowWithFramesAwaitingDeletion) {
    // A frame closed just before the main window goes is only marked for
    // deletion: its view must still find its document (and this window)
    // when it finally goes, whether the window was closed first or not.
    TempDir data;
    const std::string a = copy_sample(data, "a.ens"), b = copy_sample(data, "b.ens");
    for (const bool close_first : {true, false}) {
        Session s;
        s.window->open_by_name(a);
        s.window->open_by_name(b);
        settle();
        ASSERT_EQ(s.views().size(), 2u);
        // Weak pointers observe the documents without keeping them alive, so the end of the test
        // can see that all were released.
        std::vector<std::weak_ptr<Document>> docs(s.window->documents().begin(), s.window->documents().end());
        int views_gone = 0, gone_without_document = 0;
        for (ViewBase* v : s.views()) {
            const std::weak_ptr<Document> doc = v->document().shared_from_this();
            // Each view records, as it is destroyed, whether its document was already gone at that
            // moment.
            QObject::connect(v, &QObject::destroyed, [doc, &views_gone, &gone_without_document] {
                ++views_gone;
                if (doc.expired()) ++gone_without_document;
            });
        }
        // No event loop runs from here: the closed frames await their delete.
        s.window->frame_of(s.view(0))->close();
        // The closed frame has only a pending delete here; resetting the window, closed or not,
        // must destroy both views while their documents exist and release every document after.
        if (close_first) s.window->close();
        s.window.reset();
        EXPECT_EQ(views_gone, 2) << close_first;
        EXPECT_EQ(gone_without_document, 0) << close_first;
        for (const auto& d : docs) EXPECT_TRUE(d.expired()) << close_first;
        // Clears events left over before the next Session starts.
        settle();
    }
}

TEST(ShellWindow, OpenWithAllFilesLetsTheNameChooseTheView) {
    TempDir data;
    const std::string path = copy_sample(data, "x.ens");
    Session s;
    // The filter index just past the templates is "All files", so the view is chosen from the file
    // name, as for a name given on the command line.
    s.presenter.files.push_back(ChosenFile{QString::fromStdString(path), static_cast<int>(kTemplates.size())});
    s.window->command(cmd::FileOpen);
    ASSERT_EQ(s.views().size(), 1u);
    EXPECT_EQ(s.view(0)->kind(), ViewKind::LevelScheme);  // "Drawing *.ens", as on the command line
    EXPECT_EQ(s.view(0)->document().path(), path);
    EXPECT_NE(s.ini().find("CWD=" + data.str() + "\n"), std::string::npos);
}

TEST(ShellWindow, SelectNucleusTakesATypedName) {
    Session s(local_db_ini());
    s.window->command(cmd::SelectNucleus);
    ensdf::qt::NuclideListWindow* list = s.window->nuclide_window();
    ASSERT_NE(list, nullptr);
    const struct {
        const char* text;
        // Cases run in order on one window, so a case that changes nothing expects the state left
        // by the one before it.
        int A, Z;  // what the window shows after it
    } cases[] = {
        {"60", 60, -1},  // a mass number alone; nothing listed in the sample
        {"ru98", 98, 44},
        {"60Xx", 98, 44},  // not a name: nothing changes
        {" 98-RU ", 98, 44},
    };
    for (const auto& c : cases) {
        // Setting the text updates the window at once, with no accept step.
        list->name_edit()->setText(c.text);
        EXPECT_EQ(list->mass_number(), c.A) << c.text;
        EXPECT_EQ(list->selected_z(), c.Z) << c.text;
    }
}

TEST(ShellWindow, SortingMenuFollowsAFocusedTableAndSortsIt) {
    Session s;
    MainWindow& w = *s.window;
    w.open_by_name(sample_file());
    w.command(cmd::ViewTable);
    ASSERT_EQ(w.active_view()->kind(), ViewKind::Table);
    auto* view = static_cast<CommonView*>(w.active_view());
    ASSERT_NE(view->table_view(), nullptr);
    EXPECT_TRUE(w.command_enabled(cmd::TableLevels));
    EXPECT_TRUE(w.command_enabled(cmd::TableGammas));
    QMenu* sorting = nullptr;
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == "&Sorting") sorting = a->menu();
    ASSERT_NE(sorting, nullptr);
    emit sorting->aboutToShow();
    QAction* by_energy = nullptr;
    // aboutToShow may rebuild the menu's actions, so the action is looked up again after every
    // show rather than reused.
    for (QAction* a : sorting->actions())
        if (a->text().startsWith("By level Energy")) by_energy = a;
    ASSERT_NE(by_energy, nullptr);
    EXPECT_TRUE(by_energy->isEnabled());
    const std::vector<int> before = view->table_view()->model().order();
    ASSERT_GT(before.size(), 1u);
    // Triggering the current sort key reverses the order; triggering it again restores the order
    // first seen.
    by_energy->trigger();  // the table starts by level energy ascending: this reverses it
    const std::vector<int> after = view->table_view()->model().order();
    EXPECT_NE(after, before);
    emit sorting->aboutToShow();
    for (QAction* a : sorting->actions())
        if (a->text().startsWith("By level Energy")) by_energy = a;
    by_energy->trigger();  // and back
    EXPECT_EQ(view->table_view()->model().order(), before);

    // The mode commands show the table's mode, the pane commands the open panes.
    const auto shown_checked = [&](int id) {
        // Check states are brought up to date only when a menu opens, so the menu is shown before
        // each read.
        emit sorting->aboutToShow();  // menus bring the actions up to date as they open
        QAction* a = w.action(id);
        return a->isCheckable() && a->isChecked();
    };
    EXPECT_TRUE(shown_checked(cmd::TableLevels));
    EXPECT_FALSE(shown_checked(cmd::TableGammas));
    {
        // The mode's column dialog, accepted as it comes up.
        QTimer accept;
        // Switching to the gammas mode brings up a modal column dialog; the timer accepts whatever
        // modal dialog is active every 20 ms so the command returns, and it stops when it leaves
        // this scope.
        QObject::connect(&accept, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
        });
        accept.start(20);
        w.command(cmd::TableGammas);
    }
    EXPECT_TRUE(shown_checked(cmd::TableGammas));
    EXPECT_FALSE(shown_checked(cmd::TableLevels));
    // The pane's state is read before the command, because the command toggles it.
    const bool general_open = view->table_view()->pane_open(0);
    ASSERT_TRUE(w.command_enabled(cmd::GeneralComments));
    w.command(cmd::GeneralComments);
    EXPECT_EQ(shown_checked(cmd::GeneralComments), !general_open);
    // A level scheme has no modes: nothing is checked there.
    w.command(cmd::ViewLevel);
    ASSERT_EQ(w.active_view()->kind(), ViewKind::LevelScheme);
    EXPECT_FALSE(shown_checked(cmd::TableGammas));
}

}  // namespace
}  // namespace kestrova::qttest
