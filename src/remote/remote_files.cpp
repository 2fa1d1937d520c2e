/*
 * Pure string rules for transfers from the data server, with no file or network access.
 * AddDirStructure places a data file name in the server's tree. request_path and local_target give
 * the two ends of a transfer, and received_file_name checks the name a local file would take.
 * judge_http and refused_reply decide whether a finished reply counts, and progress_text formats
 * the status bar while a transfer runs. RemoteFiles clears slots instead of erasing them, so an
 * index from find stays valid after a remove.
 */
#include "remote/remote_files.hpp"

#include <algorithm>
#include <cstdio>

namespace kestrova::remote {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ASCII only: bytes outside A..Z, including those from 0x80 up, are compared as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string AddDirStructure(std::string_view name) {
    std::size_t i = 0;
    char prefix = 0;
    if (!name.empty() && (name[0] == 'p' || name[0] == 's')) {
        prefix = name[0];
        i = 1;
    }
    std::size_t j = i;
    int A = 0;
    while (j < name.size() && is_digit(name[j]) && j - i < 3) A = A * 10 + (name[j++] - '0');
    // No digits, or a mass of zero, leaves the name as it is.
    if (j == i || A < 1) return std::string(name);
    const std::string rest(name.substr(j));
    // Masses come in groups of twenty (141 gives 141..160, 60 gives 41..60); from mass 241 on,
    // every mass falls in the one last group 241..272.
    const int lo = (A - 1) / 20 < 12 ? 20 * ((A - 1) / 20) + 1 : 241;
    const int hi = (A + 19) / 20 < 13 ? 20 * ((A + 19) / 20) : 272;
    char buf[64];
    if (prefix == 's')
        std::snprintf(buf, sizeof buf, "sensdf2/s%3.3d", A);
    else if (prefix == 'p')
        std::snprintf(buf, sizeof buf, "pensdf2/p%3.3d_%3.3d/p%3.3d", lo, hi, A);
    else
        std::snprintf(buf, sizeof buf, "ensdf2/a%3.3d_%3.3d/%3.3d", lo, hi, A);
    return buf + rest;
}

std::optional<std::string> received_file_name(std::string_view remote) {
    const std::size_t slash = remote.find_last_of("/\\");
    const std::string_view last = slash == std::string_view::npos ? remote : remote.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    // The NUL test covers the whole remote name, but the control-character test covers only its
    // last part; bytes from 0x80 up pass.
    if (remote.find('\0') != std::string_view::npos) return std::nullopt;
    for (char c : last)
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    return std::string(last);
}

std::string normalize_root(std::string_view root) {
    std::string r(root);
    for (auto& c : r)
        if (c == '\\') c = '/';
    // Only one trailing separator is dropped, so "/" becomes empty and the request path then
    // begins with "/ensdf/".
    if (!r.empty() && r.back() == '/') r.pop_back();
    return r;
}

std::string request_path(int kind, std::string_view root, std::string_view remote) {
    const std::string r = normalize_root(root);
    return r + (kind == kAuthorList ? "/nsr/" : "/ensdf/") + std::string(remote);
}

std::optional<std::string> local_target(int kind, std::string_view app_dir, std::string_view remote) {
    const std::string dir(app_dir);
    // These three kinds write to fixed names and ignore `remote`, so they are never refused.
    switch (kind) {
    case kReferenceQuery: return dir + "/nsr.tmp";
    case kNews: return dir + "/news.txt";
    case kBugReport: return dir + "/response.txt";
    default: break;
    }
    const auto name = received_file_name(remote);
    if (!name) return std::nullopt;
    if (kind == kDataFile) return dir + "/data/" + *name;
    return dir + "/" + *name;
}

std::string part_path(std::string_view target) { return std::string(target) + ".part"; }

Outcome judge_http(std::string_view host, int status, std::string_view reason, std::int64_t content_length,
                   std::int64_t received) {
    Outcome o;
    const std::string where = "Host=\"" + std::string(host) + "\"";
    if (status < 200 || status > 299) {
        o.message = status == 0 ? "No HTTP reply. " + where
                                : "HTTP status " + std::to_string(status) + (reason.empty() ? "" : " ") +
                                      std::string(reason) + ". " + where;
        return o;
    }
    // A negative content_length means the server gave none, and then any byte count is accepted.
    if (content_length >= 0 && received != content_length) {
        o.message = "Transfer incomplete: " + std::to_string(received) + " of " + std::to_string(content_length) +
                    " bytes received. " + where;
        return o;
    }
    o.ok = true;
    return o;
}

std::string progress_text(std::string_view name, std::int64_t received, std::int64_t total, std::int64_t elapsed_ms) {
    const std::string file(name);
    char buf[160];
    if (total <= 0) {
        std::snprintf(buf, sizeof buf, "\"%.100s\" %lld bytes transferred ", file.c_str(),
                      static_cast<long long>(received));
        return "Receiving file " + std::string(buf);
    }
    const long long percent = received * 100 / total;
    long long left = 0;  // seconds
    // The time so far is scaled by bytes left per byte received and rounded up to whole seconds.
    // Example: 500 of 2000 bytes after 10000 ms gives (10000*1500/500+999)/1000 = 30, shown as 25%
    // with "00:30". Shows zero when nothing or everything has arrived.
    if (received > 0 && total > received) left = (elapsed_ms * (total - received) / received + 999) / 1000;
    const long long h = left / 3600, m = left / 60 % 60, sec = left % 60;
    if (h > 0)
        std::snprintf(buf, sizeof buf,
                      "\"%.100s\" %lld bytes %02lld%% transferred; remaining time %02lld:%02lld:%02lld", file.c_str(),
                      static_cast<long long>(received), percent, h, m, sec);
    else
        std::snprintf(buf, sizeof buf, "\"%.100s\" %lld bytes %02lld%% transferred; remaining time %02lld:%02lld",
                      file.c_str(), static_cast<long long>(received), percent, m, sec);
    return "Receiving file " + std::string(buf);
}

std::optional<std::string> refused_reply(std::string_view reply) {
    constexpr std::string_view kMark = "-error";
    if (reply.size() < kMark.size()) return std::nullopt;
    for (std::size_t i = 0; i < kMark.size(); ++i)
        if (lower(reply[i]) != kMark[i]) return std::nullopt;
    // find_first_of gives npos when there is no line end; min clamps it to the reply's length.
    std::string_view line = reply.substr(0, std::min(reply.find_first_of("\r\n"), reply.size()));
    return std::string(line.substr(0, 255));
}

void RemoteFiles::add(std::string path) {
    // The tracked capacity grows in steps of 20 and reserve keeps the vector at least that large,
    // so capacity() reads 20, 40 and so on.
    if (slots_.size() == capacity_) capacity_ += 20;
    slots_.reserve(capacity_);
    slots_.push_back(std::move(path));
}

int RemoteFiles::find(std::string_view path) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const std::string& s = slots_[i];
        // Cleared slots are skipped, so an empty path is never found.
        if (s.empty() || s.size() != path.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < s.size() && same; ++k) same = lower(s[k]) == lower(path[k]);
        if (same) return static_cast<int>(i);
    }
    return -1;
}

void RemoteFiles::remove(int index) {
    // The slot is cleared, not erased, so later indexes and count() stay unchanged; an index out
    // of range does nothing.
    if (index >= 0 && index < count()) slots_[static_cast<std::size_t>(index)].clear();
}

}  // namespace kestrova::remote
