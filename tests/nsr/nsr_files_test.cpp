// Keynumbers, reference file entries, keynumber dictionaries and the local
// reference directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nsr/byte_source.hpp"
#include "nsr/key_dictionary.hpp"
#include "nsr/keynumber.hpp"
#include "nsr/nsr_index.hpp"
#include "nsr/nsr_library.hpp"
#include "nsr/reference_file.hpp"

using namespace kestrova::nsr;
namespace fs = std::filesystem;

namespace {

// Each test gets its own directory, emptied first so files left by an earlier run cannot change
// the results; the process id keeps parallel runs apart.
fs::path temp_dir(const std::string& name) {
    const fs::path d = fs::temp_directory_path() / ("kestrova-nsr-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Binary mode keeps "\r\n" line ends byte for byte.
void write(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

RefRecord rec(std::string key, std::string reference, std::string authors = {}, std::string title = {}) {
    RefRecord r;
    r.keynumber = std::move(key);
    r.reference = std::move(reference);
    r.authors = std::move(authors);
    r.title = std::move(title);
    return r;
}

// A plain-style year file pair in `dir` from records of one year.
void write_year(const fs::path& file_base, const std::vector<RefRecord>& records) {
    std::string ref;
    std::vector<std::pair<std::string, std::uint32_t>> offsets;
    for (const auto& r : records) {
        // The offset must be taken before the entry is appended, since it is the entry's first
        // byte in the .REF file. The dictionary key is the keynumber's last four characters,
        // "98AB12" giving "AB12".
        offsets.emplace_back(r.keynumber.substr(r.keynumber.size() - 4), static_cast<std::uint32_t>(ref.size()));
        ref += format_entry(r);
    }
    write(file_base.string() + ".REF", ref);
    write(file_base.string() + ".DIC", build_key_dictionary(offsets));
}

}  // namespace

// Two- and four-digit years are both accepted, and blanks around the key are trimmed. The
// four-character tail comes back upper-cased ("ab01" → "AB01") and may end in letters ("MUZX"). A
// digit in the tail's letter positions, a missing character or a '$' fails.
TEST(NsrKeynumber, ParsesBothLengthsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        int year;
        const char* tail;
    } cases[] = {
        {"1988AB01", true, 1988, "AB01"}, {"88ab01", true, 88, "AB01"}, {" 2006MUZX ", true, 2006, "MUZX"},
        {"1998VoAA", true, 1998, "VOAA"}, {"88A101", false, 0, ""},     {"1988AB0", false, 0, ""},
        {"19X8AB01", false, 0, ""},       {"", false, 0, ""},           {"1988AB0$", false, 0, ""},
    };
    for (const auto& c : cases) {
        const auto k = parse_keynumber(c.text);
        EXPECT_EQ(k.has_value(), c.ok) << c.text;
        // Fields are checked only where a parse was both expected and returned, so a wrong success
        // is reported once above and not twice here.
        if (k && c.ok) {
            EXPECT_EQ(k->year, c.year) << c.text;
            EXPECT_EQ(k->tail, c.tail) << c.text;
        }
    }
}

TEST(NsrKeynumber, KeyTextIsReadFromTheEnd) {
    // Keys come back last first, cutting six characters at a time from the end.
    EXPECT_EQ(split_keyref("98AB1299CD34"), (std::vector<std::string>{"99CD34", "98AB12"}));
    // Leading characters that do not fill six are ignored.
    EXPECT_EQ(split_keyref("x98AB12"), (std::vector<std::string>{"98AB12"}));
    // Eight-character keys are one key each when separated.
    EXPECT_EQ(split_keyref("1988AB01 2005XY12,98AB12"), (std::vector<std::string>{"98AB12", "2005XY12", "1988AB01"}));
    // Run together, an eight-character key is read by its last six.
    EXPECT_EQ(split_keyref("1988AB01")[0], "1988AB01");
    // Blanks alone give no keys.
    EXPECT_TRUE(split_keyref("  ").empty());
}

TEST(NsrEntry, ShownLinesFollowTheTagsAndContinuations) {
    // This entry has CRLF line ends, an untagged line after HISTORY, a doubled and a trailing
    // blank in the reference, and a title continued on a line that starts with a blank. DOI is a
    // tag display_texts does not know. A second KEYNO line starts the next entry, which must not
    // be read.
    const std::string entry =
        "<KEYNO   >1988AB01\r\n"
        "<HISTORY >A19880309\r\n"
        "nothing of this is shown\r\n"
        "<REFRENCE>Phys.Rev.  C37, 401 (1988)    \r\n"
        "<AUTHORS >A.Abzouzi, M.S.Antony\r\n"
        "<TITLE   >Calculation of Energy Levels <of> K(|p) =\r\n"
        " 0{++} Ground State Bands\r\n"
        "<DOI     >10.1103/PhysRevC.37.401\r\n"
        "<KEYWORDS>NUCLEAR STRUCTURE\r\n"
        "<KEYNO   >1988AB02\r\n"
        "<TITLE   >The next one\r\n";
    MemorySource src(entry);
    std::vector<RefLine> lines;
    ASSERT_EQ(read_entry_at(src, 0, lines), EntryRead::Ok);
    // HISTORY and the untagged line after it are not shown. The keynumber shows its second letter
    // in lower case, and the reference's doubled blank becomes one.
    const auto texts = display_texts(lines);
    const std::vector<std::string> want = {
        "{BKeynumber: }1988Ab01",  // as NSR writes it
        "{BReference: }Phys.Rev. C37, 401 (1988) ",
        "{BAuthors: }A.Abzouzi, M.S.Antony",
        // A blank before ">" goes; an unknown tag continues the line, tag and all.
        "{BTitle: }Calculation of Energy Levels <of> K(|p) = 0{++} Ground State Bands<DOI>10.1103/PhysRevC.37.401",
        "{BKeyword Abstract: }NUCLEAR STRUCTURE",
    };
    EXPECT_EQ(texts, want);
    const RefRecord r = record_of(lines);
    // record_of drops the trailing blank that display_texts keeps.
    EXPECT_EQ(r.reference, "Phys.Rev. C37, 401 (1988)");
    // Reading at an offset that is not the start of an entry is refused.
    EXPECT_EQ(read_entry_at(src, 3, lines), EntryRead::NotAnEntry);
    // An offset past the end is a read error, not a missing entry.
    EXPECT_EQ(read_entry_at(src, entry.size() + 10, lines), EntryRead::ReadError);
}

// Large collaborations' author lists run past 10 kB; the entry is read whole
// and a tag that straddles a read block is not glued into the field before.
TEST(NsrEntry, LongEntriesAreReadWhole) {
    std::string authors;
    // About 40 kB of author names, well over one read block.
    for (int i = 0; authors.size() < 40000; ++i) authors += "A.Author" + std::to_string(i) + ", ";
    authors += "Z.Last";
    const RefRecord big = rec("2019AB01", "Phys.Rev.Lett. 1", authors, "The title after the authors");
    // Twelve shifts of 331 bytes each move the entry against the block edges; the offset given to
    // read_entry_at points just past the "\r\n" that follows the padding.
    for (std::size_t pad = 0; pad < 12; ++pad) {
        // Shift the entry so that tags fall on every position of a read block.
        const std::string bytes =
            std::string(pad * 331, 'x') + "\r\n" + format_entry(big) + format_entry(rec("2019AB02", "other"));
        MemorySource src(bytes);
        std::vector<RefLine> lines;
        ASSERT_EQ(read_entry_at(src, pad * 331 + 2, lines), EntryRead::Ok);
        const RefRecord r = record_of(lines);
        EXPECT_EQ(r.authors, authors) << pad;
        EXPECT_EQ(r.title, "The title after the authors") << pad;
        // The record carries the keynumber as shown, second letter lower case.
        EXPECT_EQ(r.keynumber, "2019Ab01");
    }
}

TEST(NsrEntry, FormattedFieldsComeBackUnchanged) {
    // The tag text at the place where the line would be cut must not start
    // a line (it would end the entry there); blank runs are compacted.
    const std::string long_title(70, 'T');
    // The 70 T's push the literal "<KEYNO   >x" toward the 80-column cut, and the other fields
    // hold '<' and '>' as plain text.
    const RefRecord r = rec("2001XY07", "J.Phys. (London) <1>, 5", "A.B.Cee, <D.Eff>", long_title + "<KEYNO   >x");
    const std::string text = format_entry(r);
    // Each line, without its CRLF, holds at most 80 characters, and no continuation line may start
    // with "<KEYN".
    for (std::size_t i = 0, e; i < text.size(); i = e + 2) {
        e = text.find("\r\n", i);
        ASSERT_NE(e, std::string::npos);
        EXPECT_LE(e - i, 80u);
        if (i > 0 && text[i] == '<') EXPECT_TRUE(text.compare(i, 5, "<KEYN") != 0);
    }
    MemorySource src(text);
    std::vector<RefLine> lines;
    ASSERT_EQ(read_entry_at(src, 0, lines), EntryRead::Ok);
    const RefRecord back = record_of(lines);
    EXPECT_EQ(back.reference, r.reference);
    EXPECT_EQ(back.authors, r.authors);
    // The blanks inside the literal tag are compacted, so the title comes back as "<KEYNO>x".
    EXPECT_EQ(back.title, long_title + "<KEYNO>x");
}

TEST(NsrDictionary, FindsEveryKeyAndRefusesOthers) {
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    std::uint32_t off = 0;
    // There are 4 × 3 × 40 = 480 tails with offsets rising by 17. The last character is a digit
    // for n % 10 below 8, else 'X' (8) or 'Y' (9); n = 19 gives "1Y", as in "AA1Y".
    for (char a : std::string("ABMZ"))
        for (char b : std::string("AKZ"))
            for (int n = 0; n < 40; ++n) {
                std::string tail{a, b, static_cast<char>('0' + n / 10),
                                 static_cast<char>(n % 10 < 8 ? '0' + n % 10 : 'X' + n % 2)};
                entries.emplace_back(tail, off += 17);
            }
    const std::string dic = build_key_dictionary(entries);
    MemorySource src(dic);
    KeyDictionary d(src);
    for (const auto& [tail, offset] : entries) {
        std::uint32_t got = 0;
        // Each tail is looked up in lower case, so a find also shows that lookup ignores case.
        std::string lower = tail;
        for (auto& c : lower) c = static_cast<char>(std::tolower(c));
        ASSERT_EQ(d.lookup(lower, got), KeyDictionary::Result::Found) << tail;
        EXPECT_EQ(got, offset) << tail;
    }
    std::uint32_t got = 0;
    // The absent keys are a first letter never used (C), digits past 39, an unused X slot, a
    // non-letter, a leading digit, an unused letter pair and a three-character key.
    for (const char* absent : {"CA01", "AA99", "AK4X", "A$01", "1A01", "ZZZZ", "AA0"})
        EXPECT_EQ(d.lookup(absent, got), KeyDictionary::Result::NotFound) << absent;
    // Letters without keys give an empty span.
    EXPECT_EQ(d.lookup("QA01", got), KeyDictionary::Result::NotFound);
    // A truncated dictionary is a read error or not found, never a wild read.
    MemorySource cut(std::string_view(dic).substr(0, 60));
    KeyDictionary dc(cut);
    // Sixty bytes cut off the dictionary, so looking up a key it should hold is a read error.
    EXPECT_EQ(dc.lookup("AA01", got), KeyDictionary::Result::ReadError);
}

TEST(NsrLibrary, WindowListFollowsTheKeyText) {
    const fs::path dir = temp_dir("list");
    // Six-character keys use year files named with two digits, such as NSR98.
    write_year(dir / "NSR98", {rec("98AB12", "Ref A"), rec("98AB13", "Ref B")});
    write_year(dir / "NSR99", {rec("99CD34", "Ref C")});
    NsrLibrary lib(dir.string());
    // Entries are listed last key first, each followed by kRefSeparator.
    Listing l = lib.read_keyref("98AB1299CD34");
    const std::vector<std::string> want = {"{BKeynumber: }99Cd34", "{BReference: }Ref C", kRefSeparator,
                                           "{BKeynumber: }98Ab12", "{BReference: }Ref A", kRefSeparator};
    EXPECT_EQ(l.texts, want);
    EXPECT_FALSE(l.error);

    // An unknown key, and a key whose letters are not letters, end the list.
    l = lib.read_keyref("98AB1398ZZ9998AB12");
    EXPECT_EQ(l.texts.back(), kRefSeparator);
    EXPECT_EQ(l.texts[l.texts.size() - 2], "098ZZ99 not found");
    EXPECT_EQ(l.texts.size(), 5u);
    l = lib.read_keyref("981B12");
    EXPECT_EQ(l.texts.front(), "0981B12 not found");

    // A year without files names the dictionary it looked for.
    l = lib.read_keyref("97AB12");
    // Without NSR97.DIC the line names the full dictionary path it tried.
    EXPECT_EQ(l.texts.front(), "97AB12 (Keyfile \"" + (dir / "NSR97.DIC").string() + "\" not found)");
    // An empty key text is an error.
    EXPECT_TRUE(lib.read_keyref("").error);
    fs::remove_all(dir);
}

TEST(NsrLibrary, NameStyleIsRememberedAndCenturiesStayApart) {
    const fs::path dir = temp_dir("style");
    write_year(dir / "NSR1988", {rec("1988AB01", "Old one")});
    write_year(dir / "NSR2088", {rec("2088AB01", "New one")});
    write_year(dir / "NSR1990", {rec("1990AB01", "Ninety")});
    NsrLibrary lib(dir.string());
    // The style stays Plain until a lookup finds four-digit files, even though only such files are
    // present.
    EXPECT_EQ(lib.style(), NameStyle::Plain);
    auto r = lib.lookup("1988AB01");
    ASSERT_EQ(r.status, NsrLibrary::Status::Found);
    EXPECT_EQ(record_of(r.lines).reference, "Old one");
    EXPECT_EQ(lib.style(), NameStyle::FourDigit);
    // A lower-case key is accepted, and 2088 reads its own file, not 1988's.
    r = lib.lookup("2088ab01");
    ASSERT_EQ(r.status, NsrLibrary::Status::Found);
    EXPECT_EQ(record_of(r.lines).reference, "New one");
    // A six-character key is looked for in the 1900s first.
    r = lib.lookup("88AB01");
    ASSERT_EQ(r.status, NsrLibrary::Status::Found);
    EXPECT_EQ(record_of(r.lines).reference, "Old one");
    r = lib.lookup("90AB01");
    EXPECT_EQ(r.status, NsrLibrary::Status::Found);
    // No files for the year gives NoFiles; a year with files but not the key gives NotFound.
    EXPECT_EQ(lib.lookup("1989AB01").status, NsrLibrary::Status::NoFiles);
    EXPECT_EQ(lib.lookup("1988AB02").status, NsrLibrary::Status::NotFound);
    fs::remove_all(dir);
}

// A dictionary that points into another entry (a stale index) must not show
// the wrong reference.
TEST(NsrLibrary, StaleDictionaryDoesNotShowAnotherEntry) {
    const fs::path dir = temp_dir("stale");
    const std::string ref = format_entry(rec("1988AB01", "First")) + format_entry(rec("1988AB02", "Second"));
    write(dir / "NSR1988.REF", ref);
    // Both keys point at offset 0, so the entry read for AB02 carries keynumber AB01; the lookup
    // must see the mismatch and report NotFound.
    write(dir / "NSR1988.DIC", build_key_dictionary({{"AB01", 0}, {"AB02", 0}}));
    NsrLibrary lib(dir.string());
    EXPECT_EQ(lib.lookup("1988AB01").status, NsrLibrary::Status::Found);
    EXPECT_EQ(lib.lookup("1988AB02").status, NsrLibrary::Status::NotFound);
    fs::remove_all(dir);
}

TEST(NsrReply, ParsedAsTheWindowShowsIt) {
    struct Case {
        const char* reply;
        bool error;
        std::vector<std::string> texts;
    } cases[] = {
        {"Content-Length: 60\r\nERROR=0\r\n01988AB01L//x\r\n3Phys.Rev. C37\r\n8plain\r\n-----\r\n",
         false,
         {"{BKeynumber: }1988Ab01", "{BReference: }Phys.Rev. C37", "plain", "-----"}},
        {"ERROR=2\r\nNo such author\r\n3ignored\r\n", true, {"{BKeynumber: }No such author", kRefSeparator}},
        {"", true, {}},
        {"Content-Length: 5", true, {}},
    };
    for (const auto& c : cases) {
        const Listing l = parse_nsr_result(c.reply);
        EXPECT_EQ(l.error, c.error) << c.reply;
        EXPECT_EQ(l.texts, c.texts) << c.reply;
    }
    // A reply it cannot read comes back in keyref, prefixed "ParseNSRResult:" and without its
    // newline.
    EXPECT_EQ(parse_nsr_result("ERROR=0 all fine\n").keyref, "ParseNSRResult:ERROR=0 all fine");
}

TEST(NsrReply, ServerRepliesRoundTrip) {
    // The second item keeps its default found = false, so it must come back as a missing record.
    std::vector<ReplyItem> items(2);
    items[0].key = "1988AB01";
    items[0].found = true;
    items[0].lines = {{kKeynumber, "1988AB01"}, {kReference, "Phys.Rev. C37"}, {kAuthors, "A.Abzouzi"}};
    items[1].key = "1988AB99";
    // The flag starts true, so the test also checks that a good reply clears it.
    bool error = true;
    std::string why;
    const auto records = reply_records(format_reply(items), error, why);
    ASSERT_FALSE(error);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].record.authors, "A.Abzouzi");
    EXPECT_TRUE(records[1].missing);
    // A missing record still carries its key, in display casing.
    EXPECT_EQ(records[1].record.keynumber, "1988Ab99");
    reply_records(format_error_reply(3, "bad request"), error, why);
    EXPECT_TRUE(error);
    EXPECT_EQ(why, "bad request");

    // The command word is matched in any case and values are quoted. An unterminated quote or a
    // plain HTTP request line is Other.
    struct Req {
        const char* line;
        NsrRequest::Kind kind;
    } reqs[] = {{"NSR KEYN=\"98AB12\"\r\n", NsrRequest::Keys},
                {"nsr auth=\"Abzouzi, A.\" year=\"88-95\"", NsrRequest::Author},
                {"Get News", NsrRequest::News},
                {"NSR KEYN=\"unterminated", NsrRequest::Other},
                {"GET / HTTP/1.0", NsrRequest::Other}};
    for (const auto& r : reqs) EXPECT_EQ(parse_nsr_request(r.line).kind, r.kind) << r.line;
    // author_request and keys_request build lines that parse_nsr_request reads back field by
    // field.
    const NsrRequest a = parse_nsr_request(author_request("Abzouzi, A.", 88, 95));
    EXPECT_EQ(a.author, "Abzouzi, A.");
    EXPECT_EQ(a.year1, 88);
    EXPECT_EQ(a.year2, 95);
    EXPECT_EQ(parse_nsr_request(keys_request("1988AB01")).keys, "1988AB01");
}
