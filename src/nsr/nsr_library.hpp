#pragma once
// The local reference files of a directory: per year a reference file and
// its keynumber dictionary, named "NSRyy.REF"/"NSRyy.DIC" or with the
// four-digit year, "NSR1988.REF"/"NSR1988.DIC" (the style that last worked
// is tried first); and the replies of the reference server.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nsr/byte_source.hpp"
#include "nsr/keynumber.hpp"
#include "nsr/reference_file.hpp"

namespace kestrova::nsr {

enum class NameStyle { Plain, FourDigit };

// "%s/NSR%2.2d.REF" or, four-digit style, "%s/NSR%4.4d.REF" (and .DIC).
std::string year_file(const std::string& dir, int year, NameStyle style, const char* ext);

// What the reference window lists: marked-up texts; `error` when the lookup
// failed as a whole (nothing to look up, an unreadable file, a server error).
struct Listing {
    std::vector<std::string> texts;
    bool error = false;
    std::string keyref;  // the key text (for a server reply: "ParseNSRResult:" and the status line)
};

class NsrLibrary {
public:
    explicit NsrLibrary(std::string dir) : dir_(std::move(dir)) {}

    enum class Status { Found, NotFound, NoFiles, ReadError };
    struct Lookup {
        Status status = Status::NotFound;
        std::vector<RefLine> lines;
        std::string dictionary;  // the dictionary tried (for messages)
    };
    // Looks one keynumber up (8 or 6 characters; a six-character key is
    // looked for in the 1900s, then in the 2000s).
    Lookup lookup(std::string_view key);

    // The window's list for a key text (see split_keyref): each entry
    // followed by the separator; a missing year file or an unknown key adds
    // its message and ends the list.
    Listing read_keyref(std::string_view keyref);

    NameStyle style() const { return style_; }
    void close();

private:
    bool open_year(int year, bool full_year, int century, std::string& dictionary);

    std::string dir_;
    NameStyle style_ = NameStyle::Plain;
    std::string open_ref_path_;
    FileSource ref_, dic_;
};

// A request of the line protocol.
struct NsrRequest {
    enum Kind { Keys, Author, News, Other } kind = Other;
    std::string keys;    // Keys
    std::string author;  // Author
    int year1 = 0, year2 = 0;
};
// Reads NSR KEYN="..." and NSR AUTH="..." YEAR="y1-y2" (case of the words
// is ignored) and "Get News"; a trailing CR LF and NUL are ignored.
NsrRequest parse_nsr_request(std::string_view line);
// The request texts the client sends.
std::string keys_request(std::string_view keyref);
std::string author_request(std::string_view name, int year1, int year2);

// A reply: "ERROR=0" and per entry its type-digit lines ("0" keynumber,
// "3" reference, ...) and the separator; a key not found gives
// "0KEY not found". An error reply is "ERROR=n" and one line of text.
struct ReplyItem {
    std::string key;
    bool found = false;
    std::vector<RefLine> lines;
};
std::string format_reply(const std::vector<ReplyItem>& items);
std::string format_error_reply(int code, std::string_view text);

// The window's list from a reply (as the reference window shows it).
Listing parse_nsr_result(std::string_view reply);

// The records of a reply: entries, and keys reported not found.
struct ReplyRecord {
    RefRecord record;
    bool missing = false;
};
std::vector<ReplyRecord> reply_records(std::string_view reply, bool& error, std::string& error_text);

}  // namespace kestrova::nsr
