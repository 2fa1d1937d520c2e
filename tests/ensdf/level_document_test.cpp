// The level document (a file's data sets, parsed on demand and shared by
// views) and the chart builder's nuclide reading through the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/diagnostics.hpp"
#include "ensdf/level_document.hpp"
#include "ensdf/nuclide.hpp"
#include "ensdf/store.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova;
using namespace kestrova::ensdf;
using kestrova::test::card;
using kestrova::test::lines;

namespace {

// Each instance gets its own directory, named by process id and a per-process counter. The
// directory is removed when the instance is destroyed, and errors during removal are ignored.
class TempDir {
public:
    TempDir() {
        path_ = fs::path(::testing::TempDir()) /
                ("kestrova-document-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    // Parent directories are created first, so nested store paths can be written. The full path is
    // returned for passing to Open.
    std::string write(const fs::path& rel, const std::string& text) const {
        const fs::path p = path_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

std::string id(const std::string& nucid, const std::string& dsid) { return card({{1, nucid}, {10, dsid}}); }
std::string level(const std::string& nucid, const std::string& e) { return card({{1, nucid}, {8, "L"}, {10, e}}); }
std::string gamma(const std::string& nucid, const std::string& e) { return card({{1, nucid}, {8, "G"}, {10, e}}); }

// Three data sets of 60Co in the standard layout, separated by blank lines;
// the second has documentation records before its identification record.
std::string three_datasets() {
    // The first data set has two levels and a gamma. The second is preceded by two documentation
    // records (D and d at position 7), so its identification record is not the first line of its
    // block. An 80-space line stands between the second and third data sets as their separator.
    return lines({id(" 60CO", "ADOPTED LEVELS, GAMMAS"), level(" 60CO", "0.0"), level(" 60CO", "58.59"),
                  gamma(" 60CO", "58.59"), "", card({{1, " 60CO"}, {7, "D"}, {10, "documentation"}}),
                  card({{1, " 60CO"}, {7, "d"}, {10, "more documentation"}}), id(" 60CO", "60FE B- DECAY (2.62E6 Y)"),
                  level(" 60CO", "58.59"), std::string(80, ' '), id(" 60CO", "59CO(N,G) E=THERMAL"),
                  level(" 60CO", "0.0"), ""});
}

// One block of the packed layout: three identification records lettered A,
// B and C sharing the records after them.
std::string packed_block() {
    // A packed record carries its identifier at position 4 in place of a nucid at position 1.
    auto pcard = [](const std::string& ident, char rtype, const std::string& e) {
        return card({{4, ident}, {8, std::string(1, rtype)}, {10, e}});
    };
    // The three identification records differ only in the letter at position 9.
    return lines({card({{1, " 60NI"}, {9, "A"}, {10, "ADOPTED LEVELS, GAMMAS"}}),
                  card({{1, " 60NI"}, {9, "B"}, {10, "60CO B- DECAY (1925.28 D)"}}),
                  card({{1, " 60NI"}, {9, "C"}, {10, "60CU EC DECAY"}}), pcard(" 1", 'L', "0.0"),
                  pcard(" 2", 'L', "1332.5"), pcard(" 1", 'G', "1332.5"), ""});
}

// Holds the DS fields compared between what Open reads and what scan_datasets finds. The defaulted
// == lets whole vectors be compared.
struct Entry {
    std::string dsid;
    std::uint64_t offset;
    char letter;
    int A, Z;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const std::vector<DS>& ds) {
    std::vector<Entry> out;
    for (const auto& d : ds) out.push_back({d.dsid, d.offset, d.letter, d.A, d.Z});
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Level document

TEST(LevelDocument, PlainFileWithThreeDataSets) {
    TempDir dir;
    const std::string text = three_datasets();
    LevelDocument doc;
    ASSERT_TRUE(doc.Open(dir.write("060Co.ens", text)));
    ASSERT_EQ(doc.nDS(), 3);
    const std::vector<std::string> dsids = {"ADOPTED LEVELS, GAMMAS", "60FE B- DECAY (2.62E6 Y)",
                                            "59CO(N,G) E=THERMAL"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DS& d = doc.ds(i);
        EXPECT_EQ(d.dsid, dsids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(d.A, 60);
        EXPECT_EQ(d.Z, 27);
        EXPECT_EQ(d.symbol, "Co");
        // In the plain layout the letter is a space.
        EXPECT_EQ(d.letter, ' ');
        if (i > 0) {
            EXPECT_GT(d.offset, doc.ds(i - 1).offset);
        }
        // The offset is where the identification record stands (past the
        // documentation records).
        EXPECT_EQ(text.substr(d.offset, 80), id(" 60CO", d.dsid));
    }
}

TEST(LevelDocument, PackedBlockGivesOneEntryPerLetter) {
    TempDir dir;
    LevelDocument doc;
    ASSERT_TRUE(doc.Open(dir.write("060Ni.enx", packed_block())));
    ASSERT_EQ(doc.nDS(), 3);
    const char letters[] = {'A', 'B', 'C'};
    for (int i = 0; i < 3; ++i) {
        // All three letters share offset 0, where the block's first identification record stands.
        EXPECT_EQ(doc.ds(i).offset, 0u);
        EXPECT_EQ(doc.ds(i).letter, letters[i]);
    }
    // Each letter's data set is found again from the shared block.
    const Ensdf* b = doc.Parse(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->dsid(), "60CO B- DECAY (1925.28 D)");
    // Data set B gets both levels and the single gamma that follow the shared identification
    // records.
    EXPECT_EQ(b->nLevel(), 2);
    EXPECT_EQ(b->nGamma(), 1);
    ASSERT_NE(doc.Parse(2), nullptr);
    EXPECT_EQ(doc.Parse(2)->dsid(), "60CU EC DECAY");
}

TEST(LevelDocument, OpenFailures) {
    TempDir dir;
    const std::string comments_only =
        lines({card({{1, " 60"}, {10, "COMMENTS"}}), card({{1, " 60"}, {7, "C"}, {10, "text"}}), ""});
    const struct {
        const char* name;
        std::string path;
        const char* caption;  // empty: no message
        const char* text;
        Severity severity;
    } cases[] = {
        {"missing file", (dir.path() / "none.enx").string(), "TLevelDocument::Open", "file doesn't exist",
         Severity::Error},
        {"no data set", dir.write("comments.ens", comments_only), "No level or gamma data",
         "This data set does not contain levels or gammas.", Severity::Information},
        {"empty file", dir.write("empty.enx", ""), "No level or gamma data",
         "This data set does not contain levels or gammas.", Severity::Information},
        {"directory", dir.path().string(), "", "", Severity::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectingSink sink;
        LevelDocument doc(&sink);
        // Every case must fail and leave the document closed and empty.
        EXPECT_FALSE(doc.Open(c.path));
        EXPECT_FALSE(doc.is_open());
        EXPECT_EQ(doc.nDS(), 0);
        // An empty caption means no message is expected. The directory case reports only through
        // error().
        if (*c.caption) {
            ASSERT_EQ(sink.items.size(), 1u);
            EXPECT_EQ(sink.items[0].caption, c.caption);
            EXPECT_EQ(sink.items[0].text, c.text);
            EXPECT_EQ(sink.items[0].severity, c.severity);
        } else {
            EXPECT_TRUE(sink.items.empty());
            EXPECT_FALSE(doc.error().empty());
        }
    }
}

TEST(LevelDocument, FindByName) {
    TempDir dir;
    LevelDocument doc;
    ASSERT_TRUE(doc.Open(dir.write("060Co.ens", three_datasets())));
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"ADOPTED LEVELS, GAMMAS", 0},
        {"60FE B- DECAY", 1},  // compared over the name's length
        {"59CO(N,G)", 2},
        {"59CO(N,G) E=THERMAL, AND MORE", 0},  // longer than the identification: none
        {"60fe b- decay", 0},                  // letter case counts
        {"NOTHING LIKE IT", 0},
        {"", -1},
    };
    // The expected results show the rules. A match compares the name's own length,
    // case-sensitively, and gives the first data set that matches. A name that matches nothing
    // gives 0, the same as the first data set, while an empty name gives -1.
    for (const auto& c : cases) EXPECT_EQ(doc.Find(c.name), c.index) << c.name;
}

TEST(LevelDocument, ViewsShareOneParsedDataSet) {
    TempDir dir;
    CollectingSink sink;
    LevelDocument doc(&sink);
    ASSERT_TRUE(doc.Open(dir.write("060Co.ens", three_datasets())));
    // UseDS returns false for a data set that has not been parsed yet.
    EXPECT_FALSE(doc.UseDS(1));  // not parsed yet

    // Two views of data set 1.
    Ensdf* first = doc.Parse(1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(doc.UseDS(1));
    // A second Parse returns the same object instead of reparsing. After two Parse and UseDS pairs
    // the use count is 2.
    EXPECT_EQ(doc.Parse(1), first);
    EXPECT_TRUE(doc.UseDS(1));
    EXPECT_EQ(doc.use_count(1), 2);
    EXPECT_EQ(doc.use_count(0), 0);

    doc.ClearDS(1);  // one view closes
    EXPECT_EQ(doc.parsed(1), first);
    EXPECT_EQ(doc.use_count(1), 1);
    doc.ClearDS(1);  // the other one
    EXPECT_EQ(doc.parsed(1), nullptr);
    EXPECT_EQ(doc.use_count(1), 0);
    // ClearDS with a count already at 0 is harmless, and the next Parse builds a new object.
    doc.ClearDS(1);                    // nothing left to release
    EXPECT_NE(doc.Parse(1), nullptr);  // parsed afresh for the next view
    EXPECT_TRUE(sink.items.empty());

    // Index 3 is past the three data sets, so Parse returns null and reports one error.
    EXPECT_EQ(doc.Parse(3), nullptr);
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "TCommonView::UpdateDS");
    EXPECT_EQ(sink.items[0].text, "ERROR: ensdf=0");
}

// ---------------------------------------------------------------------------
// Nuclide

TEST(Nuclide, CreatedWithItsTextLine) {
    // Only the text before the first CR or LF is kept. N is derived as A minus Z, here 60 - 27 =
    // 33.
    Nuclide n(60, 27, "Co", "first\r\nnot this");
    EXPECT_EQ(n.A(), 60);
    EXPECT_EQ(n.N, 33);
    EXPECT_EQ(n.symbol, "Co");
    EXPECT_EQ(n.value, 5.0e36f);
    EXPECT_EQ(n.colour, 15);
    EXPECT_EQ(n.offsets, (std::array<std::int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(n.apar + n.bpar + n.epar + n.adau + n.bdau + n.edau, 0);
    EXPECT_EQ(n.decay_flags, 0u);
    // addline returns 0 and keeps the text up to the first LF, NUL or CR.
    EXPECT_EQ(n.addline("second\nnot this"), 0);
    // The length of 14 keeps the embedded NUL, since "third" (5), NUL (1) and "not this" (8) make
    // 14.
    EXPECT_EQ(n.addline(std::string_view("third\0not this", 14)), 0);
    EXPECT_EQ(n.addline("fourth\rnot this"), 0);
    EXPECT_EQ(n.lines, (std::vector<std::string>{"first", "second", "third", "fourth"}));
    // A nuclide built without text starts with no lines.
    EXPECT_TRUE(Nuclide(1, 0, "n").lines.empty());
}

TEST(Nuclide, OpenThroughTheStoreFindsWhatTheScanFinds) {
    TempDir dir;
    Store store(dir.path().string());
    // One file in each database, under the path of its kind.
    const std::string texts[] = {three_datasets(), packed_block(), three_datasets() + packed_block(), three_datasets(),
                                 packed_block()};
    const struct { int kind, A, Z; } files[] = {{0, 60, 27}, {1, 60, 28}, {2, 60, 27}, {3, 60, 27}, {4, 60, 28}};
    // relative_path gives each kind's place under the root, so Store::path can find the file.
    for (int k = 0; k < 5; ++k) dir.write(relative_path(files[k].kind, files[k].A, files[k].Z), texts[k]);

    CollectingSink sink;
    NuclideDataSets data(&sink);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const Nuclide n(files[k].A, files[k].Z, k % 2 ? "Ni" : "Co");
        ASSERT_EQ(n.Open(data, store, files[k].kind, files[k].A, files[k].Z), 0);
        EXPECT_EQ(data.path(), store.path(files[k].kind, files[k].A, files[k].Z));
        // The entries Open reads must equal those scan_datasets finds in the same text: offsets,
        // letters, A and Z.
        EXPECT_EQ(entries(data.datasets()), entries(scan_datasets(texts[k])));
    }
    EXPECT_TRUE(sink.items.empty());
}

TEST(Nuclide, OpenFailures) {
    TempDir dir;
    CollectingSink sink;
    NuclideDataSets data(&sink);
    const Nuclide co(60, 27, "Co");

    Store store(dir.path().string());
    // No file has been written yet, so Open returns 1 and reports the path it tried.
    EXPECT_EQ(co.Open(data, store, 0, 60, 27), 1);
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "Kestrova");
    EXPECT_EQ(sink.items[0].text, "Failed to open \"" + store.path(0, 60, 27) + "\"\nFunction: Nuclide::Open()");

    // No path: an unknown database or element, or no root at all.
    EXPECT_EQ(co.Open(data, store, 5, 60, 27), 2);
    EXPECT_EQ(co.Open(data, store, 0, 60, 200), 2);
    Store undefined;
    EXPECT_EQ(co.Open(data, undefined, 0, 60, 27), 2);
    ASSERT_EQ(sink.items.size(), 2u);
    EXPECT_EQ(sink.items[1].caption, "Database undefined");
    EXPECT_EQ(data.nDS(), 0);
}

TEST(Nuclide, UpdateDsAndBand) {
    TempDir dir;
    Store store(dir.path().string());
    dir.write(relative_path(0, 60, 27), three_datasets());
    CollectingSink sink;
    NuclideDataSets data(&sink);
    const Nuclide co(60, 27, "Co");

    // Before any file: nothing to read, nothing current.
    EXPECT_EQ(co.UpdateDS(data, 0), 1);
    EXPECT_EQ(co.UpdateBand(data, 0), 1);
    ASSERT_EQ(sink.items.size(), 2u);
    EXPECT_EQ(sink.items[0].caption, "Nuclide::UpdateDS()");
    EXPECT_EQ(sink.items[0].text, "ERROR: Can't open input file iDS=0 60Co");
    EXPECT_EQ(sink.items[1].caption, "Nuclide::UpdateBand()");
    EXPECT_EQ(sink.items[1].text, "ERROR ensdf==0 ib=0, 60Co");
    sink.items.clear();

    ASSERT_EQ(co.Open(data, store, 0, 60, 27), 0);
    ASSERT_EQ(data.nDS(), 3);
    ASSERT_EQ(co.UpdateDS(data, 1), 0);
    ASSERT_NE(data.current(), nullptr);
    EXPECT_EQ(data.current_index(), 1);
    EXPECT_EQ(data.current()->dsid(), "60FE B- DECAY (2.62E6 Y)");
    EXPECT_EQ(data.decay_type(), 2);
    Ensdf* parsed = data.current();
    ASSERT_EQ(co.UpdateDS(data, 1), 0);
    // Selecting the same data set again keeps the parsed object, so the pointer is unchanged.
    EXPECT_EQ(data.current(), parsed);  // parsed once

    ASSERT_EQ(co.UpdateDS(data, 0), 0);
    ASSERT_EQ(co.UpdateBand(data, 0), 0);  // the whole data set
    EXPECT_EQ(data.selection().level_marks, (std::vector<int>{1, 1}));
    EXPECT_EQ(data.selection().gamma_marks, (std::vector<int>{16385}));
    EXPECT_TRUE(sink.items.empty());

    // Index 3 is past the list, so UpdateDS returns 1, reports one message and leaves nothing
    // current.
    EXPECT_EQ(co.UpdateDS(data, 3), 1);
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].text, "ERROR: Can'r create Ensdf iDS=3 60Co");
    EXPECT_EQ(data.current(), nullptr);

    // The next Open drops the list and what was parsed from it.
    dir.write(relative_path(0, 60, 28), packed_block());
    const Nuclide ni(60, 28, "Ni");
    // Opening another file replaces the list, leaving no current data set and no parsed object on
    // any entry.
    ASSERT_EQ(ni.Open(data, store, 0, 60, 28), 0);
    EXPECT_EQ(data.nDS(), 3);
    EXPECT_EQ(data.current(), nullptr);
    for (const DS& d : data.datasets()) EXPECT_EQ(d.ensdf, nullptr);
}

// Keeps what is shown and what is only recorded apart.
class ShownAndRecorded final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    // report collects what is shown and record collects what goes only to the debug log. The using
    // declaration keeps the base class's other report overloads visible.
    void report(const Diagnostic& d) override { shown.push_back(d); }
    void record(const Diagnostic& d) override { recorded.push_back(d); }
    std::vector<Diagnostic> shown, recorded;
};

TEST(LevelDocument, ADataSetsMessagesAreShownOnce) {
    // One message as it came; thousands of bad records give one message with
    // their count and the first five, every one of them for the record.
    TempDir dir;
    struct Case {
        int bad_levels;
        std::size_t recorded;
    };
    // One bad record is shown as it came and nothing is recorded. 3000 bad records give one shown
    // summary, and all 3000 are recorded.
    for (const Case c : {Case{1, 0}, Case{3000, 3000}}) {
        SCOPED_TRACE(c.bad_levels);
        std::string text = id(" 60NI", "ADOPTED LEVELS") + "\n" + level(" 60NI", "0") + "\n";
        // Each added level carries an energy that yields one message when the data set is parsed.
        for (int i = 0; i < c.bad_levels; ++i) text += level(" 60NI", "1200+50+X") + "\n";
        ShownAndRecorded sink;
        LevelDocument doc(&sink);
        ASSERT_TRUE(doc.Open(dir.write("bad.ens", text)));
        ASSERT_NE(doc.Parse(0), nullptr);
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.recorded.size(), c.recorded);
        const Diagnostic& d = sink.shown[0];
        if (c.bad_levels == 1) {
            EXPECT_EQ(d.text.find("messages while reading"), std::string::npos) << d.text;
            EXPECT_EQ(d.line, 3);
            continue;
        }
        EXPECT_EQ(d.text.rfind("3000 messages while reading data set \"ADOPTED LEVELS\"; the first 5:\nline 3: ", 0),
                  0u)
            << d.text;
        // Five of the 3000 are listed, which leaves 3000 - 5 = 2995.
        EXPECT_NE(d.text.find("(2995 more in the debug log)"), std::string::npos) << d.text;
        std::size_t listed = 0;
        // Counts the "\nline " occurrences. The first entry follows the "first 5:" colon and a
        // newline, so it is counted too.
        for (std::size_t at = 0; (at = d.text.find("\nline ", at)) != std::string::npos; ++at) ++listed;
        EXPECT_EQ(listed, 5u);
    }
}

TEST(ReadFile, RefusesWhatIsNotAnOrdinaryFileWithoutWaiting) {
    TempDir dir;
    const std::string fifo = (dir.path() / "pipe.ens").string();
    // A FIFO with no writer would block a plain open for reading, which the child process below
    // guards against.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (dir.path() / "huge.ens").string();
    {
        std::ofstream(huge, std::ios::binary) << "";
        std::error_code ec;
        // 1 << 40 is 1099511627776 bytes, the size the expected message quotes. The test is
        // skipped where sparse files are not available.
        fs::resize_file(huge, (std::uintmax_t{1} << 40), ec);  // sparse: no disk used
        if (ec) GTEST_SKIP() << "no sparse files here: " << ec.message();
    }
    struct Case {
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {dir.path().string(), "is not a regular file"},
        {huge, "is too large to read (1099511627776 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Read in a child, so a read that blocks fails the test instead of
        // hanging it.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child writes its outcome into the pipe and ends with _exit, so its copy of the test
        // process runs no exit handlers.
        if (child == 0) {
            std::string text, error;
            const bool ok = read_file(c.path, text, error);
            const std::string out = (ok ? "read " : "refused ") + error;
            (void)!::write(fds[1], out.data(), out.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        int status = 0;
        pid_t done = 0;
        // Polls every 50 ms for up to 200 rounds, about 10 seconds, before the read is taken as
        // blocked.
        for (int i = 0; i < 200 && (done = ::waitpid(child, &status, WNOHANG)) == 0; ++i) ::usleep(50000);
        // A child that is still running is killed and reaped so it is not left behind.
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the read did not return";
        }
        char buf[512];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        ::close(fds[0]);
        // A failed or empty read gives an empty string, which then fails the checks below.
        const std::string said(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        EXPECT_EQ(said.rfind("refused ", 0), 0u) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    // An ordinary file reads whole, in a buffer of its size.
    std::string text, error;
    const std::string body(100000, 'x');
    ASSERT_TRUE(read_file(dir.write("plain.ens", body), text, error)) << error;
    EXPECT_EQ(text, body);
    // Equal capacity shows the buffer was sized to the file before reading.
    EXPECT_EQ(text.capacity(), body.size());
}
