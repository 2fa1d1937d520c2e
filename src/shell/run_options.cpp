#include "shell/run_options.hpp"

#include <charconv>

namespace kestrova::shell {

namespace {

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
        if (names_only || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            o.names.push_back(a);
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
        const bool takes_value = a == "--quit-after-ms" || a == "--screenshot" || a == "--command";
        if (!takes_value) {
            o.error = "unknown option " + a;
            return o;
        }
        if (i + 1 >= args.size()) {
            o.error = a + " needs a value";
            return o;
        }
        const std::string& v = args[++i];
        if (a == "--screenshot") {
            o.screenshot = v;
            continue;
        }
        const auto n = whole_number(v);
        if (!n) {
            o.error = a + " needs a whole number, not \"" + v + "\"";
            return o;
        }
        if (a == "--quit-after-ms") o.quit_after_ms = *n;
        else o.commands.push_back(*n);
    }
    return o;
}

}  // namespace kestrova::shell
