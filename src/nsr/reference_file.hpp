#pragma once
// Entries of the yearly reference files: groups of lines with a 10-character
// tag ("<KEYNO   >1988AB01", "<AUTHORS >..."), CR LF line ends.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nsr/byte_source.hpp"

namespace kestrova::nsr {

// Display types, in the order of their labels.
enum RefType : int {
    kKeynumber = 0,
    kHistory = 1,
    kCoden = 2,
    kReference = 3,
    kAuthors = 4,
    kTitle = 5,
    kKeywords = 6,
    kSelectors = 7,
};

// Bold marked-up labels of the display types.
extern const char* const kRefPrefix[8];
// The line between entries of the reference window.
inline constexpr const char* kRefSeparator = "-----------------------";
// Tags as they stand in the files.
extern const char* const kRefTag[8];

// One shown line of an entry: its type and its compacted text, continuation
// lines appended.
struct RefLine {
    int type = kKeynumber;
    std::string text;
};

// The fields of one entry (blanks at the ends trimmed).
struct RefRecord {
    std::string keynumber, history, coden, reference, authors, title, keywords, selectors;
};

// The text of a line after its tag: up to 80 characters, up to a CR, a
// blank followed by another blank or by ">" dropped.
std::string compact_line_text(std::string_view text);

// Collects the shown lines of one entry from its lines, in file order. The
// first "<KEYNO   >" starts the entry, the next one ends it.
class EntryParser {
public:
    // Takes one line (without its line feed); false once the entry has ended.
    bool feed(std::string_view line);
    bool finished() const { return keys_seen_ >= 2; }
    bool started() const { return keys_seen_ >= 1; }
    std::vector<RefLine>& lines() { return lines_; }

private:
    std::vector<RefLine> lines_;
    int keys_seen_ = 0;
    bool shown_ = false;  // whether the current tagged line is shown
};

// The fields of the shown lines.
RefRecord record_of(const std::vector<RefLine>& lines);

// The marked-up texts of an entry as the reference window lists them.
std::vector<std::string> display_texts(const std::vector<RefLine>& lines);

// Largest entry read (bytes); the rest of a longer one is dropped.
inline constexpr std::size_t kMaxEntryBytes = 4u << 20;

enum class EntryRead { Ok, ReadError, NotAnEntry };

// Reads the entry that starts at `offset`: every line up to the next
// "<KEYNO   >", however long the entry (lines are assembled before they are
// looked at, so a tag is never split between two reads).
EntryRead read_entry_at(ByteSource& src, std::uint64_t offset, std::vector<RefLine>& out);

// An entry in the file layout: tagged lines of at most 80 characters after
// the tag, continued on lines of up to 80 characters, CR LF ends. Empty
// fields are left out.
std::string format_entry(const RefRecord& r);

}  // namespace kestrova::nsr
