// The viewer's remote data and references, as a user meets them, against
// kestrova-cli serve (and nginx serving the same imported tree, also through
// a 301 redirect): "Select Nucleus" on the Internet source fetches the
// catalog and then the nuclide's file, the level scheme opens, and at exit
// the question whether to keep the received file is answered by the test;
// failed transfers give their message and leave no part file and no damaged
// file. The reference window shows a data set's keynumbers and a typed one,
// locally and through the reference server; the author search finds an
// author by prefix and years; a bug report is sent and the news are asked
// for on the line protocol.

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "ensdf/ensdf.hpp"
#include "ensdf/qt/nuclide_list_window.hpp"
#include "nsr/qt/author_search_dialog.hpp"
#include "nsr/qt/reference_window.hpp"
#include "qt_test_support.hpp"
#include "remote/remote_files.hpp"
#include "shell/app_core.hpp"
#include "shell/commands.hpp"
#include "shell/messages.hpp"
#include "shell/qt/editor_view.hpp"
#include "shell/qt/internet_source.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/reference_frame.hpp"
#include "shell/qt/views.hpp"
#include "test_servers.hpp"

namespace kestrova::qttest {
namespace {

namespace fs = std::filesystem;
using namespace kestrova::shell;
using namespace kestrova::shell::qt;
namespace cmd = kestrova::shell::cmd;
using kestrova::test::no_part_files;
using kestrova::test::slurp;

kestrova::test::TestServers* servers = nullptr;

// A server that answers every request with `reply` and closes.
class CannedServer : public QObject {
public:
    explicit CannedServer(QByteArray reply) : reply_(std::move(reply)) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    s->write(reply_);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    int port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
    QByteArray reply_;
};

class RemoteViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        servers = new kestrova::test::TestServers;
        servers->start("internet", {"ensdf.060"});
    }
    static void TearDownTestSuite() {
        servers->stop();
        delete servers;
        servers = nullptr;
    }
    void SetUp() override {
        if (!servers->problem.empty() && servers->serve_http == 0) GTEST_SKIP() << servers->problem;
        ASSERT_NE(servers->serve_http, 0) << "kestrova-cli serve did not start";
    }
    void TearDown() override {
        if (window) {
            window->close();
            settle();
            window.reset();
        }
        core.reset();
    }

    // The viewer on the Internet source of 127.0.0.1:`port` under `root`.
    void start(int port, const std::string& root = "/") {
        write_file(home / "kestrova.ini", "[ENSDF DATABASE]\nUseInternetDB=yes\n[TCP/IP]\nHTTPServer=127.0.0.1:" +
                                              std::to_string(port) + "\nHTTPRootDir=" + root + "\n");
        start_with_ini();
    }
    // The viewer with the references local (from the index of the served
    // chain) or from the reference server; the data server is ours.
    void start_references(bool internet) {
        write_file(home / "kestrova.ini",
                   "[NSR DATABASE]\nUseInternetNSR=" + std::string(internet ? "yes" : "no") +
                       "\nNSRDir=" + servers->nsr.string() +
                       "\n[TCP/IP]\nNSRServer=127.0.0.1\nNSRPort=" + std::to_string(servers->serve_nsr) +
                       "\nGetNewsServer=127.0.0.1:" + std::to_string(servers->serve_nsr) +
                       "\nHTTPServer=127.0.0.1:" + std::to_string(servers->serve_http) + "\n");
        start_with_ini();
    }
    void start_with_ini() {
        core = std::make_unique<AppCore>(home.str());
        core->init_global(std::time(nullptr));
        window = std::make_unique<MainWindow>(*core, presenter);
        window->show_initial();
        window->internet().set_idle_timeout(5000);
    }

    // Select Nucleus: the catalog arrives and the nuclide list shows.
    bool select_nucleus() {
        window->command(cmd::SelectNucleus);
        return wait_until([&] { return window->nuclide_window() && window->nuclide_window()->isVisible(); });
    }

    std::string data_file() const { return home / "data/060Co.enx"; }
    std::string served_file() const { return (servers->tree / "ensdf2/a041_060/060Co.enx").string(); }

    TempDir home;
    RecordingPresenter presenter;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<MainWindow> window;
};

TEST_F(RemoteViewer, SelectNucleusFetchesCatalogAndFileOpensItAndAsksAtExit) {
    struct Case {
        std::string server;
        int port;
        std::string root;
        Answer keep;
    };
    std::vector<Case> cases;
    for (const auto& [name, port] : servers->http_servers()) cases.push_back({name, port, "/", Answer::Yes});
    if (servers->nginx_port)
        cases.push_back({"nginx through a 301 redirect", servers->nginx_port, "/old", Answer::No});
    else
        std::cerr << "nginx is not installed or did not start; only our server is tried\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        fs::remove_all(home.str() + "/data");
        fs::remove(home / "catalog0.log");
        presenter.asked.clear();
        presenter.shown.clear();
        start(c.port, c.root);
        // The transfer's progress (the view opened afterwards writes its own status).
        QString receiving;
        QObject::connect(window->statusBar(), &QStatusBar::messageChanged, [&](const QString& m) {
            if (m.startsWith("Receiving file")) receiving = m;
        });
        ASSERT_TRUE(select_nucleus()) << ::testing::PrintToString(presenter.lines());
        EXPECT_EQ(slurp(home / "catalog0.log"), slurp(servers->tree / "catalog.log"));
        emit window->nuclide_window()->chosen(60, 27, 0);
        ASSERT_TRUE(wait_until([&] { return !window->views().empty(); }))
            << ::testing::PrintToString(presenter.lines());
        EXPECT_TRUE(receiving.startsWith("Receiving file \"060Co.enx\"")) << receiving.toStdString();
        ViewBase* v = window->views().front();
        EXPECT_EQ(v->kind(), ViewKind::LevelScheme);
        EXPECT_EQ(v->document().path(), data_file());
        EXPECT_EQ(slurp(data_file()), slurp(served_file()));
        EXPECT_TRUE(no_part_files(home.str()));

        // Chosen again while open: the open file is not fetched again.
        emit window->nuclide_window()->chosen(60, 27, 0);
        EXPECT_FALSE(window->internet().running());
        settle();
        EXPECT_EQ(window->views().size(), 1u);

        presenter.answers = {c.keep};
        window->close();
        settle();
        ASSERT_EQ(presenter.asked.size(), 1u);
        EXPECT_EQ(presenter.asked[0].caption, data_file());
        EXPECT_EQ(presenter.asked[0].text, std::string(text::kKeepReceived));
        EXPECT_EQ(fs::exists(data_file()), c.keep == Answer::Yes);
        EXPECT_TRUE(presenter.shown.empty()) << ::testing::PrintToString(presenter.lines());
        window.reset();
        core.reset();
    }
}

// A 404, a short body and a refused connection: the message names the host,
// no part file stays, and the file kept from an earlier run is untouched. A
// whole answer that is the server's "-ERROR" line is its message, shown as
// it came, and is not opened either.
TEST_F(RemoteViewer, FailedTransfersKeepTheOldFileAndSaySo) {
    // It announces 5000 bytes and sends 3000.
    CannedServer short_body("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + QByteArray(3000, 'x'));
    // A whole reply whose first line is the server's refusal.
    CannedServer refusal("HTTP/1.0 200 OK\r\nContent-Length: 32\r\n\r\n-Error: no such nuclide: 060Co\r\n");
    struct Case {
        std::string name;
        int port;
        std::string root;
        const char* says;
        std::string caption = "Kestrova - Network Error";
    };
    std::vector<Case> cases;
    for (const auto& [name, port] : servers->http_servers()) cases.push_back({name, port, "/missing", "404"});
    cases.push_back({"short body", short_body.port(), "/", "3000"});
    cases.push_back({"refused", kestrova::test::free_port(), "/", "refused"});
    cases.push_back({"-ERROR answer", refusal.port(), "/", "-Error: no such nuclide: 060Co", "Error in request."});
    const std::string old = "kept from an earlier run\n";
    start(servers->serve_http);
    ASSERT_TRUE(select_nucleus());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(data_file(), old);
        presenter.shown.clear();
        write_file(home / "kestrova.ini", "[ENSDF DATABASE]\nUseInternetDB=yes\n[TCP/IP]\nHTTPServer=127.0.0.1:" +
                                              std::to_string(c.port) + "\nHTTPRootDir=" + c.root + "\n");
        emit window->nuclide_window()->chosen(60, 27, 0);
        ASSERT_TRUE(wait_until([&] { return !presenter.shown.empty(); }));
        EXPECT_TRUE(window->views().empty());
        EXPECT_EQ(presenter.shown[0].caption, c.caption);
        EXPECT_NE(presenter.shown[0].text.find(c.says), std::string::npos) << presenter.shown[0].text;
        if (c.caption == "Kestrova - Network Error")
            EXPECT_NE(presenter.shown[0].text.find("Host=\"127.0.0.1\""), std::string::npos) << presenter.shown[0].text;
        else  // the server's own line, as it came
            EXPECT_EQ(presenter.shown[0].text, c.says);
        EXPECT_EQ(slurp(data_file()), old);
        EXPECT_TRUE(no_part_files(home.str()));
    }
    // Nothing was received in this run: nothing to ask at exit.
    window->close();
    settle();
    EXPECT_TRUE(presenter.asked.empty());
}

// The entries of a listing by keynumber, and the keys reported missing.
std::multiset<std::string> entries(const nsr::Listing& l) {
    std::multiset<std::string> out;
    std::string entry;
    for (const auto& t : l.texts) {
        if (t.rfind("-----", 0) == 0) {
            out.insert(entry);
            entry.clear();
        } else {
            entry += t + "\n";
        }
    }
    if (!entry.empty()) out.insert(entry);
    return out;
}

// The data set's keynumbers from the level scheme and from the table: the
// list first, then the reference window with an entry for each, labels in
// bold; the same entries through the reference server; Save As writes them.
TEST_F(RemoteViewer, ReferenceWindowShowsTheDataSetsKeys) {
    std::multiset<std::string> local;
    for (const bool internet : {false, true}) {
        SCOPED_TRACE(internet ? "server" : "local");
        start_references(internet);
        window->open_by_name(served_file());
        ASSERT_EQ(window->views().size(), 1u);
        window->command(cmd::ViewTable);
        ASSERT_EQ(window->views().size(), 2u);
        for (ViewBase* v : window->views()) {
            SCOPED_TRACE(std::string(v->name()));
            auto* c = dynamic_cast<CommonView*>(v);
            ASSERT_NE(c, nullptr);
            window->focus_view(v);
            window->command(cmd::GetReference);  // the list of keynumbers
            ASSERT_NE(c->keynumber_window(), nullptr);
            window->command(cmd::GetReference);  // their entries
            nsr::qt::ReferenceWindow* refs = window->references().window();
            ASSERT_NE(refs, nullptr);
            EXPECT_TRUE(refs->isVisible());
            EXPECT_EQ(refs->windowTitle(), "Nuclear Science References");
            const std::size_t keys = c->ensdf()->nsr_keys().size();
            ASSERT_GT(keys, 0u);
            const auto found = entries(refs->listing());
            EXPECT_EQ(found.size(), keys);
            // Keys the chain cites without a reference record of its own
            // (2008KiAA) have their keynumber only.
            std::size_t with_reference = 0;
            for (const auto& e : found) {
                EXPECT_EQ(e.rfind("{BKeynumber: }", 0), 0u) << e;
                EXPECT_EQ(e.find("not found"), std::string::npos) << e;
                if (e.find("{BReference: }") != std::string::npos) ++with_reference;
            }
            EXPECT_GT(with_reference, keys / 2);
            EXPECT_NE(refs->html().indexOf("<b>Keynumber: </b>"), -1);
            if (!internet && local.empty()) local = found;
            if (internet && c->kind() == ViewKind::LevelScheme) {
                EXPECT_EQ(found, local);
            }
        }
        // Save As: each entry's marked-up text and a line feed.
        QString error;
        const std::string saved = home / "refs.txt";
        ASSERT_TRUE(window->references().window()->saveText(QString::fromStdString(saved), error))
            << error.toStdString();
        std::string expected;
        for (const auto& t : window->references().window()->listing().texts) expected += t + "\n";
        EXPECT_EQ(slurp(saved), expected);
        EXPECT_TRUE(presenter.shown.empty()) << ::testing::PrintToString(presenter.lines());
        TearDown();
    }
}

// A typed keynumber, locally and through the server.
TEST_F(RemoteViewer, TypedKeynumberIsLookedUp) {
    for (const bool internet : {false, true}) {
        SCOPED_TRACE(internet ? "server" : "local");
        start_references(internet);
        window->show_references("");
        nsr::qt::ReferenceWindow* refs = window->references().window();
        ASSERT_NE(refs, nullptr);
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                d->setTextValue("1988AB01   ");
                d->accept();
            }
        });
        refs->searchTyped();
        const auto found = entries(refs->listing());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NE(found.begin()->find("{BAuthors: }A.Abzouzi, M.S.Antony"), std::string::npos) << *found.begin();
        TearDown();
    }
}

// The author search: a prefix selects the author, the years choose the
// works; locally from "authors.lis" and, with the Internet references, from
// the fetched "authors0.lis" with the search sent to the server.
TEST_F(RemoteViewer, AuthorSearchByPrefixAndYears) {
    for (const bool internet : {false, true}) {
        SCOPED_TRACE(internet ? "server" : "local");
        presenter.shown.clear();
        presenter.asked.clear();
        start_references(internet);
        ReferenceFrame& frame = window->references();
        if (internet) {
            // The waiting box offers Cancel (answered OK here).
            EXPECT_FALSE(frame.author_search());
            ASSERT_EQ(presenter.asked.size(), 1u);
            EXPECT_EQ(presenter.asked[0].caption, "Kestrova -- NSR Author Search");
            EXPECT_EQ(presenter.asked[0].text.rfind("Waiting to do Author search.", 0), 0u);
            ASSERT_TRUE(wait_until([&] { return frame.author_dialog() && frame.author_dialog()->isVisible(); }))
                << ::testing::PrintToString(presenter.lines());
            EXPECT_EQ(slurp(home / "authors0.lis"), slurp(servers->nsr / "authors.lis"));
        } else {
            ASSERT_TRUE(frame.author_search()) << ::testing::PrintToString(presenter.lines());
        }
        nsr::qt::AuthorSearchDialog* d = frame.author_dialog();
        d->nameEdit()->setText("abzo");
        ASSERT_NE(d->names()->currentItem(), nullptr);
        EXPECT_TRUE(d->names()->currentItem()->text().startsWith("Abzouzi"))
            << d->names()->currentItem()->text().toStdString();
        struct Years {
            int from, to;
            std::size_t entries;
        };
        for (const Years y : {Years{1985, 1990, 1}, Years{1990, 2000, 0}}) {
            d->year1()->setValue(y.from);
            d->year2()->setValue(y.to);
            d->search();
            const auto found = entries(frame.window()->listing());
            ASSERT_EQ(found.size(), y.entries) << y.from;
            if (y.entries) {
                EXPECT_EQ(found.begin()->rfind("{BKeynumber: }1988Ab01", 0), 0u) << *found.begin();
            }
        }
        TearDown();
    }
}

// An author list that cannot be fetched is said, and the next search
// tries again instead of waiting for it forever.
TEST_F(RemoteViewer, AuthorListThatCannotBeFetchedIsAskedForAgain) {
    write_file(home / "kestrova.ini", "[NSR DATABASE]\nUseInternetNSR=yes\n[TCP/IP]\nHTTPServer=127.0.0.1:" +
                                          std::to_string(kestrova::test::free_port()) + "\n");
    start_with_ini();
    ReferenceFrame& frame = window->references();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        presenter.shown.clear();
        presenter.asked.clear();
        EXPECT_FALSE(frame.author_search());
        ASSERT_TRUE(wait_until([&] { return presenter.shown.size() == 1; }));
        ASSERT_EQ(presenter.asked.size(), 1u);
        EXPECT_EQ(presenter.asked[0].text.rfind("Waiting to do Author search.", 0), 0u);
        EXPECT_EQ(presenter.shown[0].caption, "Kestrova - Network Error");
        EXPECT_FALSE(fs::exists(home / "authors0.lis"));
        EXPECT_TRUE(no_part_files(home.str()));
    }
}

// "Send bug report" sends the file on the line protocol and shows the
// server's answer; a server that cannot be reached is said, the report kept.
TEST_F(RemoteViewer, ReportBugIsSentOnTheLineProtocol) {
    start_references(false);
    window->command(cmd::ReportBug);
    ASSERT_EQ(window->views().size(), 1u);
    auto* editor = dynamic_cast<EditorView*>(window->views()[0]);
    ASSERT_NE(editor, nullptr);
    editor->editor()->appendPlainText("it broke");
    presenter.answers = {Answer::Yes};
    window->command(cmd::SendBugReport);
    ASSERT_EQ(window->views().size(), 2u) << ::testing::PrintToString(presenter.lines());
    EXPECT_EQ(window->views()[1]->document().path(), home / "response.txt");
    EXPECT_NE(slurp(home / "response.txt").find("Thank you."), std::string::npos);
    std::vector<fs::path> reports;
    for (const auto& e : fs::directory_iterator(servers->dir / "reports")) reports.push_back(e.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(slurp(reports[0]).rfind("Kestrova Version ", 0), 0u);
    EXPECT_NE(slurp(reports[0]).find("it broke\r\n"), std::string::npos);

    write_file(home / "kestrova.ini",
               "[TCP/IP]\nGetNewsServer=127.0.0.1:" + std::to_string(kestrova::test::free_port()) + "\n");
    window->focus_view(editor);
    presenter.answers = {Answer::Yes};
    window->command(cmd::SendBugReport);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].caption, "Kestrova - Network Error");
    EXPECT_NE(presenter.shown[0].text.find("bugreprt.txt"), std::string::npos);
}

// "Get News" asks the news server on the line protocol and shows its answer
// from "news.txt" in the editor. A refusal ("-ERROR ...", here: the server
// has no news file yet) is the server's message: nothing is opened and an
// earlier "news.txt" stays as it was.
TEST_F(RemoteViewer, GetNewsShowsTheAnswerAndARefusalAsAMessage) {
    fs::remove(servers->dir / "news.txt");
    start_references(false);
    write_file(home / "news.txt", "old news\r\n");
    window->command(cmd::GetNews);
    ASSERT_EQ(presenter.shown.size(), 1u) << ::testing::PrintToString(presenter.lines());
    EXPECT_EQ(presenter.shown[0].caption, "Error in request.");
    EXPECT_EQ(presenter.shown[0].text, "-ERROR The news are not available on this server.");
    EXPECT_TRUE(window->views().empty());
    EXPECT_EQ(slurp(home / "news.txt"), "old news\r\n");

    const std::string news = "Kestrova news\r\nThe 2023-11 distribution is served.\r\n";
    write_file(servers->dir / "news.txt", news);
    presenter.shown.clear();
    window->command(cmd::GetNews);
    EXPECT_TRUE(presenter.shown.empty()) << ::testing::PrintToString(presenter.lines());
    ASSERT_EQ(window->views().size(), 1u);
    auto* editor = dynamic_cast<EditorView*>(window->views()[0]);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->document().path(), home / "news.txt");
    EXPECT_EQ(slurp(home / "news.txt"), news);
    EXPECT_NE(editor->editor()->toPlainText().toStdString().find("The 2023-11 distribution is served."),
              std::string::npos);
}

}  // namespace
}  // namespace kestrova::qttest
