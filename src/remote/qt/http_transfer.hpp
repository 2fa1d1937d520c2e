#pragma once
// One HTTP transfer from the data server into a local file. The body goes
// into "<target>.part" beside the target and is renamed onto the target
// only when the transfer succeeded (a 2xx status and, when the server gave
// a Content-Length, exactly that many bytes) and its first line is not the
// server's refusal ("-ERROR...", see refused_reply; that line is then the
// failure's message, as it came); otherwise the part file is removed and
// the old target stays as it was. Bytes are stored as received.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <string>

class QNetworkAccessManager;
class QNetworkReply;

namespace kestrova::remote {

struct HttpRequest {
    std::string host;  // name or dotted address
    int port = 80;
    std::string path;    // "/ensdf/ensdf2/a041_060/060Co.enx"
    std::string target;  // local file
    bool follow_redirects = true;
    int idle_timeout_ms = 30000;  // without a byte from the server
};

class HttpTransfer : public QObject {
    Q_OBJECT
public:
    explicit HttpTransfer(QObject* parent = nullptr);
    ~HttpTransfer() override;

    // Starts a transfer; one that is still running is cancelled first (its
    // part file removed, no finished signal for it).
    void start(const HttpRequest& request);
    // Ends the running transfer; its part file is removed.
    void cancel();
    bool running() const { return reply_ != nullptr; }

signals:
    // Status-bar texts while receiving ("Receiving file ...").
    void progress(const QString& text);
    // Once per transfer: ok only after the target is in place.
    void finished(bool ok, const QString& target, const QString& message);

private:
    void on_ready_read();
    void on_finished();
    void on_timeout();
    void fail(const QString& message);
    void drop_reply();
    void send(const QUrl& url);

    QNetworkAccessManager* nam_;
    QNetworkReply* reply_ = nullptr;
    QFile part_;
    QTimer idle_;
    QElapsedTimer clock_;
    qint64 last_progress_ = -1;
    qint64 received_ = 0;
    // The length the answer that carries the file announced (-1: none), read
    // with its first bytes: after a redirect the reply may still show the
    // redirect's own headers when it finishes.
    qint64 expected_ = -1;
    bool body_started_ = false;
    QByteArray head_;  // the body's first bytes, enough for its first line
    int redirects_ = 0;
    bool write_failed_ = false;
    bool timed_out_ = false;
    HttpRequest request_;
};

// Blocking form for the command line: runs a local event loop until the
// transfer ends. False with `error` set when it failed.
bool fetch_file(const HttpRequest& request, std::string& error);

}  // namespace kestrova::remote
