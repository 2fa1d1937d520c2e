#include "common/ini_file.hpp"

#include "common/ascii.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace kestrova::common {

using ascii::is_blank;
using ascii::to_lower;

namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_lower(a[i]) != to_lower(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

enum class Kind { Other, Section, Key };

// One line of the text: [begin, content_end) is the line without its line
// end, [content_end, end) the line end ("\n", "\r\n", or nothing at the end
// of the text).
struct Line {
    std::size_t begin = 0, content_end = 0, end = 0;
    Kind kind = Kind::Other;
    std::string_view name;        // section or key name
    std::size_t value_begin = 0;  // key lines: first byte of the value
    std::size_t value_end = 0;    // key lines: end of the value, blanks excluded
};

// The section and key lines of the text (other lines carry nothing a reader
// or a write needs, and a file of blank lines must not cost memory).
std::vector<Line> split(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    // A byte-order mark before the first line is not part of it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    while (pos < text.size()) {
        Line l;
        l.begin = pos;
        const std::size_t nl = text.find('\n', pos);
        l.end = nl == std::string_view::npos ? text.size() : nl + 1;
        l.content_end = nl == std::string_view::npos ? text.size() : nl;
        if (l.content_end > l.begin && text[l.content_end - 1] == '\r') --l.content_end;
        pos = l.end;

        std::size_t p = l.begin;
        while (p < l.content_end && is_blank(text[p])) ++p;
        const std::string_view rest = text.substr(p, l.content_end - p);
        if (!rest.empty() && rest.front() == '[') {
            const std::size_t close = rest.find(']');
            l.kind = Kind::Section;
            l.name = trim(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else if (!rest.empty() && rest.front() != ';' && rest.front() != '#') {
            const std::size_t eq = rest.find('=');
            if (eq != std::string_view::npos) {
                l.kind = Kind::Key;
                l.name = trim(rest.substr(0, eq));
                std::size_t v = p + eq + 1;
                while (v < l.content_end && is_blank(text[v])) ++v;
                std::size_t e = l.content_end;
                while (e > v && is_blank(text[e - 1])) --e;
                l.value_begin = v;
                l.value_end = e;
            }
        }
        if (l.kind != Kind::Other) lines.push_back(l);
    }
    return lines;
}

// A value as it is read: up to a NUL, one pair of enclosing quotes (double
// or single) dropped.
std::string_view value_text(std::string_view v) {
    if (const auto nul = v.find('\0'); nul != std::string_view::npos) v = v.substr(0, nul);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// Index of the key line of `key` in `section`, or -1.
long find_key(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    bool in_section = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind == Kind::Section)
            in_section = same_name(l.name, section);
        else if (in_section && l.kind == Kind::Key && same_name(l.name, key))
            return static_cast<long>(i);
    }
    return -1;
}

bool has_any(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

const std::string_view kBreaks("\r\n\0", 3);

bool valid_section(std::string_view s) {
    return !s.empty() && trim(s).size() == s.size() && !has_any(s, kBreaks) && !has_any(s, "]");
}

bool valid_key(std::string_view k) {
    return !k.empty() && trim(k).size() == k.size() && !has_any(k, kBreaks) && !has_any(k, "=") && k.front() != ';' &&
           k.front() != '#' && k.front() != '[';
}

// Reading a whole file, telling a missing file from one that cannot be read.
enum class Load { Ok, Missing, Unreadable };

// What tells one version of the file from another.
struct Identity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtime_sec = 0, mtime_nsec = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

Identity identity_of(const struct stat& st) {
    return Identity{true,
                    st.st_dev,
                    st.st_ino,
                    st.st_size,
                    static_cast<long>(st.st_mtim.tv_sec),
                    static_cast<long>(st.st_mtim.tv_nsec)};
}

std::string too_large_text() { return "the file is larger than " + std::to_string(kMaxIniBytes >> 20) + " MB"; }

std::string errno_text(int e, const std::string& path) {
    if (e == ENOTDIR) return "a part of the path \"" + path + "\" is not a directory";
    return std::error_code(e, std::generic_category()).message();
}

Load load(const std::string& path, std::string& text, Identity& id, std::string& why) {
    text.clear();
    id = Identity{};
    if (path.empty() || path.find('\0') != std::string::npos) {
        why = "the path is not valid";
        return Load::Unreadable;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) return Load::Missing;
        why = errno_text(e, path);
        return Load::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxIniBytes) {
        why = S_ISREG(st.st_mode) ? too_large_text() : "it is not a regular file";
        ::close(fd);
        return Load::Unreadable;
    }
    id = identity_of(st);
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > kMaxIniBytes) {
            why = n < 0 ? errno_text(errno, path) : too_large_text();
            ::close(fd);
            text.clear();
            return Load::Unreadable;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Load::Ok;
}

std::string index_key(std::string_view section, std::string_view key) {
    std::string k;
    k.reserve(section.size() + key.size() + 1);
    for (char c : section) k += to_lower(c);
    k += '\n';  // no section name holds a line break
    for (char c : key) k += to_lower(c);
    return k;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a write changes: the path, or what it links to.
std::string write_target(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {  // write through a link, do not replace it
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) return resolved.string();
    }
    return path;
}

// The name stem of the temporary files written beside `target`.
std::string temporary_prefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp-"; }

// Replaces `path` by a file holding `data`: a temporary file beside it,
// flushed to disk, then renamed over it. A write-protected file is left
// alone: the rename would replace it regardless of its mode.
bool replace_file(const std::string& path, std::string_view data, std::string& why, Identity& written) {
    namespace fs = std::filesystem;
    const std::string target = write_target(path);
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        if ((mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
            why = "the file is write-protected";
            return false;
        }
    }

    const fs::path t(target);
    std::string tmpl = (t.parent_path() / (temporary_prefix(t) + "XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        why = errno_text(errno, target);
        return false;
    }
    bool ok = write_all(fd, data) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int e = ok ? 0 : errno;
    struct stat wst {};
    if (ok && ::fstat(fd, &wst) == 0) written = identity_of(wst);  // a rename keeps it
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(tmpl.c_str(), target.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        why = errno_text(e, target);
        ::unlink(tmpl.c_str());
        return false;
    }
    const std::string dir = t.parent_path().empty() ? std::string(".") : t.parent_path().string();
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);  // make the rename itself durable; failure here changes nothing
        ::close(dfd);
    }
    return true;
}

}  // namespace

std::optional<std::string> ini_lookup(std::string_view text, std::string_view section, std::string_view key) {
    const auto lines = split(text);
    const long i = find_key(lines, section, key);
    if (i < 0) return std::nullopt;
    const Line& l = lines[static_cast<std::size_t>(i)];
    return std::string(value_text(text.substr(l.value_begin, l.value_end - l.value_begin)));
}

std::optional<std::string> ini_update(std::string_view text, std::string_view section, std::string_view key,
                                      std::string_view value) {
    if (!valid_section(section) || !valid_key(key) || has_any(value, kBreaks)) return std::nullopt;
    const auto lines = split(text);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);

    if (const long i = find_key(lines, section, key); i >= 0) {
        const Line& l = lines[static_cast<std::size_t>(i)];
        out.append(text.substr(0, l.value_begin));
        out.append(value);
        out.append(text.substr(l.content_end));
        return out;
    }

    const std::size_t first_nl = text.find('\n');
    const std::string_view eol =
        (first_nl != std::string_view::npos && first_nl > 0 && text[first_nl - 1] == '\r') ? "\r\n" : "\n";
    const auto key_line = [&] { return std::string(key) + "=" + std::string(value) + std::string(eol); };

    // The line after which the key goes: the last key line of the section's
    // first occurrence, or its section line.
    long after = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Kind::Section || !same_name(lines[i].name, section)) continue;
        after = static_cast<long>(i);
        for (std::size_t j = i + 1; j < lines.size() && lines[j].kind != Kind::Section; ++j)
            if (lines[j].kind == Kind::Key) after = static_cast<long>(j);
        break;
    }
    if (after >= 0) {
        const Line& l = lines[static_cast<std::size_t>(after)];
        out.append(text.substr(0, l.end));
        if (l.end == l.content_end) out.append(eol);  // the last line of the text had no line end
        out.append(key_line());
        out.append(text.substr(l.end));
        return out;
    }

    out.append(text);
    if (!out.empty() && out.back() != '\n') out.append(eol);
    out.append("[").append(section).append("]").append(eol);
    out.append(key_line());
    return out;
}

std::optional<std::string> ini_remove(std::string_view text, std::string_view section, std::string_view key) {
    if (!valid_section(section) || !valid_key(key)) return std::nullopt;
    std::string out;
    std::size_t from = 0;
    bool in_section = false;
    for (const Line& l : split(text)) {
        if (l.kind == Kind::Section) {
            in_section = same_name(l.name, section);
        } else if (in_section && same_name(l.name, key)) {
            if (out.empty()) out.reserve(text.size());
            out.append(text.substr(from, l.begin - from));
            from = l.end;
        }
    }
    if (from == 0) return std::string(text);
    out.append(text.substr(from));
    return out;
}

struct IniFile::Cache {
    Identity id;
    std::string text;                                     // the file as parsed (or as written here)
    std::unordered_map<std::string, std::string> values;  // index_key -> value
    std::size_t parses = 0;
    // When the text was taken: a file changed in the second it was parsed
    // may change again with the same size and time, so it is trusted only
    // when it was written here or is older than its parse.
    std::time_t parsed_at = 0;
    bool written_here = false;

    bool holds(const Identity& now) const {
        return now.exists && now == id && (written_here || id.mtime_sec < parsed_at);
    }

    void index(std::string content, const Identity& of) {
        text = std::move(content);
        values.clear();
        id = of;
        parsed_at = std::time(nullptr);
        written_here = false;
        ++parses;
        std::string_view current;
        bool in_section = false;
        for (const Line& ln : split(text)) {
            if (ln.kind == Kind::Section) {
                current = ln.name;
                in_section = true;
            } else if (in_section && ln.kind == Kind::Key) {
                const std::string_view v =
                    value_text(std::string_view(text).substr(ln.value_begin, ln.value_end - ln.value_begin));
                values.try_emplace(index_key(current, ln.name), v);  // the first one counts
            }
        }
    }
};

IniFile::IniFile(std::string path) : path_(std::move(path)), cache_(std::make_unique<Cache>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(const IniFile& other) : path_(other.path_), cache_(std::make_unique<Cache>()) {}

std::string IniFile::read(std::string_view section, std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    Cache& c = *cache_;
    struct stat st {};
    Identity now;
    if (::stat(path_.c_str(), &st) == 0) now = identity_of(st);
    if (!S_ISREG(st.st_mode) || !c.holds(now)) {
        // Changed, missing or not a file: parse what is there now.
        std::string text, why;
        Identity loaded;
        if (load(path_, text, loaded, why) == Load::Ok) {
            c.index(std::move(text), loaded);
        } else {
            c.values.clear();
            c.text.clear();
            c.id = Identity{};
        }
    }
    const auto it = c.values.find(index_key(section, key));
    return it == c.values.end() ? std::string(fallback) : it->second;
}

bool IniFile::write(std::string_view section, std::string_view key, std::string_view value) const {
    const IniAssignment one{section, key, value};
    return write(std::span<const IniAssignment>(&one, 1));
}

bool IniFile::write(std::span<const IniAssignment> assignments) const {
    std::lock_guard lock(mutex_);
    last_write_error_.clear();
    Cache& c = *cache_;
    // The text in memory when the file is still the one parsed or written
    // here; otherwise what is on the disk now.
    struct stat st {};
    Identity now;
    if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) now = identity_of(st);
    if (!c.holds(now)) {
        std::string text, why;
        Identity loaded;
        const Load l = load(path_, text, loaded, why);
        if (l == Load::Unreadable) {
            last_write_error_ = why;
            return false;
        }
        if (l == Load::Ok)
            c.index(std::move(text), loaded);
        else {
            c.values.clear();
            c.text.clear();
            c.id = Identity{};
        }
    }
    // Every change applied to one copy, the file written once.
    std::optional<std::string> updated;
    for (const IniAssignment& a : assignments) {
        const std::string_view from = updated ? std::string_view(*updated) : std::string_view(c.text);
        auto next = a.remove ? ini_remove(from, a.section, a.key) : ini_update(from, a.section, a.key, a.value);
        if (!next) {
            last_write_error_ = "the name or value cannot stand on one line";
            return false;
        }
        updated = std::move(next);
    }
    if (!updated || *updated == c.text) return true;
    if (updated->size() > kMaxIniBytes) {
        last_write_error_ = too_large_text();
        return false;
    }
    Identity written;
    std::string why;
    if (!replace_file(path_, *updated, why, written)) {
        c.id = Identity{};  // read again whatever happened
        last_write_error_ = why;
        return false;
    }
    if (!written.exists) {
        c.id = Identity{};
        return true;
    }
    // The index follows the changes; the text is not parsed again.
    for (const IniAssignment& a : assignments) {
        const std::string k = index_key(a.section, a.key);
        if (a.remove)
            c.values.erase(k);
        else
            c.values[k] = std::string(value_text(a.value));
    }
    c.text = std::move(*updated);
    c.id = written;
    c.written_here = true;
    return true;
}

std::string IniFile::last_write_error() const {
    std::lock_guard lock(mutex_);
    return last_write_error_;
}

std::size_t IniFile::parse_count() const {
    std::lock_guard lock(mutex_);
    return cache_->parses;
}

std::size_t IniFile::remove_stale_temporaries(std::int64_t min_age_seconds) const {
    namespace fs = std::filesystem;
    std::vector<fs::path> targets{fs::path(path_)};
    if (const std::string t = write_target(path_); t != path_) targets.emplace_back(t);
    const auto now = fs::file_time_type::clock::now();
    std::size_t removed = 0;
    for (const fs::path& target : targets) {
        const std::string prefix = temporary_prefix(target);
        const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // mkstemp's names: the prefix and six more characters.
            if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
            std::error_code e2;
            if (!it->is_regular_file(e2) || it->is_symlink(e2)) continue;
            const auto written = fs::last_write_time(it->path(), e2);
            if (e2 || now - written < std::chrono::seconds(min_age_seconds)) continue;
            if (fs::remove(it->path(), e2)) ++removed;
        }
    }
    return removed;
}

}  // namespace kestrova::common
