// The importer as a library: what it tells its observer, and a cancellation
// at any step leaving the store in use as it was. (tests/apps/import_test.cpp
// covers the tree it builds through kestrova-cli import.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ensdf/importer.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova::ensdf;
using kestrova::test::card;
using kestrova::test::lines;

namespace {

// Builds a card with the nucid at position 1 and the data set name at position 10. level also puts
// the record type L at 8 and the energy at 10.
std::string id(const std::string& nucid, const std::string& dsid) { return card({{1, nucid}, {10, dsid}}); }
std::string level(const std::string& nucid, const std::string& e) { return card({{1, nucid}, {8, "L"}, {10, e}}); }

// Every file under a directory (links followed) with its content.
std::map<std::string, std::string> files_under(const fs::path& root) {
    std::map<std::string, std::string> out;
    // Only these two top-level names are compared. A regular file is read whole under its bare
    // name; otherwise the entry is walked as a tree.
    for (const char* top : {"ensdf2", "catalog.log"}) {
        const fs::path p = root / top;
        if (fs::is_regular_file(p)) {
            std::ifstream in(p, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            out[top] = s.str();
            continue;
        }
        // Links met inside the tree are followed, so the compared map holds the content they reach
        // and not the links themselves.
        for (const auto& e : fs::recursive_directory_iterator(p, fs::directory_options::follow_directory_symlink)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            // Keys are relative to the root, such as "ensdf2/a121_140/137Ba.enx", which the
            // cancellation test looks up.
            out[e.path().lexically_relative(root).string()] = s.str();
        }
    }
    return out;
}

// Records what it is told and asks to stop before the `cancel_at`-th
// question (1-based; 0: never).
class Recorder final : public ImportObserver {
public:
    // With the default of 0 the observer never cancels, because asked_ is already 1 at its first
    // comparison.
    explicit Recorder(int cancel_at = 0) : cancel_at_(cancel_at) {}
    void started(std::size_t files) override { total = files; }
    // Each step reads like "1/3 a.ens 2": the files done, the total, the bare file name and the
    // data sets read from it.
    void file_read(std::size_t done, std::size_t of, const std::string& path, long datasets) override {
        steps.push_back(std::to_string(done) + "/" + std::to_string(of) + " " + fs::path(path).filename().string() +
                        " " + std::to_string(datasets));
    }
    // asked_ is incremented before the comparison. With cancel_at 3 the first two questions return
    // false and the third returns true, and any later question returns false again.
    bool cancel_requested() override { return ++asked_ == cancel_at_; }

    std::size_t total = 0;
    std::vector<std::string> steps;

private:
    int cancel_at_;
    int asked_ = 0;
};

class ImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs of the test binary apart, and remove_all clears
        // anything left by an earlier run.
        dir_ = fs::path(::testing::TempDir()) / ("kestrova-importer-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "src");
        // a.ens holds two data sets (60CO and 60NI) separated by a blank line, while b.ens and
        // c.ens hold one each. The three files therefore give four data sets and four nuclides.
        write("src/a.ens", lines({id(" 60CO", "ADOPTED LEVELS"), level(" 60CO", "0.0"), "",
                                  id(" 60NI", "60CO B- DECAY"), level(" 60NI", "0.0"), ""}));
        write("src/b.ens", lines({id("137BA", "ADOPTED LEVELS"), level("137BA", "0.0"), ""}));
        write("src/c.ens", lines({id("208PB", "ADOPTED LEVELS"), level("208PB", "0.0"), ""}));
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps teardown from throwing if removal fails.
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel, std::ios::binary) << text; }
    ImportOptions options(std::vector<std::string> sources) const {
        ImportOptions o;
        o.sources = std::move(sources);
        // The store root lies under dir_ but is never created here, so tests can check whether an
        // import left it absent.
        o.root = (dir_ / "store").string();
        return o;
    }
    fs::path dir_;
};

TEST_F(ImporterTest, TellsTheObserverEachFileInOrder) {
    Recorder r;
    const ImportResult result = import_ensdf(options({(dir_ / "src").string()}), &r);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(r.total, 3u);
    // Files are reported in name order with their own data set counts, so a.ens reports 2.
    EXPECT_EQ(r.steps, (std::vector<std::string>{"1/3 a.ens 2", "2/3 b.ens 1", "3/3 c.ens 1"}));
    EXPECT_EQ(result.datasets, 4);
    EXPECT_EQ(result.nuclides, 4u);
    EXPECT_EQ(result.files, 3);
    EXPECT_TRUE(fs::is_regular_file(catalog_file_of(result.root)));
}

// Cancelled before the first file, between files, and after the last file
// just before the new store would be put in place: the store in use and the
// root's entries stay as they were, and the work directory is gone.
TEST_F(ImporterTest, CancelAtAnyStepLeavesTheStoreInUseWhole) {
    const std::vector<std::string> sources = {(dir_ / "src").string()};
    {
        Recorder first;
        // A first import of b.ens alone leaves a store in use for the cancelled imports to be
        // compared against.
        ASSERT_TRUE(import_ensdf(options({(dir_ / "src" / "b.ens").string()}), &first).ok());
    }
    const auto before = files_under(dir_ / "store");
    std::vector<std::string> entries_before;
    // directory_iterator gives no set order, so the names are sorted before they are compared.
    for (const auto& e : fs::directory_iterator(dir_ / "store")) entries_before.push_back(e.path().filename());
    std::sort(entries_before.begin(), entries_before.end());
    ASSERT_TRUE(before.count("ensdf2/a121_140/137Ba.enx")) << before.size();

    struct Case {
        int cancel_at;
        std::size_t files_read;
    };
    // With three files, question 1 comes before any file is read, 2 and 3 come after the first and
    // second files, and 4 comes after the third. Each case expects cancel_at minus 1 files read.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 3}}) {
        SCOPED_TRACE("cancelled at question " + std::to_string(c.cancel_at));
        Recorder r(c.cancel_at);
        const ImportResult result = import_ensdf(options(sources), &r);
        EXPECT_EQ(result.outcome, ImportOutcome::Cancelled);
        EXPECT_TRUE(result.unchanged());
        EXPECT_EQ(r.steps.size(), c.files_read);
        EXPECT_EQ(files_under(dir_ / "store"), before);
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(dir_ / "store")) entries.push_back(e.path().filename());
        std::sort(entries.begin(), entries.end());
        // The root's top-level names must match too, so no work directory may be left beside the
        // store.
        EXPECT_EQ(entries, entries_before);
    }
}

TEST_F(ImporterTest, CancelledFirstImportLeavesNoRoot) {
    // Cancelling at question 2 stops the import after the first file. With no earlier store, the
    // root must not exist afterwards.
    Recorder r(2);
    const ImportResult result = import_ensdf(options({(dir_ / "src").string()}), &r);
    EXPECT_EQ(result.outcome, ImportOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(dir_ / "store"));
}

// A folder of data files with their provenance beside them, as the bundled
// sample is: the note is passed over when the folder is read, and refused
// when it is named as a source of its own.
TEST_F(ImporterTest, FolderPassesOverItsMarkdownNotes) {
    write("src/PROVENANCE.md", "# Where these files come from\n\n| file | SHA-256 |\n| --- | --- |\n");
    // One note has an upper-case extension, so both spellings must be passed over.
    write("src/README.MD", "Read me.\n");
    // The import is called without an observer.
    const ImportResult result = import_ensdf(options({(dir_ / "src").string()}));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.files, 3);
    EXPECT_EQ(result.nuclides, 4u);
    // Returns true when any note contains the given text.
    const auto noted = [&](const std::string& part) {
        return std::any_of(result.notes.begin(), result.notes.end(),
                           [&](const std::string& n) { return n.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(noted("PROVENANCE.md\" passed over")) << ::testing::PrintToString(result.notes);
    EXPECT_TRUE(noted("README.MD\" passed over"));

    // Named on its own, the same note is refused rather than passed over.
    const ImportResult alone = import_ensdf(options({(dir_ / "src" / "PROVENANCE.md").string()}));
    EXPECT_EQ(alone.outcome, ImportOutcome::Refused);
    EXPECT_NE(alone.error.find("not an ENSDF file"), std::string::npos) << alone.error;
}

// The bundled sample folder imports whole: every mass chain, the nuclides
// it was chosen for among them.
TEST_F(ImporterTest, BundledSampleFolderImports) {
    // KESTROVA_SOURCE_DIR is a macro giving the source tree, so this test reads the sample folder
    // in place.
    const fs::path sample = fs::path(KESTROVA_SOURCE_DIR) / "data" / "sample";
    const ImportResult result = import_ensdf(options({sample.string()}));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.files, 7);
    // Each nuclide is stored under a mass-range folder, such as 137Ba under a121_140.
    for (const char* nuclide :
         {"a041_060/060Co.enx", "a041_060/060Ni.enx", "a101_120/111Cd.enx", "a121_140/137Ba.enx", "a141_160/152Sm.enx",
          "a141_160/152Gd.enx", "a141_160/156Dy.enx", "a221_240/237Np.enx", "a241_272/241Am.enx"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(result.root) / "ensdf2" / nuclide)) << nuclide;
}

TEST_F(ImporterTest, FailuresSayWhatAndChangeNothing) {
    // The length is given explicitly because a C string would stop at the first NUL byte.
    write("src/binary.ens", std::string("\0\1\2", 3));
    struct Case {
        std::vector<std::string> sources;
        ImportOutcome outcome;
        std::string error_part;
    };
    const std::vector<Case> cases = {
        {{(dir_ / "missing.ens").string()}, ImportOutcome::IoFailed, "missing.ens\" cannot be found"},
        {{(dir_ / "src" / "binary.ens").string()}, ImportOutcome::Refused, "binary.ens\" is not an ENSDF file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error_part);
        const ImportResult result = import_ensdf(options(c.sources));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
        // Neither failure may create the store root.
        EXPECT_FALSE(fs::exists(dir_ / "store"));
    }
}

}  // namespace
