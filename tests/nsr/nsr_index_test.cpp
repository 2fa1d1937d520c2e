// The local reference index as nsr-index writes it: keynumbers in the NSR
// form, no limit on the author names of our own index, and all of its files
// in place together or none.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "nsr/author_list.hpp"
#include "nsr/byte_source.hpp"
#include "nsr/keynumber.hpp"
#include "nsr/nsr_index.hpp"
#include "nsr/nsr_library.hpp"
#include "nsr/reference_file.hpp"
#include "small_tmpfs.hpp"

using namespace kestrova::nsr;
namespace fs = std::filesystem;

namespace {

fs::path temp_dir(const std::string& name) {
    const fs::path d = fs::temp_directory_path() / ("kestrova-nsr-index-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = slurp(e.path());
    return out;
}

// An exchange record of `key` by `authors` ("A.Name1, B.Name2").
std::string exchange_record(const std::string& key, const std::string& authors) {
    std::string out = "<KEYNO   >" + key + "\n<REFRENCE>Phys.Rev. C1, 1 (2001)\n";
    // Wrapped as the exchange format does: 80 characters a line after the tag.
    out += "<AUTHORS >" + authors.substr(0, 70) + "\n";
    for (std::size_t i = 70; i < authors.size(); i += 80) out += authors.substr(i, 80) + "&\n";
    return out;
}

}  // namespace

// A REFERENCES record writes keys in capitals, the comments cite them as NSR
// does ("1931Cu01"); the index answers in the NSR form whatever the record.
// Lines of ensdf.210 of the 2023-11 distribution.
TEST(NsrIndex, KeynumbersInTheNsrForm) {
    const std::string text =
        "210PO    ADOPTED LEVELS                                                        \n"
        "210PO3DP       (1954Ei20).  SEE ALSO 1931Cu01, 1949Be54, AND 1953Gi10.          \n"
        "                                                                                \n"
        "210      REFERENCES                                                            \n"
        "210    R 1931CU01 JOUR RMPHA 3 427                                              \n"
        "210    R 2006MUZX JOUR XXXXX 1                                                  \n"
        "                                                                                \n";
    IndexBuilder b;
    b.add_ensdf(text);
    const fs::path dir = temp_dir("form");
    IndexBuilder::Summary sum;
    std::string error;
    ASSERT_TRUE(b.write(dir.string(), sum, error)) << error;
    NsrLibrary lib(dir.string());
    const struct {
        const char* asked;
        const char* answered;
    } cases[] = {{"1931CU01", "1931Cu01"},
                 {"1931cu01", "1931Cu01"},
                 {"31CU01", "1931Cu01"},
                 {"2006MUZX", "2006MuZX"},
                 {"1949BE54", "1949Be54"}};  // the last only cited
    for (const auto& c : cases) {
        const auto r = lib.lookup(c.asked);
        ASSERT_EQ(r.status, NsrLibrary::Status::Found) << c.asked;
        EXPECT_EQ(record_of(r.lines).keynumber, c.answered) << c.asked;
        EXPECT_EQ(display_texts(r.lines).front(), std::string("{BKeynumber: }") + c.answered) << c.asked;
    }
    EXPECT_EQ(nsr_form("88ab01"), "88Ab01");
    EXPECT_EQ(nsr_form("not a key"), "not a key");
    fs::remove_all(dir);
}

// Our own index takes as many authors as its records name (the limit of
// 70000 names is the dictionary builder's for a list it is sent).
TEST(NsrIndex, MoreThanSeventyThousandAuthors) {
    IndexBuilder b;
    std::string text;
    int n = 0;
    for (int record = 0; record < 1001; ++record) {
        std::string authors;
        for (int a = 0; a < 71 && n < 71071; ++a, ++n)
            authors += (a ? ", A." : "A.") + std::string("Author") + std::to_string(n);
        char key[16];
        std::snprintf(key, sizeof key, "2001AA%02d", record % 100);
        key[4] = static_cast<char>('A' + record / 100 % 26);
        text += exchange_record(key, authors);
    }
    b.add_exchange(text);
    ASSERT_EQ(b.authors(), 71071u);
    const fs::path dir = temp_dir("authors");
    IndexBuilder::Summary sum;
    std::string error;
    ASSERT_TRUE(b.write(dir.string(), sum, error)) << error;
    EXPECT_EQ(sum.authors, 71071u);
    FileSource dic, list;
    ASSERT_TRUE(dic.open((dir / "authors.dic").string()));
    ASSERT_TRUE(list.open((dir / "authors.lis").string()));
    AuthorDictionary d(dic, list);
    ASSERT_TRUE(d.open());
    EXPECT_EQ(d.lines(), 71071);
    AuthorEntry e;
    ASSERT_TRUE(d.entry(d.find("Author71070"), e));
    EXPECT_EQ(e.name, "Author71070, A.");
    // The builder still keeps the limit for a list it is given.
    std::istringstream in(slurp(dir / "authors.lis"));
    std::ostringstream out;
    std::string why;
    EXPECT_EQ(Make_Auth_DIC(in, out, &why), 1);
    EXPECT_EQ(why, "more than 70000 names in the author list");
    fs::remove_all(dir);
}

// A write that fails leaves the index of the last run as it was: nothing is
// replaced before every file has been written.
TEST(NsrIndex, FailedWriteLeavesTheOldIndex) {
    IndexBuilder small;
    small.add_exchange(exchange_record("1988AB01", "A.Abzouzi, M.S.Antony"));
    IndexBuilder large;
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "1960%c%c%02d", 'A' + i / 100 % 26, 'A' + i / 2600, i % 100);
        text += exchange_record(key, "B.Author" + std::to_string(i) + ", C.Other" + std::to_string(i));
    }
    large.add_exchange(text);
    large.add_exchange(exchange_record("1988AB01", "A.Abzouzi"));

    // A folder where a file of the index should go: the last rename fails.
    {
        const fs::path dir = temp_dir("blocked");
        IndexBuilder::Summary sum;
        std::string error;
        ASSERT_TRUE(small.write(dir.string(), sum, error)) << error;
        fs::remove(dir / "authors.lis");
        fs::create_directories(dir / "authors.lis" / "in the way");
        const auto before = contents(dir);
        EXPECT_FALSE(large.write(dir.string(), sum, error));
        EXPECT_EQ(slurp(dir / "NSR1988.REF"), before.at("NSR1988.REF"));
        EXPECT_EQ(slurp(dir / "NSR1988.DIC"), before.at("NSR1988.DIC"));
        EXPECT_FALSE(fs::exists(dir / "NSR1960.REF"));
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
        EXPECT_EQ(entries, before.size());
        fs::remove_all(dir);
    }

    // A full disk.
    kestrova::test::SmallTmpfs disk("nsr-index", "128k");
    if (!disk.mounted()) GTEST_SKIP() << disk.problem();
    const fs::path dir = disk.dir() / "nsr";
    IndexBuilder::Summary sum;
    std::string error;
    ASSERT_TRUE(small.write(dir.string(), sum, error)) << error;
    const auto before = contents(dir);
    EXPECT_FALSE(large.write(dir.string(), sum, error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(contents(dir), before);
}
