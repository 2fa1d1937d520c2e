/*
 * Chooses the directory that holds the settings file and the directory for the user's bulky data,
 * and supplies the text helpers that build and cut the paths involved. The no-argument entry
 * points collect $KESTROVA_HOME, $HOME, the XDG variables and /proc/self/exe into an AppDirInputs
 * and pass it to the deciding overloads, so the decision can be traced with chosen inputs.
 * user_data_directory depends on application_directory's result: it moves data elsewhere only when
 * the application directory is the configuration folder. Chosen directories are created with
 * errors ignored.
 */
#include "common/paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestrova::common {

namespace fs = std::filesystem;

namespace {

// Both write and search permission are needed to create a file inside the directory.
bool writable_directory(const std::string& dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

void make_directory(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);  // a failure shows later as settings that do not stick
}

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace

// Drops separators while more than one character remains: "/a//" gives "/a" and "//" gives "/".
std::string without_trailing_separator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

std::string join_path(std::string_view dir, std::string_view name) {
    std::string out(dir);
    // Only "/" counts as a separator here, so "dir\" gets "/" added, and an empty dir gives
    // "/name".
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string_view last_component(std::string_view path) {
    const auto pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string directory_of(std::string_view path) {
    // Unlike last_component, only "/" is looked for: "a/b" gives "a", "/b" gives "/", "b" gives
    // "".
    const auto pos = path.rfind('/');
    if (pos == std::string_view::npos) return {};
    if (pos == 0) return "/";
    return std::string(path.substr(0, pos));
}

std::string absolute_path(std::string_view path, std::string_view cwd) {
    if (path.empty()) return {};
    fs::path p{std::string(path)};
    // lexically_normal works on the text alone: "../x" against "/home/u/bin" gives "/home/u/x"
    // without touching the disk.
    if (p.is_relative()) p = fs::path(std::string(cwd)) / p;
    std::string out = p.lexically_normal().generic_string();
    return without_trailing_separator(std::move(out));
}

bool readable_file(const std::string& path) {
    // c_str() would end the path at an embedded NUL and name another file, so such text is
    // refused.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    // Non-blocking, so that a named pipe does not hold the program up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // fstat on the opened descriptor checks the very file that was opened, and open follows links,
    // so a link to a regular file counts.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}

std::string current_executable() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.generic_string();
}

namespace {

// An XDG base directory: the variable when it names an absolute path, else
// `fallback` below the home directory.
std::optional<std::string> base_directory(const std::optional<std::string>& variable,
                                          const std::optional<std::string>& home, std::string_view fallback) {
    // A relative or empty variable is passed over for the home fallback; "/x/" gives "/x/kestrova"
    // since join_path does not double the "/".
    if (variable && !variable->empty() && (*variable)[0] == '/')
        return absolute_path(join_path(*variable, "kestrova"), "/");
    if (home && !home->empty() && (*home)[0] == '/')
        return absolute_path(join_path(join_path(*home, fallback), "kestrova"), "/");
    return std::nullopt;
}

bool holds_settings(const std::string& dir) { return readable_file(join_path(dir, "kestrova.ini")); }

}  // namespace

bool installed_program(const std::string& executable) {
    const std::string dir = directory_of(executable);
    if (dir.empty()) return false;
    std::error_code ec;
    // For "/usr/bin/kestrova" this checks "/usr/bin/../share/kestrova", which the filesystem
    // resolves to /usr/share/kestrova.
    return fs::is_directory(fs::path(dir) / std::string(kInstalledDataFromProgram), ec);
}

std::optional<std::string> user_config_directory(const AppDirInputs& in) {
    return base_directory(in.xdg_config_home, in.home, ".config");
}

std::string application_directory(const AppDirInputs& in) {
    std::error_code ec;
    // When the current directory cannot be found, cwd is empty and relative paths stay relative.
    const std::string cwd = fs::current_path(ec).generic_string();
    if (in.kestrova_home && !in.kestrova_home->empty()) {
        std::string dir = absolute_path(*in.kestrova_home, cwd);
        make_directory(dir);
        return dir;
    }
    const std::string executable = absolute_path(in.executable, cwd);
    const std::string exe_dir = directory_of(executable);
    const auto config = user_config_directory(in);
    // A writable program directory wins unless the program is installed and a configuration folder
    // exists; without a home directory, an installed program in a writable directory uses that
    // directory too.
    if (!(config && installed_program(executable)) && writable_directory(exe_dir)) return exe_dir;
    if (config) {
        // Settings kept by an earlier version in the data folder stay in use.
        if (!holds_settings(*config) && in.home && !in.home->empty()) {
            const std::string earlier = absolute_path(join_path(*in.home, ".local/share/kestrova"), cwd);
            if (holds_settings(earlier)) return earlier;
        }
        make_directory(*config);
        return *config;
    }
    // Reached only without any home directory, and the program directory may then be unwritable.
    return exe_dir;
}

std::string application_directory() {
    return application_directory(AppDirInputs{env("KESTROVA_HOME"), current_executable(), env("HOME"),
                                              env("XDG_CONFIG_HOME"), env("XDG_DATA_HOME")});
}

std::string user_data_directory(const AppDirInputs& in, const std::string& app_dir) {
    const auto config = user_config_directory(in);
    // The configuration path comes from absolute_path and so has no trailing separator; app_dir is
    // trimmed the same way before comparing.
    if (!config || *config != without_trailing_separator(app_dir)) return app_dir;
    const auto data = base_directory(in.xdg_data_home, in.home, ".local/share");
    if (!data) return app_dir;
    make_directory(*data);
    return *data;
}

std::string user_data_directory(const std::string& app_dir) {
    return user_data_directory(
        AppDirInputs{env("KESTROVA_HOME"), std::string(), env("HOME"), env("XDG_CONFIG_HOME"), env("XDG_DATA_HOME")},
        app_dir);
}

}  // namespace kestrova::common
