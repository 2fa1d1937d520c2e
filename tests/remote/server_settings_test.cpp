// Which server, port and root directory each transfer kind takes from the
// "TCP/IP" section of the settings file.

#include <gtest/gtest.h>

#include <string>

#include "../shell/shell_test_support.hpp"
#include "common/settings.hpp"
#include "remote/keys.hpp"
#include "remote/remote_files.hpp"

using namespace kestrova::remote;
using kestrova::shell::test::TempDir;
using kestrova::shell::test::write_file;

// Spaces are trimmed. A port that is not a number, or lies outside 1 to 65535, falls back to the
// given default of 80. A bracketed address may carry a port, and a bare address with several
// colons is taken whole as the host.
TEST(ServerSettings, HostAndPort) {
    struct Case {
        const char* value;
        const char* host;
        int port;
    } cases[] = {
        {"data.example.org", "data.example.org", 80},
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {" host:81 ", "host", 81},
        {"host:0", "host", 80},
        {"host:65536", "host", 80},
        {"host:8o", "host", 80},
        {"[::1]:8080", "::1", 8080},
        {"::1", "::1", 80},
        {"", "", 80},
    };
    for (const auto& c : cases) {
        const Endpoint e = split_host_port(c.value, 80);
        EXPECT_EQ(e.host, c.host) << c.value;
        EXPECT_EQ(e.port, c.port) << c.value;
    }
}

// With no settings the host is localhost, with port 80 for HTTP kinds and 6023 for reference
// queries and bug reports. HTTPServer serves the catalog, author list and data files. The root
// loses its trailing separator and gets forward slashes. An NSRPort that is not a number keeps
// 6023.
TEST(ServerSettings, EachKindReadsItsServer) {
    struct Case {
        const char* ini;
        int kind;
        const char* host;
        int port;
        const char* root;
    } cases[] = {
        {"", kDataFile, "localhost", 80, ""},
        {"", kReferenceQuery, "localhost", 6023, ""},
        {"", kBugReport, "localhost", 6023, ""},
        {"[TCP/IP]\nHTTPServer=ensdf.example.org\n", kCatalog, "ensdf.example.org", 80, ""},
        {"[TCP/IP]\nHTTPServer=10.0.0.2:8000\nHTTPRootDir=/data/\n", kAuthorList, "10.0.0.2", 8000, "/data"},
        {"[TCP/IP]\nHTTPRootDir=\\mirror\\\n", kDataFile, "localhost", 80, "/mirror"},
        {"[TCP/IP]\nNSRServer=nsr.example.org\nNSRPort=7000\n", kReferenceQuery, "nsr.example.org", 7000, ""},
        {"[TCP/IP]\nNSRPort=none\n", kReferenceQuery, "localhost", 6023, ""},
        {"[TCP/IP]\nGetNewsServer=news.example.org:7001\n", kNews, "news.example.org", 7001, ""},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so no settings file carries over from an earlier case.
        TempDir dir;
        write_file(dir / "kestrova.ini", c.ini);
        const kestrova::common::Settings settings(dir.str());
        const Endpoint e = endpoint(settings, c.kind);
        EXPECT_EQ(e.host, c.host) << c.ini;
        EXPECT_EQ(e.port, c.port) << c.ini;
        EXPECT_EQ(e.root, c.root) << c.ini;
    }
    // "/data/" gives request lines beginning with /data/ensdf/.
    EXPECT_EQ(request_path(kDataFile, "/data", "ensdf2/a041_060/060Co.enx"), "/data/ensdf/ensdf2/a041_060/060Co.enx");
}
