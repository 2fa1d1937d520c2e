#pragma once
// Small helpers for tests: card lines built column by column, and the path
// of the shared real data beside the repository.

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include <sys/wait.h>

namespace kestrova::test {

// A card of 80 columns with each text placed at its 1-based column.
inline std::string card(std::initializer_list<std::pair<int, std::string>> pieces) {
    std::string line(80, ' ');
    for (const auto& [col, text] : pieces)
        for (std::size_t i = 0; i < text.size() && col - 1 + i < 80; ++i) line[col - 1 + i] = text[i];
    return line;
}

// Lines joined with line feeds, with a final line feed.
inline std::string lines(std::initializer_list<std::string> ls) {
    std::string out;
    for (const auto& l : ls) {
        out += l;
        out += '\n';
    }
    return out;
}

// Built with the address sanitizer (GCC or clang): whole-database sweeps
// take a sample there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// ../shared/data beside the repository.
inline std::filesystem::path shared_data() {
    return std::filesystem::path(KESTROVA_SOURCE_DIR) / ".." / "shared" / "data";
}

// Runs a shell command and collects its standard output and exit status
// (-1 when it did not exit normally).
struct CommandRun {
    int status = -1;
    std::string out;
};
inline CommandRun run_command(const std::string& command) {
    CommandRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

#ifdef KESTROVA_CLI
// Runs the built kestrova-cli with `args`; standard error joins the output.
inline CommandRun run_cli(const std::string& args) {
    return run_command(std::string(KESTROVA_CLI) + " " + args + " 2>&1");
}
#endif

}  // namespace kestrova::test
