#include "shell/qt/last_resort.hpp"

#include <unistd.h>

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

void close_main() {
    if (g_close && *g_close) (*g_close)();
}

extern "C" void on_fpe(int, siginfo_t* info, void*) {
    if (g_fpe_seen) ::_exit(-1);
    g_fpe_seen = 1;
    Answer a = Answer::Ok;
    if (g_presenter)
        a = g_presenter->ask(Question{std::string(text::kFpeCaption), std::string(text::kFpeText), Buttons::OkCancel});
    if (a == Answer::Ok) close_main();
    // Codes above 0 come from the processor: returning would repeat the fault.
    if (info && info->si_code > 0) ::_exit(-1);
}

[[noreturn]] void on_terminate() {
    static bool inside = false;
    if (!inside) {
        inside = true;
        if (g_presenter)
            g_presenter->show(Diagnostic{std::string(text::kTerminateCaption), std::string(text::kTerminateText),
                                         Severity::Error});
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
    struct sigaction sa {};
    sa.sa_sigaction = on_fpe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGFPE, &sa, nullptr);
    std::set_terminate(on_terminate);
}

void set_last_resort_presenter(MessagePresenter* presenter) { g_presenter = presenter; }

}  // namespace kestrova::shell::qt
