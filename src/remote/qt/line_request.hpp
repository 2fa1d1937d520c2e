#pragma once
// One request to a server of the line protocol, without blocking: the
// request text, CR LF and a zero byte go out, the reply is gathered until
// the server closes the connection, and `finished` says how it ended. The
// window's event loop runs meanwhile, so it repaints and a Cancel works.

#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

#include "remote/qt/line_client.hpp"

class QTcpSocket;

namespace kestrova::remote {

class LineRequest final : public QObject {
    Q_OBJECT
public:
    explicit LineRequest(QObject* parent = nullptr);
    ~LineRequest() override;

    // Starts the request; a request already running is cancelled first.
    void start(const std::string& host, int port, const std::string& request, const LineClientLimits& limits = {});
    // Stops the request: `finished` comes with "cancelled".
    void cancel();
    bool running() const { return running_; }

signals:
    // `ok`: the whole reply arrived; otherwise `error` names the cause and
    // the host ("cancelled" for a cancelled request).
    void finished(bool ok, const QByteArray& reply, const QString& error);

private:
    void fail(const std::string& why);
    void done();

    QTcpSocket* socket_ = nullptr;
    QTimer timer_;  // the connect limit, then the idle limit
    QByteArray out_, reply_;
    LineClientLimits limits_;
    std::string where_;
    bool running_ = false;
};

}  // namespace kestrova::remote
