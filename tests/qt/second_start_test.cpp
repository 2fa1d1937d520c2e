// A second start of the viewer hands its names to the running one and
// touches nothing: not the settings file, not the running one's debug log.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "qt_test_support.hpp"
#include "shell/handover.hpp"
#include "shell/qt/instance_server.hpp"

namespace kestrova::qttest {
namespace {

using shell::qt::InstanceServer;

TEST(SecondStart, LeavesTheSettingsAndTheDebugLogAlone) {
    TempDir home;
    const std::string ini = "[General]\nDebug=1\n[ENSDF DATABASE]\nUseInternetDB=no\n";
    write_file(home / "kestrova.ini", ini);
    const std::string log = "Kestrova Version 2.23 of the running start\nTMyApp::InitGlobal()   Debug=1,\n";
    write_file(home / "log.1", log);

    // The running start.
    InstanceServer first(QString::fromStdString(shell::instance_server_name(home.str())));
    // This server must hold the name derived from the home directory, so that the viewer launched
    // below finds a running start to hand its names to.
    ASSERT_EQ(first.start({}, false), InstanceServer::Role::First);
    QByteArray handed;
    QObject::connect(&first, &InstanceServer::requestReceived, [&](const QByteArray& p) { handed = p; });

    // Three starts in a row, with `handed` cleared after each, so every start must deliver its own
    // request and none may leave a trace for the next.
    for (int start = 0; start < 3; ++start) {
        QProcess second;
        auto env = QProcessEnvironment::systemEnvironment();
        // The launched viewer gets the temporary home through the environment, so the settings and
        // log it could touch are the ones checked below.
        env.insert("KESTROVA_HOME", QString::fromStdString(home.str()));
        second.setProcessEnvironment(env);
        second.start(KESTROVA_VIEWER, {"a.ens"});
        ASSERT_TRUE(wait_until([&] { return second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(second.exitCode(), 0);
        ASSERT_TRUE(wait_until([&] { return !handed.isEmpty(); })) << start;
        handed.clear();
    }
    EXPECT_EQ(read_file(home / "kestrova.ini"), ini);
    EXPECT_EQ(read_file(home / "log.1"), log);
    // No further numbered log file appears, so no start opened a debug log of its own.
    for (const char* other : {"log.2", "log.3", "log.4"}) EXPECT_FALSE(shell::test::exists(home / other)) << other;
}

}  // namespace
}  // namespace kestrova::qttest
