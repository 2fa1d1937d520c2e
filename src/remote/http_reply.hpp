#pragma once
// The plain side of an HTTP transfer from the data server: the head of the
// reply (a reply without a status line is the server's text as it stands,
// as an old server or a line-protocol server answers), the limits a
// transfer keeps, and whether a received data file is ENSDF text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::remote {

// The request the client sends: HTTP/1.0, so the body ends with the
// connection or after Content-Length bytes, never in chunks.
std::string http_request_text(std::string_view host, int port, std::string_view path);

// The largest reply head taken.
inline constexpr std::size_t kMaxHttpHead = 64 * 1024;

struct HttpHead {
    enum class State {
        NeedMore,      // the head has not ended yet
        Complete,      // status line and header lines read; body_offset is the body's first byte
        NoStatusLine,  // the reply does not begin with "HTTP/": all of it is the body
        Malformed,     // a status line that cannot be read, or a head above kMaxHttpHead
    } state = State::NeedMore;
    int status = 0;
    std::string reason;
    std::int64_t content_length = -1;  // -1: not given
    std::string location;
    bool chunked = false;
    std::size_t body_offset = 0;
    std::string problem;  // Malformed: why
};

// Reads the head from the first bytes of a reply (all received so far).
HttpHead parse_http_head(std::string_view bytes);

// What a transfer stops at.
struct TransferLimits {
    std::int64_t max_bytes = 64ll << 20;  // the largest file taken
    int idle_ms = 30000;                  // without a byte from the server
    int deadline_ms = 300000;             // the whole transfer, redirects included
};

// The message of a transfer stopped by a limit.
std::string too_large_text(std::string_view host, std::int64_t limit);
std::string deadline_text(std::string_view host, int deadline_ms);

// Whether a server path names a data file (".enx" or ".ens", any case), whose
// contents must be ENSDF text.
bool expects_ensdf_text(std::string_view path);

// Why the first bytes of a received data file are not ENSDF text (an HTML
// page, binary bytes, lines far longer than a record, a first line that is
// no identification record), or nothing when they may be. `start` is what
// was received first (kEnsdfCheckBytes, or the whole file when shorter).
std::optional<std::string> not_ensdf_text(std::string_view start);

// How many bytes of a data file not_ensdf_text looks at.
inline constexpr std::size_t kEnsdfCheckBytes = 8192;

}  // namespace kestrova::remote
