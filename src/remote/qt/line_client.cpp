/*
 * Sends one line-protocol request over a blocking socket and gathers the reply until the server
 * closes the connection. Each wait is bounded: `connect_ms` for the connection, `idle_ms` for the
 * send and for every pause between chunks. The reply is dropped once it passes `max_reply`.
 */
#include "remote/qt/line_client.hpp"

#include <QElapsedTimer>
#include <QTcpSocket>

namespace kestrova::remote {

bool ask_line_server(const std::string& host, int port, const std::string& request, std::string& reply,
                     std::string& error, const LineClientLimits& limits) {
    reply.clear();
    // Every error message ends with this, so the caller can tell which server failed.
    const std::string where = "Host=\"" + host + "\" port " + std::to_string(port);
    if (port <= 0 || port > 65535) {
        error = "bad port number; " + where;
        return false;
    }
    QTcpSocket socket;
    socket.connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    if (!socket.waitForConnected(limits.connect_ms)) {
        error = "could not connect: " + socket.errorString().toStdString() + "; " + where;
        return false;
    }
    QByteArray out = QByteArray::fromStdString(request);
    out += "\r\n";
    // Appending '\0' adds one byte, so the request goes out as the text, CR LF and a NUL.
    out += '\0';
    if (socket.write(out) != out.size() || !socket.waitForBytesWritten(limits.idle_ms)) {
        error = "could not send the request: " + socket.errorString().toStdString() + "; " + where;
        return false;
    }
    for (;;) {
        // A wait that times out while still connected means the server has gone idle and is an
        // error. A closed connection is the normal end of the reply, so the loop breaks with
        // success.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(limits.idle_ms)) {
            if (socket.state() != QAbstractSocket::ConnectedState ||
                socket.error() == QAbstractSocket::RemoteHostClosedError)
                break;
            error = "the server stopped answering; " + where;
            return false;
        }
        const QByteArray chunk = socket.readAll();
        reply.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        // Checked after each chunk, so the reply may hold up to one chunk beyond the limit before
        // it is cleared.
        if (reply.size() > limits.max_reply) {
            error = "the reply is larger than " + std::to_string(limits.max_reply) + " bytes; " + where;
            reply.clear();
            return false;
        }
    }
    return true;
}

}  // namespace kestrova::remote
