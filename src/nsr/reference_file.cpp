/*
 * Reads and writes entries of the tagged reference files. read_entry_at pulls bytes from a
 * ByteSource, splits them into lines and feeds them to an EntryParser, which keeps only the shown
 * types (keynumber, reference, authors, title, keywords) with their continuation lines. record_of
 * and display_texts turn those RefLines into fields or window texts. format_entry goes the other
 * way and writes a RefRecord back as tagged lines through write_field; the label and tag tables
 * share the RefType index.
 */
#include "nsr/reference_file.hpp"

#include "nsr/keynumber.hpp"

#include <cstring>

namespace kestrova::nsr {

// Indexed by RefType; display_texts labels each line by its type.
const char* const kRefPrefix[8] = {"{BKeynumber: }",        "{BHistory: }",  "{BCoden: }",
                                   "{BReference: }",        "{BAuthors: }",  "{BTitle: }",
                                   "{BKeyword Abstract: }", "{BSelectors: }"};
// Each tag is exactly ten characters, which tag_type and the substr(10) in feed rely on.
const char* const kRefTag[8] = {"<KEYNO   >", "<HISTORY >", "<CODEN   >", "<REFRENCE>",
                                "<AUTHORS >", "<TITLE   >", "<KEYWORDS>", "<SELECTRS>"};

namespace {

bool shown_type(int t) { return t == kKeynumber || t == kReference || t == kAuthors || t == kTitle || t == kKeywords; }

int tag_type(std::string_view line) {
    // Lines shorter than a tag or not opening with '<' are never tagged; only the first ten
    // characters are compared.
    if (line.size() < 10 || line[0] != '<') return -1;
    for (int t = 0; t < 8; ++t)
        if (line.compare(0, 10, kRefTag[t]) == 0) return t;
    return -1;
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

std::string compact_line_text(std::string_view text) {
    // Only the first 80 characters count, and a CR ends the text earlier.
    text = text.substr(0, 80);
    if (const std::size_t cr = text.find('\r'); cr != std::string_view::npos) text = text.substr(0, cr);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A blank is dropped when a blank or '>' follows it, so "A  B >" becomes "A B>" and runs
        // of blanks shrink to one.
        if (text[i] == ' ' && i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '>')) continue;
        out += text[i];
    }
    return out;
}

bool EntryParser::feed(std::string_view line) {
    // After the second keynumber tag every line is refused.
    if (finished()) return false;
    const int t = tag_type(line);
    if (t == kKeynumber) {
        // The first keynumber tag starts the entry; a second one returns false before it is
        // stored, so it stays out of this entry.
        if (++keys_seen_ >= 2) return false;
    }
    // Lines before the first keynumber tag are accepted but not kept.
    if (!started()) return true;
    if (t >= 0) {
        // A tag of a type that is not shown (history, coden, selectors) also hides the
        // continuation lines that follow it.
        shown_ = shown_type(t);
        if (shown_) lines_.push_back(RefLine{t, compact_line_text(line.substr(10))});
        return true;
    }
    // A continuation (an unknown tag included) of the last tagged line.
    if (shown_ && !lines_.empty()) lines_.back().text += compact_line_text(line);
    return true;
}

RefRecord record_of(const std::vector<RefLine>& lines) {
    RefRecord r;
    // Several lines of one type are joined into one field with single blanks, each trimmed first.
    auto add = [](std::string& field, const std::string& text) {
        if (!field.empty()) field += ' ';
        field += trim(text);
    };
    for (const auto& l : lines) {
        switch (l.type) {
        // Keynumbers are trimmed and put through nsr_form before joining.
        case kKeynumber: add(r.keynumber, nsr_form(trim(l.text))); break;
        case kHistory: add(r.history, l.text); break;
        case kCoden: add(r.coden, l.text); break;
        case kReference: add(r.reference, l.text); break;
        case kAuthors: add(r.authors, l.text); break;
        case kTitle: add(r.title, l.text); break;
        case kKeywords: add(r.keywords, l.text); break;
        case kSelectors: add(r.selectors, l.text); break;
        default: break;
        }
    }
    return r;
}

std::vector<std::string> display_texts(const std::vector<RefLine>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& l : lines) {
        // A type out of range is labelled as a keynumber.
        const int type = l.type >= 0 && l.type < 8 ? l.type : 0;
        // Keynumbers as NSR writes them, whatever case the file holds.
        out.push_back(std::string(kRefPrefix[type]) + (l.type == kKeynumber ? nsr_form(trim(l.text)) : l.text));
    }
    return out;
}

EntryRead read_entry_at(ByteSource& src, std::uint64_t offset, std::vector<RefLine>& out) {
    out.clear();
    EntryParser parser;
    std::string line;
    char block[4096];
    std::uint64_t pos = offset;
    std::size_t total = 0;
    bool first = true;
    // The first line must be the keynumber tag; otherwise take refuses it and the parser never
    // starts.
    auto take = [&](std::string_view l) {
        if (first) {
            first = false;
            if (l.size() < 10 || l.compare(0, 10, kRefTag[kKeynumber]) != 0) return false;
        }
        return parser.feed(l);
    };
    for (;;) {
        const std::size_t n = src.read_at(pos, block, sizeof block);
        // A read of zero bytes ends the loop, whether at end of file or after a failed read.
        if (n == 0) break;
        pos += n;
        std::size_t start = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (block[i] != '\n') continue;
            // Bytes up to a line feed complete the pending line, which may have begun in an
            // earlier block, so a tag split across two reads is joined again.
            line.append(block + start, i - start);
            start = i + 1;
            // Reading stops as soon as the parser refuses a line: the next entry's keynumber, or a
            // first line that is not one.
            if (!take(line)) goto done;
            line.clear();
        }
        line.append(block + start, n - start);
        total += n;
        // After more than kMaxEntryBytes (4 MiB) have been read the loop ends, and the partial
        // last line is fed only if it is itself within that size.
        if (total > kMaxEntryBytes) break;
    }
    // A last line without a line feed is fed at end of file.
    if (!line.empty() && line.size() <= kMaxEntryBytes) take(line);
done:
    // If first is still set, no line was taken at all, and that counts as a read error; a first
    // line that was not a keynumber tag gives NotAnEntry.
    if (!parser.started()) return first ? EntryRead::ReadError : EntryRead::NotAnEntry;
    out = std::move(parser.lines());
    return EntryRead::Ok;
}

namespace {

// Cuts `text` into the first line (after the tag, up to 70 characters, so
// the line holds 80) and continuation lines of up to 80 characters that do
// not begin with "<".
void write_field(std::string& out, int type, std::string_view text) {
    std::string clean;
    // Line breaks and tabs inside a field become blanks, so a field cannot break the line layout.
    for (char c : text) clean += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    std::string_view rest = clean;
    std::size_t take = std::min<std::size_t>(70, rest.size());
    while (take < rest.size() && take > 1 && rest[take] == '<') --take;
    out += kRefTag[type];
    out.append(rest.substr(0, take));
    out += "\r\n";
    rest.remove_prefix(take);
    while (!rest.empty()) {
        take = std::min<std::size_t>(80, rest.size());
        while (take < rest.size() && take > 1 && rest[take] == '<') --take;
        // When a piece still opens with '<' (a run too long to step over), a blank is put first
        // and the piece is held to 79 characters, so the line stays at 80.
        if (rest[0] == '<') {
            // A continuation line may not start with a tag character.
            out += ' ';
            take = std::min<std::size_t>(take, 79);
        }
        out.append(rest.substr(0, take));
        out += "\r\n";
        rest.remove_prefix(take);
    }
}

}  // namespace

std::string format_entry(const RefRecord& r) {
    std::string out;
    // Fields are written in tag order.
    const std::pair<int, const std::string*> fields[] = {
        {kKeynumber, &r.keynumber}, {kHistory, &r.history}, {kCoden, &r.coden},       {kReference, &r.reference},
        {kAuthors, &r.authors},     {kTitle, &r.title},     {kKeywords, &r.keywords}, {kSelectors, &r.selectors}};
    for (const auto& [type, text] : fields)
        if (type == kKeynumber || !text->empty()) write_field(out, type, *text);
    return out;
}

}  // namespace kestrova::nsr
