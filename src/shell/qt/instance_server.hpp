#pragma once
// One running program per user and application directory. The first start
// listens on a local socket; a later start connects, hands its file names
// over (shell/handover.hpp) and ends without a window.

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace kestrova::shell::qt {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // The socket and its lock live in the user's runtime directory
    // ($XDG_RUNTIME_DIR), else in `private_dir` (made with mode 0700 when
    // missing; by default "kestrova-<uid>" in the temporary directory). A
    // directory another user owns or others may enter is not used.
    explicit InstanceServer(QString name, QObject* parent = nullptr, QString private_dir = {});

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
    // Where the socket is (empty when no private directory could be had).
    const QString& socket_path() const { return path_; }

signals:
    // A whole request from a later start (at most kMaxHandoverBytes read).
    void requestReceived(const QByteArray& payload);

private:
    void on_connection();

    QString name_;
    QString path_;
    QLocalServer server_;
    // Held while this start listens: a later start removes a socket only
    // when no running start holds it.
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace kestrova::shell::qt
