#pragma once
// One request to a server of the line protocol (reference queries, news,
// bug reports): the request text, CR LF and a zero byte go out, the reply
// is read until the server closes the connection.

#include <cstddef>
#include <string>

namespace kestrova::remote {

struct LineClientLimits {
    int connect_ms = 10000;            // to connect
    int idle_ms = 15000;               // without a byte from the server
    std::size_t max_reply = 8u << 20;  // larger replies are refused
};

// Blocking form for the command line. False with `error` naming the host
// when the connection fails, the server stops answering, or the reply is
// too large.
bool ask_line_server(const std::string& host, int port, const std::string& request, std::string& reply,
                     std::string& error, const LineClientLimits& limits = {});

}  // namespace kestrova::remote
