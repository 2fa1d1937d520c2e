#pragma once
// One HTTP transfer from the data server into a local file. The body goes
// into "<target>.part" beside the target and is renamed onto the target
// only when the transfer succeeded (a 2xx status and, when the server gave
// a Content-Length, exactly that many bytes), its first line is not the
// server's refusal ("-ERROR...", see refused_reply; that line is then the
// failure's message, as it came) and a data file is ENSDF text; otherwise
// the part file is removed and the old target stays as it was. Bytes are
// stored as received. A reply without a status line is the server's text
// as it stands. The transfer stops at the size limit, after the idle time
// without a byte and at its overall deadline, each with a message that
// says so.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <string>

#include "remote/http_reply.hpp"

class QTcpSocket;

namespace kestrova::remote {

struct HttpRequest {
    std::string host;  // name or dotted address
    int port = 80;
    std::string path;    // "/ensdf/ensdf2/a041_060/060Co.enx"
    std::string target;  // local file
    bool follow_redirects = true;
    int idle_timeout_ms = 30000;                          // without a byte from the server
    int deadline_ms = TransferLimits{}.deadline_ms;       // the whole transfer
    std::int64_t max_bytes = TransferLimits{}.max_bytes;  // the largest file taken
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
    bool running() const { return socket_ != nullptr; }

signals:
    // Status-bar texts while receiving ("Receiving file ...").
    void progress(const QString& text);
    // Once per transfer: ok only after the target is in place.
    void finished(bool ok, const QString& target, const QString& message);

private:
    void connect_to(const std::string& host, int port, const std::string& path);
    void on_connected();
    void on_ready_read();
    void on_closed();
    void take_body(const char* data, qint64 n);
    void finish();
    void fail(const QString& message);
    void drop_socket();
    QString where() const;

    QTcpSocket* socket_ = nullptr;
    QFile part_;
    QTimer idle_, deadline_;
    QElapsedTimer clock_;
    qint64 last_progress_ = -1;
    HttpRequest request_;
    std::string host_, path_;  // of the answer being read (after redirects)
    int port_ = 80;
    QByteArray head_bytes_;  // the reply's head until it has ended
    HttpHead head_;
    bool head_done_ = false;
    qint64 received_ = 0;
    QByteArray first_;  // the body's first bytes, enough for the refusal and the ENSDF check
    int redirects_ = 0;
    bool write_failed_ = false;
    bool done_ = false;
};

// Blocking form for the command line: runs a local event loop until the
// transfer ends. False with `error` set when it failed.
bool fetch_file(const HttpRequest& request, std::string& error);

}  // namespace kestrova::remote
