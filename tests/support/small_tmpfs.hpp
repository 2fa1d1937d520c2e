#pragma once
// A file system of a few kilobytes for tests of writers on a full disk: a
// tmpfs mounted on a fresh directory (which needs the right to mount), and
// unmounted and removed again when the object goes. Without the right the
// test skips, saying why.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace kestrova::test {

class SmallTmpfs {
public:
    explicit SmallTmpfs(const std::string& tag, const char* size = "64k") {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("kestrova-full-" + tag + "-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::create_directories(dir_, ec);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            problem_ = std::string("a tmpfs could not be mounted here: ") + std::strerror(errno);
            fs::remove(dir_, ec);
            return;
        }
        mounted_ = true;
    }
    ~SmallTmpfs() {
        std::error_code ec;
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        std::filesystem::remove_all(dir_, ec);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    std::string problem_;
};

}  // namespace kestrova::test
