/*
 * Turns the TCP/IP settings into an Endpoint for a transfer kind. split_host_port reads a server
 * value with its optional port. endpoint picks the key and the default port for each kind and, for
 * the HTTP kinds, the root directory.
 */
#include "remote/keys.hpp"

#include "remote/remote_files.hpp"

namespace kestrova::remote {

namespace key = common::key;

Endpoint split_host_port(std::string_view value, int default_port) {
    Endpoint e;
    e.port = default_port;
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    std::string_view host = value;
    std::string_view port;
    // Bracketed form: "[::1]:8080" gives host "::1" and port 8080; without a closing bracket the
    // whole value, bracket included, is the host.
    if (!value.empty() && value.front() == '[') {
        const std::size_t close = value.find(']');
        if (close != std::string_view::npos) {
            host = value.substr(1, close - 1);
            if (close + 1 < value.size() && value[close + 1] == ':') port = value.substr(close + 2);
        }
    } else if (const std::size_t colon = value.rfind(':');
               colon != std::string_view::npos && value.find(':') == colon) {
        // Only a value with exactly one colon is split, so a bare IPv6 address stays whole with
        // the default port.
        host = value.substr(0, colon);
        port = value.substr(colon + 1);
    }
    e.host = std::string(host);
    // Port text of one to five digits from 1 to 65535; "host:", "host:0" and "host:99999" keep the
    // default.
    if (!port.empty() && port.size() <= 5) {
        int p = 0;
        bool digits = true;
        for (char c : port) {
            if (c < '0' || c > '9')
                digits = false;
            else
                p = p * 10 + (c - '0');
        }
        if (digits && p >= 1 && p <= 65535) e.port = p;
    }
    return e;
}

Endpoint endpoint(const common::Settings& settings, int kind) {
    switch (kind) {
    case kReferenceQuery: {
        int port = common::parse_int(settings.get(key::NSRPort));
        // A bad NSRPort falls back to kLinePort; a port written into NSRServer still overrides
        // either.
        if (port < 1 || port > 65535) port = kLinePort;
        return split_host_port(settings.get(key::NSRServer), port);
    }
    case kNews:
    case kBugReport: return split_host_port(settings.get(key::GetNewsServer), kLinePort);
    default: break;
    }
    const std::string server = settings.get(key::HTTPServer);
    Endpoint e = split_host_port(server, kHttpPort);
    // Compared with the setting as stored, so any other spelling of the default server counts as
    // another server.
    const std::string_view fallback = server == key::kDefaultServer ? kDefaultRootDir : std::string_view("/");
    e.root = normalize_root(settings.get(key::HTTPRootDir, fallback));
    return e;
}

}  // namespace kestrova::remote
