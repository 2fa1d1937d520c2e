// kestrova-cli fetch and serve: the data server's side and the viewer's
// transfers, from the command line.
//
//   kestrova-cli fetch NUCLIDE... --server HOST[:PORT] [--root DIR] --to APPDIR [--catalog]
//       fetches nuclide files (60Co, p60Co, s5H or a file name such as
//       060Co.enx) into APPDIR/data, and with --catalog the catalog into
//       APPDIR/catalog0.log, exactly as the viewer's Internet source does: a
//       failed transfer leaves no part file and no damaged file behind, nor
//       does a fetch stopped by SIGINT, SIGTERM or SIGHUP. A nuclide file
//       must be ENSDF text. --timeout is the idle limit, --deadline the
//       limit of each whole transfer (milliseconds), --max-bytes the
//       largest file taken. Exit status 0 when everything arrived, 2
//       otherwise.
//
//   kestrova-cli serve ROOT [--http PORT] [--nsr PORT --nsr-dir NSRDIR [--reports DIR] [--news FILE]]
//                      [--bind ADDRESS]
//       serves the database tree ROOT (an imported tree) over HTTP and
//       answers reference queries from NSRDIR; bug reports sent to the
//       reference port are kept in DIR, and "Get News" is answered with the
//       text of FILE (read at each request). Port 0 picks a free port; the
//       ports in use are printed ("http PORT", "nsr PORT") once listening.

#ifdef KESTROVA_CLI_WITH_QT

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QHostAddress>

#include "commands.hpp"
#include "remote/qt/http_transfer.hpp"
#include "remote/qt/servers.hpp"
#include "remote/remote_files.hpp"

namespace kestrova::cli {

namespace {

constexpr int kExitFailed = 2;

std::unique_ptr<QCoreApplication> core_application() {
    if (QCoreApplication::instance()) return nullptr;
    static int argc = 1;
    static char name[] = "kestrova-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

// "60Co" -> "60Co.enx"; names with an extension are kept.
std::string nuclide_file(std::string n) {
    if (n.find('.') != std::string::npos) return n;
    std::size_t i =
        (n.size() > 1 && (n[0] == 'p' || n[0] == 's') && std::isdigit(static_cast<unsigned char>(n[1]))) ? 1 : 0;
    while (i < n.size() && std::isdigit(static_cast<unsigned char>(n[i]))) ++i;
    for (std::size_t k = i; k < n.size(); ++k)
        n[k] = static_cast<char>(k == i ? std::toupper(static_cast<unsigned char>(n[k]))
                                        : std::tolower(static_cast<unsigned char>(n[k])));
    return n + ".enx";
}

struct FetchOptions {
    std::vector<std::string> nuclides;
    std::string server, root = "/", to;
    bool catalog = false;
    int timeout_ms = 30000;
    int deadline_ms = remote::TransferLimits{}.deadline_ms;
    std::int64_t max_bytes = remote::TransferLimits{}.max_bytes;
};

// The part file of the transfer under way, for the signal handler: a fetch
// stopped from outside leaves nothing behind.
char g_part_file[4096];

extern "C" void remove_part_and_stop(int sig) {
    if (g_part_file[0] != 0) ::unlink(g_part_file);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void watch_part_file(const std::string& target) {
    const std::string part = remote::part_path(target);
    if (part.size() >= sizeof g_part_file) return;
    g_part_file[0] = 0;
    std::memcpy(g_part_file, part.c_str(), part.size() + 1);
}

int run_fetch(const FetchOptions& o) {
    constexpr const char* kPrefix = "kestrova-cli fetch: ";
    auto app = core_application();
    std::string host = o.server;
    int port = 80;
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    if (host.empty() || port <= 0 || port > 65535) {
        std::fprintf(stderr, "%sbad server \"%s\"\n", kPrefix, o.server.c_str());
        return 1;
    }
    struct sigaction stop {};
    stop.sa_handler = remove_part_and_stop;
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &stop, nullptr);
    struct Job {
        int kind;
        std::string remote;
    };
    std::vector<Job> jobs;
    if (o.catalog) jobs.push_back({remote::kCatalog, "catalog0.log"});
    for (const auto& n : o.nuclides) jobs.push_back({remote::kDataFile, remote::AddDirStructure(nuclide_file(n))});
    int status = 0;
    for (const auto& j : jobs) {
        const auto target = remote::local_target(j.kind, o.to, j.remote);
        if (!target) {
            std::fprintf(stderr, "%srefused the name \"%s\"\n", kPrefix, j.remote.c_str());
            status = kExitFailed;
            continue;
        }
        remote::HttpRequest req;
        req.host = host;
        req.port = port;
        req.path = remote::request_path(j.kind, o.root, j.remote);
        req.target = *target;
        req.idle_timeout_ms = o.timeout_ms;
        req.deadline_ms = o.deadline_ms;
        req.max_bytes = o.max_bytes;
        watch_part_file(*target);
        std::string error;
        const bool fetched = remote::fetch_file(req, error);
        g_part_file[0] = 0;
        if (!fetched) {
            std::fprintf(stderr, "%s%s: %s\n", kPrefix, req.path.c_str(), error.c_str());
            status = kExitFailed;
            continue;
        }
        std::printf("%s\n", target->c_str());
    }
    return status;
}

struct ServeOptions {
    std::string root, nsr_dir, reports, news, bind = "0.0.0.0";
    int http = 8080, nsr = -1;
};

int run_serve(const ServeOptions& o) {
    constexpr const char* kPrefix = "kestrova-cli serve: ";
    auto app = core_application();
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(o.bind))) {
        std::fprintf(stderr, "%sbad address \"%s\"\n", kPrefix, o.bind.c_str());
        return 1;
    }
    if (o.nsr >= 0 && o.nsr_dir.empty()) {
        std::fprintf(stderr, "%s--nsr needs --nsr-dir\n", kPrefix);
        return 1;
    }
    if (!o.news.empty() && o.nsr < 0) {
        std::fprintf(stderr, "%s--news needs --nsr\n", kPrefix);
        return 1;
    }
    // A server of a folder that is not there would answer 404 to everything.
    std::error_code ec;
    if (!std::filesystem::is_directory(o.root, ec)) {
        std::fprintf(stderr, "%sthe database tree \"%s\" is not a folder\n", kPrefix, o.root.c_str());
        return 1;
    }
    if (!o.nsr_dir.empty() && !std::filesystem::is_directory(o.nsr_dir, ec)) {
        std::fprintf(stderr, "%sthe reference folder \"%s\" is not a folder\n", kPrefix, o.nsr_dir.c_str());
        return 1;
    }
    if (!o.reports.empty()) {
        std::filesystem::create_directories(o.reports, ec);
        if (ec || !std::filesystem::is_directory(o.reports, ec)) {
            std::fprintf(stderr, "%sthe reports folder \"%s\" cannot be made\n", kPrefix, o.reports.c_str());
            return 1;
        }
    }
    remote::DataServer data(QString::fromStdString(o.root), QString::fromStdString(o.nsr_dir));
    if (!data.listen(address, static_cast<quint16>(o.http))) {
        std::fprintf(stderr, "%sHTTP port %d: %s\n", kPrefix, o.http, data.errorString().toStdString().c_str());
        return kExitFailed;
    }
    std::printf("http %d\n", data.port());
    std::unique_ptr<remote::ReferenceServer> refs;
    if (o.nsr >= 0) {
        refs = std::make_unique<remote::ReferenceServer>(QString::fromStdString(o.nsr_dir));
        refs->set_reports_dir(QString::fromStdString(o.reports));
        refs->set_news_file(QString::fromStdString(o.news));
        if (!refs->listen(address, static_cast<quint16>(o.nsr))) {
            std::fprintf(stderr, "%sreference port %d: %s\n", kPrefix, o.nsr,
                         refs->errorString().toStdString().c_str());
            return kExitFailed;
        }
        std::printf("nsr %d\n", refs->port());
    }
    std::fflush(stdout);
    return QCoreApplication::exec();
}

}  // namespace

Command add_fetch_command(CLI::App& app) {
    auto o = std::make_shared<FetchOptions>();
    auto* sub = app.add_subcommand("fetch", "Fetch nuclide files (and the catalog) from a data server");
    sub->add_option("NUCLIDE", o->nuclides, "nuclides (60Co, p60Co, s5H) or file names");
    sub->add_option("--server", o->server, "data server HOST[:PORT]")->required();
    sub->add_option("--root", o->root, "root directory on the server (HTTPRootDir)");
    sub->add_option("--to", o->to, "application directory; files go into its data folder")->required();
    sub->add_flag("--catalog", o->catalog, "fetch the catalog as catalog0.log");
    sub->add_option("--timeout", o->timeout_ms, "milliseconds without a byte before a transfer fails")
        ->check(CLI::Range(1, 3600000));
    sub->add_option("--deadline", o->deadline_ms, "milliseconds a whole transfer may take")
        ->check(CLI::Range(1, 86400000));
    sub->add_option("--max-bytes", o->max_bytes, "the largest file taken")->check(CLI::Range(1ll, 1ll << 40));
    return {sub, [o] { return run_fetch(*o); }};
}

Command add_serve_command(CLI::App& app) {
    auto o = std::make_shared<ServeOptions>();
    auto* sub = app.add_subcommand("serve", "Serve a database tree over HTTP and reference queries");
    sub->add_option("ROOT", o->root, "database tree (as written by import)")->required();
    sub->add_option("--http", o->http, "HTTP port (0: a free one)");
    sub->add_option("--nsr", o->nsr, "reference server port (0: a free one)");
    sub->add_option("--nsr-dir", o->nsr_dir, "directory of the local reference files");
    sub->add_option("--reports", o->reports, "directory where bug reports sent to the reference port are kept");
    sub->add_option("--news", o->news, "file whose text answers \"Get News\" on the reference port");
    sub->add_option("--bind", o->bind, "address to listen on");
    return {sub, [o] { return run_serve(*o); }};
}

}  // namespace kestrova::cli

#endif  // KESTROVA_CLI_WITH_QT
