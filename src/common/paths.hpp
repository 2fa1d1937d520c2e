#pragma once
// The application directory and small helpers for the paths the shell keeps.
//
// Paths are kept as text with "/" between components and no trailing
// separator. A backslash is an ordinary character of a file name here; where
// a name may come from elsewhere (a recent-files entry written on another
// system), the last component is taken after the last "/" or "\".

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::common {

// What the choice of the application directory depends on.
struct AppDirInputs {
    std::optional<std::string> kestrova_home;                   // $KESTROVA_HOME, when set
    std::string executable;                                     // full path of the program file
    std::optional<std::string> home;                            // $HOME, when set
    std::optional<std::string> xdg_config_home = std::nullopt;  // $XDG_CONFIG_HOME, when set
    std::optional<std::string> xdg_data_home = std::nullopt;    // $XDG_DATA_HOME, when set
};

// The installed data folder, "share/kestrova" beside the program's "bin":
// the bundled charts, chart databases and sample live below it.
inline constexpr std::string_view kInstalledDataFromProgram = "../share/kestrova";

// Whether the program file `executable` is an installed copy: its directory
// has the installed data folder beside it.
bool installed_program(const std::string& executable);

// The user's configuration folder of the program: $XDG_CONFIG_HOME/kestrova,
// or ~/.config/kestrova when that variable is unset, empty or relative.
// Nothing without a home directory either.
std::optional<std::string> user_config_directory(const AppDirInputs& in);

// The application directory: $KESTROVA_HOME when set (and not empty); for an
// installed program the user's configuration folder; otherwise the program
// file's directory when that is writable (a build tree), otherwise the
// user's configuration folder (or ~/.local/share/kestrova when an earlier
// run kept its settings there and the configuration folder has none). The
// chosen directory is created when missing. Without a home directory
// either, the program's directory is used even when it cannot be written:
// the settings then keep their defaults. Never the current directory.
std::string application_directory(const AppDirInputs& in);

// The same, from this process's environment and /proc/self/exe.
std::string application_directory();

// Where bulky data of the user goes (imported databases, the imported
// sample): the application directory itself, unless that is the user's
// configuration folder; then $XDG_DATA_HOME/kestrova (or
// ~/.local/share/kestrova), created when missing.
std::string user_data_directory(const AppDirInputs& in, const std::string& app_dir);

// The same, from this process's environment.
std::string user_data_directory(const std::string& app_dir);

// Full path of the running program, empty when it cannot be found.
std::string current_executable();

// `dir` + "/" + `name`, without doubling the separator after "/".
std::string join_path(std::string_view dir, std::string_view name);

// The part after the last "/" or "\" (the whole text when there is none).
std::string_view last_component(std::string_view path);

// The directory part of `path`: cut before its last "/". Empty when the
// path has none; "/" for a file in the root directory.
std::string directory_of(std::string_view path);

// `path` made absolute against `cwd` and cleaned of "." and ".."
// components, without following links. Empty stays empty.
std::string absolute_path(std::string_view path, std::string_view cwd);

// Whether `path` names a regular file (or a link to one) that can be opened
// for reading.
bool readable_file(const std::string& path);

// Drops one trailing "/" or "\" (never the root "/" itself).
std::string without_trailing_separator(std::string path);

}  // namespace kestrova::common

// The shell's spelling of these names, kept while callers move over.
namespace kestrova::shell {
using namespace kestrova::common;
}
