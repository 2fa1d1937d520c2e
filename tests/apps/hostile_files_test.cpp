// kestrova-cli against the file system: a full disk under print, a FIFO or a
// device where a chart or its database should be, an imported store under
// check, the sample home's reference index, and references in the NSR form.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "small_tmpfs.hpp"
#include "test_servers.hpp"

namespace fs = std::filesystem;
using kestrova::test::run_cli;
using kestrova::test::run_command;
using kestrova::test::shared_data;
using kestrova::test::slurp;
using kestrova::test::spit;

namespace {

const std::string kSample = std::string(KESTROVA_SOURCE_DIR) + "/tests/data/098Ru.ens";
const std::string kCharts = std::string(KESTROVA_SOURCE_DIR) + "/data/chart";

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("kestrova-hostile-files-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// kestrova-cli with a time limit: a run that hangs exits 124.
kestrova::test::CommandRun run_cli_limited(const std::string& args, int seconds = 30) {
    return run_command("timeout " + std::to_string(seconds) + " " + std::string(KESTROVA_CLI) + " " + args + " 2>&1");
}

}  // namespace

// A PDF that does not fit the disk: a failure with the system's message,
// the earlier PDF whole, no temporary left.
TEST(HostileFiles, PrintOnAFullDiskKeepsTheOldPdf) {
    kestrova::test::SmallTmpfs disk("print", "256k");
    if (!disk.mounted()) GTEST_SKIP() << disk.problem();
    const fs::path pdf = disk.dir() / "scheme.pdf";
    const std::string old = "%PDF-1.4 an earlier print\n" + std::string(8000, '%') + "\n%%EOF\n";
    spit(pdf, old);
    // Fill the disk to within a few kilobytes.
    {
        const int fd = ::open((disk.dir() / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {}
        ASSERT_EQ(::ftruncate(fd, std::max<off_t>(0, ::lseek(fd, 0, SEEK_END) - 3 * 4096)), 0);
        ::close(fd);
    }
    const auto r = run_cli_limited("print scheme " + kSample + " --pdf " + pdf.string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" pages"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(pdf), old);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(disk.dir())) ++entries;
    EXPECT_EQ(entries, 2u);  // the PDF and the filler
}

// A FIFO (without a writer) or a device where a chart or a chart database
// should be: a message at once, never a hang or memory without end.
TEST(HostileFiles, ChartsAndDatabasesThatAreNoFiles) {
    TempDir dir;
    const fs::path fifo = dir.path / "fifo.chr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path db = dir.path / "db";
    fs::create_directories(db);
    ASSERT_EQ(::mkfifo((db / "nerith.dat").c_str(), 0600), 0);
    fs::copy_file(fs::path(kCharts) / "nerith.dcy", db / "nerith.dcy");
    const fs::path zero_db = dir.path / "zero";
    fs::create_directories(zero_db);
    fs::create_symlink("/dev/zero", zero_db / "nerith.dat");
    // A chart that cannot be read fails; a database that cannot be read
    // leaves the chart without its values, as a missing one does.
    const struct {
        std::string args, says;
        bool fails;
    } cases[] = {
        {"chart-eval " + fifo.string(), "is not a regular file", true},
        {"chart-eval /dev/zero", "is not a regular file", true},
        {"chart " + fifo.string() + " --out " + (dir.path / "a.png").string(), "is not a regular file", true},
        {"chart-eval " + kCharts + "/half-life.chr --nuclide 60Co --db-dir " + db.string(), "Can't open Chart database",
         false},
        {"chart-eval " + kCharts + "/half-life.chr --nuclide 60Co --db-dir " + zero_db.string(),
         "Can't open Chart database", false},
    };
    for (const auto& c : cases) {
        const auto r = run_cli_limited(c.args);
        EXPECT_NE(r.status, 124) << c.args << ": hangs";
        if (c.fails) EXPECT_NE(r.status, 0) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
}

// check reads an imported store as a store: its tree through its links,
// each file once, not the catalog; a file with text but no data set is
// named.
TEST(HostileFiles, CheckReadsAnImportedStore) {
    TempDir dir;
    const fs::path store = dir.path / "store";
    auto r = run_cli("import " + kSample + " --to " + store.string());
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(fs::is_symlink(store / "ensdf2"));
    const auto direct = run_cli("check --json " + kSample);
    ASSERT_EQ(direct.status, 0) << direct.out;
    const long datasets = nlohmann::json::parse(direct.out)["total"]["datasets"].get<long>();
    ASSERT_GT(datasets, 0);

    r = run_cli("check --json " + store.string());
    ASSERT_EQ(r.status, 0) << r.out;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["total"]["datasets"].get<long>(), datasets) << r.out;
    for (const auto& f : j["files"]) EXPECT_EQ(f["path"].get<std::string>().find("catalog"), std::string::npos);

    // A loop of links is walked once; a page among the files is named.
    fs::create_directory_symlink(store, store / "ensdf2" / "loop");
    spit(store / "ensdf2" / "portal.enx", "<html><body>Sign in</body></html>\n");
    r = run_cli("check " + store.string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("portal.enx: not an ENSDF file (it is an HTML or XML page)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("loop"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", " + std::to_string(datasets) + " data sets,"), std::string::npos) << r.out;
}

// The sample home's reference index holds what the script imported.
TEST(HostileFiles, SampleHomeIndexesWhatItImported) {
    const fs::path chain = shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.210";
    if (!fs::exists(chain)) GTEST_SKIP() << chain << " is not there: the shared data are not beside the repository";
    TempDir dir;
    const fs::path build = dir.path / "build";
    fs::create_directories(build / "apps" / "kestrova-cli");
    fs::create_symlink(KESTROVA_CLI, build / "apps" / "kestrova-cli" / "kestrova-cli");
    fs::create_directories(dir.path / "ensdf");
    fs::copy_file(chain, dir.path / "ensdf" / "ensdf.210");
    const auto r =
        run_command("KESTROVA_ENSDF=" + (dir.path / "ensdf").string() + " bash " + std::string(KESTROVA_SOURCE_DIR) +
                    "/scripts/sample-home.sh " + build.string() + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    // A key of the imported chain, as the data cite it.
    const auto refs = run_cli("refs 1931Cu01 --json --nsr-dir " + (build / "sample-nsr").string());
    ASSERT_EQ(refs.status, 0) << refs.out;
    const auto j = nlohmann::json::parse(refs.out);
    EXPECT_EQ(j[0]["keynumber"], "1931Cu01");
    EXPECT_EQ(j[0]["reference"], "JOUR RMPHA 3 427");
}
