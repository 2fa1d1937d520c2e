// kestrova-cli fetch and serve against hostile peers: servers on loopback,
// started by these tests, that answer without a status line, stream without
// end, trickle, or send what is no data file; and clients that fill the
// reports folder or hold connections open.

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scripted_server.hpp"
#include "test_servers.hpp"

namespace fs = std::filesystem;
using kestrova::test::no_part_files;
using kestrova::test::run_cli;
using kestrova::test::run_command;
using kestrova::test::ScriptedServer;
using kestrova::test::slurp;
using kestrova::test::spit;
using namespace std::chrono_literals;

namespace {

const std::string kOld = " 60CO    ADOPTED LEVELS, GAMMAS          kept from an earlier run\n";
const std::string kEnsdf =
    " 60CO    ADOPTED LEVELS, GAMMAS                                  14NDS    201410\n"
    " 60CO  L 0.0          5+                5.2714 Y  5                              \n";

class RemoteHostile : public ::testing::Test {
protected:
    void SetUp() override {
        app = fs::temp_directory_path() / ("kestrova-hostile-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(app);
        fs::create_directories(app / "data");
        spit(target(), kOld);
    }
    void TearDown() override { fs::remove_all(app); }

    fs::path target() const { return app / "data" / "060Co.enx"; }
    std::string fetch(int port, const std::string& options = "") const {
        return "fetch 60Co --server 127.0.0.1:" + std::to_string(port) + " --to " + app.string() + " " + options;
    }

    fs::path app;
};

std::string http_reply(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

// A server that answers with its own text and no status line: the text is
// the message, asked once.
TEST_F(RemoteHostile, ReplyWithoutStatusLineIsTheMessage) {
    ScriptedServer server(
        [](int fd, const std::string&) { ScriptedServer::send_all(fd, "-ERROR no such file 060Co.enx\r\n"); });
    const auto r = run_cli(fetch(server.port(), "--timeout 5000"));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("-ERROR no such file 060Co.enx"), std::string::npos) << r.out;
    EXPECT_EQ(server.clients(), 1);
    EXPECT_EQ(slurp(target()), kOld);
    EXPECT_TRUE(no_part_files(app));
}

// A 2xx body that is no ENSDF text (a captive portal's page, bytes of no
// text, one line of megabytes) never replaces the nuclide file.
TEST_F(RemoteHostile, ReceivedFileThatIsNoEnsdfIsRefused) {
    const struct {
        const char* name;
        std::string body;
        const char* says;  // "" when the file is taken
    } cases[] = {
        {"portal page", "<!DOCTYPE html>\n<html><head><title>Sign in to the network</title></head></html>\n",
         "HTML or XML page"},
        {"garbage",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10) +
             std::string(3000, '\x90'),
         "binary bytes"},
        {"one long line", std::string(100000, 'x'), "longer than 160 characters"},
        {"text", "Service temporarily unavailable, please come back later\n", "no ENSDF identification record"},
        {"empty", "", "it is empty"},
        {"a data file", kEnsdf, ""},
    };
    for (const auto& c : cases) {
        spit(target(), kOld);
        ScriptedServer server([&](int fd, const std::string&) { ScriptedServer::send_all(fd, http_reply(c.body)); });
        const auto r = run_cli(fetch(server.port(), "--timeout 5000"));
        if (*c.says == 0) {
            EXPECT_EQ(r.status, 0) << c.name << ": " << r.out;
            EXPECT_EQ(slurp(target()), c.body) << c.name;
            continue;
        }
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find("is not ENSDF text"), std::string::npos) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << ": " << r.out;
        EXPECT_EQ(slurp(target()), kOld) << c.name;
        EXPECT_TRUE(no_part_files(app)) << c.name;
    }
}

// A body without end stops at the size limit; a server that trickles a byte
// at a time within the idle limit stops at the deadline. Either way the
// message names the cause and nothing is left.
TEST_F(RemoteHostile, EndlessAndTricklingServersStop) {
    std::atomic<long long> sent{0};
    ScriptedServer endless([&](int fd, const std::string&) {
        if (!ScriptedServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + kEnsdf))
            return;
        std::string lines(64 * 81, ' ');
        for (std::size_t i = 80; i < lines.size(); i += 81) lines[i] = '\n';
        const auto until = std::chrono::steady_clock::now() + 20s;
        // At most 256 MiB: far past the limit the client is given.
        while (sent < (256ll << 20) && std::chrono::steady_clock::now() < until) {
            if (!ScriptedServer::send_all(fd, lines)) break;
            sent += static_cast<long long>(lines.size());
        }
    });
    auto r = run_cli(fetch(endless.port(), "--max-bytes 2000000"));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("larger than 2000000 bytes"), std::string::npos) << r.out;
    EXPECT_LT(sent.load(), 64ll << 20);
    EXPECT_EQ(slurp(target()), kOld);
    EXPECT_TRUE(no_part_files(app));

    ScriptedServer trickle([](int fd, const std::string&) {
        if (!ScriptedServer::send_all(fd, "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n")) return;
        for (int i = 0; i < 100; ++i) {  // 20 s at most
            if (!ScriptedServer::send_all(fd, " ")) return;
            std::this_thread::sleep_for(200ms);
        }
    });
    const auto t0 = std::chrono::steady_clock::now();
    r = run_cli(fetch(trickle.port(), "--timeout 1500 --deadline 2000"));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 15s);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("took longer than 2 s"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(target()), kOld);
    EXPECT_TRUE(no_part_files(app));
}

// A fetch stopped from outside leaves no part file.
TEST_F(RemoteHostile, StoppedFetchLeavesNoPartFile) {
    ScriptedServer stall([](int fd, const std::string&) {
        if (!ScriptedServer::send_all(fd, "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + kEnsdf)) return;
        for (int i = 0; i < 100; ++i) {  // a blank now and then, 10 s at most
            std::this_thread::sleep_for(100ms);
            if (!ScriptedServer::send_all(fd, " ")) return;
        }
    });
    for (int sig : {SIGTERM, SIGINT}) {
        const auto r = run_command(std::string(KESTROVA_CLI) + " " + fetch(stall.port()) + " > " +
                                   (app / "out.txt").string() + " 2>&1 & echo $!");
        const pid_t pid = static_cast<pid_t>(std::stol(r.out));
        const fs::path part = target().string() + ".part";
        for (int i = 0; i < 200 && !fs::exists(part); ++i) std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(part)) << "the fetch did not start";
        std::this_thread::sleep_for(200ms);
        ::kill(pid, sig);
        for (int i = 0; i < 250 && kestrova::test::running(pid); ++i) std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(kestrova::test::running(pid));
        EXPECT_FALSE(fs::exists(part)) << sig;
        EXPECT_EQ(slurp(target()), kOld);
    }
}

namespace {

// One line-protocol exchange with the reference port: the reply, or "" when
// the server closed without one.
std::string ask(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ScriptedServer::send_all(fd, request)) {
        char buf[4096];
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            reply.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

// `kestrova-cli serve` of an empty tree on free ports, stopped at the end.
struct Serve {
    pid_t pid = 0;
    int http = 0, nsr = 0;
    explicit Serve(const fs::path& dir, const fs::path& reports) {
        fs::create_directories(dir / "tree");
        fs::create_directories(dir / "nsr");
        const fs::path out = dir / ("serve-" + std::to_string(::time(nullptr)) + "-" + std::to_string(counter()++));
        const auto r = run_command(std::string(KESTROVA_CLI) + " serve " + (dir / "tree").string() +
                                   " --http 0 --nsr 0 --nsr-dir " + (dir / "nsr").string() + " --reports " +
                                   reports.string() + " --bind 127.0.0.1 > " + out.string() + " 2>&1 & echo $!");
        pid = static_cast<pid_t>(std::stol(r.out));
        for (int i = 0; i < 200 && (http == 0 || nsr == 0); ++i) {
            std::this_thread::sleep_for(25ms);
            std::istringstream lines(slurp(out));
            std::string word;
            int port;
            while (lines >> word >> port) (word == "http" ? http : nsr) = port;
        }
    }
    ~Serve() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && kestrova::test::running(pid); ++i) std::this_thread::sleep_for(20ms);
    }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

std::size_t files_in(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST_F(RemoteHostile, ServeRefusesAFolderThatIsNotThere) {
    const auto r = run_cli("serve " + (app / "no-such-tree").string() + " --http 0 --bind 127.0.0.1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("is not a folder"), std::string::npos) << r.out;
    fs::create_directories(app / "tree");
    const auto n = run_cli("serve " + (app / "tree").string() + " --http 0 --nsr 0 --nsr-dir " +
                           (app / "no-such-nsr").string() + " --bind 127.0.0.1");
    EXPECT_EQ(n.status, 1) << n.out;
}

// Two servers on one reports folder, each taking reports within the same
// second: every report is kept under a name of its own; one client's
// reports stop at its quota.
TEST_F(RemoteHostile, ReportsKeepTheirNamesAndAQuota) {
    const fs::path reports = app / "reports";
    {
        Serve a(app / "a", reports), b(app / "b", reports);
        ASSERT_NE(a.nsr, 0);
        ASSERT_NE(b.nsr, 0);
        for (int i = 0; i < 3; ++i) {
            for (const Serve* s : {&a, &b}) {
                const std::string reply =
                    ask(s->nsr, "Kestrova Version 2.23\nreport " + std::to_string(i) + std::string(1, '\0'));
                EXPECT_NE(reply.find("Your report was received"), std::string::npos) << reply;
            }
        }
        EXPECT_EQ(files_in(reports), 6u);
        std::set<std::string> texts;
        for (const auto& e : fs::directory_iterator(reports)) texts.insert(slurp(e.path()));
        EXPECT_EQ(texts.size(), 3u);  // each text twice, from either server

        // One client: ten reports, then the server says no.
        int taken = 3;
        std::string reply;
        for (int i = 0; i < 12; ++i) {
            reply = ask(a.nsr, "Kestrova Version 2.23\nmore " + std::to_string(i) + std::string(1, '\0'));
            if (reply.find("Your report was received") != std::string::npos) ++taken;
        }
        EXPECT_EQ(taken, 10);
        EXPECT_NE(reply.find("Too many reports"), std::string::npos) << reply;
        EXPECT_EQ(files_in(reports), 13u);
    }
}

// Clients that hold a connection with a byte now and then: more than a few
// from one address are closed at once, the rest when their request head is
// not in after a few seconds, and the server answers again.
TEST_F(RemoteHostile, SlowClientsAreClosed) {
    Serve s(app / "s", app / "reports");
    ASSERT_NE(s.http, 0);
    std::vector<int> fds;
    for (int i = 0; i < 40; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(s.http));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) ScriptedServer::send_all(fd, "G");
        fds.push_back(fd);
    }
    // Closed: a read sees the end (or a reset) without waiting.
    auto closed = [](int fd) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char c;
        return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
    };
    std::this_thread::sleep_for(1s);
    int open = 0;
    for (int fd : fds) open += closed(fd) ? 0 : 1;
    EXPECT_LE(open, 16);
    EXPECT_GT(open, 0);
    // A byte every half second keeps none of them past the head limit.
    for (int t = 0; t < 14; ++t) {
        for (int fd : fds) ScriptedServer::send_all(fd, "E");
        std::this_thread::sleep_for(500ms);
    }
    open = 0;
    for (int fd : fds) open += closed(fd) ? 0 : 1;
    EXPECT_EQ(open, 0);
    for (int fd : fds) ::close(fd);
    const auto r = ask(s.http, "GET /ensdf/catalog0.log HTTP/1.0\r\n\r\n");
    EXPECT_EQ(r.rfind("HTTP/1.0 404", 0), 0u) << r;
}
