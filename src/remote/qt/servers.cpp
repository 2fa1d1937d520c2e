/*
 * Two TCP servers that each answer one request per connection and then close. `DataServer` serves
 * files below a data root and an NSR folder over minimal HTTP/1.0 GET or HEAD. `ReferenceServer`
 * answers line-protocol reference queries and news, and stores bug reports. Both pass each new
 * socket through a `ConnectionGate`, which caps connections in total and per peer address, deletes
 * the socket when it ends, and aborts it if no request arrives within `head_ms` or it outlives
 * `client_ms`. Partial input waits on the socket as a dynamic property until a full request is in;
 * the "answered" property then makes later bytes be read and dropped.
 */
#include "remote/qt/servers.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>

#include "common/files.hpp"
#include "nsr/author_list.hpp"
#include "nsr/byte_source.hpp"
#include "nsr/nsr_library.hpp"

namespace kestrova::remote {

namespace {

// The largest request head or line kept while waiting for its end.
constexpr qint64 kMaxRequest = 8192;
// Bug reports may grow to 1048576 bytes before their end arrives.
constexpr qint64 kMaxReport = 1 << 20;
constexpr std::size_t kMaxNews = 4 << 20;  // below what the client takes
// 256 MiB, the largest file read for serving.
constexpr std::size_t kMaxServedFile = std::size_t{256} << 20;

// `disconnectFromHost` closes only after the written bytes have gone out, so the reply is not cut
// short.
void send_and_close(QTcpSocket* socket, const QByteArray& bytes) {
    socket->write(bytes);
    socket->disconnectFromHost();
}

// The entry of `dir` named `name`, exactly or else without regard to case.
QString child(const QString& dir, const QString& name) {
    // The exact name is tried first, so the directory is listed only when case differs. When
    // several entries match without case, the first in the listing is taken.
    const QString exact = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir + QLatin1Char('/') + e;
    return {};
}

// Follows `rel` one component at a time below `base` and refuses ".", ".." and components holding
// NUL. Empty components from doubled or leading slashes are skipped, and a path of slashes alone
// gives nothing. An empty result means not found or refused, and only a regular file counts.
QString resolve_under(const QString& base, const QString& rel) {
    if (base.isEmpty()) return {};
    QString at = base;
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return {};
    for (const QString& p : parts) {
        if (p == QLatin1String(".") || p == QLatin1String("..") || p.contains(QChar(0))) return {};
        at = child(at, p);
        if (at.isEmpty()) return {};
    }
    return QFileInfo(at).isFile() ? at : QString();
}

}  // namespace

// Takes a slot if both the peer's address and the total have room; otherwise aborts the socket,
// schedules its deletion and returns false.
bool ConnectionGate::admit(QTcpSocket* socket) {
    const QString address = socket->peerAddress().toString();
    int& mine = per_address_[address];
    if (mine >= limits_.connections_per_address || open_ >= limits_.connections) {
        // `operator[]` inserted a zero entry for a new address, and it is removed again so refused
        // peers do not fill the table.
        if (mine == 0) per_address_.remove(address);
        socket->abort();
        socket->deleteLater();
        return false;
    }
    ++mine;
    ++open_;
    // The slot is given back once, whichever way the connection ends.
    QObject::connect(socket, &QObject::destroyed, [this, address] {
        --open_;
        auto it = per_address_.find(address);
        if (it != per_address_.end() && --it.value() <= 0) per_address_.erase(it);
    });
    // Deleting the socket on disconnect or on error is what fires `destroyed` above.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    // A request head must be in soon; the whole connection gets longer.
    QTimer::singleShot(limits_.head_ms, socket, [socket] {
        // Once the request has arrived, "answered" is set and this timer does nothing, while the
        // `client_ms` timer below still applies. Both timers use the socket as context, so they
        // are dropped if it is deleted first.
        if (!socket->property("answered").toBool()) socket->abort();
    });
    QTimer::singleShot(limits_.client_ms, socket, [socket] { socket->abort(); });
    return true;
}

// Sets the socket property read by the timer above and by both servers' `readyRead` handlers.
void ConnectionGate::answered(QTcpSocket* socket) { socket->setProperty("answered", true); }

DataServer::DataServer(QString root, QString nsr_dir, QObject* parent)
    : QObject(parent), root_(std::move(root)), nsr_dir_(std::move(nsr_dir)) {
    connect(&server_, &QTcpServer::newConnection, this, &DataServer::on_connection);
}

bool DataServer::listen(const QHostAddress& address, quint16 port) { return server_.listen(address, port); }

// Percent-decodes the path and maps "/ensdf/..." below `root_` and "/nsr/..." below `nsr_dir_`;
// any other path gives an empty result. When "catalog0.log" or "authors0.lis" is not found,
// "catalog.log" or "authors.lis" is served in its place.
QString DataServer::resolve(const QString& path) const {
    const QString p = QUrl::fromPercentEncoding(path.toUtf8());
    if (p.startsWith(QLatin1String("/ensdf/"))) {
        // 7 is the length of "/ensdf/" (and 5, below, of "/nsr/").
        const QString rel = p.mid(7);
        QString f = resolve_under(root_, rel);
        if (f.isEmpty() && rel.compare(QLatin1String("catalog0.log"), Qt::CaseInsensitive) == 0)
            f = resolve_under(root_, QStringLiteral("catalog.log"));
        return f;
    }
    if (p.startsWith(QLatin1String("/nsr/"))) {
        const QString rel = p.mid(5);
        QString f = resolve_under(nsr_dir_, rel);
        if (f.isEmpty() && rel.compare(QLatin1String("authors0.lis"), Qt::CaseInsensitive) == 0)
            f = resolve_under(nsr_dir_, QStringLiteral("authors.lis"));
        return f;
    }
    return {};
}

void DataServer::on_connection() {
    // Several connections may be waiting, and all are taken in one call.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (!gate_.admit(socket)) continue;
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (socket->property("answered").toBool()) {
                socket->readAll();
                return;
            }
            // Bytes from earlier reads were kept under "head", and the new ones are appended to
            // them.
            QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            const qsizetype end = head.indexOf("\r\n\r\n");
            // Either a CR LF blank line or a bare LF one ends the head.
            const qsizetype end_lf = head.indexOf("\n\n");
            if (end < 0 && end_lf < 0) {
                // A head still without its end past 8192 bytes gets 400 and the connection closes.
                if (head.size() > kMaxRequest)
                    send_and_close(socket, "HTTP/1.0 400 Bad Request\r\nConnection: close\r\n\r\n");
                else
                    socket->setProperty("head", head);
                return;
            }
            ConnectionGate::answered(socket);
            // The request line is split on single spaces: words[0] is the method, words[1] the
            // path. For example, "GET /ensdf/catalog.log HTTP/1.0" gives the path
            // "/ensdf/catalog.log".
            const QList<QByteArray> words = head.left(head.indexOf('\n')).trimmed().split(' ');
            if (words.size() < 2 || (words[0] != "GET" && words[0] != "HEAD")) {
                send_and_close(socket,
                               "HTTP/1.0 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                return;
            }
            const QString file = resolve(QString::fromLatin1(words[1]));
            // An unresolved path and a file that cannot be read within `kMaxServedFile` both give
            // the same 404.
            auto read = file.isEmpty() ? Result<std::string>(Status::failure("no such file"))
                                       : common::read_file(file.toStdString(), kMaxServedFile);
            if (!read) {
                const QByteArray body = "<html><body><h1>404 Not Found</h1></body></html>\r\n";
                send_and_close(socket, "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                                           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                return;
            }
            const QByteArray body = QByteArray::fromStdString(read.value());
            QByteArray reply = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
            // HEAD gets the same headers, including the file's Content-Length, but no body.
            if (words[0] == "GET") reply += body;
            send_and_close(socket, reply);
        });
    }
}

ReferenceServer::ReferenceServer(QString nsr_dir, QObject* parent) : QObject(parent), nsr_dir_(std::move(nsr_dir)) {
    connect(&server_, &QTcpServer::newConnection, this, &ReferenceServer::on_connection);
}

bool ReferenceServer::listen(const QHostAddress& address, quint16 port) { return server_.listen(address, port); }

// Parses one request line and answers it using a fresh `NsrLibrary` on `nsr_dir_`. Key and author
// requests end in lookups formatted into one reply, news is returned as it is, and anything else
// gets error 1.
std::string ReferenceServer::answer(const std::string& line) const {
    const nsr::NsrRequest req = nsr::parse_nsr_request(line);
    const std::string dir = nsr_dir_.toStdString();
    nsr::NsrLibrary lib(dir);
    std::vector<std::string> keys;
    if (req.kind == nsr::NsrRequest::Keys) {
        keys = nsr::split_keyref(req.keys);
        std::reverse(keys.begin(), keys.end());  // in the order given
        if (keys.empty()) return nsr::format_error_reply(1, "No keynumber given");
    } else if (req.kind == nsr::NsrRequest::Author) {
        nsr::FileSource dic, list;
        if (!dic.open(dir + "/authors.dic") || !list.open(dir + "/authors.lis"))
            return nsr::format_error_reply(2, "The author list is not available");
        nsr::AuthorDictionary d(dic, list);
        nsr::AuthorEntry e;
        // Failing to open the dictionary or to read the entry gives error 2.
        if (!d.open() || !d.entry(d.find(req.author), e))
            return nsr::format_error_reply(2, "The author list is not available");
        // The name asked for, or the first name it begins.
        auto begins = [](std::string name, std::string prefix) {
            auto up = [](std::string& s) {
                for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            };
            up(name);
            up(prefix);
            return !prefix.empty() && name.compare(0, prefix.size(), prefix) == 0;
        };
        // An empty author never matches, because `begins` needs a non-empty prefix; the comparison
        // ignores case.
        if (!begins(e.name, req.author)) return nsr::format_error_reply(3, "No author \"" + req.author + "\"");
        keys = nsr::keys_in_years(e, req.year1, req.year2);
    } else if (req.kind == nsr::NsrRequest::News) {
        return news();
    } else {
        return nsr::format_error_reply(1, "Request not understood");
    }
    std::vector<nsr::ReplyItem> items;
    for (const auto& k : keys) {
        auto r = lib.lookup(k);
        nsr::ReplyItem item;
        item.key = k;
        // One unreadable lookup fails the whole reply with error 4, while a key not found stays in
        // the list with `found` false.
        if (r.status == nsr::NsrLibrary::Status::ReadError)
            return nsr::format_error_reply(4, "The reference files could not be read");
        item.found = r.status == nsr::NsrLibrary::Status::Found;
        item.lines = std::move(r.lines);
        items.push_back(std::move(item));
    }
    return nsr::format_reply(items);
}

std::string ReferenceServer::news() const {
    // Without a configured news file the reply is a fixed line.
    if (news_file_.isEmpty()) return "No news.\r\n";
    // Read at each request, so that the news can be changed while serving.
    auto text = common::read_file(news_file_.toStdString(), kMaxNews);
    if (!text) return "-ERROR The news are not available on this server.\r\n";
    return std::move(text).value();
}

// Reports are told apart from requests only by this prefix.
bool ReferenceServer::is_bug_report(const QByteArray& start) { return start.startsWith("Kestrova Version "); }

std::string ReferenceServer::take_report(const QByteArray& report, const QString& client) {
    if (reports_dir_.isEmpty()) return nsr::format_error_reply(5, "This server does not take bug reports");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Clients whose window has passed are forgotten, so that many
    // addresses do not grow the table without end.
    if (clients_.size() > 4096) {
        // The sweep runs only when the table holds more than 4096 clients.
        for (auto it = clients_.begin(); it != clients_.end();)
            it = now - it->window_start >= quota_.window_ms ? clients_.erase(it) : std::next(it);
    }
    ClientReports& mine = clients_[client];
    // A client whose window has passed starts a new one at `now` with no reports and no bytes.
    if (now - mine.window_start >= quota_.window_ms) mine = ClientReports{now, 0, 0};
    // The byte checks include this report's size, so a report that would pass either limit is
    // refused with error 7.
    if (mine.count >= quota_.reports_per_client || mine.bytes + report.size() > quota_.bytes_per_client)
        return nsr::format_error_reply(7, "Too many reports from your address; please try again later");
    if (reports_ >= quota_.reports || report_bytes_ + report.size() > quota_.bytes)
        return nsr::format_error_reply(7, "This server takes no more reports now");
    // If the folder cannot be made, the open below fails and error 6 is returned.
    QDir().mkpath(reports_dir_);
    // A name nobody else has: a second server on the folder, or this one
    // restarted within the second, never overwrites a report.
    const QByteArray stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    std::string name;
    int fd = -1;
    // O_EXCL makes `open` fail when the name exists, and `sequence_` grows on each attempt so a
    // taken name is skipped. Any error other than EEXIST stops the loop; O_NOFOLLOW refuses a
    // symbolic link at the final name.
    for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
        name = "report-" + stamp.toStdString() + "-" + std::to_string(::getpid()) + "-" + std::to_string(++sequence_) +
               ".txt";
        const std::string path = QDir(reports_dir_).filePath(QString::fromStdString(name)).toStdString();
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return nsr::format_error_reply(6, "The report could not be stored");
    // The path is rebuilt from the name whose open succeeded.
    const std::string path = QDir(reports_dir_).filePath(QString::fromStdString(name)).toStdString();
    bool ok = true;
    // `write` may take fewer bytes than asked, so the loop continues from where it stopped. It
    // retries on EINTR and treats zero or any other error as failure.
    for (qsizetype done = 0; ok && done < report.size();) {
        const ssize_t n = ::write(fd, report.constData() + done, static_cast<std::size_t>(report.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += n;
    }
    // `fsync` puts the report on disk before success is reported, and `close` runs even after a
    // failure.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // A partly written file is removed, so no incomplete report remains.
    if (!ok) {
        ::unlink(path.c_str());
        return nsr::format_error_reply(6, "The report could not be stored");
    }
    // The counters advance only after the report is stored.
    ++mine.count;
    ++reports_;
    mine.bytes += report.size();
    report_bytes_ += report.size();
    return "ERROR=0\r\nThank you. Your report was received as " + name + ".\r\n";
}

void ReferenceServer::on_connection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (!gate_.admit(socket)) continue;
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (socket->property("answered").toBool()) {
                socket->readAll();
                return;
            }
            // As in `DataServer`, partial input waits in the "line" property.
            QByteArray line = socket->property("line").toByteArray() + socket->readAll();
            // A bug report is the whole text of its file, ended by a NUL;
            // a request is one line.
            const bool report = is_bug_report(line);
            qsizetype end = line.indexOf('\0');
            // A report ends only at the NUL, while a request ends at its first newline or NUL,
            // whichever comes first; for "abc\n", `end` is 3.
            if (!report && (line.indexOf('\n') >= 0 && (end < 0 || line.indexOf('\n') < end))) end = line.indexOf('\n');
            if (end < 0) {
                // Input still without its end past 8192 bytes, or 1048576 for a report, gets error
                // 1 and the connection closes.
                if (line.size() > (report ? kMaxReport : kMaxRequest))
                    send_and_close(socket, QByteArray::fromStdString(nsr::format_error_reply(1, "Request too long")));
                else
                    socket->setProperty("line", line);
                return;
            }
            ConnectionGate::answered(socket);
            // The peer address keys the per-client quotas. The text passed on stops before the NUL
            // or newline.
            const std::string reply = report ? take_report(line.left(end), socket->peerAddress().toString())
                                             : answer(line.left(end).toStdString());
            send_and_close(socket, QByteArray::fromStdString(reply));
        });
    }
}

}  // namespace kestrova::remote
