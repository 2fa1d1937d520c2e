/*
 * Gathers facts about the running machine and program into a bug report, writes that report as a
 * file, and recognises the file by its name. collect_system_facts asks uname for the kernel
 * release and machine. It then reads the cpuinfo and meminfo texts under the given /proc root with
 * read_text and hands them to parse_cpuinfo and parse_meminfo. Both parsers walk "name : value"
 * lines through for_each_field and trim. bug_report_text turns the collected SystemFacts and the
 * caller's ScreenFacts into the report text. write_bug_report stores it in the application
 * directory and reports a failed write to the DiagnosticSink.
 */
#include "shell/bug_report.hpp"

#include "common/files.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/debug_log.hpp"
#include "common/paths.hpp"
#include "shell/messages.hpp"

namespace kestrova::shell {

namespace {

// Strips spaces and tabs from both ends, and a carriage return from the end only. A line from a
// file with CRLF endings, such as "MemTotal: 8130428 kB\r", therefore still yields a clean value.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Calls f(name, value) for every "name : value" line.
template <class F>
void for_each_field(std::string_view text, F f) {
    // Consumes the text one line at a time. A final line without a newline gives nl == npos, so
    // the substr takes the whole rest and text becomes empty, ending the loop.
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Only the first colon splits the line, so a value may itself contain colons. Lines
        // without any colon, such as the blank lines between processor blocks, are skipped.
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) f(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
}

// Parses the leading decimal digits and stops at the first non-digit, so "8130428 kB" gives
// 8130428. When there are no leading digits, or the number overflows, from_chars leaves v
// untouched and the result is 0.
unsigned long long leading_number(std::string_view s) {
    unsigned long long v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Opened in binary mode, so carriage returns are kept and trim removes them later. A file that
// cannot be opened contributes no characters, and the parsers then see no fields.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Counts one processor per "processor" line; two blocks give count 2. The model is taken from the
// first non-empty "model name", "cpu model" or "cpu" value. It is taken only while the model is
// still "unknown", so later processors cannot overwrite it.
CpuFacts parse_cpuinfo(std::string_view text) {
    CpuFacts c;
    std::string hardware;
    for_each_field(text, [&](std::string_view name, std::string_view value) {
        if (name == "processor") {
            ++c.count;
        } else if ((name == "model name" || name == "cpu model" || name == "cpu") && c.model == "unknown" &&
                   !value.empty()) {
            c.model = std::string(value);
        } else if (name == "Hardware" && hardware.empty()) {
            hardware = std::string(value);
        }
    });
    // A "Hardware" value is used only when none of the model fields supplied a model.
    if (c.model == "unknown" && !hardware.empty()) c.model = hardware;
    return c;
}

// Fields that are missing stay 0, and values keep the file's kB unit. MemAvailable wins over
// MemFree in either order. If MemFree comes first, MemAvailable overwrites it. If MemAvailable
// comes first, have_available blocks MemFree.
MemoryFacts parse_meminfo(std::string_view text) {
    MemoryFacts m;
    bool have_available = false;
    for_each_field(text, [&](std::string_view name, std::string_view value) {
        const unsigned long long kb = leading_number(value);
        if (name == "MemTotal")
            m.physical_total = kb;
        else if (name == "MemAvailable")
            m.physical_free = kb, have_available = true;
        else if (name == "MemFree" && !have_available)
            m.physical_free = kb;
        else if (name == "SwapTotal")
            m.swap_total = kb;
        else if (name == "SwapFree")
            m.swap_free = kb;
    });
    return m;
}

std::optional<SystemFacts> collect_system_facts(const std::string& proc) {
    struct utsname u {};
    // A failing uname is the only cause of an empty result. Unreadable /proc files just leave the
    // defaults: count 0, model "unknown" and zero memory.
    if (::uname(&u) != 0) return std::nullopt;
    SystemFacts f;
    f.kernel_release = u.release;
    f.machine = u.machine;
    f.cpu = parse_cpuinfo(read_text(join_path(proc, "cpuinfo")));
    // With no processor lines, the online count from sysconf is used. Since sysconf returns -1 on
    // failure, any non-positive answer becomes 1, so the reported count is at least 1.
    if (f.cpu.count == 0) {
        const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
        f.cpu.count = n > 0 ? static_cast<unsigned>(n) : 1;
    }
    f.memory = parse_meminfo(read_text(join_path(proc, "meminfo")));
    return f;
}

std::string bug_report_text(const SystemFacts& sys, const ScreenFacts& screen, int debug, std::time_t now,
                            std::string_view compiled_date, std::string_view compiled_time) {
    // "%4.3f" of the version, with a point whatever the locale.
    char version[32];
    // to_chars writes the fixed three-decimal form (2.23 gives "2.230") without a terminating
    // null. That is why the text is appended up to r.ptr instead of as a C string.
    const auto r = std::to_chars(version, version + sizeof version, kVersion, std::chars_format::fixed, 3);
    // Clamping to 0..62 keeps 1LL << bits defined for a signed 64-bit value. For example, 24 bits
    // gives 16777216 colours and a negative depth gives 1.
    const int bits = screen.bits_per_pixel < 0 ? 0 : (screen.bits_per_pixel > 62 ? 62 : screen.bits_per_pixel);
    const long long colours = 1LL << bits;

    std::string out = "Kestrova Version ";
    out.append(version, r.ptr);
    out += " (" + std::string(kVersionText) + ") (compiled " + std::string(compiled_date) + " " +
           std::string(compiled_time) + ")\n";
    out += standard_time_text(now);
    out += "Platform: Linux (" + sys.kernel_release + ", " + sys.machine + ") with " + std::to_string(sys.cpu.count) +
           " " + sys.cpu.model + " processor(s)\n";
    out += "Screen Resolution: " + std::to_string(screen.width) + "x" + std::to_string(screen.height) + " (" +
           std::to_string(colours) + " colours), Debug=" + std::to_string(debug) + "\n";
    out += "Physical: " + std::to_string(sys.memory.physical_free) + " kB free of " +
           std::to_string(sys.memory.physical_total) + " kB total\n";
    out += "Swap: " + std::to_string(sys.memory.swap_free) + " kB free of " + std::to_string(sys.memory.swap_total) +
           " kB total\n";
    out +=
        "Please enter your message below, including your email address,\n"
        "and hit the Send button when you are done:\n";
    return out;
}

std::string bug_report_text(const SystemFacts& sys, const ScreenFacts& screen, int debug, std::time_t now) {
    // __DATE__ and __TIME__ expand here, so the stamp is when this source file was compiled, not
    // when the caller's was.
    return bug_report_text(sys, screen, debug, now, __DATE__, __TIME__);
}

// On success, returns the full path that was written. On failure, the "%s" in the error template
// is replaced by that path and the message is sent to the sink with Error severity, and nothing is
// returned.
std::optional<std::string> write_bug_report(std::string_view app_dir, std::string_view text, DiagnosticSink& sink) {
    const std::string path = join_path(app_dir, kBugReportName);
    if (!common::write_file_beside(path, text)) {
        std::string msg(text::kBugFileError);
        msg.replace(msg.find("%s"), 2, path);
        sink.report(std::string(text::kBugFileErrorCaption), msg, Severity::Error);
        return std::nullopt;
    }
    return path;
}

// Compares only the last path component, exactly and with case, so "/x/BUGREPRT.TXT" does not
// match.
bool is_bug_report_file(std::string_view path) { return last_component(path) == kBugReportName; }

}  // namespace kestrova::shell
