// kestrova-cli import: ENSDF files into database 0 of the store, one file per
// nuclide holding its data sets byte for byte, the catalog, the mass chains'
// own data sets, replacement of an earlier import, and refused input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/diagnostics.hpp"
#include "ensdf/card.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/level_document.hpp"
#include "ensdf/store.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova;
using namespace kestrova::ensdf;
using kestrova::test::card;
using kestrova::test::lines;

namespace {

using CliRun = kestrova::test::CommandRun;
using kestrova::test::run_cli;

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under a directory with its content, and every directory.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path& dir) {
    Snapshot out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        if (e.is_symlink() || e.is_directory())
            out[rel + "/"] = "";
        else if (e.is_regular_file())
            out[rel] = read(e.path());
        else
            out[rel] = "(special)";
    }
    return out;
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string id(const std::string& nucid, const std::string& dsid) { return card({{1, nucid}, {10, dsid}}); }
std::string level(const std::string& nucid, const std::string& e) { return card({{1, nucid}, {8, "L"}, {10, e}}); }

// The data sets of the fixture, each as it stands in its source.
struct Fixture {
    // Source 1 (line feeds): two mass chains, 60 and 61, then 270Ds.
    std::string comments60 =
        lines({card({{1, " 60"}, {10, "COMMENTS"}}), card({{1, " 60"}, {7, "C"}, {10, "text of the mass chain"}}), ""});
    std::string co1 = lines({id(" 60CO", "ADOPTED LEVELS, GAMMAS"), level(" 60CO", "0.0"), ""});
    std::string ni1 = lines({id(" 60NI", "60CO B- DECAY (1925.28 D)"), level(" 60NI", "0.0"), std::string(80, ' ')});
    std::string co2 = lines({id(" 60CO", "59CO(N,G) E=THERMAL"), level(" 60CO", "0.0"), ""});
    std::string references61 = lines(
        {card({{1, " 61"}, {10, "REFERENCES"}}), card({{1, " 61"}, {8, "R"}, {10, "2000AB01 JOUR ABCDE 1 1"}}), ""});
    std::string cu1 = lines({id(" 61CU", "ADOPTED LEVELS"), level(" 61CU", "0.0"), ""});
    std::string ds1 = lines({id("270DS", "ADOPTED LEVELS"), level("270DS", "0.0"), ""});
    // Source 2 (carriage return and line feed): 60Co with documentation
    // records, then the neutron without an end record or a final line end.
    std::string co3 = crlf(lines({card({{1, " 60CO"}, {7, "D"}, {10, "documentation"}}),
                                  id(" 60CO", "60FE B- DECAY (2.62E+6 Y)"), level(" 60CO", "58.6"), ""}));
    std::string n1 = crlf(id("  1NN", "ADOPTED LEVELS") + "\n") + level("  1NN", "0.0");

    std::string source1() const { return comments60 + co1 + ni1 + co2 + "\n" + references61 + cu1 + ds1; }
    std::string source2() const { return co3 + n1; }

    // The tree the two sources make.
    std::map<std::string, std::string> tree() const {
        return {
            {"ensdf2/a041_060/060Co.enx", co1 + co2 + co3},
            {"ensdf2/a041_060/060Ni.enx", ni1},
            {"ensdf2/a061_080/061Cu.enx", cu1},
            {"ensdf2/a241_272/270Ds.enx", ds1},
            {"ensdf2/a001_020/001n.enx", n1 + "\r\n\r\n"},
            {"ensdf2/chains/060.ens", comments60},
            {"ensdf2/chains/061.ens", references61},
        };
    }
};

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("kestrova-import-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path write(const std::string& rel, const std::string& text) {
        const fs::path p = dir_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // The store's files: everything under ensdf2 plus catalog.log.
    static std::map<std::string, std::string> store_files(const fs::path& root) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root / "ensdf2"))
            if (e.is_regular_file()) out[e.path().lexically_relative(root).string()] = read(e.path());
        return out;
    }
    // The entries of the root but the link to the current store and the
    // directory it points at.
    static std::set<std::string> top_entries(const fs::path& root) {
        std::error_code ec;
        const std::string current = fs::read_symlink(root / ".kestrova-store", ec).filename().string();
        std::set<std::string> top;
        for (const auto& e : fs::directory_iterator(root)) {
            const std::string name = e.path().filename().string();
            if (name != ".kestrova-store" && name != current) top.insert(name);
        }
        return top;
    }
    // The nuclides catalog.log lists, as (kind, A, Z).
    static std::set<std::tuple<int, int, int>> catalogued(const fs::path& root) {
        std::set<std::tuple<int, int, int>> out;
        Catalog catalog;
        CollectingSink sink;
        EXPECT_TRUE(catalog.Open((root / "catalog.log").string(), sink));
        EXPECT_EQ(catalog.last_mass(), kCatalogMaxMass);
        for (int kind = 0; kind < kCatalogKinds; ++kind)
            for (int A = 1; A <= catalog.last_mass(); ++A) {
                CatalogRecord rec;
                EXPECT_EQ(catalog.Find(kind, A, rec, sink), CatalogLookup::Found);
                for (const auto& item : nuclide_list(rec))
                    if (item.available) out.insert({kind, A, item.Z});
            }
        EXPECT_TRUE(sink.items.empty());
        return out;
    }
    // Imports `sources` and checks the tree against them: every block in the
    // file it belongs in, byte for byte, and a catalog of exactly the
    // nuclides present. Returns the number of data sets found in the tree.
    long import_and_compare(const std::vector<fs::path>& sources) {
        const fs::path root = dir_ / "store";
        std::string args = "import";
        for (const auto& s : sources) args += " " + q(s);
        const CliRun r = run_cli(args + " --to " + q(root));
        EXPECT_EQ(r.status, 0) << r.out;
        if (r.status != 0) return 0;

        // The blocks of every source, by the file they belong in.
        std::map<std::string, std::vector<std::string>> expected;
        for (const auto& s : sources) {
            const std::string text = read(s);
            std::vector<Block> blocks;
            const auto ds = scan_datasets(text, blocks);
            for (const Block& b : blocks) {
                const std::string bytes = text.substr(b.begin, b.end - b.begin);
                if (bytes.find_first_not_of(" \r\n") == std::string::npos) continue;
                char chain[32];
                std::snprintf(chain, sizeof chain, "ensdf2/chains/%3.3d.ens", mass_number(Card(bytes).raw(1, 3)));
                const std::string file = b.n_ds > 0 ? relative_path(0, ds[b.first_ds].A, ds[b.first_ds].Z) : chain;
                expected[file].push_back(bytes);
            }
        }
        // Each file holds exactly those blocks, in source order: byte for byte,
        // a block without its end record followed by nothing but the line ends
        // that end it.
        auto files = store_files(root);
        std::set<std::string> names;
        for (const auto& [name, bytes] : files) names.insert(name);
        std::set<std::string> expected_names;
        for (const auto& [name, blocks] : expected) expected_names.insert(name);
        EXPECT_EQ(names, expected_names);
        long datasets = 0;
        for (const auto& [name, want] : expected) {
            SCOPED_TRACE(name);
            const std::string& text = files[name];
            std::vector<Block> blocks;
            datasets += static_cast<long>(scan_datasets(text, blocks).size());
            EXPECT_EQ(blocks.size(), want.size());
            if (blocks.size() != want.size()) continue;
            for (std::size_t i = 0; i < want.size(); ++i) {
                const std::string got = text.substr(blocks[i].begin, blocks[i].end - blocks[i].begin);
                EXPECT_TRUE(blocks[i].ended);
                EXPECT_EQ(got.compare(0, want[i].size(), want[i]), 0) << "block " << i;
                EXPECT_EQ(got.substr(want[i].size()).find_first_not_of("\r\n"), std::string::npos) << "block " << i;
            }
        }

        // The catalog lists exactly the nuclides that have a file.
        std::set<std::tuple<int, int, int>> present;
        for (const auto& name : names) {
            if (name.rfind("ensdf2/chains/", 0) == 0) continue;
            LevelDocument doc;
            EXPECT_TRUE(doc.Open((root / name).string())) << name;
            if (doc.nDS() == 0) continue;
            if (doc.ds(0).A <= kCatalogMaxMass) present.insert({0, doc.ds(0).A, doc.ds(0).Z});
        }
        EXPECT_EQ(catalogued(root), present);
        return datasets;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(ImportTest, EachNuclideFileHoldsItsDataSetsByteForByte) {
    const Fixture f;
    // A directory stands for its files, in name order.
    write("src/chains.ens", f.source1());
    write("src/crlf.ens", f.source2());
    write("src/.hidden", "not read\n");
    const fs::path root = dir_ / "store";
    const CliRun r = run_cli("import " + q(dir_ / "src") + " --to " + q(root));
    ASSERT_EQ(r.status, 0) << r.out;

    auto files = store_files(root);
    EXPECT_EQ(files.erase("catalog.log"), 0u);  // not under ensdf2
    EXPECT_EQ(files, f.tree());
    EXPECT_EQ(catalogued(root),
              (std::set<std::tuple<int, int, int>>{{0, 1, 0}, {0, 60, 27}, {0, 60, 28}, {0, 61, 29}, {0, 270, 110}}));
    EXPECT_EQ(fs::file_size(root / "catalog.log"), 3u * 300u * 60u);
    // Nothing else in the root.
    EXPECT_EQ(top_entries(root), (std::set<std::string>{"catalog.log", "ensdf2"}));

    // The scan finds every data set again.
    LevelDocument co;
    ASSERT_TRUE(co.Open((root / "ensdf2/a041_060/060Co.enx").string()));
    ASSERT_EQ(co.nDS(), 3);
    EXPECT_EQ(co.ds(0).dsid, "ADOPTED LEVELS, GAMMAS");
    EXPECT_EQ(co.ds(1).dsid, "59CO(N,G) E=THERMAL");
    EXPECT_EQ(co.ds(2).dsid, "60FE B- DECAY (2.62E+6 Y)");
    ASSERT_NE(co.Parse(2), nullptr);
    EXPECT_EQ(co.Parse(2)->nLevel(), 1);
    LevelDocument n;
    ASSERT_TRUE(n.Open((root / "ensdf2/a001_020/001n.enx").string()));
    EXPECT_EQ(n.nDS(), 1);

    // Progress and the summary on the terminal.
    EXPECT_NE(r.out.find("[1/2]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("7 data sets of 5 nuclides and 2 mass-chain data sets from 2 files"), std::string::npos)
        << r.out;
}

TEST_F(ImportTest, SecondImportReplacesTheTreeAndTouchesNothingElse) {
    const Fixture f;
    const fs::path root = dir_ / "store";
    ASSERT_EQ(run_cli("import " + q(write("src/chains.ens", f.source1())) + " " +
                      q(write("src/crlf.ens", f.source2())) + " --to " + q(root))
                  .status,
              0);
    // Beside the store: files of the user, another database, and the work
    // directories of two imports, one whose process is gone and one running.
    write("store/notes.txt", "mine\n");
    write("store/pensdf2/p041_060/p060Co.enx", f.co1);
    write("store/.kestrova-import-gone/owner", "999999999\n");
    write("store/.kestrova-import-gone/ensdf2/a041_060/060Co.enx", f.co1);
    write("store/.kestrova-import-running/owner", std::to_string(::getpid()) + "\n");
    const Snapshot before = snapshot(root);

    const std::string cu = lines({id(" 61CU", "61ZN EC DECAY"), level(" 61CU", "0.0"), ""});
    const CliRun r = run_cli("import " + q(write("src2/061Cu.ens", cu)) + " --to " + q(root) + " --sync --replace");
    ASSERT_EQ(r.status, 0) << r.out;

    EXPECT_EQ(store_files(root), (std::map<std::string, std::string>{{"ensdf2/a061_080/061Cu.enx", cu}}));
    EXPECT_EQ(catalogued(root), (std::set<std::tuple<int, int, int>>{{0, 61, 29}}));
    Snapshot after = snapshot(root);
    for (const char* kept : {"notes.txt", "pensdf2/p041_060/p060Co.enx", ".kestrova-import-running/owner"})
        EXPECT_EQ(after[kept], before.at(kept)) << kept;
    EXPECT_EQ(after.count(".kestrova-import-gone/"), 0u);
    EXPECT_EQ(top_entries(root),
              (std::set<std::string>{"catalog.log", "ensdf2", "notes.txt", "pensdf2", ".kestrova-import-running"}));
}

TEST_F(ImportTest, MergesIntoTheStoreByDefault) {
    const Fixture f;
    const fs::path root = dir_ / "store";
    ASSERT_EQ(run_cli("import " + q(write("src/chains.ens", f.source1())) + " --to " + q(root)).status, 0);
    auto want = f.tree();
    want.erase("ensdf2/a001_020/001n.enx");
    want["ensdf2/a041_060/060Co.enx"] = f.co1 + f.co2;
    // One nuclide's file replaces that nuclide's only; the others stay, and
    // the catalog lists them all.
    const std::string co = lines({id(" 60CO", "60FE B- DECAY (2.62E+6 Y)"), level(" 60CO", "58.6"), ""});
    const std::string fe = lines({id(" 60FE", "ADOPTED LEVELS"), level(" 60FE", "0.0"), ""});
    const CliRun r = run_cli("import " + q(write("src2/new.ens", co + fe)) + " --to " + q(root));
    ASSERT_EQ(r.status, 0) << r.out;
    want["ensdf2/a041_060/060Co.enx"] = co;
    want["ensdf2/a041_060/060Fe.enx"] = fe;
    EXPECT_EQ(store_files(root), want);
    EXPECT_EQ(catalogued(root),
              (std::set<std::tuple<int, int, int>>{{0, 60, 26}, {0, 60, 27}, {0, 60, 28}, {0, 61, 29}, {0, 270, 110}}));
}

TEST_F(ImportTest, TheStoresOwnFilesAreNeverSources) {
    // Sources and store in one directory: every import reads the sources
    // only, never its own catalog or tree.
    const Fixture f;
    write("both/chains.ens", f.source1());
    for (int run = 0; run < 3; ++run) {
        const CliRun r = run_cli("import " + q(dir_ / "both") + " --to " + q(dir_ / "both"));
        ASSERT_EQ(r.status, 0) << run << "\n" << r.out;
    }
    auto want = f.tree();
    want.erase("ensdf2/a001_020/001n.enx");
    want["ensdf2/a041_060/060Co.enx"] = f.co1 + f.co2;
    EXPECT_EQ(store_files(dir_ / "both"), want);
    EXPECT_EQ(top_entries(dir_ / "both"), (std::set<std::string>{"catalog.log", "chains.ens", "ensdf2"}));
    // Named one by one, they are skipped too.
    const CliRun r = run_cli("import " + q(dir_ / "both/catalog.log") + " " + q(dir_ / "both/chains.ens") + " --to " +
                             q(dir_ / "both"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("belongs to the store"), std::string::npos) << r.out;
}

TEST_F(ImportTest, TreeAndCatalogChangeInOneRename) {
    // A store of the older layout (a directory and a file) becomes links
    // through one link to the import's directory; its files are kept.
    const Fixture f;
    const fs::path root = dir_ / "store";
    write("store/ensdf2/a041_060/060Ni.enx", f.ni1);
    write("store/catalog.log", "old\n");
    // Left over by killed imports: one without its owner file, long ago, and
    // one just starting (no owner yet).
    write("store/.kestrova-import-killed/ensdf2/a041_060/060Co.enx", f.co1);
    write("store/.kestrova-import-starting/ensdf2/a041_060/060Co.enx", f.co1);
    fs::last_write_time(root / ".kestrova-import-killed", fs::file_time_type::clock::now() - std::chrono::hours(2));
    for (int run = 0; run < 2; ++run) {
        const CliRun r = run_cli("import " + q(write("src/cu.ens", f.cu1)) + " --to " + q(root));
        ASSERT_EQ(r.status, 0) << r.out;
        const fs::path current = fs::read_symlink(root / ".kestrova-store");
        EXPECT_EQ(current.string().rfind(".kestrova-import-", 0), 0u) << current;
        EXPECT_EQ(fs::read_symlink(root / "ensdf2"), ".kestrova-store/ensdf2");
        EXPECT_EQ(fs::read_symlink(root / "catalog.log"), ".kestrova-store/catalog.log");
        EXPECT_EQ(store_files(root), (std::map<std::string, std::string>{{"ensdf2/a041_060/060Ni.enx", f.ni1},
                                                                         {"ensdf2/a061_080/061Cu.enx", f.cu1}}));
        EXPECT_EQ(catalogued(root), (std::set<std::tuple<int, int, int>>{{0, 60, 28}, {0, 61, 29}}));
        // The previous import's directory is gone; the one starting stays.
        EXPECT_EQ(top_entries(root), (std::set<std::string>{"catalog.log", "ensdf2", ".kestrova-import-starting"}));
    }
}

TEST_F(ImportTest, BadInputChangesNothing) {
    const Fixture f;
    const fs::path good = write("src/chains.ens", f.source1());
    const fs::path root = dir_ / "store";
    ASSERT_EQ(run_cli("import " + q(good) + " --to " + q(root)).status, 0);
    write("odd/catalog.log/inside", "a directory where the catalog should be\n");
    write("odd2/ensdf2", "a file where the tree should be\n");
    const fs::path text = write("src/readme.txt", "Read me first.\nNothing of ENSDF here.\n");
    const fs::path binary = write("src/data.bin", std::string("\x7f"
                                                              "ELF\0\0\0",
                                                              7) +
                                                      f.co1);
    const fs::path file_root = write("plain-file", "x\n");
    fs::create_directories(dir_ / "empty-dir/sub");
    const fs::path fifo = dir_ / "src/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    struct Case {
        const char* name;
        std::string args;
        const char* says;
    };
    std::vector<Case> cases = {
        {"missing source", q(dir_ / "src/none.ens") + " --to " + q(root), "cannot be found"},
        {"not ENSDF", q(text) + " --to " + q(root), "is not an ENSDF file"},
        {"binary", q(binary) + " --to " + q(root), "is not an ENSDF file (it holds binary data)"},
        {"good source, then a bad one", q(good) + " " + q(text) + " --to " + q(root), "readme.txt"},
        {"fifo", q(fifo) + " --to " + q(root), "is neither a file nor a directory"},
        {"directory without files", q(dir_ / "empty-dir") + " --to " + q(root), "holds no file"},
        {"root parent missing", q(good) + " --to " + q(dir_ / "missing/store"), "does not exist"},
        {"root is a file", q(good) + " --to " + q(file_root), "is not a directory"},
        {"catalog.log is a directory", q(good) + " --to " + q(dir_ / "odd"), "catalog.log\" is not a file"},
        {"ensdf2 is a file", q(good) + " --to " + q(dir_ / "odd2"), "ensdf2\" is not a directory"},
    };
    if (::geteuid() != 0) {  // permissions do not stop the superuser
        const fs::path locked = write("src/locked.ens", f.co1);
        fs::permissions(locked, fs::perms::none);
        cases.push_back({"unreadable file", q(locked) + " --to " + q(root), "Cannot open"});
    }
    const Snapshot before = snapshot(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run_cli("import " + c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("nothing changed"), std::string::npos) << r.out;
        EXPECT_EQ(snapshot(dir_), before);
    }
}

// Real files: the neutron chain, the 60 chain, an older file holding two
// chains with 80-blank end records, a data set with CR LF line ends, and one
// whose last line has no line end.
TEST_F(ImportTest, RealFilesKeepEveryDataSet) {
    const fs::path data = kestrova::test::shared_data() / "ensdf";
    const std::vector<fs::path> sources = {data / "nndc-2023-11/ensdf.001", data / "nndc-2023-11/ensdf.060",
                                           data / "older-chains/aa.ens", data / "datasets/Cf246_a_gabs.in",
                                           data / "datasets/sample_JAVA_NDS_input1.ens"};
    for (const auto& s : sources)
        if (!fs::exists(s)) GTEST_SKIP() << s << " is not beside the repository";
    EXPECT_GT(import_and_compare(sources), 200);
}

// The whole distribution: every nuclide's file holds exactly its data sets of
// the source, byte for byte, and the catalog lists exactly the nuclides present.
TEST_F(ImportTest, WholeDistributionByteForByte) {
    const fs::path dir = kestrova::test::shared_data() / "ensdf" / "nndc-2023-11";
    if (!fs::is_directory(dir)) GTEST_SKIP() << dir << " is not beside the repository";
    std::vector<fs::path> sources;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) sources.push_back(e.path());
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(import_and_compare(sources), 19033);  // every nuclide data set of the distribution
    // The nuclide selection window lists every nuclide of the distribution,
    // the 61 above A=272 too.
    std::size_t listed = 0, above = 0;
    for (const auto& [kind, A, Z] : catalogued(dir_ / "store")) {
        if (kind != 0) continue;
        ++listed;
        if (A > kCatalogMassNumbers) ++above;
    }
    EXPECT_EQ(listed, 3385u);
    EXPECT_EQ(above, 61u);
}
