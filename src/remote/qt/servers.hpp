#pragma once
// Small servers a group can run on its own network: the database tree over
// HTTP (GET only) in the server layout, and reference queries on the line
// protocol answered from a directory of local reference files.

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <string>

namespace kestrova::remote {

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

private:
    void on_connection();

    QTcpServer server_;
    QString root_, nsr_dir_;
};

// Answers NSR KEYN="..." and NSR AUTH="..." YEAR="y1-y2" from `nsr_dir`,
// answers "Get News" with the text of a news file, and takes bug reports (the text of "bugreprt.txt" up to its NUL)
// into a directory of reports when one is set.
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
    // The text sent for "Get News", read at each request; when the file
    // cannot be read the answer is a "-ERROR" line. Without a file the
    // answer is "No news.".
    void set_news_file(QString path) { news_file_ = std::move(path); }

private:
    void on_connection();
    static bool is_bug_report(const QByteArray& start);
    std::string news() const;
    std::string take_report(const QByteArray& report);

    QTcpServer server_;
    QString nsr_dir_;
    QString reports_dir_;
    QString news_file_;
    int reports_ = 0;
};

}  // namespace kestrova::remote
