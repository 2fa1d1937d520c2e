#include "shell/qt/instance_server.hpp"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

#include "shell/handover.hpp"

namespace kestrova::shell::qt {

namespace {
constexpr int kConnectMs = 1000;
constexpr int kLockMs = 10000;
}  // namespace

InstanceServer::InstanceServer(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::on_connection);
}

InstanceServer::Role InstanceServer::start(const QByteArray& payload, bool send) {
    QLockFile lock(QDir::temp().filePath(name_ + ".lock"));
    lock.setStaleLockTime(kLockMs * 3);
    const bool locked = lock.tryLock(kLockMs);

    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(kConnectMs)) {
        if (send) {
            socket.write(payload);
            socket.waitForBytesWritten(kConnectMs);
        }
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMs);
        return Role::Second;
    }

    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name_)) {
        // A socket left by a start that crashed: nobody answers it.
        if (server_.serverError() == QAbstractSocket::AddressInUseError || locked) {
            QLocalServer::removeServer(name_);
            if (server_.listen(name_)) return Role::First;
        }
        return Role::Alone;
    }
    return Role::First;
}

void InstanceServer::on_connection() {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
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
