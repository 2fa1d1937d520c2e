/*
 * Reads bytes at given offsets from a text in memory or from a file opened read-only, and wraps
 * the whole-file write. MemorySource only views its bytes, so they must outlive it; FileSource
 * holds a descriptor and the size taken when it was opened.
 */
#include "nsr/byte_source.hpp"

#include "common/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::nsr {

std::size_t MemorySource::read_at(std::uint64_t offset, char* dst, std::size_t n) {
    if (offset >= bytes_.size()) return 0;
    // Copies only what lies before the end; an offset at or past the end gives 0.
    const std::size_t k = std::min<std::uint64_t>(n, bytes_.size() - offset);
    std::memcpy(dst, bytes_.data() + offset, k);
    return k;
}

FileSource::~FileSource() { close(); }

bool FileSource::open(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    // Non-regular files are refused, so the size from fstat is the file's length.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    // The size is not refreshed if the file changes later.
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void FileSource::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

std::size_t FileSource::read_at(std::uint64_t offset, char* dst, std::size_t n) {
    if (fd_ < 0) return 0;
    std::size_t done = 0;
    while (done < n) {
        // pread can return fewer bytes than asked, so the loop goes on; it retries on EINTR and
        // stops at end of file or on an error, returning what it has read.
        const ssize_t k = ::pread(fd_, dst + done, n - done, static_cast<off_t>(offset + done));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        done += static_cast<std::size_t>(k);
    }
    return done;
}

bool read_i32(ByteSource& src, std::uint64_t offset, std::int32_t& value) {
    unsigned char b[4];
    if (src.read_at(offset, reinterpret_cast<char*>(b), 4) != 4) return false;
    value =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                  (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    return true;
}

bool write_file_atomic(const std::string& path, std::string_view bytes, std::string& error) {
    const Status s = common::write_file_beside(path, bytes);
    // `error` is set only on failure.
    if (!s) error = s.what();
    return s.ok();
}

}  // namespace kestrova::nsr
