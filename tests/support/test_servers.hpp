#pragma once
// The servers the remote tests talk to, started on free loopback ports and
// stopped afterwards: `kestrova-cli serve` over a tree imported from real
// chain files with a reference index built from them and the exchange
// sample, and nginx (when installed) serving the same tree, with a 301
// redirect from /old/... to /....

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_support.hpp"

namespace kestrova::test {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// A loopback port nobody listens on right now.
inline int free_port() {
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

inline bool port_open(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Every file under `dir`: nothing named .part.
inline bool no_part_files(const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().extension() == ".part") return false;
    return true;
}

// Whether process `pid` still runs: a zombie nobody reaps does not.
inline bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

#ifdef KESTROVA_CLI
struct TestServers {
    std::filesystem::path dir, tree, nsr;
    pid_t serve_pid = 0;
    int serve_http = 0, serve_nsr = 0;
    std::filesystem::path nginx_conf;
    int nginx_port = 0;
    std::string problem;  // why the servers could not be set up

    // The tree of `chains` (files of the distribution, e.g. "ensdf.060")
    // under a directory named after `tag`.
    void start(const std::string& tag, const std::vector<std::string>& chains) {
        namespace fs = std::filesystem;
        const fs::path dist = shared_data() / "ensdf" / "nndc-2023-11";
        const fs::path sample = shared_data() / "nsr" / "nsr_exchange_sample_1988AB01.txt";
        std::string sources;
        for (const auto& c : chains) {
            if (!fs::exists(dist / c)) {
                problem = "the shared data are not beside the repository";
                return;
            }
            sources += " " + (dist / c).string();
        }
        if (!fs::exists(sample)) {
            problem = "the shared data are not beside the repository";
            return;
        }
        dir = fs::temp_directory_path() / ("kestrova-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        tree = dir / "tree";
        nsr = dir / "nsr";
        auto r = run_cli("import --to " + tree.string() + sources);
        if (r.status != 0) {
            problem = "import failed: " + r.out;
            return;
        }
        r = run_cli("nsr-index --out " + nsr.string() + " --ensdf" + sources + " --exchange " + sample.string());
        if (r.status != 0) {
            problem = "nsr-index failed: " + r.out;
            return;
        }
        // Our own server, on ports it picks itself.
        const fs::path out = dir / "serve.out";
        r = run_command(std::string(KESTROVA_CLI) + " serve " + tree.string() + " --http 0 --nsr 0 --nsr-dir " +
                        nsr.string() + " --reports " + (dir / "reports").string() + " --news " +
                        (dir / "news.txt").string() + " --bind 127.0.0.1 > " + out.string() + " 2>&1 & echo $!");
        serve_pid = static_cast<pid_t>(std::stol(r.out));
        for (int i = 0; i < 100 && (serve_http == 0 || serve_nsr == 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::istringstream lines(slurp(out));
            std::string word;
            int port;
            while (lines >> word >> port) {
                if (word == "http") serve_http = port;
                if (word == "nsr") serve_nsr = port;
            }
        }
        start_nginx();
    }

    // Both servers are told to stop and then waited for: nginx removes its
    // pid file and our server its files on the way out, and the directory
    // goes only once nobody writes in it any more.
    void stop() {
        namespace fs = std::filesystem;
        using namespace std::chrono_literals;
        if (serve_pid > 0) {
            ::kill(serve_pid, SIGTERM);
            for (int i = 0; i < 100 && running(serve_pid); ++i) std::this_thread::sleep_for(20ms);
        }
        serve_pid = 0;
        if (nginx_port) {
            const fs::path d = dir / "nginx";
            run_command("/usr/sbin/nginx -e " + (d / "error.log").string() + " -p " + d.string() + " -c " +
                        nginx_conf.string() + " -s stop 2>&1");
            for (int i = 0; i < 250 && fs::exists(d / "nginx.pid"); ++i) std::this_thread::sleep_for(20ms);
            nginx_port = 0;
        }
        if (dir.empty()) return;
        std::error_code ec;
        for (int i = 0; i < 50; ++i) {
            fs::remove_all(dir, ec);
            if (!ec && !fs::exists(dir)) break;
            std::this_thread::sleep_for(20ms);
        }
    }

    // The HTTP servers: our own, and nginx when it runs.
    std::vector<std::pair<std::string, int>> http_servers() const {
        std::vector<std::pair<std::string, int>> s;
        if (serve_http) s.emplace_back("serve", serve_http);
        if (nginx_port) s.emplace_back("nginx", nginx_port);
        return s;
    }

private:
    // nginx with a configuration of its own, as the current user.
    void start_nginx() {
        namespace fs = std::filesystem;
        const char* nginx = "/usr/sbin/nginx";
        if (!fs::exists(nginx)) return;
        nginx_port = free_port();
        const fs::path nd = dir / "nginx";
        fs::create_directories(nd / "tmp");
        nginx_conf = nd / "nginx.conf";
        const std::string t = tree.string(), n = nsr.string(), d = nd.string();
        spit(nginx_conf, "worker_processes 1;\npid " + d + "/nginx.pid;\nerror_log " + d +
                             "/error.log;\n"
                             "events { worker_connections 32; }\n"
                             "http {\n access_log off;\n client_body_temp_path " +
                             d + "/tmp/body;\n proxy_temp_path " + d + "/tmp/proxy;\n fastcgi_temp_path " + d +
                             "/tmp/fcgi;\n uwsgi_temp_path " + d + "/tmp/uwsgi;\n scgi_temp_path " + d +
                             "/tmp/scgi;\n server {\n  listen 127.0.0.1:" + std::to_string(nginx_port) +
                             ";\n  location = /ensdf/catalog0.log { alias " + t +
                             "/catalog.log; }\n  location /ensdf/ { alias " + t +
                             "/; }\n  location = /nsr/authors0.lis { alias " + n +
                             "/authors.lis; }\n  location /nsr/ { alias " + n +
                             "/; }\n  location /old/ { rewrite ^/old/(.*)$ /$1 permanent; }\n }\n}\n");
        const auto r = run_command(std::string(nginx) + " -e " + d + "/error.log -p " + d + " -c " +
                                   nginx_conf.string() + " 2>&1");
        for (int i = 0; i < 100 && r.status == 0 && !port_open(nginx_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (r.status != 0 || !port_open(nginx_port)) {
            nginx_port = 0;
            if (problem.empty()) problem = "nginx did not start: " + r.out;
        }
    }
};
#endif

}  // namespace kestrova::test
