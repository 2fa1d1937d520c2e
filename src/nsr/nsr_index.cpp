/*
 * Collects reference records from ENSDF and exchange texts and writes them out as yearly reference
 * and dictionary files, plus an author list. Both readers feed put, which keys records_ by the
 * four-digit key with its tail in upper case, so both sources meet on one entry. add_ensdf also
 * feeds cite, which gathers in cited_ the nuclides citing each key. write only reads these maps:
 * it groups records and cited-only keys by year, builds every file's bytes in memory, and only
 * then hands them to a FileSet to commit together.
 */
#include "nsr/nsr_index.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "common/files.hpp"
#include "nsr/author_list.hpp"
#include "nsr/byte_source.hpp"
#include "nsr/key_dictionary.hpp"
#include "nsr/keynumber.hpp"
#include "nsr/nsr_library.hpp"

namespace kestrova::nsr {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Blanks in runs become one blank, the ends trimmed.
std::string squeeze(std::string_view s) {
    std::string out;
    for (char c : s) {
        // Tabs and line ends count as blanks, so text joined from several lines keeps one space
        // between words.
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// A short year is taken as the 1900s, so "88AB01" and "1988AB01" land on the same map key. An
// exchange record is never replaced by an ENSDF one. A second ENSDF record only fills an empty
// reference, and an exchange record overwrites whatever came before.
void IndexBuilder::put(RefRecord r, bool from_exchange) {
    const auto k = parse_keynumber(r.keynumber);
    if (!k) return;
    KeyNumber key = *k;
    if (!key.full_year) {
        key.year += 1900;
        key.full_year = true;
    }
    r.keynumber = key.nsr_text();  // stored as NSR writes it, found by its upper-case form
    auto [it, fresh] = records_.try_emplace(key.text());
    if (!fresh && it->second.from_exchange && !from_exchange) return;
    if (!fresh && !from_exchange) {
        // Another mass chain citing the same work: fill what is missing.
        if (it->second.record.reference.empty()) it->second.record.reference = std::move(r.reference);
        return;
    }
    it->second.record = std::move(r);
    it->second.from_exchange = from_exchange;
}

void IndexBuilder::cite(std::string_view key, std::string_view nucid) {
    const auto k = parse_keynumber(key);
    if (!k) return;
    // The key is widened to four digits the same way put does, so cited_ and records_ share the
    // keys that write compares. Each key keeps at most 16 distinct trimmed nuclide ids in
    // first-cited order, and later ones are dropped.
    std::string text = k->full_year ? k->text() : std::to_string(1900 + k->year) + k->tail;
    auto& nuclides = cited_[text];
    nucid = trim(nucid);
    if (nuclides.size() < 16 && std::find(nuclides.begin(), nuclides.end(), nucid) == nuclides.end())
        nuclides.emplace_back(nucid);
}

std::size_t IndexBuilder::add_ensdf(std::string_view text) {
    std::size_t count = 0;
    bool in_refs = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char* p = static_cast<const char*>(std::memchr(text.data() + i, '\n', text.size() - i));
        const std::size_t e = p ? static_cast<std::size_t>(p - text.data()) : text.size();
        std::string_view line = text.substr(i, e - i);
        // When the last line has no newline, i passes the end, which stops the loop.
        i = e + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A blank line ends a data set, so the next line is tested as a new identification record.
        if (blank(line)) {
            in_refs = false;
            continue;
        }
        // Shorter lines are skipped because the column tests below read up to index 9.
        if (line.size() < 10) continue;
        // Identification record: columns 6-8 blank, column 10 not.
        if (line[5] == ' ' && line[6] == ' ' && line[7] == ' ' && line[9] != ' ') {
            // A REFERENCES identification record turns on reading of R records until the next
            // blank line. Other identification records have 25 characters from column 40 scanned
            // for cited keys.
            in_refs = line.compare(9, 10, "REFERENCES") == 0;
            if (!in_refs && line.size() > 39)
                scan_cited_keys(line.substr(39, 25), [&](std::string_view k) { cite(k, line.substr(0, 5)); });
            continue;
        }
        if (!in_refs) {
            // Clearing bit 0x20 folds lower-case letters to upper case. Records with C, D, H or T
            // in column 7, or PN in columns 7-8, are scanned in columns 10-80, and each citation
            // is tagged with the nucid from columns 1-5.
            const char c7 = static_cast<char>(line[6] & ~0x20), c8 = static_cast<char>(line[7] & ~0x20);
            if (c7 == 'C' || c7 == 'D' || c7 == 'H' || c7 == 'T' || (c7 == 'P' && c8 == 'N'))
                scan_cited_keys(line.substr(9, 71), [&](std::string_view k) { cite(k, line.substr(0, 5)); });
            continue;
        }
        // Inside REFERENCES, only lines with blanks in columns 6-7 and R in column 8 are records.
        // The key comes from columns 10-17 and the reference from column 18 on. The count includes
        // records that put drops for an unparsable key.
        if (line[5] != ' ' || line[6] != ' ' || line[7] != 'R') continue;
        RefRecord r;
        r.keynumber = std::string(trim(line.substr(9, 8)));
        if (line.size() > 17) r.reference = squeeze(line.substr(17, 63));
        put(std::move(r), false);
        ++count;
    }
    return count;
}

std::size_t IndexBuilder::add_exchange(std::string_view text) {
    std::size_t count = 0;
    RefRecord r;
    std::string* field = nullptr;
    bool open = false;
    // Closes the record being read. It squeezes every field, and only when the keynumber parses
    // does it record each comma-separated author name against the widened key and pass the record
    // to put. In every case it resets the state for the next record.
    auto finish = [&] {
        if (!open) return;
        for (std::string* f :
             {&r.keynumber, &r.history, &r.coden, &r.reference, &r.authors, &r.title, &r.keywords, &r.selectors})
            *f = squeeze(*f);
        if (const auto k = parse_keynumber(r.keynumber)) {
            std::string key = k->text();
            if (!k->full_year) key = std::to_string(1900 + k->year) + k->tail;
            std::size_t a = 0;
            const std::string& authors = r.authors;
            while (a < authors.size()) {
                std::size_t b = authors.find(',', a);
                if (b == std::string::npos) b = authors.size();
                const std::string name = author_name_from_exchange(std::string_view(authors).substr(a, b - a));
                if (!name.empty()) {
                    auto& keys = authors_[name];
                    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
                }
                a = b + 1;
            }
            put(std::move(r), true);
            ++count;
        }
        r = RefRecord{};
        field = nullptr;
        open = false;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t e = text.find('\n', i);
        if (e == std::string_view::npos) e = text.size();
        std::string_view line = text.substr(i, e - i);
        i = e + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The "&" after column 80 ends the physical line.
        if (line.size() > 80 && line[80] == '&')
            line = line.substr(0, 80);
        else if (!line.empty() && line.back() == '&')
            line.remove_suffix(1);
        // A tag takes ten characters, with '<' at 0 and '>' at 9. The text after it starts the
        // field, and untagged lines continue the last tagged field.
        if (line.size() >= 10 && line[0] == '<' && line[9] == '>') {
            const std::string_view tag = line.substr(0, 10);
            const std::string_view rest = line.substr(10);
            // KEYNO always starts a record and closes the previous one. Tags before the first
            // KEYNO are ignored, and an unknown tag stops the lines after it from being kept.
            if (tag == kRefTag[kKeynumber]) {
                finish();
                open = true;
                field = &r.keynumber;
            } else if (!open) {
                field = nullptr;
            } else if (tag == kRefTag[kHistory])
                field = &r.history;
            else if (tag == kRefTag[kCoden])
                field = &r.coden;
            else if (tag == kRefTag[kReference])
                field = &r.reference;
            else if (tag == kRefTag[kAuthors])
                field = &r.authors;
            else if (tag == kRefTag[kTitle])
                field = &r.title;
            else if (tag == kRefTag[kKeywords])
                field = &r.keywords;
            else if (tag == kRefTag[kSelectors])
                field = &r.selectors;
            else
                field = nullptr;
            if (field) {
                // A repeated tag adds its text after a blank instead of replacing the field.
                if (!field->empty()) *field += ' ';
                field->append(rest);
            }
            continue;
        }
        // Continuation lines are appended with no blank in between.
        if (field) field->append(line);
    }
    // The last record has no KEYNO after it, so it is closed here.
    finish();
    return count;
}

bool IndexBuilder::write(const std::string& dir, Summary& summary, std::string& error) const {
    namespace fs = std::filesystem;
    // Summary is reset first, so every failed write leaves it empty; it gets the counts only after
    // the commit succeeds.
    summary = Summary{};
    std::map<int, std::vector<const RefRecord*>> years;
    for (const auto& [key, stored] : records_) {
        const auto k = parse_keynumber(key);
        if (k) years[k->year].push_back(&stored.record);
    }
    std::vector<RefRecord> cited_only;
    cited_only.reserve(cited_.size());
    // A cited key gets a placeholder record only when no R or exchange record has it. For nuclides
    // "60CO" and "60NI", its selectors read "N:60CO; N:60NI;".
    for (const auto& [key, nuclides] : cited_) {
        if (records_.count(key)) continue;
        RefRecord r;
        r.keynumber = nsr_form(key);
        for (const auto& n : nuclides) r.selectors += (r.selectors.empty() ? "N:" : " N:") + n + ";";
        cited_only.push_back(std::move(r));
    }
    // Pointers into cited_only are taken only after it is complete, so no later growth moves the
    // records they point to.
    for (const auto& r : cited_only)
        if (const auto k = parse_keynumber(r.keynumber)) years[k->year].push_back(&r);

    // Everything is made and checked before a byte is written; the files
    // then go in place together, so a failure leaves the folder as it was.
    struct Output {
        std::string path, bytes;
    };
    std::vector<Output> outputs;
    Summary made;
    for (auto& [year, list] : years) {
        // Entries are ordered by their stored NSR-form keynumber. Each dictionary offset is the
        // size of the file built so far: the first entry is at 0, and the next at the length of
        // the first formatted entry.
        std::sort(list.begin(), list.end(),
                  [](const RefRecord* a, const RefRecord* b) { return a->keynumber < b->keynumber; });
        std::string ref;
        std::vector<std::pair<std::string, std::uint32_t>> offsets;
        offsets.reserve(list.size());
        for (const RefRecord* r : list) {
            // The size is checked before each entry, so every offset recorded fits in 31 bits.
            if (ref.size() > 0x7fffffffu) {
                error = "The reference file of " + std::to_string(year) + " is too large";
                return false;
            }
            // The dictionary is keyed by the upper-case tail.
            offsets.emplace_back(parse_keynumber(r->keynumber)->tail, static_cast<std::uint32_t>(ref.size()));
            ref += format_entry(*r);
        }
        outputs.push_back(
            {year_file(dir, year, NameStyle::FourDigit, "DIC"), build_key_dictionary(std::move(offsets))});
        outputs.push_back({year_file(dir, year, NameStyle::FourDigit, "REF"), std::move(ref)});
        ++made.years;
        made.entries += list.size();
        // Cited-only placeholders have no reference, so they are counted here.
        for (const RefRecord* r : list) made.without_reference += r->reference.empty() ? 1 : 0;
    }
    // Author files are made only when exchange records gave author names.
    if (!authors_.empty()) {
        std::vector<AuthorKeys> list;
        list.reserve(authors_.size());
        for (const auto& [name, keys] : authors_) list.push_back(AuthorKeys{name, keys});
        std::string lis = format_author_list(std::move(list));
        std::istringstream in(lis);
        std::ostringstream dic;
        std::string why;
        // Our own index has no limit on the names but the dictionary's
        // 32-bit offsets.
        if (Make_Auth_DIC(in, dic, &why, kNoAuthorLimit) != 0) {
            error = "Failed to make the author dictionary: " + why;
            return false;
        }
        outputs.push_back({dir + "/authors.dic", dic.str()});
        outputs.push_back({dir + "/authors.lis", std::move(lis)});
        made.authors = authors_.size();
    }

    // Creating the directory is the first change on disk; everything before it works in memory.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "Cannot create \"" + dir + "\": " + ec.message();
        return false;
    }
    common::FileSet files;
    for (const Output& o : outputs) {
        // The first failing add or commit returns its message, and summary stays empty.
        if (Status s = files.add(o.path, o.bytes); !s) {
            error = s.what();
            return false;
        }
    }
    if (Status s = files.commit(); !s) {
        error = s.what();
        return false;
    }
    summary = made;
    return true;
}

}  // namespace kestrova::nsr
