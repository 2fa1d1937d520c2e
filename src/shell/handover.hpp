#pragma once
// Handing file names from a second start of the program to the one already
// running.
//
// The second instance connects to the first one's local socket, sends one
// request and exits. The request carries absolute paths, so that a relative
// name on the second command line means what it meant there, not what it
// would mean in the first instance's working directory. The receiver trusts
// only what arrived whole: every name carries its own length, the count is
// checked against the names actually present, and at most kMaxPendingNames
// are taken.
//
// Request (bytes; "\n" is a line feed):
//
//     KESTROVA-OPEN 1\n          magic and format version
//     <count>\n                  number of names, decimal
//     <length>\n<name>\n         per name: its length in bytes, decimal,
//     ...                        then exactly that many bytes
//
// A name is an absolute path ("/" first), at most kMaxNameBytes bytes, with
// no NUL byte; it may hold any other byte, a line feed included.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::shell {

inline constexpr std::size_t kMaxPendingNames = 11;
inline constexpr std::size_t kMaxNameBytes = 4096;
inline constexpr std::string_view kHandoverMagic = "KESTROVA-OPEN 1\n";
// The receiver reads no more than this from one connection.
inline constexpr std::size_t kMaxHandoverBytes = 64 * 1024;

// The request for the names of a command line: each taken as
// command_line_name() does, made absolute against `cwd`; empty and
// overlong names are left out, and at most kMaxPendingNames are sent (the
// count says how many there were, so the receiver can tell the rest).
std::string encode_handover(const std::vector<std::string>& args, std::string_view cwd);

struct Handover {
    std::vector<std::string> names;  // the names that arrived whole and valid, in order
    bool well_formed = false;        // magic, count and every name as described, nothing left over
    std::size_t left_out = 0;        // names the sender had past the kMaxPendingNames it sent
};

// Never throws and never reads past the payload; a payload that is not a
// request gives no names.
Handover decode_handover(std::string_view payload);

// The name of the local socket the first instance listens on: one per user
// and application directory.
std::string instance_server_name(std::string_view app_dir);

}  // namespace kestrova::shell
