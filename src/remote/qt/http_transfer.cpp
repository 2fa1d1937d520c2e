/*
 * Downloads one file over plain HTTP with a QTcpSocket into a part file beside the target, and
 * renames it over the target only after every check has passed. start opens the part file and the
 * deadline timer, and connect_to makes one request per answer. on_ready_read feeds parse_http_head
 * until the head is read, then passes body bytes to take_body. A reached Content-Length or the
 * server's close leads to finish. A running transfer ends in fail, finish or cancel, and each sets
 * done_, so later socket signals and timer ticks are ignored. fetch_file runs one transfer to its
 * end in a local event loop.
 */
#include "remote/qt/http_transfer.hpp"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "remote/remote_files.hpp"

namespace kestrova::remote {

namespace {
// A refusal line is at most 255 characters and its line end; the ENSDF
// check looks at a few kilobytes.
constexpr qsizetype kFirstBytes = static_cast<qsizetype>(kEnsdfCheckBytes);
// Bytes taken from the socket at a time: the memory a transfer holds.
constexpr qint64 kReadChunk = 64 * 1024;
}  // namespace

HttpTransfer::HttpTransfer(QObject* parent) : QObject(parent) {
    // Single-shot: idle_ is restarted on every arrival of data, while deadline_ runs once across
    // the whole transfer.
    idle_.setSingleShot(true);
    deadline_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("The server (%1) stopped answering; the transfer timed out. %2")
                 .arg(QString::fromStdString(host_), where()));
    });
    connect(&deadline_, &QTimer::timeout, this,
            [this] { fail(QString::fromStdString(deadline_text(host_, request_.deadline_ms))); });
}

// Destruction drops a running transfer and its part file without emitting finished.
HttpTransfer::~HttpTransfer() { cancel(); }

QString HttpTransfer::where() const { return QStringLiteral("Host=\"%1\"").arg(QString::fromStdString(host_)); }

void HttpTransfer::drop_socket() {
    idle_.stop();
    deadline_.stop();
    if (socket_) {
        // Disconnected first so that abort's own signals do not call back into on_closed or fail;
        // deleteLater because this can run inside one of the socket's own signals.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    socket_ = nullptr;
    // The part file is closed but left on disk; fail, cancel and finish decide whether it goes.
    if (part_.isOpen()) part_.close();
}

void HttpTransfer::cancel() {
    const bool had = socket_ != nullptr;
    drop_socket();
    done_ = true;
    // The part file is removed only when a transfer was running; done_ keeps fail and finish from
    // acting until start clears it.
    if (had && !part_.fileName().isEmpty()) QFile::remove(part_.fileName());
}

void HttpTransfer::start(const HttpRequest& request) {
    // A transfer already running is dropped with its part file.
    cancel();
    request_ = request;
    redirects_ = 0;
    write_failed_ = false;
    done_ = false;
    last_progress_ = -1;
    host_ = request.host;
    const QString target = QString::fromStdString(request.target);
    QDir().mkpath(QFileInfo(target).absolutePath());
    part_.setFileName(QString::fromStdString(part_path(request.target)));
    // Truncate, so a part file left from an earlier run starts empty.
    if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString msg =
            QStringLiteral("Couldn't open \"%1\" for writing: %2").arg(part_.fileName(), part_.errorString());
        // Queued, so finished never fires inside start itself, and fetch_file's loop, entered
        // after start returns, still receives it.
        QMetaObject::invokeMethod(
            this, [this, target, msg] { emit finished(false, target, msg); }, Qt::QueuedConnection);
        return;
    }
    emit progress(QStringLiteral("Connecting to \"%1\" ...").arg(QString::fromStdString(request.host)));
    clock_.start();
    // One deadline for the whole transfer; connect_to does not restart it, so redirects share it.
    deadline_.start(request.deadline_ms);
    connect_to(request.host, request.port, request.path);
}

// One request. Redirects are followed here, one answer at a time, so that
// the length checked at the end is always that of the answer whose body is
// the file.
void HttpTransfer::connect_to(const std::string& host, int port, const std::string& path) {
    host_ = host;
    port_ = port;
    path_ = path;
    // Each answer starts from nothing: head, byte count, first bytes and part file, so a
    // redirect's body never stays in the file.
    head_bytes_.clear();
    head_ = HttpHead{};
    head_done_ = false;
    received_ = 0;
    first_.clear();
    part_.resize(0);
    part_.seek(0);
    socket_ = new QTcpSocket(this);
    // The socket holds at most kReadChunk unread bytes, which keeps a transfer's memory bounded.
    socket_->setReadBufferSize(kReadChunk);
    connect(socket_, &QTcpSocket::connected, this, &HttpTransfer::on_connected);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpTransfer::on_ready_read);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpTransfer::on_closed);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // An HTTP/1.0 body can end with the server's close, so a remote close is treated as an
        // ordinary end and not an error.
        if (e == QAbstractSocket::RemoteHostClosedError) {
            on_closed();
            return;
        }
        if (socket_) fail(QStringLiteral("%1. %2").arg(socket_->errorString(), where()));
    });
    // Started before connecting, so a host that never answers the connect also times out.
    idle_.start(request_.idle_timeout_ms);
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

void HttpTransfer::on_connected() {
    if (!socket_) return;
    const std::string text = http_request_text(host_, port_, path_);
    socket_->write(text.data(), static_cast<qint64>(text.size()));
}

void HttpTransfer::on_ready_read() {
    // Any arrival of data restarts the idle timer.
    idle_.start(request_.idle_timeout_ms);
    char buffer[kReadChunk];
    // socket_ and done_ are checked on every turn because fail and finish inside the loop drop the
    // socket.
    while (socket_ && !done_ && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(buffer, sizeof buffer);
        if (n <= 0) break;
        if (head_done_) {
            take_body(buffer, n);
            continue;
        }
        head_bytes_.append(buffer, n);
        // The whole buffer is parsed again each time, since parse_http_head keeps no state between
        // calls.
        head_ = parse_http_head(std::string_view(head_bytes_.constData(), head_bytes_.size()));
        switch (head_.state) {
        case HttpHead::State::NeedMore: continue;
        case HttpHead::State::Malformed: fail(QString::fromStdString(head_.problem) + ". " + where()); return;
        case HttpHead::State::NoStatusLine: {
            // The server's text as it stands: all of it is the body.
            head_done_ = true;
            const QByteArray all = std::move(head_bytes_);
            head_bytes_.clear();
            take_body(all.constData(), all.size());
            continue;
        }
        case HttpHead::State::Complete: break;
        }
        head_done_ = true;
        const int status = head_.status;
        // At most five redirects are followed; a 3xx without Location, or past the fifth, falls
        // through to the status check below and fails.
        if (request_.follow_redirects && status >= 300 && status <= 399 && !head_.location.empty() && redirects_ < 5) {
            QUrl base;
            base.setScheme(QStringLiteral("http"));
            base.setHost(QString::fromStdString(host_));
            base.setPort(port_);
            base.setPath(QString::fromStdString(path_));
            const QUrl next = base.resolved(QUrl(QString::fromStdString(head_.location)));
            // Only to plain HTTP: the transfer never goes where it cannot check.
            if (next.scheme() == QLatin1String("http") && !next.host().isEmpty()) {
                ++redirects_;
                // The old socket is detached before connect_to replaces it, so its late signals no
                // longer reach this object.
                socket_->disconnect(this);
                socket_->abort();
                socket_->deleteLater();
                socket_ = nullptr;
                QString path = next.path(QUrl::FullyEncoded);
                if (next.hasQuery()) path += QLatin1Char('?') + next.query(QUrl::FullyEncoded);
                // Port 80 when the Location names none; the return leaves the loop over the old
                // socket's data.
                connect_to(next.host().toStdString(), next.port(80), path.toStdString());
                return;
            }
        }
        if (status < 200 || status > 299) {
            // An error page or a redirect not followed is never the file.
            fail(QString::fromStdString(judge_http(host_, status, head_.reason, -1, 0).message));
            return;
        }
        if (head_.chunked) {
            fail(QStringLiteral("The server sent the file in chunks, which an HTTP/1.0 request does not take. %1")
                     .arg(where()));
            return;
        }
        // An announced length above the limit is refused before any body byte is written.
        if (head_.content_length > request_.max_bytes) {
            fail(QString::fromStdString(too_large_text(host_, request_.max_bytes)));
            return;
        }
        // Bytes already read past the head are the start of the body.
        const QByteArray rest = head_bytes_.mid(static_cast<qsizetype>(head_.body_offset));
        head_bytes_.clear();
        take_body(rest.constData(), rest.size());
    }
}

void HttpTransfer::take_body(const char* data, qint64 n) {
    if (!socket_ || done_ || n <= 0) return;
    // Checked before writing, so the part file never grows past max_bytes.
    if (received_ + n > request_.max_bytes) {
        fail(QString::fromStdString(too_large_text(host_, request_.max_bytes)));
        return;
    }
    // Only the first kFirstBytes are kept in memory, for refused_reply and the ENSDF check in
    // finish.
    if (first_.size() < kFirstBytes) first_.append(data, std::min<qint64>(n, kFirstBytes - first_.size()));
    // A failed write is only remembered here; finish reports it.
    if (!write_failed_ && part_.write(data, n) != n) write_failed_ = true;
    received_ += n;
    // Progress is emitted at most once per elapsed second.
    const qint64 second = clock_.elapsed() / 1000;
    if (second != last_progress_) {
        last_progress_ = second;
        const std::string name = QFileInfo(QString::fromStdString(request_.target)).fileName().toStdString();
        emit progress(QString::fromStdString(progress_text(name, received_, head_.content_length, clock_.elapsed())));
    }
    // The whole announced body is in: no need to wait for the close.
    if (head_.content_length >= 0 && received_ >= head_.content_length) finish();
}

void HttpTransfer::on_closed() {
    if (!socket_ || done_) return;
    // Whatever the socket still holds is read first.
    on_ready_read();
    if (!socket_ || done_) return;
    // Still NeedMore here, since the other head states either fail or set head_done_.
    if (!head_done_) {
        if (head_bytes_.isEmpty()) {
            fail(QStringLiteral("The server closed the connection without an answer. %1").arg(where()));
            return;
        }
        // A few bytes that began like a status line and ended there: the
        // server's text as it stands.
        if (head_.state == HttpHead::State::NeedMore && head_bytes_.size() >= 5) {
            // Five bytes or more had already matched "HTTP/", so this was a head cut short and not
            // bare text.
            fail(QStringLiteral("The server's reply ended inside its header. %1").arg(where()));
            return;
        }
        head_done_ = true;
        head_.state = HttpHead::State::NoStatusLine;
        const QByteArray all = std::move(head_bytes_);
        head_bytes_.clear();
        take_body(all.constData(), all.size());
        if (!socket_ || done_) return;
    }
    finish();
}

void HttpTransfer::fail(const QString& message) {
    // done_ is set first, so a second failure arriving during drop_socket or the emit is ignored.
    if (done_) return;
    done_ = true;
    const QString target = QString::fromStdString(request_.target);
    drop_socket();
    // The part file never survives a failure, and the target is left untouched.
    QFile::remove(part_.fileName());
    emit finished(false, target, message);
}

void HttpTransfer::finish() {
    if (done_ || !socket_) return;
    const std::string_view first(first_.constData(), static_cast<std::size_t>(first_.size()));
    // The server's refusal is its message, with or without a status line.
    if (const auto refused = refused_reply(first)) {
        fail(QString::fromStdString(*refused));
        return;
    }
    // A reply without a status line goes to judge_http as status 200 with no announced length.
    const bool bare = head_.state == HttpHead::State::NoStatusLine;
    Outcome o = judge_http(host_, bare ? 200 : head_.status, head_.reason, bare ? -1 : head_.content_length, received_);
    // A write error overrides a good outcome.
    if (o.ok && write_failed_) o = Outcome{false, "Couldn't write \"" + part_path(request_.target) + "\""};
    if (!o.ok) {
        fail(QString::fromStdString(o.message));
        return;
    }
    // Only for .enx and .ens paths, on the first bytes that take_body kept.
    if (expects_ensdf_text(request_.path)) {
        if (const auto why = not_ensdf_text(first)) {
            fail(QStringLiteral("The received file \"%1\" is not ENSDF text (%2); the old copy is kept. %3")
                     .arg(QFileInfo(QString::fromStdString(request_.target)).fileName(), QString::fromStdString(*why),
                          where()));
            return;
        }
    }
    // Every byte on the disk before the rename.
    const bool flushed = part_.flush() && part_.error() == QFileDevice::NoError && ::fsync(part_.handle()) == 0;
    // done_ is set before the socket goes, so fail and finish do nothing from here on.
    done_ = true;
    drop_socket();  // closes the part file
    std::error_code ec;
    // std::filesystem::rename replaces an existing target; it is not tried when the flush failed.
    if (flushed) std::filesystem::rename(part_path(request_.target), request_.target, ec);
    const QString target = QString::fromStdString(request_.target);
    if (!flushed || ec) {
        // The target keeps its old contents when the part file cannot be put in place.
        QFile::remove(part_.fileName());
        emit finished(false, target,
                      QStringLiteral("Couldn't put \"%1\" in place: %2")
                          .arg(target, QString::fromStdString(flushed ? ec.message() : std::string("write failed"))));
        return;
    }
    emit finished(true, target, QString());
}

bool fetch_file(const HttpRequest& request, std::string& error) {
    // Blocks the caller until finished arrives, running a local event loop for the socket and the
    // timers; error gets the message, which is empty on success.
    HttpTransfer t;
    QEventLoop loop;
    bool ok = false, done = false;
    QObject::connect(&t, &HttpTransfer::finished, &loop, [&](bool success, const QString&, const QString& message) {
        ok = success;
        done = true;
        error = message.toStdString();
        loop.quit();
    });
    t.start(request);
    // exec is skipped when finished has already arrived during start.
    if (!done) loop.exec();
    return ok;
}

}  // namespace kestrova::remote
