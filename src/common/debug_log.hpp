#pragma once
// The debug log: a text file in the application directory that receives
// trace lines while debugging is on. Every write is flushed at once, so the
// log survives a crash. A log that could not be created is simply absent:
// every write to it is then a no-op.

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace kestrova::common {

class Settings;

// Flag bits added to the debug value; each switches on one kind of extra trace.
namespace debug_bit {
inline constexpr int PrintInitMenu = 32;     // rebuilds of the recent-files menu
inline constexpr int ReportAddRecord = 64;   // records added while reading data sets
inline constexpr int PrintLptr = 1024;       // dumps of level lists
inline constexpr int PrintGptr = 2048;       // dumps of gamma lists
inline constexpr int PrintWSResult = 8192;   // transfer results
inline constexpr int PrintReadLine = 32768;  // every line read from data files
}  // namespace debug_bit

// The flag bits whose keys in "General" hold a value not beginning with "0".
int debug_flag_bits(const Settings& s);

// The local time in the standard 24-character form followed by a newline
// ("Wed Jun 30 21:49:08 1993\n"), in English whatever the locale.
std::string standard_time_text(std::time_t t);

// "Kestrova Version 2.23 " followed by standard_time_text(t) and "\n".
std::string version_line(std::time_t t);

class DebugLog {
public:
    DebugLog() = default;
    ~DebugLog() { close(); }
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Creates the file anew (any open log is closed first). False, and no
    // log, when it cannot be created.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

    // Writes text as it is and flushes.
    void write(std::string_view text);
    // printf-style, then flushed.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace kestrova::common

// The shell's spelling of these names, kept while callers move over.
namespace kestrova::shell {
using namespace kestrova::common;
}
