/*
 * Splits the command-line arguments (without the program name) into file names and option settings
 * in one pass. An option that takes a value consumes the next argument. The first error stops the
 * parse and returns what was filled so far, with `error` set. After the loop, --list-commands is
 * checked for pairing with --view and --ds. run_options_help gives the usage text.
 */
#include "shell/run_options.hpp"

#include <charconv>

#include "shell/commands.hpp"

namespace kestrova::shell {

namespace {

// Accepts only a whole string of decimal digits. from_chars reads a leading "-" for int, so the v
// < 0 test rejects negatives. "", "+5", "12x" and values too large for int give nullopt.
std::optional<int> whole_number(const std::string& s) {
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

}  // namespace

RunOptions parse_run_options(const std::vector<std::string>& args) {
    RunOptions o;
    bool names_only = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "-" alone (size 1) and every argument after "--" are file names.
        if (names_only || a.size() < 2 || a[0] != '-') {
            o.names.push_back(a);
            continue;
        }
        if (a == "-h" || a == "--help") {
            o.help = true;
            continue;
        }
        if (a == "--") {
            names_only = true;
            continue;
        }
        if (a == "--version") {
            o.version = true;
            continue;
        }
        if (a == "--report-startup") {
            o.report_startup = true;
            continue;
        }
        if (a == "--list-commands") {
            o.list_commands = true;
            continue;
        }
        // Any other argument beginning with "-" must be one of these five options, or it is an
        // error.
        const bool takes_value =
            a == "--quit-after-ms" || a == "--screenshot" || a == "--command" || a == "--view" || a == "--ds";
        if (!takes_value) {
            o.error = "unknown option " + a + " (a file name starting with \"-\" goes after \"--\")";
            return o;
        }
        // A value option as the last argument has nothing to consume.
        if (i + 1 >= args.size()) {
            o.error = a + " needs a value";
            return o;
        }
        // The value is taken even when it begins with "-": "--screenshot -x" saves to "-x".
        const std::string& v = args[++i];
        if (a == "--screenshot") {
            o.screenshot = v;
            continue;
        }
        if (a == "--view") {
            o.list_view = v;
            continue;
        }
        // The three remaining options take whole numbers.
        const auto n = whole_number(v);
        if (!n) {
            o.error = a + " needs a whole number, not \"" + v + "\"";
            return o;
        }
        if (a == "--quit-after-ms") {
            // A later --quit-after-ms or --ds overrides an earlier one.
            o.quit_after_ms = *n;
        } else if (a == "--ds") {
            o.ds = *n;
        } else if (!find_command(*n)) {
            o.error = "--command " + v + ": no command has this id";
            return o;
        } else {
            // Commands keep their order, and repeats are kept.
            o.commands.push_back(*n);
        }
    }
    // These checks run after all arguments, so the options may come in any order. An explicit
    // "--ds 0" still counts as given.
    if (o.list_commands && o.list_view.empty()) o.error = "--list-commands needs --view KIND";
    if (!o.list_commands && (!o.list_view.empty() || o.ds)) o.error = "--view and --ds go with --list-commands";
    return o;
}

std::string run_options_help() {
    // Every line, the last included, ends in a line feed.
    return "Usage: kestrova [options] [file...]\n"
           "Shows evaluated nuclear-structure and decay data; opens each file named.\n"
           "\n"
           "Options:\n"
           "  -h, --help           print this text and exit\n"
           "  --version            print the program's version and exit\n"
           "  --command ID         run menu command ID once the files are open (repeatable)\n"
           "  --quit-after-ms N    close the main window N ms after it first shows\n"
           "  --report-startup     print the start-up time when the main window first shows\n"
           "  --screenshot FILE    save a PNG picture of the window before quitting\n"
           "                       (with --quit-after-ms)\n"
           "  --list-commands --view KIND [FILE [--ds N]]\n"
           "                       print every command of a view as JSON and exit; KIND is\n"
           "                       level, band, table, plot, chart or refs; an ENSDF FILE\n"
           "                       opens on data set N (default its first adopted one)\n"
           "  --                   everything after it is a file name\n";
}

}  // namespace kestrova::shell
