#pragma once
// Small servers a group can run on its own network: the database tree over
// HTTP (GET only) in the server layout, and reference queries on the line
// protocol answered from a directory of local reference files.

#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <string>

class QTcpSocket;

namespace kestrova::remote {

// What one server lets its clients hold.
struct ServerLimits {
    int connections_per_address = 16;  // more from one address are closed at once
    int connections = 256;             // in all
    int head_ms = 5000;                // to send a whole request head or line
    int client_ms = 20000;             // for a whole connection
};

// What the reference server takes of bug reports: per client address within
// `window_ms`, and in all in one run.
struct ReportQuota {
    int reports_per_client = 10;
    qint64 bytes_per_client = 2 << 20;
    qint64 window_ms = 3600 * 1000;
    int reports = 2000;
    qint64 bytes = 256 << 20;
};

// Admits connections within ServerLimits and closes those that hold a
// slot without sending their request in time.
class ConnectionGate {
public:
    void set_limits(const ServerLimits& limits) { limits_ = limits; }
    const ServerLimits& limits() const { return limits_; }
    // Takes a new connection: false (and the socket closed) when its
    // address or the server holds too many already. An admitted socket is
    // closed after limits().head_ms unless `answered` is called for it.
    bool admit(QTcpSocket* socket);
    static void answered(QTcpSocket* socket);

private:
    ServerLimits limits_;
    QHash<QString, int> per_address_;
    int open_ = 0;
};

// Serves GET /ensdf/<path> from `root` (the tree of an import: ensdf2/...,
// catalog.log also as catalog0.log) and GET /nsr/<name> from `nsr_dir`
// ("authors0.lis" is its "authors.lis"). Names are matched without regard
// to case when the exact name is missing; ".." parts are refused.
class DataServer : public QObject {
    Q_OBJECT
public:
    DataServer(QString root, QString nsr_dir, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }

    // The local file of a request path, or empty.
    QString resolve(const QString& path) const;
    void set_limits(const ServerLimits& limits) { gate_.set_limits(limits); }

private:
    void on_connection();

    ConnectionGate gate_;  // before the server: its sockets go first
    QTcpServer server_;
    QString root_, nsr_dir_;
};

// Answers NSR KEYN="..." and NSR AUTH="..." YEAR="y1-y2" from `nsr_dir`,
// answers "Get News" with the text of a news file, and takes bug reports
// (the text of "bugreprt.txt" up to its NUL) into a directory of reports
// when one is set: each under a name of its own, created exclusively
// ("report-<UTC time>-<process>-<n>.txt"), within a quota per client
// address and in all.
class ReferenceServer : public QObject {
    Q_OBJECT
public:
    explicit ReferenceServer(QString nsr_dir, QObject* parent = nullptr);
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }

    // The reply to one request line.
    std::string answer(const std::string& line) const;
    void set_reports_dir(QString dir) { reports_dir_ = std::move(dir); }
    void set_report_quota(const ReportQuota& quota) { quota_ = quota; }
    void set_limits(const ServerLimits& limits) { gate_.set_limits(limits); }
    // The text sent for "Get News", read at each request; when the file
    // cannot be read the answer is a "-ERROR" line. Without a file the
    // answer is "No news.".
    void set_news_file(QString path) { news_file_ = std::move(path); }

private:
    void on_connection();
    static bool is_bug_report(const QByteArray& start);
    std::string news() const;
    std::string take_report(const QByteArray& report, const QString& client);

    ConnectionGate gate_;  // before the server: its sockets go first
    QTcpServer server_;
    QString nsr_dir_;
    QString reports_dir_;
    QString news_file_;
    int sequence_ = 0;  // of report names
    int reports_ = 0;   // stored
    qint64 report_bytes_ = 0;
    ReportQuota quota_;
    struct ClientReports {
        qint64 window_start = 0;
        int count = 0;
        qint64 bytes = 0;
    };
    QHash<QString, ClientReports> clients_;
};

}  // namespace kestrova::remote
