// Feeds arbitrary bytes to the plain rules of transfers: received names,
// server paths, local targets, server values of the settings file, the
// success rule, the progress text and refused line-protocol replies. A received name never leaves the
// data folder, whatever the server sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/keys.hpp"
#include "remote/remote_files.hpp"

using namespace kestrova::remote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto name = received_file_name(text)) {
        if (name->empty() || *name == "." || *name == ".." || name->find_first_of("/\\") != std::string::npos ||
            name->find('\0') != std::string::npos)
            std::abort();
    }
    for (const int kind : {kDataFile, kCatalog, kAuthorList}) {
        if (const auto target = local_target(kind, "/app", text)) {
            const std::string_view dir = kind == kDataFile ? "/app/data/" : "/app/";
            const std::string_view rest = std::string_view(*target).substr(dir.size());
            if (target->compare(0, dir.size(), dir) != 0 || rest.find('/') != std::string_view::npos) std::abort();
        }
        (void)request_path(kind, text, text);
    }
    (void)AddDirStructure(text);
    (void)normalize_root(text);

    // A refused line-protocol reply is its first line, bounded.
    if (const auto line = refused_reply(text)) {
        if (line->size() > 255 || line->size() < 6 || line->find_first_of("\r\n") != std::string::npos ||
            text.compare(0, line->size(), *line) != 0)
            std::abort();
    }

    const Endpoint e = split_host_port(text, 80);
    if (e.port < 1 || e.port > 65535) std::abort();

    // The first bytes as numbers of a finished transfer.
    if (size >= 12) {
        const int status = static_cast<int>(data[0] | (data[1] << 8));
        std::int64_t length = 0, received = 0;
        for (int i = 0; i < 5; ++i) length = length << 8 | data[2 + i];
        for (int i = 0; i < 5; ++i) received = received << 8 | data[7 + i];
        if (data[1] & 0x80) length = -1;
        const Outcome o = judge_http("host", status, text.substr(12), length, received);
        if (o.ok && (status < 200 || status > 299 || (length >= 0 && length != received))) std::abort();
        if (!o.ok && o.message.find("Host=\"host\"") == std::string::npos) std::abort();
        (void)progress_text(text.substr(12), received, length, length / 3);
    }
    return 0;
}
