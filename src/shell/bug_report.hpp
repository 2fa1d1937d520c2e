#pragma once
// The bug report: a text file "bugreprt.txt" in the application directory
// that starts with facts about the program and the machine, and then asks
// the user for a message. The editor view sends it to the news server.
//
// The report begins:
//
//     Kestrova Version 2.230 (2.23) (compiled Mar  4 2025 10:11:12)
//     Tue Mar  4 10:20:30 2025
//     Platform: Linux (6.1.0-18-amd64, x86_64) with 2 Intel(R) Xeon(R) CPU @ 2.20GHz processor(s)
//     Screen Resolution: 1920x1080 (16777216 colours), Debug=0
//     Physical: 1203944 kB free of 8130428 kB total
//     Swap: 1048572 kB free of 1048572 kB total
//     Please enter your message below, including your email address,
//     and hit the Send button when you are done:
//
// The platform line names the kernel release and machine (uname), the
// number of processors and the model of the first (/proc/cpuinfo, "unknown"
// when it names none); free memory is what the kernel reports as available.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "common/diagnostics.hpp"

namespace kestrova::shell {

inline constexpr std::string_view kBugReportName = "bugreprt.txt";

struct ScreenFacts {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
};

struct CpuFacts {
    unsigned count = 0;
    std::string model = "unknown";
};

struct MemoryFacts {  // kB
    unsigned long long physical_free = 0, physical_total = 0, swap_free = 0, swap_total = 0;
};

struct SystemFacts {
    std::string kernel_release;  // uname -r
    std::string machine;         // uname -m
    CpuFacts cpu;
    MemoryFacts memory;
};

// Processor count and model from the text of /proc/cpuinfo.
CpuFacts parse_cpuinfo(std::string_view text);
// Memory figures from the text of /proc/meminfo.
MemoryFacts parse_meminfo(std::string_view text);

// The facts of this machine, with /proc at `proc`. Nothing when the kernel
// does not say what it is.
std::optional<SystemFacts> collect_system_facts(const std::string& proc = "/proc");

// The text of a new report.
std::string bug_report_text(const SystemFacts& sys, const ScreenFacts& screen, int debug, std::time_t now,
                            std::string_view compiled_date, std::string_view compiled_time);
// The same with the date and time this library was built.
std::string bug_report_text(const SystemFacts& sys, const ScreenFacts& screen, int debug, std::time_t now);

// Creates "bugreprt.txt" in the application directory anew with `text`. On
// failure: "Unable to open \"<path>\" for write" under "Kestrova -- File
// error", and nothing.
std::optional<std::string> write_bug_report(std::string_view app_dir, std::string_view text, DiagnosticSink& sink);

// Whether the editor's send command applies: the edited file is named "bugreprt.txt".
bool is_bug_report_file(std::string_view path);

}  // namespace kestrova::shell
