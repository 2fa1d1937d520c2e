/*
 * Tests the bug report. It covers parsing of cpuinfo- and meminfo-style text into CpuFacts and
 * MemoryFacts, and the exact report text built from SystemFacts, screen mode, debug level and
 * time. It also covers collecting facts from the running machine, and the AppCore path that writes
 * bugreprt.txt in the application directory and picks an Editor template for it. A file that
 * cannot be created is reported through the message sink.
 */
#include "shell/bug_report.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "shell/app_core.hpp"
#include "shell/templates.hpp"
#include "shell_test_support.hpp"

namespace kestrova::shell {
namespace {

using test::read_file;
using test::TempDir;
using namespace std::string_literals;

// Builds a fixed local time with mktime. tm_year counts from 1900 and tm_mon from 0, and tm_isdst
// = -1 lets mktime decide daylight saving. The result gives the time line expected in Text.
std::time_t sample_time() {
    std::tm tm{};
    tm.tm_year = 125;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 10;
    tm.tm_min = 20;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(BugReport, ProcessorFacts) {
    struct Case {
        const char* what;
        std::string cpuinfo;
        unsigned count;
        std::string model;
    };
    // The cases show the fallbacks for the model: "model name" on x86, a "Hardware" line when ARM
    // gives no model name, a "cpu" line on PowerPC, and "unknown" when nothing is recognised. The
    // count is the number of "processor" lines, so it is 0 for garbage. The last input holds a NUL
    // and a high byte, and it needs the s suffix to keep them.
    const std::vector<Case> cases = {
        {"x86",
         "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n\n"
         "processor\t: 1\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n",
         2, "Intel(R) Xeon(R) CPU @ 2.20GHz"},
        {"arm without a model name", "processor\t: 0\nBogoMIPS\t: 48.00\n\nprocessor\t: 1\n\nHardware\t: BCM2835\n", 2,
         "BCM2835"},
        {"powerpc", "processor\t: 0\ncpu\t\t: POWER9 (raw), altivec supported\n", 1, "POWER9 (raw), altivec supported"},
        {"nothing known", "garbage\n\0\xff"s, 0, "unknown"},
    };
    for (const Case& c : cases) {
        const CpuFacts f = parse_cpuinfo(c.cpuinfo);
        EXPECT_EQ(f.count, c.count) << c.what;
        EXPECT_EQ(f.model, c.model) << c.what;
    }
}

TEST(BugReport, MemoryFacts) {
    const MemoryFacts m = parse_meminfo(
        "MemTotal:        8130428 kB\nMemFree:          523100 kB\nMemAvailable:    1203944 kB\n"
        "SwapTotal:       1048572 kB\nSwapFree:        1048000 kB\n");
    EXPECT_EQ(m.physical_total, 8130428u);
    EXPECT_EQ(m.physical_free, 1203944u);  // available, not merely free
    EXPECT_EQ(m.swap_total, 1048572u);
    EXPECT_EQ(m.swap_free, 1048000u);
    // When MemAvailable is absent, MemFree becomes the free figure, whatever order the lines come
    // in.
    EXPECT_EQ(parse_meminfo("MemFree: 12 kB\nMemTotal: 40 kB\n").physical_free, 12u);  // older kernels
}

TEST(BugReport, Text) {
    SystemFacts sys;
    sys.kernel_release = "6.1.0-18-amd64";
    sys.machine = "x86_64";
    sys.cpu = {2, "Intel(R) Xeon(R) CPU @ 2.20GHz"};
    sys.memory = {1203944, 8130428, 1048572, 1048572};
    // The colour count is 2 to the power of the depth, so 24 bits give 16777216. The compile date
    // and time are passed in to make the first line fixed.
    EXPECT_EQ(bug_report_text(sys, {1920, 1080, 24}, 0, sample_time(), "Mar  4 2025", "10:11:12"),
              "Kestrova Version 2.230 (2.23) (compiled Mar  4 2025 10:11:12)\n"
              "Tue Mar  4 10:20:30 2025\n"
              "Platform: Linux (6.1.0-18-amd64, x86_64) with 2 Intel(R) Xeon(R) CPU @ 2.20GHz processor(s)\n"
              "Screen Resolution: 1920x1080 (16777216 colours), Debug=0\n"
              "Physical: 1203944 kB free of 8130428 kB total\n"
              "Swap: 1048572 kB free of 1048572 kB total\n"
              "Please enter your message below, including your email address,\n"
              "and hit the Send button when you are done:\n");
    // At depth 32 the count is 4294967296, which no 32-bit unsigned holds, so the power must be
    // computed in a wider type. The compile stamp is left to its defaults here.
    const std::string deep = bug_report_text(sys, {800, 600, 32}, 35, sample_time());
    EXPECT_NE(deep.find("Screen Resolution: 800x600 (4294967296 colours), Debug=35\n"), std::string::npos);
}

// Reads the real machine, so only plausible bounds are checked, not exact values.
TEST(BugReport, ThisMachine) {
    const auto facts = collect_system_facts();
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->kernel_release.empty());
    EXPECT_GE(facts->cpu.count, 1u);
    EXPECT_GT(facts->memory.physical_total, 0u);
}

TEST(BugReport, WrittenAndOpenedInTheEditor) {
    TempDir dir;
    AppCore core(dir.str());
    CollectingSink sink;
    // report_bug returns the written path and the template to open it with. On success nothing
    // reaches the sink.
    const auto r = core.report_bug({1024, 768, 24}, sample_time(), sink);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->path, dir / "bugreprt.txt");
    EXPECT_EQ(kTemplates[r->template_index].view, ViewKind::Editor);
    EXPECT_TRUE(is_bug_report_file(r->path));
    // Only the exact report name counts as a bug report file; a backup beside it does not.
    EXPECT_FALSE(is_bug_report_file(dir / "bugreprt.txt.bak"));
    EXPECT_EQ(read_file(r->path).rfind("Kestrova Version 2.230 (2.23) (compiled ", 0), 0u);
    EXPECT_TRUE(sink.items.empty());
}

TEST(BugReport, FileThatCannotBeCreated) {
    TempDir dir;
    // A directory at the report's name makes opening for write fail. The caption, the quoted path
    // and the Error severity are checked word for word.
    std::filesystem::create_directory(dir / "bugreprt.txt");
    CollectingSink sink;
    EXPECT_FALSE(write_bug_report(dir.str(), "text", sink));
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "Kestrova -- File error");
    EXPECT_EQ(sink.items[0].text, "Unable to open \"" + (dir / "bugreprt.txt") + "\" for write");
    EXPECT_EQ(sink.items[0].severity, Severity::Error);
}

}  // namespace
}  // namespace kestrova::shell
