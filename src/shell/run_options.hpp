#pragma once
// The viewer's own command-line options, told apart from the file names to
// open.
//
//   --quit-after-ms N   close the main window N ms after it first shows
//   --report-startup    print the start-up time when the main window first shows
//   --screenshot FILE   save a picture of the screen (or the main window) as PNG
//                       just before quitting (with --quit-after-ms)
//   --command ID        run command ID after the command line's files are open
//                       (repeatable, in order)
//   --list-commands     print, as JSON, every command of a view as the main
//                       window holds it, and exit: with --view KIND (level,
//                       band, table, plot, chart, refs), the first name the
//                       file to open and --ds N its data set
//   --version           print the program's version and exit
//   --help, -h          print the usage and exit
//   --                  everything after it is a file name
//
// Anything else is a file name, except that a name starting with "-" (other
// than "-" itself) must be an option: an unknown option, an option with a
// missing or bad value and a command id no command has are errors.

#include <optional>
#include <string>
#include <vector>

namespace kestrova::shell {

struct RunOptions {
    std::vector<std::string> names;
    std::optional<int> quit_after_ms;
    bool report_startup = false;
    bool version = false;
    bool help = false;
    std::string screenshot;
    std::vector<int> commands;
    bool list_commands = false;
    std::string list_view;  // --view KIND
    std::optional<int> ds;  // --ds N
    std::string error;      // set when the arguments cannot be used
};

// `args` without the program name.
RunOptions parse_run_options(const std::vector<std::string>& args);

// The usage text printed by --help, ending in a line feed.
std::string run_options_help();

}  // namespace kestrova::shell
