/*
 * Test helpers used by the shell tests above: TempDir gives each test its own directory, and the
 * file functions work in binary mode so expected settings text compares byte for byte.
 */
#pragma once
// A temporary directory per test, and whole-file reading and writing.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace kestrova::shell::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        // The serial is shared by every TempDir in the process, and the pid separates processes.
        // The loop takes the next serial whenever create_directory reports that the name already
        // exists.
        static std::atomic<int> serial{0};
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("kestrova-shell-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions are added first so removal still works after a test has restricted
        // them; errors go to ec instead of being thrown from the destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // Not copyable, so only one object removes the directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string str() const { return path_.string(); }
    std::string operator/(std::string_view name) const { return (path_ / std::string(name)).string(); }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::string& path, std::string_view content) {
    // Parent directories are made first, so a test can write a path such as dir / "data/name"
    // directly.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened gives an empty string.
    ss << in.rdbuf();
    return ss.str();
}

inline bool exists(const std::string& path) {
    std::error_code ec;
    // Errors give false instead of throwing.
    return std::filesystem::exists(path, ec);
}

}  // namespace kestrova::shell::test
