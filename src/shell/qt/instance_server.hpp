#pragma once
// One running program per user and application directory. The first start
// listens on a local socket; a later start connects, hands its file names
// over (shell/handover.hpp) and ends without a window.

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kestrova::shell::qt {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QString name, QObject* parent = nullptr);

    enum class Role {
        First,   // listening: requests arrive through requestReceived
        Second,  // another start is running and got `payload` (when `send`)
        Alone,   // neither: the socket could not be made; this start runs on its own
    };

    // Becomes the first start, or hands `payload` to the one running. Two
    // starts at the same moment take turns through a lock file, so only one
    // of them listens.
    Role start(const QByteArray& payload, bool send);

    const QString& name() const { return name_; }

signals:
    // A whole request from a later start (at most kMaxHandoverBytes read).
    void requestReceived(const QByteArray& payload);

private:
    void on_connection();

    QString name_;
    QLocalServer server_;
};

}  // namespace kestrova::shell::qt
