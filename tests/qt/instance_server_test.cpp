// The single-instance socket: where it lives, and who may remove it.
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "qt_test_support.hpp"
#include "shell/qt/instance_server.hpp"

namespace kestrova::qttest {
namespace {

using shell::qt::InstanceServer;

// Sets XDG_RUNTIME_DIR for the time of a test.
class RuntimeDir {
public:
    // Keeps the old value and whether the variable was set at all, so an empty value and an unset
    // variable are restored differently.
    explicit RuntimeDir(const std::string& dir)
        : old_(qgetenv("XDG_RUNTIME_DIR")), had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
    }
    ~RuntimeDir() {
        if (had_)
            qputenv("XDG_RUNTIME_DIR", old_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray old_;
    bool had_;
};

TEST(InstanceServer, SocketInThePrivateRuntimeDirectory) {
    TempDir home;
    const std::string run = home / "run";
    // The runtime folder is made owner-only, so the server accepts it.
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    RuntimeDir env(run);
    InstanceServer first(QStringLiteral("kestrova-test-a"));
    EXPECT_EQ(first.socket_path().toStdString(), run + "/kestrova-test-a");
    ASSERT_EQ(first.start({}, false), InstanceServer::Role::First);
    QByteArray got;
    QObject::connect(&first, &InstanceServer::requestReceived, [&](const QByteArray& p) { got = p; });
    InstanceServer second(QStringLiteral("kestrova-test-a"));
    EXPECT_EQ(second.start("hello", true), InstanceServer::Role::Second);
    // Up to 50 rounds of event processing wait for the request to arrive.
    for (int i = 0; i < 50 && got.isEmpty(); ++i) settle();
    EXPECT_EQ(got, "hello");
}

TEST(InstanceServer, DirectoriesOthersMayEnterAreNotUsed) {
    TempDir home;
    const std::string open_dir = home / "open";
    // chmod after mkdir ensures 0777 whatever the umask removed.
    ASSERT_EQ(::mkdir(open_dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open_dir.c_str(), 0777), 0);
    RuntimeDir env(open_dir);
    const std::string mine = home / "mine";
    // A folder passed as the third argument and not yet existing is created, with owner-only mode
    // 0700.
    InstanceServer s(QStringLiteral("kestrova-test-b"), nullptr, QString::fromStdString(mine));
    EXPECT_EQ(s.socket_path().toStdString(), mine + "/kestrova-test-b");
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A private directory that is open to others is refused: no socket.
    InstanceServer refused(QStringLiteral("kestrova-test-b"), nullptr, QString::fromStdString(open_dir));
    EXPECT_TRUE(refused.socket_path().isEmpty());
    EXPECT_EQ(refused.start({}, false), InstanceServer::Role::Alone);
}

TEST(InstanceServer, ASocketIsRemovedOnlyWhenNobodyHoldsTheLock) {
    TempDir home;
    const std::string run = home / "run";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    RuntimeDir env(run);
    // A socket nobody answers, its lock held by a running start (a busy one).
    write_file(run + "/kestrova-test-c", "");
    QLockFile held(QString::fromStdString(run + "/kestrova-test-c.lock"));
    // A stale time of 0 keeps QLockFile from ever treating this lock as stale, so it stays held.
    held.setStaleLockTime(0);
    ASSERT_TRUE(held.tryLock(0));
    InstanceServer late(QStringLiteral("kestrova-test-c"));
    // While another process holds the lock, the leftover socket file is neither answered nor
    // removed.
    EXPECT_EQ(late.start({}, false), InstanceServer::Role::Alone);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(run + "/kestrova-test-c")));
    // Once the lock is free the leftover is replaced.
    held.unlock();
    InstanceServer next(QStringLiteral("kestrova-test-c"));
    EXPECT_EQ(next.start({}, false), InstanceServer::Role::First);
}

}  // namespace
}  // namespace kestrova::qttest
