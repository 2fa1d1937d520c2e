/*
 * Converts the text values of the settings file to typed values and back, and reports saves that
 * fail. The free parsers read numbers the way the C library's scanf and atoi read them, but
 * without depending on the locale; Settings reads each key through IniFile, with the key's
 * fallback, and sends every write through IniFile's all-or-nothing batch write. A failed write
 * leaves one message, and that message goes to a DiagnosticSink once for each Settings object;
 * when no sink is set yet, it waits until report_unsaved_to supplies one.
 */
#include "common/settings.hpp"

#include "common/ascii.hpp"

#include <charconv>
#include <climits>

#include "common/paths.hpp"

namespace kestrova::common {

using ascii::is_digit;
using ascii::is_space;

namespace {

// A "%d" conversion at `pos`: blanks, a sign, at least one digit. The value
// is returned modulo 256 in 0..255, exact however long the digits run.
bool scan_byte(std::string_view s, std::size_t& pos, int& out) {
    // The caller's position moves only on success, so a failed component leaves it untouched.
    std::size_t p = pos;
    while (p < s.size() && is_space(s[p])) ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    if (p >= s.size() || !is_digit(s[p])) return false;
    int m = 0;
    while (p < s.size() && is_digit(s[p])) m = (m * 10 + (s[p++] - '0')) % 256;
    // "-1" gives 255 and "-256" gives 0.
    out = negative ? (256 - m) % 256 : m;
    pos = p;
    return true;
}

double parse_double(std::string_view s, bool& ok) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    // from_chars takes no leading "+", so it is dropped first; text after the number is ignored,
    // so "1.5cm" reads as 1.5.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    ok = r.ec == std::errc() && r.ptr != s.data();
    return ok ? v : 0.0;
}

}  // namespace

std::vector<int> scan_int_list(std::string_view s, std::size_t count) {
    std::vector<int> out;
    std::size_t pos = 0;
    while (out.size() < count) {
        if (!out.empty()) {
            // The comma must follow the previous number at once: "1 ,2" stops after 1, while "1,
            // 2" reads both.
            if (pos >= s.size() || s[pos] != ',') break;
            ++pos;
        }
        std::size_t p = pos;
        while (p < s.size() && is_space(s[p])) ++p;
        std::size_t q = p;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
        if (q >= s.size() || !is_digit(s[q])) break;
        while (q < s.size() && is_digit(s[q])) ++q;
        out.push_back(parse_int(s.substr(p, q - p)));
        pos = q;
    }
    return out;
}

int parse_int(std::string_view s) {
    std::size_t p = 0;
    while (p < s.size() && is_space(s[p])) ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    long long v = 0;
    while (p < s.size() && is_digit(s[p])) {
        v = v * 10 + (s[p++] - '0');
        // Capping at INT_MAX + 1 keeps "-2147483648" exact as INT_MIN, while "99999999999" ends as
        // INT_MAX below.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

bool is_yes(std::string_view text) { return !text.empty() && (text.front() == 'y' || text.front() == 'Y'); }

int clamp_recent_count(int n) {
    if (n < 1) return 0;
    if (n > 5) return 6;
    return n;
}

Rgb parse_colour(std::string_view text, Rgb fallback) {
    int c[3] = {fallback.r, fallback.g, fallback.b};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ',') break;
            ++pos;
        }
        // Components from the failed one onward keep the fallback: "10,20" with fallback {1,2,3}
        // gives {10,20,3}.
        if (!scan_byte(text, pos, c[i])) break;
    }
    return Rgb{c[0], c[1], c[2]};
}

Settings::Settings(std::string app_dir) : app_dir_(std::move(app_dir)), file_(join_path(app_dir_, kSettingsFileName)) {}

bool Settings::set(const Key& k, std::string_view value) const { return set({KeyValue{k, std::string(value)}}); }

bool Settings::set(const std::vector<KeyValue>& values) const {
    std::vector<IniAssignment> a;
    a.reserve(values.size());
    // The assignments view the strings in values, which live until the write returns.
    for (const KeyValue& v : values) a.push_back({v.key.section, v.key.name, v.value});
    if (file_.write(a)) return true;
    // Only the first unreported failure's reason is kept; once it has been told, no new message is
    // built.
    if (!unsaved_reported_ && unsaved_message_.empty())
        unsaved_message_ = "Settings cannot be saved to \"" + file_.path() + "\": " + file_.last_write_error() + ".";
    if (unsaved_sink_ && !unsaved_reported_) {
        unsaved_reported_ = true;
        unsaved_sink_->report("Settings", unsaved_message_, Severity::Warning);
    }
    return false;
}

void Settings::report_unsaved_to(DiagnosticSink* sink) {
    unsaved_sink_ = sink;
    // A sink given after a failure hears the stored message at once, and later failures are not
    // told again.
    if (unsaved_sink_ && !unsaved_reported_ && !unsaved_message_.empty()) {
        unsaved_reported_ = true;
        unsaved_sink_->report("Settings", unsaved_message_, Severity::Warning);
    }
}

double Settings::get_double(const Key& k) const {
    bool ok = false;
    const double v = parse_double(get(k), ok);
    if (ok) return v;
    // A fallback that is no number either gives 0.0.
    return parse_double(k.fallback, ok);
}

bool Settings::set_double(const Key& k, double v) const {
    // "%f" as in the C locale, whatever locale the program runs in.
    char buf[512];
    // Fixed notation with six decimals: 0.75 becomes "0.750000"; even DBL_MAX written this way
    // fits in 512 bytes.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return false;
    return set(k, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

std::string Settings::cwd() const {
    // An absent key and a key set to an empty value both give the application directory.
    std::string dir = get(key::CWD, app_dir_);
    if (dir.empty()) return app_dir_;
    if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    return dir;
}

bool Settings::set_cwd_from_file(std::string_view path) const {
    // A bare file name has no "/", so CWD is left as it was and false is returned.
    const std::string dir = directory_of(path);
    if (dir.empty()) return false;
    return set(key::CWD, dir);
}

Settings::MainWindow Settings::main_window() const {
    MainWindow w;
    const std::vector<int> v = scan_int_list(get(key::XYHW), 4);
    // Listed in XYHW's order, so "10,20" sets x and y and leaves height 300 and width 600.
    int* const fields[] = {&w.x, &w.y, &w.height, &w.width};
    for (std::size_t i = 0; i < v.size(); ++i) *fields[i] = v[i];
    w.maximized = get_yes(key::SetupMaximized);
    return w;
}

void Settings::save_main_window(const MainWindow& w) const {
    const std::string xyhw = std::to_string(w.x) + "," + std::to_string(w.y) + "," + std::to_string(w.height) + "," +
                             std::to_string(w.width);
    set(key::SetupMaximized, w.maximized ? "yes" : "no");
    set(key::XYHW, xyhw);
}

}  // namespace kestrova::common
