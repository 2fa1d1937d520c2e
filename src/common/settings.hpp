#pragma once
// The keys of "kestrova.ini", their defaults, and typed reading and writing.
//
// Every read goes to the file, so a value edited by hand while the program
// runs is seen at the next read; every write changes that one key at once.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "common/ini_file.hpp"

namespace kestrova::common {

inline constexpr std::string_view kSettingsFileName = "kestrova.ini";

// One key of the settings file with the value it takes when absent.
struct Key {
    std::string_view section;
    std::string_view name;
    std::string_view fallback;
};

namespace key {
// General
inline constexpr Key Debug{"General", "Debug", "0"};
inline constexpr Key PrintInitMenu{"General", "PrintInitMenu", "0"};
inline constexpr Key ReportAddRecord{"General", "ReportAddRecord", "0"};
inline constexpr Key PrintLptr{"General", "PrintLptr", "0"};
inline constexpr Key PrintGptr{"General", "PrintGptr", "0"};
inline constexpr Key PrintWSResult{"General", "PrintWSResult", "0"};
inline constexpr Key PrintReadLine{"General", "PrintReadLine", "0"};
inline constexpr Key CWD{"General", "CWD", ""};  // absent: the application directory (Settings::cwd)
// Data sources
inline constexpr Key CatalogDir{"ENSDF DATABASE", "CatalogDir", "-"};  // "-": none
inline constexpr Key UseInternetDB{"ENSDF DATABASE", "UseInternetDB", "yes"};
inline constexpr Key NSRDir{"NSR DATABASE", "NSRDir", "-"};
inline constexpr Key UseInternetNSR{"NSR DATABASE", "UseInternetNSR", "yes"};
// Main window
inline constexpr Key SetupMaximized{"Setup Window", "Maximized", "yes"};
inline constexpr Key XYHW{"Setup Window", "XYHW", "0,0,300,600"};  // x, y, height, width
// Recent files
inline constexpr Key NumberOfFiles{"Recent Files", "NumberOfFiles", "0"};
inline constexpr std::array<Key, 6> RecentFile{{{"Recent Files", "File1", "-"},
                                                {"Recent Files", "File2", "-"},
                                                {"Recent Files", "File3", "-"},
                                                {"Recent Files", "File4", "-"},
                                                {"Recent Files", "File5", "-"},
                                                {"Recent Files", "File6", "-"}}};
// Views. "Maximized" is absent until a view of the kind has closed; absent
// means not maximized. The framing of a new view passes its own default
// size (from the main window's size) when it reads a view size. The level
// view's keys and its drawing colours are in levelscheme/keys.hpp; the
// other views' keys move beside their code as those folders arrive.
inline constexpr Key TableViewSize{"Table View", "ViewHeightWidth", "300,500"};
inline constexpr Key TableMaximized{"Table View", "Maximized", "no"};
inline constexpr Key TableFontSize{"Table View", "FontSize", "13"};
inline constexpr Key TableColumnWidth{"Table View", "ColumnWidth", "105"};
inline constexpr Key TableCommentColumnWidth{"Table View", "CommentColumnWidth", "300"};
inline constexpr Key PlotViewSize{"Plot View", "ViewHeightWidth", "300,500"};
inline constexpr Key PlotMaximized{"Plot View", "Maximized", "no"};
inline constexpr Key PlotXQuantity{"Plot View", "xQuantity", "Spin"};
inline constexpr Key PlotYQuantity{"Plot View", "yQuantity", "Energy"};
inline constexpr Key ChartSize{"Chart", "HeightWidth", ""};  // absent: the framing's default size
inline constexpr Key ChartMaximized{"Chart", "Maximized", "no"};
// Printing
inline constexpr Key TopMargin{"Print", "TopMargin", "1."};
inline constexpr Key BottomMargin{"Print", "BottomMargin", "1."};
inline constexpr Key LeftMargin{"Print", "LeftMargin", "0.75"};
inline constexpr Key RightMargin{"Print", "RightMargin", "0.75"};
inline constexpr Key IncludeDateTime{"Print", "IncludeDateTime", "Yes"};
inline constexpr Key IncludeFilename{"Print", "IncludeFilename", "Yes"};
inline constexpr Key IncludePageNumber{"Print", "IncludePageNumber", "Yes"};
inline constexpr Key IncludePageNumberOnFirstPage{"Print", "IncludePageNumberOnFirstPage", "Yes"};
inline constexpr Key WinDPI{"Print", "WinDPI", "100"};
}  // namespace key

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "%d,%d,%d" read from the start of the text as red, green and blue, each
// taken modulo 256 (so -1 is 255 and 300 is 44). Components after the last
// one read come from `fallback`; no number at all gives `fallback`.
Rgb parse_colour(std::string_view text, Rgb fallback);

// Integers separated by commas as "%d,%d,..." reads them from the start of
// the text: as many as match, at most `count` (values held to the int range).
std::vector<int> scan_int_list(std::string_view text, std::size_t count);

// An integer read as the C library's atoi does (leading blanks, a sign,
// digits; anything else ends it; nothing gives 0), held to the int range.
int parse_int(std::string_view text);

// First letter "y" or "Y".
bool is_yes(std::string_view text);

// "NumberOfFiles" as the recent-files code counts it: below 1 is 0, above 5 is 6.
int clamp_recent_count(int n);

class Settings {
public:
    // The settings file "kestrova.ini" of the application directory.
    explicit Settings(std::string app_dir);

    const std::string& app_dir() const { return app_dir_; }
    const IniFile& file() const { return file_; }

    std::string get(const Key& k) const { return file_.read(k.section, k.name, k.fallback); }
    std::string get(const Key& k, std::string_view fallback) const { return file_.read(k.section, k.name, fallback); }
    int get_int(const Key& k) const { return parse_int(get(k)); }
    bool get_yes(const Key& k) const { return is_yes(get(k)); }
    // A number written with "%f" (the page margins); the default when the text is no number.
    double get_double(const Key& k) const;

    // Writes one key. When the file cannot be written, the sink given to
    // report_unsaved_to hears it once per run ("Settings cannot be saved"),
    // not once per key; a failure before there is a sink is told to the
    // first sink given.
    bool set(const Key& k, std::string_view value) const;
    // Several keys in one write of the file (all or none), told as set() does.
    struct KeyValue {
        Key key;
        std::string value;
    };
    bool set(const std::vector<KeyValue>& values) const;
    void report_unsaved_to(DiagnosticSink* sink);
    bool set_yes(const Key& k, bool yes) const { return set(k, yes ? "yes" : "no"); }
    bool set_double(const Key& k, double v) const;  // "%f"

    // The File Open dialog's directory: "CWD", the application directory
    // when absent or empty, one trailing separator dropped.
    std::string cwd() const;
    // After a File Open: "CWD" becomes the chosen file's directory.
    bool set_cwd_from_file(std::string_view path) const;

    // "NumberOfFiles", clamped.
    int recent_count() const { return clamp_recent_count(get_int(key::NumberOfFiles)); }

    // The main window: "XYHW" as x, y, height, width (each missing number
    // from the default) and "Maximized"; written when the main frame closes.
    struct MainWindow {
        int x = 0, y = 0, height = 300, width = 600;
        bool maximized = true;
    };
    MainWindow main_window() const;
    void save_main_window(const MainWindow& w) const;

private:
    std::string app_dir_;
    IniFile file_;
    DiagnosticSink* unsaved_sink_ = nullptr;
    mutable std::string unsaved_message_;  // the failure not yet told
    mutable bool unsaved_reported_ = false;
};

// The font sizes a view takes after "Reset to default settings": level,
// gamma, decay and table.
struct ViewFontSizes {
    int level = 13, gamma = 11, decay = 13, table = 13;
};

}  // namespace kestrova::common

// The shell's spelling of these names, kept while callers move over.
namespace kestrova::shell {
using namespace kestrova::common;
}
