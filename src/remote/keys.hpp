#pragma once
// The servers of the transfers, section "TCP/IP" of the settings file, and
// what a transfer of each kind reads from it: host, port and, for the HTTP
// kinds, the root directory on the server.

#include <string>
#include <string_view>

#include "common/settings.hpp"

namespace kestrova::common::key {
// The default servers: one machine of the group's own network serving both
// protocols (`kestrova-cli serve`). A value is a dotted address or a host
// name, optionally followed by ":PORT".
inline constexpr std::string_view kDefaultServer = "localhost";
inline constexpr Key NSRServer{"TCP/IP", "NSRServer", kDefaultServer};
inline constexpr Key NSRPort{"TCP/IP", "NSRPort", "6023"};
inline constexpr Key GetNewsServer{"TCP/IP", "GetNewsServer", kDefaultServer};
inline constexpr Key HTTPServer{"TCP/IP", "HTTPServer", kDefaultServer};
// Absent: "/" for another server than the default one, else kDefaultRootDir.
inline constexpr Key HTTPRootDir{"TCP/IP", "HTTPRootDir", ""};
inline constexpr Key VerboseErrors{"TCP/IP", "VerboseErrors", "no"};
}  // namespace kestrova::common::key

namespace kestrova::remote {

// The root directory that belongs to the default data server.
inline constexpr std::string_view kDefaultRootDir = "/";
// The port of the news and bug-report server and of the HTTP kinds.
inline constexpr int kLinePort = 6023;
inline constexpr int kHttpPort = 80;

struct Endpoint {
    std::string host;
    int port = 0;
    std::string root;  // HTTP kinds: "HTTPRootDir" without its trailing "/" or "\"
};

// "host" or "host:port"; a port that is no number from 1 to 65535 leaves
// `port` at the given default. A bracketed IPv6 address keeps its colons.
Endpoint split_host_port(std::string_view value, int default_port);

// The server of a transfer kind as the settings file gives it now.
Endpoint endpoint(const common::Settings& settings, int kind);

}  // namespace kestrova::remote
