#include "shell/qt/instance_server.hpp"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/handover.hpp"

namespace kestrova::shell::qt {

namespace {
constexpr int kConnectMs = 1000;
constexpr int kLockMs = 10000;

// A directory only this user may enter: ours, not a link, no access for
// group or others.
bool private_directory(const QString& dir) {
    const QByteArray path = QFile::encodeName(dir);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (::mkdir(path.constData(), 0700) != 0 || ::lstat(path.constData(), &st) != 0) return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString socket_directory(const QString& private_dir) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && private_directory(runtime)) return runtime;
    const QString fallback =
        private_dir.isEmpty() ? QDir::temp().filePath(QStringLiteral("kestrova-%1").arg(::getuid())) : private_dir;
    return private_directory(fallback) ? fallback : QString();
}

// The user at the other end of a connection is this user.
bool same_user(QLocalSocket* s) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const auto fd = static_cast<int>(s->socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

}  // namespace

InstanceServer::InstanceServer(QString name, QObject* parent, QString private_dir)
    : QObject(parent), name_(std::move(name)) {
    const QString dir = socket_directory(private_dir);
    if (!dir.isEmpty()) path_ = QDir(dir).filePath(name_);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::on_connection);
}

InstanceServer::Role InstanceServer::start(const QByteArray& payload, bool send) {
    if (path_.isEmpty()) return Role::Alone;
    auto hand_over = [&] {
        QLocalSocket socket;
        socket.connectToServer(path_);
        if (!socket.waitForConnected(kConnectMs)) return false;
        if (send) {
            socket.write(payload);
            socket.waitForBytesWritten(kConnectMs);
        }
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMs);
        return true;
    };
    if (hand_over()) return Role::Second;

    auto lock = std::make_unique<QLockFile>(path_ + ".lock");
    lock->setStaleLockTime(0);  // held for the whole run: stale only when its process is gone
    if (!lock->tryLock(0)) {
        // A running start holds it: it may be starting up or too busy to
        // answer; its socket is never removed.
        for (int i = 0; i < 5; ++i) {
            QThread::msleep(200);
            if (hand_over()) return Role::Second;
        }
        return Role::Alone;
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path_)) {
        // A socket left by a start that ended without removing it: nobody
        // holds the lock, so nobody answers it.
        QLocalServer::removeServer(path_);
        if (!server_.listen(path_)) return Role::Alone;
    }
    lock_ = std::move(lock);
    return Role::First;
}

void InstanceServer::on_connection() {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
        // Only this user may hand files over.
        if (!same_user(s)) {
            s->abort();
            s->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        QPointer<QLocalSocket> socket(s);
        auto read = [socket, buffer] {
            if (!socket) return;
            const qint64 room = static_cast<qint64>(kMaxHandoverBytes) + 1 - buffer->size();
            if (room > 0) buffer->append(socket->read(room));
            if (buffer->size() > static_cast<qsizetype>(kMaxHandoverBytes)) socket->abort();
        };
        connect(s, &QLocalSocket::readyRead, this, read);
        connect(s, &QLocalSocket::disconnected, this, [this, socket, buffer, read] {
            read();
            if (socket) socket->deleteLater();
            if (buffer->size() > static_cast<qsizetype>(kMaxHandoverBytes))
                buffer->truncate(static_cast<qsizetype>(kMaxHandoverBytes));
            emit requestReceived(*buffer);
        });
        if (s->state() != QLocalSocket::ConnectedState) {
            read();
            s->deleteLater();
            emit requestReceived(*buffer);
        }
    }
}

}  // namespace kestrova::shell::qt
