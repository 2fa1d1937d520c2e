/*
 * Parses and formats the Print section's texts. parse_margin is the single gate for margins: a
 * trimmed decimal text, read with C-locale rules, finite and not negative. read_page_params starts
 * from the previous parameters and takes new margins only when all four parse; apply_margin_texts
 * also checks that they fit the paper. Refusals are reported through the optional sink.
 */
#include "print/page_params.hpp"

#include <locale.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrova::print {

namespace {

// Any text starting with y or Y counts as yes; an empty text or anything else is no.
bool yes(std::string_view t) { return !t.empty() && (t[0] == 'y' || t[0] == 'Y'); }

// A trailing carriage return is stripped as well, but only at the end.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

void refuse(DiagnosticSink* sink) {
    if (sink) sink->report(std::string(kPrinterErrorCaption), std::string(kBadMarginsText), Severity::Warning);
}

}  // namespace

std::optional<double> parse_margin(std::string_view text) {
    text = trim(text);
    // Texts longer than 64 characters are refused before conversion.
    if (text.empty() || text.size() > 64) return std::nullopt;
    // This filter rejects texts that strtod would otherwise accept, such as hexadecimal, "inf",
    // "nan" or a decimal comma.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
    const std::string s(text);
    // Numbers are written with a decimal point whatever the user's locale.
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    char* end = nullptr;
    const double v = c_locale ? strtod_l(s.c_str(), &end, c_locale) : std::strtod(s.c_str(), &end);
    // The whole text must be consumed: "1.5.2" stops at the second point and is refused.
    if (end != s.c_str() + s.size() || !std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

bool margins_fit(const Margins& m, double paper_width, double paper_height) {
    // Strict: left and right margins of 4 and 4.5 inches on 8.5-inch paper do not fit.
    return m.left + m.right < paper_width && m.top + m.bottom < paper_height;
}

PageParams read_page_params(const KeyReader& read, const PageParams& previous, DiagnosticSink* sink) {
    PageParams p = previous;
    // atoi gives 0 for a non-numeric text, which the range check below replaces with 100.
    const int dpi = std::atoi(read("WinDPI", "100").c_str());
    p.win_dpi = dpi >= 1 && dpi <= 100000 ? dpi : 100;
    const auto t = parse_margin(read("TopMargin", "1."));
    const auto b = parse_margin(read("BottomMargin", "1."));
    const auto l = parse_margin(read("LeftMargin", "0.75"));
    const auto r = parse_margin(read("RightMargin", "0.75"));
    // All four margins or none: one bad text keeps every previous margin.
    if (t && b && l && r)
        p.margins = {*t, *b, *l, *r};
    else
        refuse(sink);
    p.include_page_number = yes(read("IncludePageNumber", "Yes"));
    p.include_page_number_on_first_page = yes(read("IncludePageNumberOnFirstPage", "Yes"));
    p.include_filename = yes(read("IncludeFilename", "Yes"));
    p.include_date_time = yes(read("IncludeDateTime", "Yes"));
    return p;
}

std::string margin_text(double inches) {
    char b[64];
    // Six decimals: 0.75 is written as "0.750000".
    std::snprintf(b, sizeof b, "%f", inches);
    return b;
}

bool write_page_params(const KeyWriter& write, const PageParams& p) {
    auto yn = [](bool b) { return b ? "Yes" : "No"; };
    // Each write comes before the "&& ok", so every key is still attempted after a failed one, and
    // the result is false if any failed.
    bool ok = write("TopMargin", margin_text(p.margins.top));
    ok = write("BottomMargin", margin_text(p.margins.bottom)) && ok;
    ok = write("LeftMargin", margin_text(p.margins.left)) && ok;
    ok = write("RightMargin", margin_text(p.margins.right)) && ok;
    ok = write("IncludePageNumber", yn(p.include_page_number)) && ok;
    ok = write("IncludePageNumberOnFirstPage", yn(p.include_page_number_on_first_page)) && ok;
    ok = write("IncludeFilename", yn(p.include_filename)) && ok;
    ok = write("IncludeDateTime", yn(p.include_date_time)) && ok;
    ok = write("WinDPI", std::to_string(p.win_dpi)) && ok;
    return ok;
}

bool apply_margin_texts(PageParams& p, std::string_view top, std::string_view bottom, std::string_view left,
                        std::string_view right, double paper_width, double paper_height, DiagnosticSink* sink) {
    // All four texts are parsed before anything changes, so a refusal leaves p untouched.
    const auto t = parse_margin(top), b = parse_margin(bottom), l = parse_margin(left), r = parse_margin(right);
    if (!(t && b && l && r) || !margins_fit({*t, *b, *l, *r}, paper_width, paper_height)) {
        refuse(sink);
        return false;
    }
    p.margins = {*t, *b, *l, *r};
    return true;
}

}  // namespace kestrova::print
