#pragma once
// The page parameters of a printout: window units per inch, the four page
// margins in inches and the four Include options. Plain values; the caller
// reads and writes them as texts of the "Print" section of the settings
// file through a lookup it supplies.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/diagnostics.hpp"

namespace kestrova::print {

inline constexpr std::string_view kPrintSection = "Print";
inline constexpr std::string_view kPrinterErrorCaption = "Kestrova -- Printer Error";
inline constexpr std::string_view kPageTooSmallText = "The page is too small for the margins";
inline constexpr std::string_view kBadMarginsText =
    "The margins must be numbers of inches, none of them negative, and together smaller than the paper. "
    "The previous margins are kept.";

struct Margins {
    double top = 1.0, bottom = 1.0, left = 0.75, right = 0.75;  // inches
    friend bool operator==(const Margins&, const Margins&) = default;
};

struct PageParams {
    int win_dpi = 100;  // window units per inch
    Margins margins;
    bool include_page_number = true;
    bool include_page_number_on_first_page = true;
    bool include_filename = true;
    bool include_date_time = true;
    friend bool operator==(const PageParams&, const PageParams&) = default;
};

// Reads the text of one key of the "Print" section, `fallback` when absent.
using KeyReader = std::function<std::string(std::string_view name, std::string_view fallback)>;
// Writes the text of one key; false when the write failed.
using KeyWriter = std::function<bool(std::string_view name, std::string_view value)>;

// A margin as written in the settings file or typed into Page Setup: a
// decimal number (blanks around it allowed), not negative. Anything else
// gives nothing.
std::optional<double> parse_margin(std::string_view text);

// Whether the margins leave room on paper of the given size (inches).
bool margins_fit(const Margins& m, double paper_width, double paper_height);

// The parameters from the settings. Margins that are not numbers or are
// negative are refused with a message and `previous`'s margins stay. A
// "WinDPI" below 1 gives the default 100.
PageParams read_page_params(const KeyReader& read, const PageParams& previous = {}, DiagnosticSink* sink = nullptr);
// Writes all nine keys (margins with "%f", options "Yes"/"No").
bool write_page_params(const KeyWriter& write, const PageParams& p);

// Page Setup's OK: four margin texts; refused (message, nothing changed,
// false) when one is not a number or negative, or when together they are
// as wide or as high as the paper (inches).
bool apply_margin_texts(PageParams& p, std::string_view top, std::string_view bottom, std::string_view left,
                        std::string_view right, double paper_width, double paper_height, DiagnosticSink* sink);

// "%f".
std::string margin_text(double inches);

}  // namespace kestrova::print
