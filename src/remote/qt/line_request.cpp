/*
 * Runs a line-protocol request on the event loop. `start` builds the request bytes, makes a fresh
 * socket and wires its signals. The connected handler writes the request, and the `readyRead` and
 * `disconnected` handlers gather the reply. `fail` or `done` ends the request and emits
 * `finished`. Because `running_` guards both, whichever comes first (timer, socket error, close or
 * cancel) decides the outcome, and later ones are ignored. One timer first limits the connect,
 * then restarts on each read as the idle limit.
 */
#include "remote/qt/line_request.hpp"

#include <QTcpSocket>

namespace kestrova::remote {

LineRequest::LineRequest(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    // Whether the socket had connected tells which of the two limits expired.
    connect(&timer_, &QTimer::timeout, this, [this] {
        fail(socket_ && socket_->state() == QAbstractSocket::ConnectedState ? "the server stopped answering"
                                                                            : "could not connect: timed out");
    });
}

LineRequest::~LineRequest() {
    if (socket_) socket_->abort();
}

void LineRequest::start(const std::string& host, int port, const std::string& request, const LineClientLimits& limits) {
    if (running_) cancel();
    limits_ = limits;
    reply_.clear();
    where_ = "Host=\"" + host + "\" port " + std::to_string(port);
    running_ = true;
    if (port <= 0 || port > 65535) {
        fail("bad port number");
        return;
    }
    out_ = QByteArray::fromStdString(request);
    out_ += "\r\n";
    out_ += '\0';
    // The old socket is left to be deleted once control is back in the event loop.
    if (socket_) socket_->deleteLater();
    socket_ = new QTcpSocket(this);
    QTcpSocket* s = socket_;
    connect(s, &QTcpSocket::connected, this, [this, s] {
        // Each handler captures its own socket and ignores signals once a newer socket has
        // replaced it.
        if (s != socket_) return;
        if (socket_->write(out_) != out_.size())
            return fail("could not send the request: " + socket_->errorString().toStdString());
        // From here on the timer measures idleness, not the connect.
        timer_.start(limits_.idle_ms);
    });
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (s != socket_) return;
        reply_ += socket_->readAll();
        // With the default limit of 8u << 20 = 8388608 bytes, a reply of 8388609 bytes fails.
        if (static_cast<std::size_t>(reply_.size()) > limits_.max_reply) {
            reply_.clear();
            return fail("the reply is larger than " + std::to_string(limits_.max_reply) + " bytes");
        }
        timer_.start(limits_.idle_ms);
    });
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
        if (s != socket_) return;
        reply_ += socket_->readAll();
        done();
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        if (s != socket_ || !running_) return;
        // The server closing after its reply counts as success; bytes still buffered are added
        // first.
        if (e == QAbstractSocket::RemoteHostClosedError) {
            reply_ += socket_->readAll();
            return done();
        }
        // Before the connection is up, the message is prefixed as a connect failure.
        fail((socket_->state() == QAbstractSocket::ConnectedState ? "" : "could not connect: ") +
             socket_->errorString().toStdString());
    });
    timer_.start(limits_.connect_ms);
    s->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

void LineRequest::cancel() {
    if (running_) fail("cancelled");
}

void LineRequest::fail(const std::string& why) {
    // `running_` is cleared before anything else, so `fail` and `done` together emit `finished` at
    // most once per `start`.
    if (!running_) return;
    running_ = false;
    timer_.stop();
    if (socket_) {
        // The handlers are cut off first, so the signals that the abort may raise reach none of
        // them.
        socket_->disconnect(this);
        socket_->abort();
    }
    emit finished(false, {}, QString::fromStdString(why + "; " + where_));
}

void LineRequest::done() {
    if (!running_) return;
    running_ = false;
    timer_.stop();
    // The socket is not aborted here, because the server has already closed it.
    if (socket_) socket_->disconnect(this);
    emit finished(true, reply_, {});
}

}  // namespace kestrova::remote
