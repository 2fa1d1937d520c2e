#pragma once
// Reading and writing whole files, the one way the program does it.
//
// read_file takes regular files only: it opens without blocking, so a FIFO
// or a device is refused instead of waiting for a writer or reading without
// end, refuses a file above the caller's limit before reading a byte, and
// reads in one allocation of the file's size.
//
// write_file_beside writes a temporary file with a unique name beside the
// target, checks every write and the close, syncs the file, renames it over
// the target and syncs the directory. A symbolic link is written through:
// its target is replaced and the link stays. The mode of the old file is
// kept. On any failure the old file is left whole and the temporary goes.
// BesideFile is the same for output written piece by piece.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.hpp"

namespace kestrova::common {

// The whole file at `path`, at most `limit` bytes. The failure's text names
// the path and the cause ("... is not a regular file", "... is larger than
// N bytes", the system's message).
Result<std::string> read_file(const std::string& path, std::size_t limit);

// Replaces the file at `path` (or the file a link there points to) by
// `bytes`. The failure's text names the path and the system's message.
Status write_file_beside(const std::string& path, std::string_view bytes);

// A file being written beside its target; commit() puts it in place, and a
// BesideFile destroyed without a successful commit() removes its temporary.
class BesideFile {
public:
    BesideFile() = default;
    ~BesideFile();
    BesideFile(BesideFile&& other) noexcept;
    BesideFile& operator=(BesideFile&& other) noexcept;
    BesideFile(const BesideFile&) = delete;
    BesideFile& operator=(const BesideFile&) = delete;

    // Creates the temporary beside `path` (resolved through a link).
    static Result<BesideFile> create(const std::string& path);

    // The temporary's descriptor, for writers that take one; -1 once closed.
    int descriptor() const { return fd_; }
    const std::string& temporary_path() const { return temporary_; }
    const std::string& target() const { return target_; }

    // Appends `bytes`; the first failure sticks and commit() reports it.
    Status write(std::string_view bytes);
    // Records a failure of a writer that used the descriptor itself (its
    // errno value); commit() then fails with that message.
    void fail(int error_number);

    // Syncs and closes the temporary, renames it over the target and syncs
    // the directory. On failure the temporary is removed.
    Status commit();
    // Removes the temporary (nothing happens to the target).
    void discard();

private:
    Status failure(int error_number) const;

    int fd_ = -1;
    int error_ = 0;
    std::string temporary_, target_, shown_;  // shown_: the path as the caller gave it
};

// Renames a set of files written beside their targets into place together:
// either every target is replaced or (as far as the file system allows)
// every old file is back. Used by writers of several files that belong
// together (a reference index).
class FileSet {
public:
    // Writes `bytes` beside `path`; nothing is replaced yet.
    Status add(const std::string& path, std::string_view bytes);
    // Puts every file in place; on failure the files already replaced get
    // their old contents back and the rest are removed.
    Status commit();
    // Removes every temporary.
    void discard();
    ~FileSet() { discard(); }

private:
    std::vector<BesideFile> files_;
};

}  // namespace kestrova::common
