#pragma once
// The settings file, read and written one key at a time.
//
// The file is lines of text: "[Section]" on a line of its own, then lines of
// "Key=Value". Section and key names compare without regard to case (ASCII);
// blanks and tabs around names and values are not part of them; a value ends
// at a NUL byte, and one pair of quotes (double or single) around it is not
// part of it. Lines starting with ";" or "#" are comments; lines without
// "=" are ignored. When a section appears more than once, its keys are looked
// for in every occurrence, in file order, and the first one found counts.
//
// A write changes one key and leaves every other byte of the file as it was:
// the value of an existing key is replaced in place (the key's spelling and
// what stands before the value are kept); a new key goes after the last key
// line of its section (after the section line when it has no keys); a new
// section goes at the end of the file. New lines end as the file's first
// line does ("\r\n" or "\n"). The new text is written to a temporary file in
// the same directory and renamed over the old one, so the file is either the
// old one or the new one, never half of each.
//
// Nothing here throws on a bad file: a missing, unreadable or oversized file,
// or a directory in its place, reads as all defaults.
//
// The file is parsed once and its keys indexed; it is parsed again only
// when it changed on disk (another inode, size or modification time), so
// a value edited by hand is still seen at the next read. A write works on
// the text held in memory and updates the index itself: one pass over the
// file per change, however many lines it has.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrova::common {

// Files larger than this are not taken for a settings file.
inline constexpr std::size_t kMaxIniBytes = 16u << 20;

// The value of `key` in `section` of an INI text, or nothing when absent.
std::optional<std::string> ini_lookup(std::string_view text, std::string_view section, std::string_view key);

// The INI text with `key` in `section` set to `value`, every other byte kept.
// Nothing when a name or the value cannot be written as one line: an empty
// name, a line break or NUL anywhere, "=" in the key, "]" in the section, a
// name with blanks around it or a key starting with ";", "#" or "[".
std::optional<std::string> ini_update(std::string_view text, std::string_view section, std::string_view key,
                                      std::string_view value);

// The INI text without `key` in `section` (every line of it in every
// occurrence of the section); nothing for a name that cannot be written.
std::optional<std::string> ini_remove(std::string_view text, std::string_view section, std::string_view key);

struct IniAssignment {
    std::string_view section, key, value;
    bool remove = false;  // remove the key instead (the value is not used)
};

class IniFile {
public:
    explicit IniFile(std::string path);
    ~IniFile();
    IniFile(const IniFile& other);
    IniFile& operator=(const IniFile&) = delete;

    const std::string& path() const { return path_; }

    // The key's value, or `fallback` when the file, section or key is missing
    // or the file cannot be read.
    std::string read(std::string_view section, std::string_view key, std::string_view fallback) const;

    // Sets one key, creating the file when missing. False when the file
    // cannot be read (it is then left alone), when the names or the value
    // are refused (see ini_update), or when the new file cannot be written.
    bool write(std::string_view section, std::string_view key, std::string_view value) const;

    // Several keys in one replacement of the file, in order: all of them or,
    // when one is refused or the file cannot be written, none.
    bool write(std::span<const IniAssignment> assignments) const;

    // Why the last refused write was refused, for a message ("the file is
    // write-protected"); empty after a write that succeeded.
    std::string last_write_error() const;

    // How often the file was parsed since this object was made.
    std::size_t parse_count() const;

    // Removes the temporary files that writes killed before their rename
    // left beside the file (and beside the file a link points to), when
    // they are older than `min_age_seconds` (younger ones may belong to a
    // write of another instance under way). Returns how many were removed.
    std::size_t remove_stale_temporaries(std::int64_t min_age_seconds = 60) const;

private:
    struct Cache;
    std::string path_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<Cache> cache_;
    mutable std::string last_write_error_;
};

}  // namespace kestrova::common

// The shell's spelling of these names, kept while callers move over.
namespace kestrova::shell {
using namespace kestrova::common;
}
