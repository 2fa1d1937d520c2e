#include "remote/qt/http_transfer.hpp"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cstdio>
#include <filesystem>

#include "remote/remote_files.hpp"

namespace kestrova::remote {

namespace {
// A refusal line is at most 255 characters and its line end.
constexpr qsizetype kHeadBytes = 258;
}  // namespace

HttpTransfer::HttpTransfer(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, &HttpTransfer::on_timeout);
}

HttpTransfer::~HttpTransfer() { cancel(); }

void HttpTransfer::drop_reply() {
    idle_.stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    reply_ = nullptr;
    if (part_.isOpen()) part_.close();
}

void HttpTransfer::cancel() {
    const bool had = reply_ != nullptr;
    drop_reply();
    if (had && !part_.fileName().isEmpty()) QFile::remove(part_.fileName());
}

void HttpTransfer::start(const HttpRequest& request) {
    cancel();
    request_ = request;
    received_ = 0;
    expected_ = -1;
    body_started_ = false;
    head_.clear();
    redirects_ = 0;
    write_failed_ = false;
    timed_out_ = false;
    last_progress_ = -1;
    const QString target = QString::fromStdString(request.target);
    QDir().mkpath(QFileInfo(target).absolutePath());
    part_.setFileName(QString::fromStdString(part_path(request.target)));
    if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString msg =
            QStringLiteral("Couldn't open \"%1\" for writing: %2").arg(part_.fileName(), part_.errorString());
        QMetaObject::invokeMethod(
            this, [this, target, msg] { emit finished(false, target, msg); }, Qt::QueuedConnection);
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromStdString(request.host));
    url.setPort(request.port);
    url.setPath(QString::fromStdString(request.path));
    emit progress(QStringLiteral("Connecting to \"%1\" ...").arg(url.host()));
    clock_.start();
    send(url);
}

// One request. Redirects are followed here, one answer at a time, so that
// the length checked at the end is always that of the answer whose body is
// the file.
void HttpTransfer::send(const QUrl& url) {
    QNetworkRequest req(url);
    // Stored as sent: no transparent decompression.
    req.setRawHeader("Accept-Encoding", "identity");
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    reply_ = nam_->get(req);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpTransfer::on_ready_read);
    connect(reply_, &QNetworkReply::finished, this, &HttpTransfer::on_finished);
    idle_.start(request_.idle_timeout_ms);
}

void HttpTransfer::on_ready_read() {
    if (!reply_) return;
    idle_.start(request_.idle_timeout_ms);
    // Bodies of redirects and error replies are not the file.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray chunk = reply_->readAll();
    if (status < 200 || status > 299) return;
    if (!body_started_) {
        body_started_ = true;
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        expected_ = length.isValid() ? length.toLongLong() : -1;
    }
    if (head_.size() < kHeadBytes) head_ += chunk.left(kHeadBytes - head_.size());
    if (!write_failed_ && part_.write(chunk) != chunk.size()) write_failed_ = true;
    received_ += chunk.size();
    const qint64 second = clock_.elapsed() / 1000;
    if (second != last_progress_) {
        last_progress_ = second;
        const std::string name = QFileInfo(QString::fromStdString(request_.target)).fileName().toStdString();
        emit progress(QString::fromStdString(progress_text(name, received_, expected_, clock_.elapsed())));
    }
}

void HttpTransfer::on_timeout() {
    timed_out_ = true;
    if (reply_) reply_->abort();
}

void HttpTransfer::fail(const QString& message) {
    const QString target = QString::fromStdString(request_.target);
    drop_reply();
    QFile::remove(part_.fileName());
    emit finished(false, target, message);
}

void HttpTransfer::on_finished() {
    if (!reply_) return;
    if (reply_->isOpen()) on_ready_read();
    idle_.stop();
    const QString host = QString::fromStdString(request_.host);
    const QString where = QStringLiteral("Host=\"%1\"").arg(host);
    if (timed_out_) {
        fail(QStringLiteral("The server (%1) stopped answering; the transfer timed out. %2").arg(host, where));
        return;
    }
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (request_.follow_redirects && status >= 300 && status <= 399 && location.isValid() && redirects_ < 5) {
        const QUrl next = reply_->url().resolved(location);
        // Only to plain HTTP: the transfer never goes where it cannot check.
        if (next.scheme() == QLatin1String("http")) {
            ++redirects_;
            reply_->disconnect(this);
            reply_->deleteLater();
            reply_ = nullptr;
            part_.resize(0);
            part_.seek(0);
            received_ = 0;
            expected_ = -1;
            body_started_ = false;
            head_.clear();
            idle_.start(request_.idle_timeout_ms);
            send(next);
            return;
        }
    }
    const QString reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QNetworkReply::NetworkError err = reply_->error();
    if (status == 0 && err != QNetworkReply::NoError) {
        fail(QStringLiteral("%1. %2").arg(reply_->errorString(), where));
        return;
    }
    qint64 expected = expected_;
    if (!body_started_) {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        expected = length.isValid() ? length.toLongLong() : -1;
    }
    Outcome o = judge_http(request_.host, status, reason.toStdString(), expected, received_);
    // A connection that broke before the end of a body of unknown length.
    if (o.ok && err != QNetworkReply::NoError)
        o = Outcome{false, reply_->errorString().toStdString() + ". Host=\"" + request_.host + "\""};
    if (o.ok && write_failed_) o = Outcome{false, "Couldn't write \"" + part_path(request_.target) + "\""};
    if (!o.ok) {
        fail(QString::fromStdString(o.message));
        return;
    }
    if (const auto refused = refused_reply(std::string_view(head_.constData(), head_.size()))) {
        fail(QString::fromStdString(*refused));
        return;
    }
    part_.flush();
    const bool flushed = part_.error() == QFileDevice::NoError;
    part_.close();
    std::error_code ec;
    if (flushed) std::filesystem::rename(part_path(request_.target), request_.target, ec);
    if (!flushed || ec) {
        fail(QStringLiteral("Couldn't put \"%1\" in place: %2")
                 .arg(QString::fromStdString(request_.target),
                      QString::fromStdString(flushed ? ec.message() : std::string("write failed"))));
        return;
    }
    const QString target = QString::fromStdString(request_.target);
    reply_->deleteLater();
    reply_ = nullptr;
    emit finished(true, target, QString());
}

bool fetch_file(const HttpRequest& request, std::string& error) {
    HttpTransfer t;
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&t, &HttpTransfer::finished, &loop, [&](bool success, const QString&, const QString& message) {
        ok = success;
        error = message.toStdString();
        loop.quit();
    });
    t.start(request);
    loop.exec();
    return ok;
}

}  // namespace kestrova::remote
