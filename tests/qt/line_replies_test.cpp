// Replies of the line protocol that refuse the request: a first line
// beginning with "-ERROR" is the server's message, never data, for the
// viewer's reference queries and for kestrova-cli refs and authors.

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "nsr/qt/reference_window.hpp"
#include "qt_test_support.hpp"
#include "shell/app_core.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/reference_frame.hpp"
#include "test_support.hpp"

namespace kestrova::qttest {
namespace {

namespace fs = std::filesystem;
using namespace kestrova::shell;
using namespace kestrova::shell::qt;

// A line server on its own thread (the viewer's line client blocks): takes
// one request up to its NUL and answers it with `reply`.
class ScriptedLineServer {
public:
    explicit ScriptedLineServer(QByteArray reply) {
        std::promise<int> port;
        std::future<int> listening = port.get_future();
        thread_ = std::thread([this, reply, p = std::move(port)]() mutable {
            QTcpServer server;
            p.set_value(server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0);
            if (!server.waitForNewConnection(20000)) return;
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            QDeadlineTimer deadline(10000);
            while (!request_.contains('\0') && !deadline.hasExpired() &&
                   s->state() == QAbstractSocket::ConnectedState) {
                s->waitForReadyRead(50);
                request_ += s->readAll();
            }
            s->write(reply);
            s->waitForBytesWritten(5000);
            s->disconnectFromHost();
            if (s->state() != QAbstractSocket::UnconnectedState) s->waitForDisconnected(5000);
        });
        port_ = listening.get();
    }
    ~ScriptedLineServer() {
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    // The request received, once the server is done.
    QByteArray finish() {
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    std::thread thread_;
    int port_ = 0;
    QByteArray request_;
};

// A reference server that refuses the query ("-ERROR...") gets its line
// shown under "Error in request."; the reply is neither listed nor kept as
// the file of the last query, even where later lines look like data.
TEST(RemoteLineReplies, RefusedReferenceQueryIsAMessage) {
    TempDir home;
    RecordingPresenter presenter;
    ScriptedLineServer server("-ERROR unknown keynumber format\r\nERROR=0\r\n01988AB01\r\n");
    ASSERT_NE(server.port(), 0);
    write_file(home / "kestrova.ini", "[NSR DATABASE]\nUseInternetNSR=yes\n[TCP/IP]\nNSRServer=127.0.0.1\nNSRPort=" +
                                          std::to_string(server.port()) + "\n");
    AppCore core(home.str());
    core.init_global(std::time(nullptr));
    MainWindow window(core, presenter);
    window.show_initial();
    window.references().show_keyref("1988AB01");
    const QByteArray request = server.finish();
    EXPECT_TRUE(request.startsWith("NSR KEYN=")) << request.toStdString();
    ASSERT_EQ(presenter.shown.size(), 1u) << ::testing::PrintToString(presenter.lines());
    EXPECT_EQ(presenter.shown[0].caption, "Error in request.");
    EXPECT_EQ(presenter.shown[0].text, "-ERROR unknown keynumber format");
    ASSERT_NE(window.references().window(), nullptr);
    EXPECT_TRUE(window.references().window()->listing().texts.empty());
    EXPECT_FALSE(fs::exists(home / "nsr.tmp"));
    window.close();
}

// kestrova-cli refs and authors print the refusal and fail; nothing of the
// reply reaches the output as entries.
TEST(RemoteLineReplies, CliRefusalsAreFailures) {
    const struct {
        const char* args;
        int status;
    } cases[] = {
        {"refs 1988AB01 --json --server", 2},
        {"refs 1988AB01 --server", 2},
        {"authors abzo --years 1985-1990 --json --server", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ScriptedLineServer server("-ERROR the reference files are being rebuilt\r\nERROR=0\r\n01988AB01\r\n");
        ASSERT_NE(server.port(), 0);
        const auto r = kestrova::test::run_cli(std::string(c.args) + " 127.0.0.1:" + std::to_string(server.port()));
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find("the server answered: -ERROR the reference files are being rebuilt"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("1988AB01\""), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("01988AB01"), std::string::npos) << r.out;
        server.finish();
    }
}

}  // namespace
}  // namespace kestrova::qttest
