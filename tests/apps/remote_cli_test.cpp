// kestrova-cli fetch, refs and authors against the servers they talk to:
// kestrova-cli serve and nginx (when installed), each started on a free
// loopback port for these tests and stopped afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_servers.hpp"

namespace fs = std::filesystem;
using kestrova::test::free_port;
using kestrova::test::no_part_files;
using kestrova::test::run_cli;
using kestrova::test::slurp;
using kestrova::test::spit;

namespace {
// Shared by every test in the suite; it is created and started once in SetUpTestSuite and is
// stopped and deleted in TearDownTestSuite.
kestrova::test::TestServers* g = nullptr;
}  // namespace

class RemoteCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g = new kestrova::test::TestServers;
        g->start("remote", {"ensdf.060"});
    }

    static void TearDownTestSuite() {
        g->stop();
        delete g;
        // Reset to null after deletion so no dangling pointer is left between suites.
        g = nullptr;
    }

    void SetUp() override {
        // Only a start problem with no serve port skips the test; if problem is empty but
        // serve_http is still 0, the ASSERT on the next line fails the test instead.
        if (!g->problem.empty() && g->serve_http == 0) GTEST_SKIP() << g->problem;
        ASSERT_NE(g->serve_http, 0) << "kestrova-cli serve did not start";
        // Each test gets its own folder under the servers' dir, named after the test. It is wiped
        // and recreated with an empty data subfolder so files from an earlier run cannot make a
        // fetch look successful.
        app = g->dir / ("app-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(app);
        fs::create_directories(app / "data");
    }

    static std::vector<std::pair<std::string, int>> http_servers() { return g->http_servers(); }

    fs::path app;
};

TEST_F(RemoteCli, FetchesNuclideAndCatalogByteForByte) {
    if (!g->nginx_port) std::cerr << "nginx is not installed or did not start; only our server is tried\n";
    // One pass per HTTP server. The data folder is removed at the top of each pass, so a later
    // server's result cannot be the earlier server's leftover file.
    for (const auto& [name, port] : http_servers()) {
        fs::remove_all(app / "data");
        const auto r =
            run_cli("fetch 60Co --catalog --server 127.0.0.1:" + std::to_string(port) + " --to " + app.string());
        ASSERT_EQ(r.status, 0) << name << ": " << r.out;
        // The nuclide lands flat in data/, while on the server it sits under ensdf2/a041_060; the
        // catalog is saved as catalog0.log.
        EXPECT_EQ(slurp(app / "data" / "060Co.enx"), slurp(g->tree / "ensdf2" / "a041_060" / "060Co.enx")) << name;
        EXPECT_EQ(slurp(app / "catalog0.log"), slurp(g->tree / "catalog.log")) << name;
        EXPECT_TRUE(no_part_files(app)) << name;
    }
}

TEST_F(RemoteCli, RedirectIsFollowed) {
    if (!g->nginx_port) GTEST_SKIP() << "nginx is not installed; it serves the redirect";
    // Under --root /old the file is reached only through the redirect nginx serves, so identical
    // bytes show the client followed it.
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
    // Each HTTP server is asked for 99Xx and answers 404. The extra case uses a free port with
    // nothing listening, so the connection is refused.
    std::vector<Case> cases;
    for (const auto& [name, port] : http_servers())
        cases.push_back({"127.0.0.1:" + std::to_string(port), "HTTP status 404"});
    cases.push_back({"127.0.0.1:" + std::to_string(free_port()), "refused"});
    const std::string old = "kept from an earlier run\n";
    for (const auto& c : cases) {
        // The old file is rewritten before each case, so every case starts from the same content.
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
    // One key number exists and one does not. The exit status is 1, yet the JSON still lists both;
    // the missing one is printed as 1999Zz99 with missing set, though it was asked as 1999ZZ99.
    auto r = run_cli("refs 1988AB01 1999ZZ99 --json --server " + server);
    EXPECT_EQ(r.status, 1) << r.out;
    auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["authors"], "A.Abzouzi, M.S.Antony");
    EXPECT_EQ(j[0]["reference"], "Phys.Rev. C37, 401 (1988)");
    EXPECT_EQ(j[1], (nlohmann::json{{"keynumber", "1999Zz99"}, {"missing", true}}));

    // The same entries locally and through the server.
    const auto local = run_cli("refs 1988AB01 --json --nsr-dir " + g->nsr.string());
    // Only the first entry is compared, and the local run's status is not checked.
    EXPECT_EQ(nlohmann::json::parse(local.out)[0], j[0]);

    for (const std::string& where : {"--nsr-dir " + g->nsr.string(), "--server " + server}) {
        r = run_cli("authors abzo --years 1985-1990 --json " + where);
        ASSERT_EQ(r.status, 0) << r.out;
        j = nlohmann::json::parse(r.out);
        ASSERT_EQ(j["references"].size(), 1u) << where;
        EXPECT_EQ(j["references"][0]["keynumber"], "1988Ab01") << where;
        // Antony is an author of 1988Ab01, but the 1990-2000 range leaves it out, so the year
        // filter alone empties the list; this run's status is not checked.
        r = run_cli("authors antony --years 1990-2000 --json " + where);
        EXPECT_TRUE(nlohmann::json::parse(r.out)["references"].empty()) << where;
    }
}
