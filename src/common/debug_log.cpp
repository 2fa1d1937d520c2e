/*
 * Turns debug settings into flag bits, formats the time and version header lines, and keeps a
 * stdio file as the debug log. DebugLog owns its FILE pointer: open closes any earlier file first,
 * close forgets the path, and write and print return at once while no file is open. Both flush
 * right after writing.
 */
#include "common/debug_log.hpp"

#include <charconv>
#include <cstdarg>

#include "common/settings.hpp"
#include "common/version.hpp"

namespace kestrova::common {

int debug_flag_bits(const Settings& s) {
    struct Flag {
        const Key* key;
        int bit;
    };
    static const Flag flags[] = {
        {&key::PrintInitMenu, debug_bit::PrintInitMenu}, {&key::ReportAddRecord, debug_bit::ReportAddRecord},
        {&key::PrintLptr, debug_bit::PrintLptr},         {&key::PrintGptr, debug_bit::PrintGptr},
        {&key::PrintWSResult, debug_bit::PrintWSResult}, {&key::PrintReadLine, debug_bit::PrintReadLine}};
    int bits = 0;
    for (const Flag& f : flags) {
        const std::string v = s.get(*f.key);
        // A value that is empty or does not begin with "0" switches its flag on. The bits are
        // distinct powers of two, so the sum equals their OR: with every value "0" but
        // PrintReadLine's, the result is 32768.
        if (v.empty() || v.front() != '0') bits += f.bit;
    }
    return bits;
}

std::string standard_time_text(std::time_t t) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    // A failed conversion still yields a line of the same shape.
    if (!localtime_r(&t, &tm)) return "??? ??? ?? ??:??:?? ????\n";
    char buf[64];
    // The modulo keeps each index in range for any tm field: a month of -1 picks "Dec".
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[(tm.tm_wday % 7 + 7) % 7],
                  months[(tm.tm_mon % 12 + 12) % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    return buf;
}

std::string version_line(std::time_t t) {
    // "%4.2f" of the version, with a point whatever the locale.
    char buf[32];
    // to_chars ignores the locale, so the separator is always a point, with two decimals.
    const auto r = std::to_chars(buf, buf + sizeof buf, kVersion, std::chars_format::fixed, 2);
    std::string out = "Kestrova Version ";
    out.append(buf, r.ptr);
    out += ' ';
    out += standard_time_text(t);
    // The time text already ends in a newline, so the result ends with an empty line.
    out += '\n';
    return out;
}

bool DebugLog::open(const std::string& path) {
    close();
    // Mode "w" truncates an existing log.
    file_ = std::fopen(path.c_str(), "w");
    // path_ is set only on success, so path() is empty while no log is open.
    if (file_) path_ = path;
    return file_ != nullptr;
}

void DebugLog::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    path_.clear();
}

void DebugLog::write(std::string_view text) {
    if (!file_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

void DebugLog::print(const char* format, ...) {
    if (!file_) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
    std::fflush(file_);
}

}  // namespace kestrova::common
