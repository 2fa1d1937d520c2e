// HTTP transfers and the line-protocol client against small servers that
// misbehave on purpose: short bodies, error pages, redirects not followed,
// servers that stop answering, replies too large.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <atomic>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "remote/qt/http_transfer.hpp"
#include "remote/qt/line_client.hpp"

namespace fs = std::filesystem;
using namespace kestrova::remote;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Answers each request (once its header has arrived) with `reply`; closes
// afterwards unless `keep_open`.
class FakeServer {
public:
    FakeServer(QByteArray reply, bool close_after = true) : reply_(std::move(reply)), close_(close_after) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    buffer_ += s->readAll();
                    if (!buffer_.contains("\r\n\r\n") || answered_) return;
                    answered_ = true;
                    s->write(reply_);
                    if (close_) s->disconnectFromHost();
                });
            }
        });
    }
    int port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
    QByteArray reply_, buffer_;
    bool close_;
    bool answered_ = false;
};

struct Result {
    bool done = false, ok = false;
    std::string message;
};

// Runs the event loop until the transfer reports or the deadline passes.
Result run(HttpTransfer& t, const HttpRequest& req, int limit_ms = 10000) {
    Result r;
    QObject::connect(&t, &HttpTransfer::finished, [&](bool ok, const QString&, const QString& message) {
        r.done = true;
        r.ok = ok;
        r.message = message.toStdString();
    });
    t.start(req);
    QDeadlineTimer deadline(limit_ms);
    while (!r.done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return r;
}

class RemoteTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kestrova-transfer-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        target = dir / "data" / "060Co.enx";
        std::ofstream(target, std::ios::binary) << old;
    }
    void TearDown() override { fs::remove_all(dir); }

    HttpRequest request(int port, int idle_ms = 5000) const {
        HttpRequest r;
        r.host = "127.0.0.1";
        r.port = port;
        r.path = "/ensdf/ensdf2/a041_060/060Co.enx";
        r.target = target.string();
        r.idle_timeout_ms = idle_ms;
        return r;
    }
    bool part_left() const { return fs::exists(target.string() + ".part"); }

    fs::path dir, target;
    const std::string old = "the file of an earlier run\n";
};

}  // namespace

// Anything but a whole 2xx body fails, names the host, removes the part
// file and leaves the old file as it was.
TEST_F(RemoteTransfer, FailuresKeepTheOldFile) {
    struct Case {
        const char* name;
        QByteArray reply;
        bool follow;
        const char* says;
    } cases[] = {
        {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + QByteArray(3000, 'x'), true, "3000 of 5000"},
        {"error page", "HTTP/1.0 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n<html>oops</html>", true,
         "HTTP status 500"},
        {"404 without length", "HTTP/1.0 404 Not Found\r\n\r\n<html>not here</html>", true, "HTTP status 404"},
        {"redirect not followed", "HTTP/1.0 301 Moved Permanently\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n",
         false, "HTTP status 301"},
    };
    for (const auto& c : cases) {
        FakeServer server(c.reply);
        HttpTransfer t;
        HttpRequest req = request(server.port());
        req.follow_redirects = c.follow;
        const Result r = run(t, req);
        ASSERT_TRUE(r.done) << c.name;
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << c.name << ": " << r.message;
        EXPECT_NE(r.message.find("Host=\"127.0.0.1\""), std::string::npos) << c.name << ": " << r.message;
        EXPECT_EQ(slurp(target), old) << c.name;
        EXPECT_FALSE(part_left()) << c.name;
    }
}

// A whole 2xx answer whose first line begins "-ERROR" (any case) is the
// server's refusal: its first line, at most 255 characters, is the message.
TEST_F(RemoteTransfer, RefusalLineIsTheMessageAndNothingIsKept) {
    const std::string longer = "-ERROR " + std::string(300, 'z');
    const struct {
        std::string body, says;
    } cases[] = {
        {"-error: 060Co is not served here\r\nmore text\r\n", "-error: 060Co is not served here"},
        {"-ERROR\n", "-ERROR"},
        {longer + "\r\n", longer.substr(0, 255)},
    };
    for (const auto& c : cases) {
        FakeServer server("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(qsizetype(c.body.size())) +
                          "\r\n\r\n" + QByteArray::fromStdString(c.body));
        HttpTransfer t;
        const Result r = run(t, request(server.port()));
        ASSERT_TRUE(r.done) << c.says;
        EXPECT_FALSE(r.ok) << c.says;
        EXPECT_EQ(r.message, c.says);
        EXPECT_EQ(slurp(target), old) << c.says;
        EXPECT_FALSE(part_left()) << c.says;
    }
    // A file that merely mentions the word further on is a file.
    const QByteArray body = "060CO    ADOPTED LEVELS\n-ERROR is not at the start\n";
    FakeServer server("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    HttpTransfer t;
    const Result r = run(t, request(server.port()));
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(slurp(target), body.toStdString());
}

TEST_F(RemoteTransfer, ServerThatStopsAnsweringTimesOut) {
    FakeServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a little", false);
    HttpTransfer t;
    const Result r = run(t, request(server.port(), 300));
    ASSERT_TRUE(r.done);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("timed out"), std::string::npos) << r.message;
    EXPECT_EQ(slurp(target), old);
    EXPECT_FALSE(part_left());
}

// The body is stored as it came: bare LF, CR LF and a lone CR unchanged (a
// file that is not a nuclide file: those must be ENSDF text).
TEST_F(RemoteTransfer, BytesAreStoredAsReceived) {
    const QByteArray body("line one\nline two\r\nthree\rfour\n\0five", 35);
    FakeServer server("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    HttpTransfer t;
    HttpRequest req = request(server.port());
    req.path = "/ensdf/catalog0.log";
    const Result r = run(t, req);
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(slurp(target), body.toStdString());
    EXPECT_FALSE(part_left());
}

// A new transfer replaces a running one: the first is cancelled and its part
// file removed, only the second reports.
TEST_F(RemoteTransfer, NewTransferCancelsTheRunningOne) {
    FakeServer stalled("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", false);
    const QByteArray fresh = " 60CO    ADOPTED LEVELS, GAMMAS                                  new\n";
    FakeServer good("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(fresh.size()) + "\r\n\r\n" + fresh);
    HttpTransfer t;
    int reports = 0;
    QObject::connect(&t, &HttpTransfer::finished, [&] { ++reports; });
    HttpRequest first = request(stalled.port());
    first.target = (dir / "data" / "first.enx").string();
    t.start(first);
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const Result r = run(t, request(good.port()));
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(slurp(target), fresh.toStdString());
    EXPECT_FALSE(fs::exists(dir / "data" / "first.enx.part"));
    EXPECT_FALSE(fs::exists(dir / "data" / "first.enx"));
}

// The reference server's reply is bounded, and a server that stops answering
// times out. The blocking client runs beside a server thread.
TEST(RemoteLineClient, RepliesAreBoundedAndTimeOut) {
    struct Case {
        const char* name;
        QByteArray reply;
        bool close_after;
        bool ok;
        const char* says;
    } cases[] = {
        {"normal", "ERROR=0\r\n01988AB01\r\n", true, true, ""},
        {"too large", QByteArray(5000, 'x'), true, false, "larger than 4096"},
        {"silent", "ERROR=0\r\n", false, false, "stopped answering"},
    };
    for (const auto& c : cases) {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        const int port = server.serverPort();
        std::string reply, error;
        bool ok = false;
        std::atomic<bool> done{false};
        LineClientLimits limits;
        // Only the silent server is meant to run into the idle limit; the
        // others answer at once, so a loaded machine gets room.
        limits.idle_ms = c.close_after ? 5000 : 400;
        limits.max_reply = 4096;
        std::thread client([&] {
            ok = ask_line_server("127.0.0.1", port, "NSR KEYN=\"1988AB01\"", reply, error, limits);
            done = true;
        });
        QTcpSocket* peer = nullptr;
        QDeadlineTimer deadline(15000);
        while (!done && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // processEvents may have taken the connection in already, and
            // waitForNewConnection waits only for a new one.
            if (!peer && (server.hasPendingConnections() || server.waitForNewConnection(10))) {
                peer = server.nextPendingConnection();
                // Answer only after the whole request (ended by its NUL) is
                // in: a server that closed before the client had sent would
                // reset the connection and the reply could be lost on a
                // loaded machine, where the client thread may start late.
                QByteArray request;
                QDeadlineTimer in(10000);
                while (!request.contains('\0') && !in.hasExpired() &&
                       peer->state() == QAbstractSocket::ConnectedState) {
                    peer->waitForReadyRead(50);
                    request += peer->readAll();
                }
                EXPECT_TRUE(request.contains('\0')) << c.name << ": the request did not arrive";
                peer->write(c.reply);
                peer->waitForBytesWritten(1000);
                if (c.close_after) peer->disconnectFromHost();
            }
            if (peer && peer->state() == QAbstractSocket::ConnectedState) peer->waitForBytesWritten(10);
        }
        client.join();
        EXPECT_EQ(ok, c.ok) << c.name << ": " << error;
        if (c.ok)
            EXPECT_EQ(reply, c.reply.toStdString()) << c.name;
        else
            EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        delete peer;
    }
}
