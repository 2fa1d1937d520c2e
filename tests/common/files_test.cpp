// The one file reader and the one way files are replaced: what they refuse,
// and that a failed write leaves the old file whole.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/files.hpp"
#include "small_tmpfs.hpp"

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void spit(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("kestrova-files-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Nothing but the given names in `dir` (no temporary left behind).
std::size_t entries(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST(ReadFile, RefusesWhatIsNoRegularFileOrTooLarge) {
    TempDir dir;
    const fs::path fifo = dir.path / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    spit(dir.path / "small", "twelve bytes");
    const struct {
        std::string path;
        std::size_t limit;
        const char* says;  // "" for success
    } cases[] = {
        {(dir.path / "small").string(), 12, ""},
        {(dir.path / "small").string(), 11, "is too large to read (12 bytes; at most 11)"},
        {fifo.string(), 1 << 20, "is not a regular file"},  // without a writer: no wait
        {"/dev/zero", 1 << 20, "is not a regular file"},
        {dir.path.string(), 1 << 20, "is not a regular file"},
        {(dir.path / "missing").string(), 1 << 20, "No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto r = common::read_file(c.path, c.limit);
        if (*c.says == 0) {
            ASSERT_TRUE(r.ok()) << c.path << ": " << r.status().what();
            EXPECT_EQ(r.value(), "twelve bytes");
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_NE(r.status().what().find(c.says), std::string::npos) << r.status().what();
        EXPECT_NE(r.status().what().find(c.path), std::string::npos) << r.status().what();
    }
}

TEST(WriteFileBeside, ReplacesKeepingModeAndLinks) {
    TempDir dir;
    const fs::path file = dir.path / "chart.dat";
    spit(file, "old contents\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(common::write_file_beside(file.string(), "new\n").ok());
    EXPECT_EQ(slurp(file), "new\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));

    // Through a relative link in another folder: the link stays a link.
    fs::create_directories(dir.path / "elsewhere");
    const fs::path link = dir.path / "elsewhere" / "link.dat";
    fs::create_symlink("../chart.dat", link);
    ASSERT_TRUE(common::write_file_beside(link.string(), "through the link\n").ok());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(slurp(file), "through the link\n");
    EXPECT_EQ(entries(dir.path), 2u);
    EXPECT_EQ(entries(dir.path / "elsewhere"), 1u);

    // A folder that does not exist: a message, nothing written.
    const auto s = common::write_file_beside((dir.path / "no" / "such.dat").string(), "x");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.what().find("could not be written"), std::string::npos) << s.what();
}

// On a full disk the write fails with the system's message, the old file
// stays whole and no temporary is left.
TEST(WriteFileBeside, FullDiskKeepsTheOldFile) {
    test::SmallTmpfs disk("files");
    if (!disk.mounted()) GTEST_SKIP() << disk.problem();
    const fs::path file = disk.dir() / "out.pdf";
    const std::string old(8000, 'o');
    spit(file, old);
    const std::string large(200000, 'n');
    const auto s = common::write_file_beside(file.string(), large);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.what().find("No space left on device"), std::string::npos) << s.what();
    EXPECT_EQ(slurp(file), old);
    EXPECT_EQ(entries(disk.dir()), 1u);

    // The streaming form: the same.
    auto f = common::BesideFile::create(file.string());
    ASSERT_TRUE(f.ok()) << f.status().what();
    bool failed = false;
    for (int i = 0; i < 20 && !failed; ++i) failed = !f->write(std::string(10000, 'p')).ok();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(f->commit().ok());
    EXPECT_EQ(slurp(file), old);
    EXPECT_EQ(entries(disk.dir()), 1u);
}

// A set of files goes in place together: when one cannot, the others get
// their old contents back.
TEST(FileSet, AllOrNothing) {
    TempDir dir;
    spit(dir.path / "a.ref", "old a");
    fs::create_directories(dir.path / "b.dic");  // a folder where a file should go: its rename fails
    {
        common::FileSet set;
        ASSERT_TRUE(set.add((dir.path / "a.ref").string(), "new a").ok());
        ASSERT_TRUE(set.add((dir.path / "c.lis").string(), "new c").ok());
        ASSERT_TRUE(set.add((dir.path / "b.dic").string(), "new b").ok());
        EXPECT_FALSE(set.commit().ok());
    }
    EXPECT_EQ(slurp(dir.path / "a.ref"), "old a");
    EXPECT_FALSE(fs::exists(dir.path / "c.lis"));
    EXPECT_EQ(entries(dir.path), 2u);

    fs::remove(dir.path / "b.dic");
    common::FileSet set;
    ASSERT_TRUE(set.add((dir.path / "a.ref").string(), "new a").ok());
    ASSERT_TRUE(set.add((dir.path / "b.dic").string(), "new b").ok());
    ASSERT_TRUE(set.commit().ok());
    EXPECT_EQ(slurp(dir.path / "a.ref"), "new a");
    EXPECT_EQ(slurp(dir.path / "b.dic"), "new b");
    EXPECT_EQ(entries(dir.path), 2u);
}
