#pragma once
// The text rules shared by chart files and chart databases: labels of
// nuclides, the value rule, word and key search, line normalisation, and
// reading and writing whole files safely.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::chart {

// The mark for "no value" and for "no upper limit".
inline constexpr double kUndefined = 5e36;
// What "stable" reads as: above every finite half-life, below kUndefined.
inline constexpr double kStable = 1e33;

struct NuclideLabel {
    int a = 0;
    int z = -1;  // -1: the label names no proton number
    int isomer = 0;
    std::size_t end = 0;  // where the scan stopped (at ")" or the end)
};

// "208PB (Z=82)", "208PB(82)", "178HF (Z=72,2)".
NuclideLabel ParseNuclideLabel(std::string_view text);

// The two characters after leading blanks and at most three digits; a
// one-letter symbol keeps its blank.
std::string LabelSymbol(std::string_view text);

// The value rule: "stable" gives kStable, "?" gives 0, numbers with an
// optional "/2", signs before or after; the result is rounded to float.
double ParseValue(std::string_view text);

// First occurrence of `word` (any case) not preceded by a letter or "-" and
// not followed by a letter; npos when absent.
std::size_t FindWord(std::string_view text, std::string_view word);

// First occurrence of `key` (any case) at the start or after ":" or ";" and
// followed by "=", ">", "<" or "~"; npos when absent.
std::size_t FindKey(std::string_view text, std::string_view key);

// Comment cut ("//" at the first "/"), then trailing LF, CR and blanks.
void NormaliseLine(std::string& line);
// Leading blanks and trailing LF, CR, blanks removed.
std::string Trim(std::string_view s);

bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Line reading over an in-memory text: one physical line per call, without
// its line feed. Returns false at the end.
class LineReader {
public:
    explicit LineReader(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}
    bool next(std::string& line);
    // A logical line: a backslash continues the line with the next one, read
    // in at the backslash.
    bool next_logical(std::string& line);
    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos; }
    long line_number() const { return line_no_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    long line_no_ = 0;
};

// The largest chart, chart database or table a chart reads.
inline constexpr std::size_t kMaxChartFileBytes = std::size_t{256} << 20;

// Whole-file reading (common::read_file: regular files of at most
// kMaxChartFileBytes); false with a reason on failure.
bool ReadWholeFile(const std::string& path, std::string& out, std::string& error);
// common::write_file_beside: beside the target, every write and the close
// checked, renamed over it (through a link); on failure the target is
// untouched and `error` names the reason.
// A symbolic link is written through: the file it leads to is replaced.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string& error);

}  // namespace kestrova::chart
