// The handlers of last resort: a floating-point error signal and an
// uncaught exception.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "qt_test_support.hpp"
#include "shell/qt/last_resort.hpp"

namespace kestrova::qttest {
namespace {

// Tells on standard error what it was shown, so a dying child's output says it.
class TellingPresenter final : public shell::qt::MessagePresenter {
public:
    // The reply that ask gives to every question. It is Cancel by default, so a first
    // floating-point signal lets the run go on unless a test sets Ok.
    shell::Answer answer = shell::Answer::Cancel;
    // Every question asked, in order. The first test expects it to be empty just after the signal
    // and to hold one OkCancel question after settle().
    std::vector<shell::Question> asked;
    void show(const Diagnostic& d) override { std::fprintf(stderr, "[%s] %s\n", d.caption.c_str(), d.text.c_str()); }
    shell::Answer ask(const shell::Question& q) override {
        asked.push_back(q);
        std::fprintf(stderr, "[%s] %s\n", q.caption.c_str(), q.text.c_str());
        return answer;
    }
    std::optional<std::string> ask_text(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<shell::qt::ChosenFile> open_file(const shell::qt::FileRequest&) override { return std::nullopt; }
    std::optional<shell::qt::ChosenFile> save_file(const shell::qt::FileRequest&) override { return std::nullopt; }
};

TEST(ShellLastResortDeathTest, FloatingPointSignalAsksThenEndsTheSecondTime) {
    // The threadsafe style runs the test binary again to make the child, rather than forking this
    // process with its QApplication already built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The regex is anchored with $, so stderr must end with the question and then "went on".
    // Either "asked inside the handler" or "not reached" in the output breaks the match. Exit code
    // 255 shows that the second SIGFPE ended the child.
    EXPECT_EXIT(
        {
            TellingPresenter p;
            int closed = 0;
            shell::qt::install_last_resort_handlers(&p, [&] { ++closed; });
            std::raise(SIGFPE);  // Cancel: the run goes on, the window stays
            // The handler only notes the signal; the event loop asks.
            if (!p.asked.empty()) std::fprintf(stderr, "asked inside the handler\n");
            settle();
            if (p.asked.size() == 1 && p.asked[0].buttons == shell::Buttons::OkCancel && closed == 0)
                std::fprintf(stderr, "went on\n");
            std::raise(SIGFPE);
            std::fprintf(stderr, "not reached\n");
        },
        testing::ExitedWithCode(255), "\\[Kestrova ErrorHandler\\] OK to close application\nwent on\n$");
    // With the answer Ok, the close callback runs after the question, so its line follows the
    // caption. std::exit(0) then ends the child with status 0.
    EXPECT_EXIT(
        {
            TellingPresenter p;
            p.answer = shell::Answer::Ok;
            shell::qt::install_last_resort_handlers(&p, [] { std::fprintf(stderr, "main window closed\n"); });
            std::raise(SIGFPE);
            settle();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "OK to close application\nmain window closed\n$");
}

TEST(ShellLastResortDeathTest, UncaughtExceptionTellsAndCloses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::terminate goes through the installed handler, which prints its caption and text through
    // the presenter and then runs the close callback.
    EXPECT_DEATH(
        {
            TellingPresenter p;
            shell::qt::install_last_resort_handlers(&p, [] { std::fprintf(stderr, "main window closed\n"); });
            std::terminate();
        },
        "\\[Kestrova \\(terminate\\)\\] An error was detected.\nClosing the Application.\nmain window closed");
}

}  // namespace
}  // namespace kestrova::qttest
