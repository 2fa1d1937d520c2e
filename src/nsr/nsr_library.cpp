/*
 * Reads the yearly reference files of a local folder and handles the text lines of NSR requests
 * and replies. NsrLibrary keeps one pair of REF and DIC files open between lookups and remembers
 * which name style found them, so later years try that style first. lookup parses the key, opens
 * the year, walks a KeyDictionary for the tail and reads the entry at the offset it gives.
 * read_keyref chains lookups for a key text and then closes the files. The free functions build
 * and parse requests and replies, turning lines led by a type digit into prefixed texts or
 * records.
 */
#include "nsr/nsr_library.hpp"

#include <cstdio>
#include <cstring>
#include <optional>

#include "nsr/key_dictionary.hpp"

namespace kestrova::nsr {

namespace {

// Only ASCII letters are folded to upper case.
bool starts_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

// The text between the double quotes after `word` (e.g. KEYN=), or nothing.
bool quoted_after(std::string_view line, std::string_view word, std::string& out) {
    // Only the first place where `word` occurs decides: when no quoted text follows it, the search
    // stops there.
    for (std::size_t i = 0; i + word.size() <= line.size(); ++i) {
        if (!starts_nocase(line.substr(i), word)) continue;
        std::size_t q = i + word.size();
        if (q >= line.size() || line[q] != '"') return false;
        const std::size_t e = line.find('"', q + 1);
        if (e == std::string_view::npos) return false;
        out.assign(line.substr(q + 1, e - q - 1));
        return true;
    }
    return false;
}

}  // namespace

// Plain names use the two-digit year, so 1988 gives "NSR88.REF" and 2005 gives "NSR05.REF"; the
// four-digit style gives "NSR1988.REF".
std::string year_file(const std::string& dir, int year, NameStyle style, const char* ext) {
    char name[32];
    if (style == NameStyle::Plain)
        std::snprintf(name, sizeof name, "NSR%2.2d.%s", year % 100, ext);
    else
        std::snprintf(name, sizeof name, "NSR%4.4d.%s", year, ext);
    return dir + "/" + name;
}

void NsrLibrary::close() {
    ref_.close();
    dic_.close();
    open_ref_path_.clear();
}

// Tries the remembered style and then the other one, and keeps the other one if it worked.
// `dictionary` always gets the name in the remembered style, so a message can name it even when
// nothing opens.
bool NsrLibrary::open_year(int year, bool full_year, int century, std::string& dictionary) {
    // The four-digit name of a short key takes the century being tried.
    const int four = full_year ? year : century * 100 + year % 100;
    auto try_style = [&](NameStyle s) {
        const std::string ref = year_file(dir_, s == NameStyle::Plain ? year : four, s, "REF");
        // When the same REF path is already open, the files are reused, so consecutive keys of one
        // year open nothing new.
        if (ref == open_ref_path_ && ref_.is_open()) return true;
        close();
        if (!ref_.open(ref)) return false;
        if (!dic_.open(year_file(dir_, s == NameStyle::Plain ? year : four, s, "DIC"))) {
            // A REF without its DIC counts as missing, so the pair opens together or not at all.
            ref_.close();
            return false;
        }
        open_ref_path_ = ref;
        return true;
    };
    const NameStyle other = style_ == NameStyle::Plain ? NameStyle::FourDigit : NameStyle::Plain;
    dictionary = year_file(dir_, style_ == NameStyle::Plain ? year : four, style_, "DIC");
    if (try_style(style_)) return true;
    if (try_style(other)) {
        style_ = other;
        return true;
    }
    return false;
}

NsrLibrary::Lookup NsrLibrary::lookup(std::string_view key) {
    Lookup out;
    const auto k = parse_keynumber(key);
    if (!k) return out;
    // A short key names no century: the 1900s are tried first.
    const int centuries[2] = {k->full_year ? k->year / 100 : 19, 20};
    const int tries = k->full_year ? 1 : 2;
    bool any_files = false;
    for (int t = 0; t < tries; ++t) {
        std::string dictionary;
        if (!open_year(k->year, k->full_year, centuries[t], dictionary)) {
            // The reported dictionary is the first one opened, or the name from the first try when
            // none opened.
            if (t == 0) out.dictionary = dictionary;
            continue;
        }
        if (!any_files) out.dictionary = dictionary;
        any_files = true;
        KeyDictionary dic(dic_);
        std::uint32_t offset = 0;
        switch (dic.lookup(k->tail, offset)) {
        case KeyDictionary::Result::ReadError: out.status = Status::ReadError; return out;
        case KeyDictionary::Result::NotFound: continue;
        case KeyDictionary::Result::Found: break;
        }
        std::vector<RefLine> lines;
        if (read_entry_at(ref_, offset, lines) != EntryRead::Ok) {
            out.status = Status::ReadError;
            return out;
        }
        // A stale dictionary must not show another key's entry.
        const auto found = lines.empty() ? std::nullopt : parse_keynumber(lines.front().text);
        // The entry's first line must parse to the same tail and two-digit year; otherwise the
        // next century is tried.
        if (!found || found->tail != k->tail || found->yy() != k->yy()) continue;
        out.status = Status::Found;
        out.lines = std::move(lines);
        return out;
    }
    // NoFiles is reported only when no try opened a pair of files.
    out.status = any_files ? Status::NotFound : Status::NoFiles;
    return out;
}

// Keys are looked up in split_keyref's order, and each found entry is followed by kRefSeparator.
// The first key not found, or without files, adds one message line and a separator and ends the
// listing. A read error ends it with error set and no message.
Listing NsrLibrary::read_keyref(std::string_view keyref) {
    Listing list;
    list.keyref.assign(keyref);
    const auto keys = split_keyref(keyref);
    if (keys.empty()) {
        list.error = true;
        return list;
    }
    for (const auto& key : keys) {
        Lookup r = lookup(key);
        if (r.status == Status::Found) {
            for (auto& t : display_texts(r.lines)) list.texts.push_back(std::move(t));
            list.texts.emplace_back(kRefSeparator);
            continue;
        }
        if (r.status == Status::ReadError) {
            list.error = true;
            break;
        }
        if (r.status == Status::NoFiles)
            list.texts.push_back(key + " (Keyfile \"" + r.dictionary + "\" not found)");
        else
            list.texts.push_back("0" + key + " not found");
        list.texts.emplace_back(kRefSeparator);
        break;
    }
    // Files are closed after each key text, so the next call opens them afresh.
    close();
    return list;
}

// "Get News" is checked before the "NSR " prefix. KEYN= wins over AUTH=, and an author request
// needs YEAR= in the form "a-b"; otherwise the request keeps its default kind.
NsrRequest parse_nsr_request(std::string_view line) {
    while (!line.empty() && (line.back() == '\0' || line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    NsrRequest r;
    if (starts_nocase(line, "Get News")) {
        r.kind = NsrRequest::News;
        return r;
    }
    if (!starts_nocase(line, "NSR ")) return r;
    if (quoted_after(line, "KEYN=", r.keys)) {
        r.kind = NsrRequest::Keys;
        return r;
    }
    std::string years;
    if (quoted_after(line, "AUTH=", r.author) && quoted_after(line, "YEAR=", years)) {
        int a = 0, b = 0;
        if (std::sscanf(years.c_str(), "%d-%d", &a, &b) == 2) {
            r.kind = NsrRequest::Author;
            r.year1 = a;
            r.year2 = b;
        }
    }
    return r;
}

std::string keys_request(std::string_view keyref) { return "NSR KEYN=\"" + std::string(keyref) + "\""; }

std::string author_request(std::string_view name, int year1, int year2) {
    char years[32];
    // %2d pads a one-digit year with a blank: 5 and 88 give " 5-88".
    std::snprintf(years, sizeof years, "%2d-%2d", year1, year2);
    return "NSR AUTH=\"" + std::string(name) + "\" YEAR=\"" + years + "\"";
}

// Each line is sent with its type as one leading digit, with types outside 0-7 sent as 0. A
// missing key becomes the single line "0<key> not found", and every item ends with the separator.
std::string format_reply(const std::vector<ReplyItem>& items) {
    std::string out = "ERROR=0\r\n";
    for (const auto& item : items) {
        if (!item.found) {
            out += "0" + item.key + " not found\r\n";
        } else {
            for (const auto& l : item.lines) {
                out += static_cast<char>('0' + (l.type >= 0 && l.type < 8 ? l.type : 0));
                out += l.text;
                out += "\r\n";
            }
        }
        out += kRefSeparator;
        out += "\r\n";
    }
    return out;
}

std::string format_error_reply(int code, std::string_view text) {
    return "ERROR=" + std::to_string(code) + "\r\n" + std::string(text) + "\r\n";
}

namespace {

// Lines of a reply with LF and then CR removed, each at most 4096 characters.
std::vector<std::string_view> reply_lines(std::string_view reply) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < reply.size()) {
        std::size_t e = reply.find('\n', i);
        if (e == std::string_view::npos) e = reply.size();
        std::string_view l = reply.substr(i, e - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        out.push_back(l.substr(0, 4096));
        i = e + 1;
    }
    return out;
}

}  // namespace

// An optional Content-Length line may come before the status line. keyref keeps the status behind
// a prefix, cut to 63 characters. After a status other than ERROR=0, only the next line is kept,
// as a type-0 text followed by a separator.
Listing parse_nsr_result(std::string_view reply) {
    Listing list;
    const auto lines = reply_lines(reply);
    std::size_t i = 0;
    std::string_view status = i < lines.size() ? lines[i] : std::string_view{};
    if (starts_nocase(status, "Content-Length:") && ++i < lines.size())
        status = lines[i];
    else if (starts_nocase(status, "Content-Length:"))
        status = {};
    ++i;
    list.keyref = ("ParseNSRResult:" + std::string(status)).substr(0, 63);
    list.error = !starts_nocase(status, "ERROR=0");
    for (; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        if (list.error) {
            list.texts.push_back(std::string(kRefPrefix[0]) + std::string(l));
            list.texts.emplace_back(kRefSeparator);
            break;
        }
        // Type-0 lines carry the keynumber, cut before "L//" and shown in NSR form. Types 1-7 get
        // their type's prefix, types 8 and 9 lose the digit, and any other line stays as it is.
        if (!l.empty() && l[0] == '0') {
            std::string_view rest = l.substr(1);
            if (const std::size_t cut = l.find("L//"); cut != std::string_view::npos)
                rest = l.substr(1, cut > 0 ? cut - 1 : 0);
            list.texts.push_back(std::string(kRefPrefix[0]) + nsr_form(rest));  // as NSR writes it
        } else if (!l.empty() && l[0] >= '1' && l[0] <= '7') {
            list.texts.push_back(std::string(kRefPrefix[l[0] - '0']) + std::string(l.substr(1)));
        } else if (!l.empty() && (l[0] == '8' || l[0] == '9')) {
            list.texts.emplace_back(l.substr(1));
        } else {
            list.texts.emplace_back(l);
        }
    }
    return list;
}

std::vector<ReplyRecord> reply_records(std::string_view reply, bool& error, std::string& error_text) {
    std::vector<ReplyRecord> out;
    const auto lines = reply_lines(reply);
    std::size_t i = 0;
    if (i < lines.size() && starts_nocase(lines[i], "Content-Length:")) ++i;
    // On error, the text is the line after the status, or the status line itself when nothing
    // follows it.
    error = i >= lines.size() || !starts_nocase(lines[i], "ERROR=0");
    error_text.clear();
    if (error) {
        if (i + 1 < lines.size())
            error_text.assign(lines[i + 1]);
        else if (i < lines.size())
            error_text.assign(lines[i]);
        return out;
    }
    std::vector<RefLine> current;
    // A lone key line ending in " not found" becomes a missing record holding only its keynumber
    // in NSR form; any other group of lines goes through record_of.
    auto flush = [&] {
        if (current.empty()) return;
        ReplyRecord r;
        std::string& key = current.front().text;
        constexpr std::string_view kNotFound = " not found";
        if (current.size() == 1 && key.size() > kNotFound.size() &&
            key.compare(key.size() - kNotFound.size(), kNotFound.size(), kNotFound) == 0) {
            r.missing = true;
            r.record.keynumber = nsr_form(key.substr(0, key.size() - kNotFound.size()));
        } else {
            r.record = record_of(current);
        }
        out.push_back(std::move(r));
        current.clear();
    };
    // The increment skips the status line.
    for (++i; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        if (l.empty()) continue;
        if (l[0] == '0') {
            flush();
            std::string_view rest = l.substr(1);
            if (const std::size_t cut = rest.find("L//"); cut != std::string_view::npos) rest = rest.substr(0, cut);
            current.push_back(RefLine{kKeynumber, std::string(rest)});
        } else if (l[0] >= '1' && l[0] <= '7' && !current.empty()) {
            current.push_back(RefLine{l[0] - '0', std::string(l.substr(1))});
        }
    }
    flush();
    return out;
}

}  // namespace kestrova::nsr
