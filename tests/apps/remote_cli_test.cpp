// kestrova-cli fetch, refs and authors against the servers they talk to:
// kestrova-cli serve and nginx (when installed), each started on a free
// loopback port for these tests and stopped afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace fs = std::filesystem;
using kestrova::test::run_cli;
using kestrova::test::run_command;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// A loopback port nobody listens on right now.
int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(s);
        return 0;
    }
    ::close(s);
    return ntohs(a.sin_port);
}

bool port_open(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

struct Servers {
    fs::path dir, tree, nsr;
    pid_t serve_pid = 0;
    int serve_http = 0, serve_nsr = 0;
    fs::path nginx_conf;
    int nginx_port = 0;
    std::string problem;  // why the fixture could not be built
};

Servers* g = nullptr;

}  // namespace

class RemoteCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g = new Servers;
        const fs::path chain = kestrova::test::shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.060";
        const fs::path sample = kestrova::test::shared_data() / "nsr" / "nsr_exchange_sample_1988AB01.txt";
        if (!fs::exists(chain) || !fs::exists(sample)) {
            g->problem = "the shared data are not beside the repository";
            return;
        }
        g->dir = fs::temp_directory_path() / ("kestrova-remote-" + std::to_string(::getpid()));
        fs::remove_all(g->dir);
        fs::create_directories(g->dir);
        g->tree = g->dir / "tree";
        g->nsr = g->dir / "nsr";
        auto r = run_cli("import --to " + g->tree.string() + " " + chain.string());
        if (r.status != 0) {
            g->problem = "import failed: " + r.out;
            return;
        }
        r = run_cli("nsr-index --out " + g->nsr.string() + " --ensdf " + chain.string() + " --exchange " +
                    sample.string());
        if (r.status != 0) {
            g->problem = "nsr-index failed: " + r.out;
            return;
        }
        // Our own server, on ports it picks itself.
        const fs::path out = g->dir / "serve.out";
        r = run_command(std::string(KESTROVA_CLI) + " serve " + g->tree.string() + " --http 0 --nsr 0 --nsr-dir " +
                        g->nsr.string() + " --bind 127.0.0.1 > " + out.string() + " 2>&1 & echo $!");
        g->serve_pid = static_cast<pid_t>(std::stol(r.out));
        for (int i = 0; i < 100 && (g->serve_http == 0 || g->serve_nsr == 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::istringstream lines(slurp(out));
            std::string word;
            int port;
            while (lines >> word >> port) {
                if (word == "http") g->serve_http = port;
                if (word == "nsr") g->serve_nsr = port;
            }
        }
        // nginx with a configuration of its own, as the current user.
        const char* nginx = "/usr/sbin/nginx";
        if (!fs::exists(nginx)) return;
        g->nginx_port = free_port();
        const fs::path nd = g->dir / "nginx";
        fs::create_directories(nd / "tmp");
        g->nginx_conf = nd / "nginx.conf";
        const std::string t = g->tree.string(), n = g->nsr.string(), d = nd.string();
        spit(g->nginx_conf, "worker_processes 1;\npid " + d + "/nginx.pid;\nerror_log " + d +
                                "/error.log;\n"
                                "events { worker_connections 32; }\n"
                                "http {\n access_log off;\n client_body_temp_path " +
                                d + "/tmp/body;\n proxy_temp_path " + d + "/tmp/proxy;\n fastcgi_temp_path " + d +
                                "/tmp/fcgi;\n uwsgi_temp_path " + d +
                                "/tmp/uwsgi;\n"
                                " scgi_temp_path " +
                                d +
                                "/tmp/scgi;\n"
                                " server {\n  listen 127.0.0.1:" +
                                std::to_string(g->nginx_port) +
                                ";\n"
                                "  location = /ensdf/catalog0.log { alias " +
                                t +
                                "/catalog.log; }\n"
                                "  location /ensdf/ { alias " +
                                t +
                                "/; }\n"
                                "  location = /nsr/authors0.lis { alias " +
                                n +
                                "/authors.lis; }\n"
                                "  location /nsr/ { alias " +
                                n +
                                "/; }\n"
                                "  location /old/ { rewrite ^/old/(.*)$ /$1 permanent; }\n"
                                " }\n}\n");
        r = run_command(std::string(nginx) + " -e " + d + "/error.log -p " + d + " -c " + g->nginx_conf.string() +
                        " 2>&1");
        for (int i = 0; i < 100 && r.status == 0 && !port_open(g->nginx_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (r.status != 0 || !port_open(g->nginx_port)) {
            g->nginx_port = 0;
            g->problem = "nginx did not start: " + r.out;
        }
    }

    static void TearDownTestSuite() {
        if (g->serve_pid > 0) ::kill(g->serve_pid, SIGTERM);
        if (g->nginx_port) {
            const std::string d = (g->dir / "nginx").string();
            run_command("/usr/sbin/nginx -e " + d + "/error.log -p " + d + " -c " + g->nginx_conf.string() +
                        " -s stop 2>&1");
        }
        if (!g->dir.empty()) fs::remove_all(g->dir);
        delete g;
        g = nullptr;
    }

    void SetUp() override {
        if (!g->problem.empty() && g->serve_http == 0) GTEST_SKIP() << g->problem;
        ASSERT_NE(g->serve_http, 0) << "kestrova-cli serve did not start";
        app = g->dir / ("app-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(app);
        fs::create_directories(app / "data");
    }

    // Every file under the application directory: nothing named .part.
    static bool no_part_files(const fs::path& dir) {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".part") return false;
        return true;
    }

    // The HTTP servers under test: our own, and nginx when it runs.
    static std::vector<std::pair<std::string, int>> http_servers() {
        std::vector<std::pair<std::string, int>> s = {{"serve", g->serve_http}};
        if (g->nginx_port) s.emplace_back("nginx", g->nginx_port);
        return s;
    }

    fs::path app;
};

TEST_F(RemoteCli, FetchesNuclideAndCatalogByteForByte) {
    if (!g->nginx_port) std::cerr << "nginx is not installed or did not start; only our server is tried\n";
    for (const auto& [name, port] : http_servers()) {
        fs::remove_all(app / "data");
        const auto r =
            run_cli("fetch 60Co --catalog --server 127.0.0.1:" + std::to_string(port) + " --to " + app.string());
        ASSERT_EQ(r.status, 0) << name << ": " << r.out;
        EXPECT_EQ(slurp(app / "data" / "060Co.enx"), slurp(g->tree / "ensdf2" / "a041_060" / "060Co.enx")) << name;
        EXPECT_EQ(slurp(app / "catalog0.log"), slurp(g->tree / "catalog.log")) << name;
        EXPECT_TRUE(no_part_files(app)) << name;
    }
}

TEST_F(RemoteCli, RedirectIsFollowed) {
    if (!g->nginx_port) GTEST_SKIP() << "nginx is not installed; it serves the redirect";
    const auto r =
        run_cli("fetch 60Co --root /old --server 127.0.0.1:" + std::to_string(g->nginx_port) + " --to " + app.string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(slurp(app / "data" / "060Co.enx"), slurp(g->tree / "ensdf2" / "a041_060" / "060Co.enx"));
}

// A failed fetch names host and cause, leaves no part file and keeps the
// file an earlier run fetched.
TEST_F(RemoteCli, FailedFetchKeepsTheOldFile) {
    struct Case {
        std::string server;
        const char* says;
    };
    std::vector<Case> cases;
    for (const auto& [name, port] : http_servers())
        cases.push_back({"127.0.0.1:" + std::to_string(port), "HTTP status 404"});
    cases.push_back({"127.0.0.1:" + std::to_string(free_port()), "refused"});
    const std::string old = "kept from an earlier run\n";
    for (const auto& c : cases) {
        spit(app / "data" / "099Xx.enx", old);
        const auto r = run_cli("fetch 99Xx --timeout 5000 --server " + c.server + " --to " + app.string());
        EXPECT_EQ(r.status, 2) << c.server;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Host=\"127.0.0.1\""), std::string::npos) << r.out;
        EXPECT_EQ(slurp(app / "data" / "099Xx.enx"), old) << c.server;
        EXPECT_TRUE(no_part_files(app)) << c.server;
    }
}

TEST_F(RemoteCli, ReferencesAndAuthorsThroughTheServer) {
    const std::string server = "127.0.0.1:" + std::to_string(g->serve_nsr);
    auto r = run_cli("refs 1988AB01 1999ZZ99 --json --server " + server);
    EXPECT_EQ(r.status, 1) << r.out;
    auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["authors"], "A.Abzouzi, M.S.Antony");
    EXPECT_EQ(j[0]["reference"], "Phys.Rev. C37, 401 (1988)");
    EXPECT_EQ(j[1], (nlohmann::json{{"keynumber", "1999ZZ99"}, {"missing", true}}));

    // The same entries locally and through the server.
    const auto local = run_cli("refs 1988AB01 --json --nsr-dir " + g->nsr.string());
    EXPECT_EQ(nlohmann::json::parse(local.out)[0], j[0]);

    for (const std::string where : {"--nsr-dir " + g->nsr.string(), "--server " + server}) {
        r = run_cli("authors abzo --years 1985-1990 --json " + where);
        ASSERT_EQ(r.status, 0) << r.out;
        j = nlohmann::json::parse(r.out);
        ASSERT_EQ(j["references"].size(), 1u) << where;
        EXPECT_EQ(j["references"][0]["keynumber"], "1988AB01") << where;
        r = run_cli("authors antony --years 1990-2000 --json " + where);
        EXPECT_TRUE(nlohmann::json::parse(r.out)["references"].empty()) << where;
    }
}
