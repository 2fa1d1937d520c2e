// The viewer introduces itself and refuses what it cannot use, before any
// window shows.

#include <QProcess>

#include <gtest/gtest.h>

#include "qt_test_support.hpp"

namespace kestrova::qttest {
namespace {

// Each case starts the viewer as a child process and checks its exit code, plus a fragment of
// standard output and one of standard error. Help and version exit with 0; an unknown option or
// command id exits with 2.
TEST(ViewerOptions, HelpVersionAndBadNames) {
    TempDir home;
    const struct {
        QStringList args;
        int exit_code;
        const char* out;  // in standard output
        const char* err;  // in standard error
    } cases[] = {
        {{"--help"}, 0, "Usage: kestrova [options] [file...]", ""},
        {{"a.ens", "-h"}, 0, "--command ID", ""},
        {{"--version"}, 0, "kestrova ", ""},
        {{"-notanoption"}, 2, "", "kestrova: unknown option -notanoption"},
        {{"--command", "9999"}, 2, "", "kestrova: --command 9999: no command has this id"},
    };
    for (const auto& c : cases) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        // The viewer's home is a fresh temporary folder shared by all cases.
        env.insert("KESTROVA_HOME", QString::fromStdString(home.str()));
        // The offscreen platform lets the child run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(KESTROVA_VIEWER, c.args);
        const std::string name = c.args.join(' ').toStdString();
        // A child that never ends fails here, and the message names its arguments.
        ASSERT_TRUE(wait_until([&] { return p.state() == QProcess::NotRunning; })) << name;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(p.exitCode(), c.exit_code) << name;
        EXPECT_TRUE(p.readAllStandardOutput().contains(c.out)) << name;
        EXPECT_TRUE(p.readAllStandardError().contains(c.err)) << name;
    }
}

}  // namespace
}  // namespace kestrova::qttest
