#include "shell/qt/last_resort.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <exception>

#include "shell/messages.hpp"
#include "shell/qt/message_presenter.hpp"

namespace kestrova::shell::qt {

namespace {

MessagePresenter* g_presenter = nullptr;
std::function<void()>* g_close = nullptr;
volatile std::sig_atomic_t g_fpe_seen = 0;
// The signal handler only writes a byte here; the event loop reads it and
// shows the box.
int g_fpe_pipe[2] = {-1, -1};

void close_main() {
    if (g_close && *g_close) (*g_close)();
}

extern "C" void on_fpe(int, siginfo_t* info, void*) {
    // Only async-signal-safe calls here.
    if (g_fpe_seen) ::_exit(-1);
    g_fpe_seen = 1;
    // Codes above 0 come from the processor: returning would repeat the
    // fault, so the process ends here, saying why on standard error.
    if ((info && info->si_code > 0) || g_fpe_pipe[1] < 0) {
        static const char said[] = "Kestrova ErrorHandler: floating-point error\n";
        (void)!::write(STDERR_FILENO, said, sizeof said - 1);
        ::_exit(-1);
    }
    const char one = 1;
    (void)!::write(g_fpe_pipe[1], &one, 1);
}

// Run by the event loop after the signal: the question, then the close.
void ask_after_fpe() {
    char buf[16];
    while (::read(g_fpe_pipe[0], buf, sizeof buf) > 0) {}
    Answer a = Answer::Ok;
    if (g_presenter)
        a = g_presenter->ask(Question{std::string(text::kFpeCaption), std::string(text::kFpeText), Buttons::OkCancel});
    if (a == Answer::Ok) close_main();
}

[[noreturn]] void on_terminate() {
    static bool inside = false;
    if (!inside) {
        inside = true;
        if (g_presenter)
            g_presenter->show(
                Diagnostic{std::string(text::kTerminateCaption), std::string(text::kTerminateText), Severity::Error});
        close_main();
    }
    std::abort();
}

}  // namespace

void install_last_resort_handlers(MessagePresenter* presenter, std::function<void()> close_main_window) {
    g_presenter = presenter;
    static std::function<void()> close;
    close = std::move(close_main_window);
    g_close = &close;
    g_fpe_seen = 0;
    if (g_fpe_pipe[0] < 0 && QCoreApplication::instance() && ::pipe2(g_fpe_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto* notifier = new QSocketNotifier(g_fpe_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { ask_after_fpe(); });
    }
    struct sigaction sa {};
    sa.sa_sigaction = on_fpe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGFPE, &sa, nullptr);
    std::set_terminate(on_terminate);
}

void set_last_resort_presenter(MessagePresenter* presenter) { g_presenter = presenter; }

}  // namespace kestrova::shell::qt
