#pragma once
// Plain rules of transfers from the data server: where a data file lies in
// the server's tree, which received names are acceptable, where a transfer
// writes, when a finished transfer counts as a success, and the list of
// files received in this run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::remote {

// Transfer kinds.
enum Kind : int {
    kReferenceQuery = 0,
    kNews = -2,
    kBugReport = -1,
    kDataFile = 2,
    kCatalog = 3,
    kAuthorList = 4,
};

// The server path of a data file name ("141Ce.enx" -> "ensdf2/a141_160/141Ce.enx",
// "p60Co.enx" -> "pensdf2/p041_060/p060Co.enx", "s5H.enx" -> "sensdf2/s005H.enx").
// A name that does not begin with a mass number is returned unchanged.
std::string AddDirStructure(std::string_view name);

// The last part of a remote name (after its last "/" or "\"), or nothing
// when it is empty, ".", ".." or holds a NUL or a control character: such a
// name would leave the data folder or name no file.
std::optional<std::string> received_file_name(std::string_view remote);

// "HTTPRootDir" without a trailing "/" or "\" (a root of "/" becomes empty).
std::string normalize_root(std::string_view root);

// The request path of an HTTP kind: root + "/ensdf/" + remote for data
// files and the catalog, root + "/nsr/" + remote for the author list.
std::string request_path(int kind, std::string_view root, std::string_view remote);

// The local file of a transfer in the application directory: "nsr.tmp",
// "news.txt", "response.txt", "data/<name>", or the given name. Nothing
// when the received name is refused.
std::optional<std::string> local_target(int kind, std::string_view app_dir, std::string_view remote);

// The file a transfer receives into before it is renamed onto its target.
std::string part_path(std::string_view target);

// Whether a finished HTTP transfer succeeded: a 2xx status and, when the
// server gave a Content-Length, exactly that many bytes. Otherwise the
// message says what went wrong and names the host.
struct Outcome {
    bool ok = false;
    std::string message;
};
Outcome judge_http(std::string_view host, int status, std::string_view reason, std::int64_t content_length,
                   std::int64_t received);

// The status-bar text while receiving `name`: with an unknown total (-1)
// "Receiving file "%s" %ld bytes transferred ", otherwise the percentage and
// the remaining time, estimated from the time so far, as hours, minutes and
// seconds ("%02d:%02d:%02d"), or minutes and seconds below one hour.
std::string progress_text(std::string_view name, std::int64_t received, std::int64_t total, std::int64_t elapsed_ms);

// The first line of a reply of the line protocol (reference, news and
// bug-report server) when it begins with "-ERROR" without regard to case:
// the server refused the request, and the line is its message, never data.
// At most 255 characters, without the line end. Nothing for any other reply.
std::optional<std::string> refused_reply(std::string_view reply);
// The caption of the message that shows a refused reply.
inline constexpr std::string_view kRefusedCaption = "Error in request.";

// Files received from the data server in this run; at exit the user is asked
// whether to keep each. A removed entry leaves an empty slot.
class RemoteFiles {
public:
    void add(std::string path);
    // Index of the first entry equal to `path` without regard to case, or -1.
    int find(std::string_view path) const;
    void remove(int index);
    int count() const { return static_cast<int>(slots_.size()); }
    std::size_t capacity() const { return capacity_; }
    const std::string& at(int index) const { return slots_[static_cast<std::size_t>(index)]; }

private:
    std::vector<std::string> slots_;
    std::size_t capacity_ = 0;  // grows by 20 slots
};

}  // namespace kestrova::remote
