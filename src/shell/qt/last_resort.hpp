#pragma once
// The handlers of last resort: a floating-point error signal and an
// exception nobody caught.
//
// Floating-point error: "OK to close application" ("Kestrova ErrorHandler",
// OK/Cancel), asked by the event loop right after the signal (the handler
// itself only notes it). OK closes the main window, Cancel goes on. The
// handler stays in place; a second such signal during the run ends the
// process at once with exit code -1. A fault raised by the processor itself
// (a division by zero) cannot be stepped over: the process ends with -1,
// saying so on standard error.
//
// Uncaught exception: "An error was detected.\nClosing the Application."
// ("Kestrova (terminate)", stop icon), the main window is closed, and the
// process aborts.

#include <functional>

namespace kestrova::shell::qt {

class MessagePresenter;

void install_last_resort_handlers(MessagePresenter* presenter, std::function<void()> close_main_window);

// Only the presenter changes (tests, and the main window once it exists).
void set_last_resort_presenter(MessagePresenter* presenter);

}  // namespace kestrova::shell::qt
