#include "common/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>

namespace kestrova::common {

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string system_text(int e) { return std::strerror(e); }

// The file a write replaces: the path, or the file a link there points to
// (through every link, relative ones from the link's folder).
std::string write_target(const std::string& path) {
    namespace fs = std::filesystem;
    // Link by link, so that a link to a file not yet there (dangling) leads
    // to where that file is made; a loop ends at 40 links.
    fs::path target(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec))) break;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.lexically_normal().string();
}

std::string directory_of(const std::string& path) {
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    return dir.empty() ? std::string(".") : dir.string();
}

// A name beside `target` that no other writer picks: the target's name, the
// process and a random part; created exclusively.
int create_unique(const std::string& target, std::string& name) {
    static thread_local std::mt19937_64 random{std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32)};
    const std::filesystem::path t(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tail[40];
        std::snprintf(tail, sizeof tail, ".tmp-%d-%016llx", static_cast<int>(::getpid()),
                      static_cast<unsigned long long>(random()));
        name = (std::filesystem::path(directory_of(target)) / ("." + t.filename().string() + tail)).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void sync_directory(const std::string& path) {
    const int dfd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);  // makes the rename durable; a failure here changes nothing
    ::close(dfd);
}

}  // namespace

Result<std::string> read_file(const std::string& path, std::size_t limit) {
    // Opened without blocking, so a FIFO or a device is refused by the check
    // below instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Status::failure("Cannot open " + quoted(path) + ": " + system_text(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::failure(quoted(path) + " is not a regular file");
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > limit) {
        ::close(fd);
        return Status::failure(quoted(path) + " is too large to read (" + std::to_string(size) + " bytes; at most " +
                               std::to_string(limit) + ")");
    }
    // One allocation of the file's size; a file that grows meanwhile is read
    // up to the size it had.
    std::string content;
    try {
        content.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return Status::failure("Not enough memory to read " + quoted(path) + " (" + std::to_string(size) + " bytes)");
    }
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            const int e = errno;
            ::close(fd);
            return Status::failure("Cannot read " + quoted(path) + ": " + system_text(e));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    content.resize(got);
    return content;
}

// ---- BesideFile

BesideFile::~BesideFile() { discard(); }

BesideFile::BesideFile(BesideFile&& other) noexcept { *this = std::move(other); }

BesideFile& BesideFile::operator=(BesideFile&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = other.fd_;
        error_ = other.error_;
        temporary_ = std::move(other.temporary_);
        target_ = std::move(other.target_);
        shown_ = std::move(other.shown_);
        other.fd_ = -1;
        other.temporary_.clear();
    }
    return *this;
}

Result<BesideFile> BesideFile::create(const std::string& path) {
    BesideFile f;
    f.shown_ = path;
    f.target_ = write_target(path);
    f.fd_ = create_unique(f.target_, f.temporary_);
    if (f.fd_ < 0) {
        const int e = errno;
        f.temporary_.clear();
        return Status::failure(quoted(path) + " could not be written: " + system_text(e));
    }
    return f;
}

Status BesideFile::failure(int error_number) const {
    return Status::failure(quoted(shown_) + " could not be written: " + system_text(error_number));
}

void BesideFile::fail(int error_number) {
    if (error_ == 0) error_ = error_number != 0 ? error_number : EIO;
}

Status BesideFile::write(std::string_view bytes) {
    if (error_ != 0) return failure(error_);
    if (fd_ < 0) return failure(EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return failure(error_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Status BesideFile::commit() {
    if (fd_ < 0 && error_ == 0) fail(EBADF);
    if (error_ == 0) {
        // The mode of the file replaced, or what a new file gets.
        struct stat st {};
        mode_t mode = 0644;
        if (::stat(target_.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) fail(errno);
    }
    if (fd_ >= 0) {
        if (::close(fd_) != 0) fail(errno);
        fd_ = -1;
    }
    if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    if (error_ != 0) {
        const Status s = failure(error_);
        discard();
        return s;
    }
    temporary_.clear();
    sync_directory(target_);
    return {};
}

void BesideFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

Status write_file_beside(const std::string& path, std::string_view bytes) {
    auto file = BesideFile::create(path);
    if (!file) return file.status();
    if (Status s = file->write(bytes); !s) return s;
    return file->commit();
}

// ---- FileSet

Status FileSet::add(const std::string& path, std::string_view bytes) {
    auto file = BesideFile::create(path);
    if (!file) return file.status();
    if (Status s = file->write(bytes); !s) return s;
    // Synced now, so that commit() has only renames left to do.
    if (::fsync(file->descriptor()) != 0) {
        file->fail(errno);
        return file->commit();  // reports the failure and removes the temporary
    }
    files_.push_back(std::move(file).value());
    return {};
}

Status FileSet::commit() {
    // The old files are kept under a second name until every new one is in
    // place, so that a failure half-way can put them back.
    struct Placed {
        std::string target, backup;
    };
    std::vector<Placed> placed;
    auto roll_back = [&] {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            if (it->backup.empty())
                ::unlink(it->target.c_str());
            else
                ::rename(it->backup.c_str(), it->target.c_str());
        }
    };
    for (BesideFile& f : files_) {
        std::string backup;
        struct stat st {};
        if (::stat(f.target().c_str(), &st) == 0) {
            backup = f.temporary_path() + ".old";
            if (::link(f.target().c_str(), backup.c_str()) != 0) {
                const Status s = Status::failure(quoted(f.target()) + " could not be written: " + system_text(errno));
                roll_back();
                discard();
                return s;
            }
        }
        const std::string target = f.target();
        if (Status s = f.commit(); !s) {
            if (!backup.empty()) ::unlink(backup.c_str());
            roll_back();
            discard();
            return s;
        }
        placed.push_back({target, backup});
    }
    for (const Placed& p : placed)
        if (!p.backup.empty()) ::unlink(p.backup.c_str());
    files_.clear();
    return {};
}

void FileSet::discard() { files_.clear(); }

}  // namespace kestrova::common
