// kestrova: the viewer.

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "common/paths.hpp"
#include "shell/app_core.hpp"
#include "shell/handover.hpp"
#include "shell/messages.hpp"
#include "shell/qt/command_listing.hpp"
#include "shell/qt/instance_server.hpp"
#include "shell/qt/last_resort.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/message_presenter.hpp"
#include "shell/run_options.hpp"

using namespace kestrova::shell;
using namespace kestrova::shell::qt;

namespace {

// --list-commands: the view opened offscreen in a main window of its own
// (settings in a temporary folder, so the user's are not touched), its
// commands printed as JSON.
int list_commands(const RunOptions& options) {
    // An empty result means the name is not a kind of view.
    const auto kind = listed_view(options.list_view);
    if (!kind) {
        std::fprintf(stderr, "kestrova: --view %s: not a kind of view (level, band, table, plot, chart, refs)\n",
                     options.list_view.c_str());
        return 2;
    }
    // The folder, with the settings written into it, is removed when home goes out of scope on
    // return.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "kestrova: no temporary folder for the settings\n");
        return 2;
    }
    ConsolePresenter presenter;
    AppCore core(home.path().toStdString());
    core.init_global(std::time(nullptr));
    MainWindow window(core, presenter);
    window.show();
    QString error;
    // The file named first on the command line is opened, or none if no names were given.
    const std::string file = options.names.empty() ? std::string() : options.names.front();
    if (!open_for_listing(window, *kind, file, options.ds, error)) {
        std::fprintf(stderr, "kestrova: %s\n", error.toStdString().c_str());
        return 1;
    }
    // Pending events are handled, so the opened view is fully set up before its commands are read.
    QApplication::processEvents();
    const QByteArray json = QJsonDocument(command_listing(window, *kind)).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    window.close();
    // The exit status is 0 only if the flush succeeded and the stream holds no error.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
}

bool save_screenshot(MainWindow& w, const std::string& path) {
    QPixmap picture;
    QScreen* screen = w.screen();
    // A screen grab is tried except on the offscreen platform. If that fails, or there is no
    // screen, the window renders itself.
    if (QGuiApplication::platformName() != "offscreen" && screen) picture = screen->grabWindow(0);
    if (picture.isNull()) picture = w.grab();
    return picture.save(QString::fromStdString(path), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer since_start;
    since_start.start();
    // Answered before any window system is needed.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string a = argv[i];
        if (a == "--version" || a == "--help" || a == "-h") {
            if (a == "--version")
                std::printf("kestrova %s\n", std::string(kVersionText).c_str());
            else
                std::fputs(run_options_help().c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
        }
    }
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const RunOptions options = parse_run_options(args);
    if (!options.error.empty()) {
        std::fprintf(stderr, "kestrova: %s\nTry \"kestrova --help\".\n", options.error.c_str());
        return 2;
    }
    // A listing needs no window system.
    if (options.list_commands) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestrova");
    if (options.list_commands) return list_commands(options);

    DialogPresenter presenter;
    MainWindow* main_window = nullptr;
    // The handler closes the window only while main_window is set. It is null until the window
    // exists and is reset after exec, so the handler never touches a destroyed window.
    install_last_resort_handlers(&presenter, [&main_window] {
        if (main_window) main_window->close();
    });

    AppCore core(application_directory());
    // First or second start is decided before anything is written: a second
    // start hands its names over and leaves the settings and the running
    // instance's debug log alone.
    InstanceServer instance(QString::fromStdString(instance_server_name(core.app_dir())));
    const std::string payload = encode_handover(options.names, core.working_directory());
    const auto role = instance.start(QByteArray::fromStdString(payload), !options.names.empty());
    // Another instance is already running: it received the payload, and this start ends without
    // writing settings.
    if (role == InstanceServer::Role::Second) return 0;
    core.init_global(std::time(nullptr));
    core.recover_open_files();

    core.set_command_line(options.names);
    MainWindow window(core, presenter);
    main_window = &window;
    presenter.set_parent(&window);
    // Names handed over by later starts go to the running window.
    QObject::connect(&instance, &InstanceServer::requestReceived, &window, &MainWindow::receive_handover);

    // Closes modal dialogs one by one (each ends its own event loop), then the window.
    std::function<void()> finish = [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            QTimer::singleShot(0, &window, finish);
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &window && w->isVisible()) w->close();
        window.close();
        QApplication::quit();
    };

    QObject::connect(&window, &MainWindow::firstShown, &window, [&] {
        if (options.report_startup) {
            std::printf("startup-ms %.1f\n", static_cast<double>(since_start.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
        }
        if (options.quit_after_ms) {
            // Set before the commands run: one of them may open a modal dialog.
            QTimer::singleShot(*options.quit_after_ms, &window, [&] {
                if (!options.screenshot.empty()) {
                    if (save_screenshot(window, options.screenshot))
                        std::printf("screenshot %s\n", options.screenshot.c_str());
                    else
                        std::fprintf(stderr, "kestrova: could not save %s\n", options.screenshot.c_str());
                    std::fflush(stdout);
                }
                finish();
            });
        }
        // Queued for the next loop turn, so the command-line files and the given command ids, in
        // order, run after the first show has finished.
        QTimer::singleShot(0, &window, [&] {
            window.do_command_line();
            for (int id : options.commands) window.command(id);
        });
    });
    window.show_initial();
    const int rc = QApplication::exec();
    // Cleared before window is destroyed at the end of main.
    main_window = nullptr;
    return rc;
}
