// Where an installed program keeps its settings and its data.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/paths.hpp"
#include "shell/first_start.hpp"
#include "shell_test_support.hpp"

namespace kestrova::shell {
namespace {

using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

// A prefix with an installed program: PREFIX/bin/kestrova and PREFIX/share/kestrova.
std::string installed(const TempDir& dir, const std::string& prefix) {
    // Only the folders are made. The returned program path names a file that is never created.
    fs::create_directories(dir / (prefix + "/bin"));
    fs::create_directories(dir / (prefix + "/share/kestrova/sample"));
    return dir / (prefix + "/bin/kestrova");
}

TEST(ShellAppDir, InstalledProgramKeepsSettingsInTheConfigurationFolder) {
    TempDir dir;
    const std::string home = dir / "home";
    fs::create_directories(home);
    // The bin folder is writable here, as /usr/bin is for root: still not the place for settings.
    const std::string usr = installed(dir, "usr");
    const std::string local = installed(dir, "usr/local");
    // The earlier data location, which nothing here should create.
    const std::string earlier = home + "/.local/share/kestrova";
    struct Case {
        const char* what;
        AppDirInputs in;
        std::string want;
    };
    // Fields are given in this order: the KESTROVA_HOME value, the program path, the home folder,
    // then the configuration and data base folders, as the case names show. KESTROVA_HOME wins. An
    // installed program uses the configuration folder, and a relative or empty base folder is
    // ignored.
    const std::vector<Case> cases = {
        {"installed: ~/.config", {std::nullopt, usr, home}, home + "/.config/kestrova"},
        {"/usr/local the same", {std::nullopt, local, home}, home + "/.config/kestrova"},
        {"XDG_CONFIG_HOME", {std::nullopt, usr, home, dir / "cfg"}, dir / "cfg/kestrova"},
        {"relative XDG_CONFIG_HOME ignored", {std::nullopt, usr, home, "cfg"}, home + "/.config/kestrova"},
        {"empty XDG_CONFIG_HOME ignored", {std::nullopt, usr, home, ""}, home + "/.config/kestrova"},
        {"KESTROVA_HOME first", {dir / "kh", usr, home, dir / "cfg"}, dir / "kh"},
        {"build tree: the program's folder", {std::nullopt, dir / "build/kestrova", home}, dir / "build"},
        {"unwritable folder: ~/.config", {std::nullopt, dir / "nowhere/kestrova", home}, home + "/.config/kestrova"},
    };
    // The build folder exists before the cases run, so the build-tree case keeps the program's
    // folder. "nowhere" is never made, so that case falls back to ~/.config.
    fs::create_directories(dir / "build");
    for (const Case& c : cases) {
        EXPECT_EQ(application_directory(c.in), c.want) << c.what;
        // Every folder returned must exist afterwards, so application_directory creates it.
        EXPECT_TRUE(fs::is_directory(c.want)) << c.what;
    }
    EXPECT_FALSE(fs::exists(earlier)) << "nothing made in the data folder";

    // Settings an earlier version kept in ~/.local/share/kestrova stay in use
    // until the configuration folder has its own.
    TempDir other;
    const std::string home2 = other / "home";
    fs::create_directories(home2 + "/.local/share/kestrova");
    write_file(home2 + "/.local/share/kestrova/kestrova.ini", "[General]\n");
    // The earlier folder is chosen because its kestrova.ini exists while the configuration folder
    // has none.
    const AppDirInputs in{std::nullopt, other / "nowhere/kestrova", home2};
    EXPECT_EQ(application_directory(in), home2 + "/.local/share/kestrova");
    fs::create_directories(home2 + "/.config/kestrova");
    write_file(home2 + "/.config/kestrova/kestrova.ini", "[General]\n");
    // Once the configuration folder holds its own settings file, it takes over.
    EXPECT_EQ(application_directory(in), home2 + "/.config/kestrova");
}

// Data is kept apart only when the application folder is the configuration folder. Then it goes to
// XDG_DATA_HOME/kestrova, or to ~/.local/share/kestrova when that base is missing or relative. Any
// other application folder holds its own data.
TEST(ShellAppDir, DataOfAnInstalledProgramGoesToTheDataFolder) {
    TempDir dir;
    const std::string home = dir / "home";
    struct Case {
        const char* what;
        AppDirInputs in;
        std::string app_dir;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"configuration folder: ~/.local/share",
         {std::nullopt, "", home},
         home + "/.config/kestrova",
         home + "/.local/share/kestrova"},
        {"XDG_DATA_HOME",
         {std::nullopt, "", home, dir / "cfg", dir / "data"},
         dir / "cfg/kestrova",
         dir / "data/kestrova"},
        {"relative XDG_DATA_HOME ignored",
         {std::nullopt, "", home, std::nullopt, "data"},
         home + "/.config/kestrova",
         home + "/.local/share/kestrova"},
        {"any other folder: itself", {std::nullopt, "", home}, dir / "build", dir / "build"},
        {"KESTROVA_HOME: itself", {dir / "kh", "", home}, dir / "kh", dir / "kh"},
    };
    for (const Case& c : cases) EXPECT_EQ(user_data_directory(c.in, c.app_dir), c.want) << c.what;
}

TEST(ShellAppDir, InstalledDataFolderComesBeforeTheCheckout) {
    TempDir dir;
    const std::string program = installed(dir, "usr");
    // An empty installed folder is passed over for the checkout's.
    const auto checkout = sample_sources(directory_of(program));
    ASSERT_TRUE(checkout.has_value());
    EXPECT_NE(*checkout, dir / "usr/share/kestrova/sample");
    // A single file, even an empty one, makes the installed folder the source.
    write_file(dir / "usr/share/kestrova/sample/ensdf.060", "");
    EXPECT_EQ(sample_sources(directory_of(program)), dir / "usr/share/kestrova/sample");
    // A program in PREFIX/bin with PREFIX/share/kestrova beside it counts as installed; one in a
    // build folder does not.
    EXPECT_TRUE(installed_program(program));
    EXPECT_FALSE(installed_program(dir / "build/kestrova"));
}

}  // namespace
}  // namespace kestrova::shell
