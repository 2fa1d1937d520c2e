/*
 * Tests settings files at two levels: ini_lookup and ini_update work on text in memory, and
 * IniFile applies them to a file on disk. Lookup ignores case in section and key names, takes the
 * first match, and skips comments, keys outside sections and lines without '='. An update changes
 * only the affected line or inserts lines, keeping every other byte and the text's own line end.
 * IniFile caches one parse, notices outside edits, writes a batch whole or not at all, writes
 * through links keeping the mode, and reads unusable files as defaults.
 */
#include "common/ini_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell_test_support.hpp"

namespace kestrova::shell {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;
using namespace std::string_literals;

TEST(IniText, Lookup) {
    // Each line exercises one rule: a leading ';' or '#' marks a comment, blanks around names and
    // values are trimmed, the CR of CR LF is dropped, and a section may occur twice. The NUL in
    // the last value needs the s suffix to stay in the string.
    const std::string text =
        "; settings\n"
        "[General]\n"
        "Debug=3\n"
        "  cwd = /home/a b/data  \n"
        "[ENSDF DATABASE]\r\n"
        "CatalogDir=/cd/ensdf\r\n"
        "Empty=\n"
        "#Hidden=1\n"
        "NoEquals\n"
        "[ general ]\n"
        "Late=yes\n"
        "Debug=9\n"
        "[Nul]\n"
        "Value=ab\0cd\n"s;
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> want;
    };
    // Debug appears in both occurrences of General and yields 3 from the first. Late, present only
    // in the second occurrence, is still found.
    const std::vector<Case> cases = {
        {"General", "Debug", "3"},                      // the first occurrence counts
        {"GENERAL", "debug", "3"},                      // names without regard to case
        {"General", "CWD", "/home/a b/data"},           // blanks around names and values dropped
        {"ENSDF DATABASE", "CatalogDir", "/cd/ensdf"},  // CR of a CR LF line end dropped
        {"ensdf database", "Empty", ""},
        {"ENSDF DATABASE", "#Hidden", std::nullopt},  // a comment
        {"ENSDF DATABASE", "NoEquals", std::nullopt},
        {"General", "Late", "yes"},  // found in the section's second occurrence
        {"Nul", "Value", "ab"},      // a value ends at NUL
        {"General", "Missing", std::nullopt},
        {"Missing", "Debug", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ini_lookup(text, c.section, c.key), c.want) << c.section << "/" << c.key;
}

TEST(IniText, LookupIgnoresKeysOutsideSectionsAndByteOrderMark) {
    // A key before any section header belongs to no section, so it is not found under General. The
    // second check shows a leading UTF-8 byte order mark does not hide the first header.
    EXPECT_EQ(ini_lookup("Debug=1\n[General]\nX=2\n", "General", "Debug"), std::nullopt);
    EXPECT_EQ(ini_lookup("\xEF\xBB\xBF[General]\nDebug=4\n", "General", "Debug"), "4");
}

TEST(IniText, UpdateKeepsEveryOtherByte) {
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // A replaced line keeps the key's spelling, its indentation and the spacing round '=', but
    // loses the blanks after the old value. A new key goes after the section's last key, ahead of
    // blank lines and comments before the next section, and uses the text's own line end. A last
    // line without a line end gets one before anything is added.
    const std::vector<Case> cases = {
        {"replace in place, spelling and spacing kept", "[general]\n  debug = 3   \nX=1\n", "General", "Debug", "4",
         "[general]\n  debug = 4\nX=1\n"},
        {"replace on a CR LF line", "[A]\r\nk=1\r\n", "A", "K", "22", "[A]\r\nk=22\r\n"},
        {"new key after the section's last key, before blank lines and comments", "[A]\nx=1\n\n; about B\n[B]\ny=2\n",
         "A", "z", "3", "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
        {"new key in a section without keys", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
        {"new key in the first occurrence of a section", "[A]\nx=1\n[B]\n[a]\ny=2\n", "A", "k", "v",
         "[A]\nx=1\nk=v\n[B]\n[a]\ny=2\n"},
        {"new key with the file's CR LF", "[A]\r\nx=1\r\n[B]\r\n", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n[B]\r\n"},
        {"new key after a last line without line end", "[A]\nx=1", "A", "k", "v", "[A]\nx=1\nk=v\n"},
        {"new section at the end", "; c\n[A]\nx=1\n", "Recent Files", "File1", "/a/b.ens",
         "; c\n[A]\nx=1\n[Recent Files]\nFile1=/a/b.ens\n"},
        {"new section after a last line without line end", "[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"new section in an empty text", "", "General", "Debug", "1", "[General]\nDebug=1\n"},
        {"garbage kept", "\x01\x02\xff\0zz"s, "General", "Debug", "1", "\x01\x02\xff\0zz\n[General]\nDebug=1\n"s},
    };
    // Even bytes that form no sensible line survive unchanged; the new section starts after an
    // added LF.
    for (const Case& c : cases) EXPECT_EQ(ini_update(c.before, c.section, c.key, c.value), c.after) << c.what;
}

TEST(IniText, UpdateRefusesWhatCannotStandOnOneLine) {
    struct Case {
        const char* section;
        const char* key;
        std::string value;
    };
    // ini_update returns nullopt rather than write a line that would read back differently.
    // Refused inputs are empty names, brackets in a section name, '=' or a comment mark or '[' at
    // the start of a key, blanks at either end of a name, and any CR, LF or NUL in a value.
    const std::vector<Case> cases = {
        {"", "k", "v"},   {"A]", "k", "v"},   {"A\nB", "k", "v"}, {" A", "k", "v"},
        {"A", "", "v"},   {"A", "k=x", "v"},  {"A", ";k", "v"},   {"A", "[k", "v"},
        {"A", "k ", "v"}, {"A", "k", "a\nb"}, {"A", "k", "a\rb"}, {"A", "k", "a\0b"s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini_update("[A]\nk=1\n", c.section, c.key, c.value), std::nullopt) << c.section << "/" << c.key;
}

TEST(IniFile, HandEditedFileKeepsEveryOtherLine) {
    TempDir dir;
    const std::string path = dir / "kestrova.ini";
    // The file mixes CR LF ends, a comment after a value, blank lines and a section the program
    // does not use. The check shows that only the changed line and the added lines differ.
    const std::string original =
        "; Kestrova settings, edited by hand\r\n"
        "\r\n"
        "[General]\r\n"
        "Debug = 0   ; keep quiet\r\n"
        "CWD=/home/user/ensdf\r\n"
        "\r\n"
        "# my own notes\r\n"
        "[Mine]\r\n"
        "zeta=1\r\n"
        "alpha=2\r\n"
        "\r\n"
        "[Recent Files]\r\n"
        "NumberOfFiles=1\r\n"
        "File1=/data/a.ens\r\n"
        "Unknown=kept\r\n";
    write_file(path, original);
    const IniFile ini(path);
    EXPECT_TRUE(ini.write("general", "debug", "1"));
    EXPECT_TRUE(ini.write("Recent Files", "File2", "/data/b.ens"));
    EXPECT_TRUE(ini.write("LevelDrawing", "GammaColor", "255,0,0"));
    // Debug keeps its spacing round '=' but loses the trailing comment along with the old value.
    // File2 follows Unknown, the last key of its section, and the new section is appended at the
    // end, all with CR LF.
    EXPECT_EQ(read_file(path),
              "; Kestrova settings, edited by hand\r\n"
              "\r\n"
              "[General]\r\n"
              "Debug = 1\r\n"
              "CWD=/home/user/ensdf\r\n"
              "\r\n"
              "# my own notes\r\n"
              "[Mine]\r\n"
              "zeta=1\r\n"
              "alpha=2\r\n"
              "\r\n"
              "[Recent Files]\r\n"
              "NumberOfFiles=1\r\n"
              "File1=/data/a.ens\r\n"
              "Unknown=kept\r\n"
              "File2=/data/b.ens\r\n"
              "[LevelDrawing]\r\n"
              "GammaColor=255,0,0\r\n");
    EXPECT_EQ(ini.read("GENERAL", "Debug", "x"), "1");
    // Only the settings file is left: no temporary files.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.str())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"kestrova.ini"});
}

TEST(IniFile, MissingFileReadsDefaultsAndWriteCreatesIt) {
    TempDir dir;
    // Reading a missing file returns the default without creating the file; the first write
    // creates it with LF ends.
    const IniFile ini(dir / "kestrova.ini");
    EXPECT_EQ(ini.read("General", "Debug", "0"), "0");
    EXPECT_FALSE(test::exists(ini.path()));
    EXPECT_TRUE(ini.write("General", "Debug", "1"));
    EXPECT_EQ(read_file(ini.path()), "[General]\nDebug=1\n");
    const std::vector<IniAssignment> two = {{"A", "x", "1"}, {"A", "y", "2"}};
    EXPECT_TRUE(ini.write(two));
    EXPECT_EQ(read_file(ini.path()), "[General]\nDebug=1\n[A]\nx=1\ny=2\n");
    const std::vector<IniAssignment> refused = {{"A", "x", "3"}, {"A", "y", "a\nb"}};
    // The second assignment has a newline in its value, so the whole batch is refused and x keeps
    // the 1 written before.
    EXPECT_FALSE(ini.write(refused));
    EXPECT_EQ(ini.read("A", "x", "-"), "1");  // all or nothing
}

TEST(IniFile, BadFilesReadAsDefaults) {
    struct Case {
        const char* what;
        std::string content;
        bool write_ok;
    };
    // None of these files holds a readable General Debug, so the read gives the default. A write
    // still succeeds because the new section is added after the old bytes, which stay a prefix of
    // the file as the last check shows. The overlong line is three mebibytes, and the third case's
    // header lacks its closing bracket.
    const std::vector<Case> cases = {
        {"binary garbage",
         "\x7f"
         "ELF\x02\x01\x01\0\0\0\0\xff\xfe[General\0"
         "Debug=7"s,
         true},
        {"NUL bytes only", std::string(1000, '\0'), true},
        {"an overlong line", std::string(3u << 20, 'x') + "\n", true},
        {"a section line without its bracket", "[General\nDebug\n=7\n", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const IniFile ini(dir / "kestrova.ini");
        write_file(ini.path(), c.content);
        EXPECT_EQ(ini.read("General", "Debug", "0"), "0") << c.what;
        EXPECT_EQ(ini.write("General", "Debug", "2"), c.write_ok) << c.what;
        EXPECT_EQ(ini.read("General", "Debug", "0"), "2") << c.what;
        EXPECT_EQ(read_file(ini.path()).substr(0, c.content.size()), c.content) << c.what;
    }
}

TEST(IniFile, FileThatCannotBeReadIsLeftAlone) {
    {
        TempDir dir;  // a directory in place of the file
        const IniFile ini(dir / "kestrova.ini");
        std::filesystem::create_directory(ini.path());
        // The read falls back to the default, the write fails, and the directory stays in place.
        EXPECT_EQ(ini.read("General", "Debug", "0"), "0");
        EXPECT_FALSE(ini.write("General", "Debug", "1"));
        EXPECT_TRUE(std::filesystem::is_directory(ini.path()));
    }
    {
        TempDir dir;  // a named pipe: must not hang
        const IniFile ini(dir / "kestrova.ini");
        // A blocking open of a FIFO for reading waits for a writer, so the read has to return the
        // default without waiting.
        ASSERT_EQ(::mkfifo(ini.path().c_str(), 0600), 0);
        EXPECT_EQ(ini.read("General", "Debug", "0"), "0");
        EXPECT_FALSE(ini.write("General", "Debug", "1"));
    }
    {
        TempDir dir;  // an oversized file
        const IniFile ini(dir / "kestrova.ini");
        // The text exceeds kMaxIniBytes by its first two lines. Even its readable Debug=5 is
        // therefore ignored, and writing is refused.
        write_file(ini.path(), "[General]\nDebug=5\n" + std::string(kMaxIniBytes, ';'));
        EXPECT_EQ(ini.read("General", "Debug", "0"), "0");
        EXPECT_FALSE(ini.write("General", "Debug", "1"));
    }
    {
        TempDir dir;  // a directory that does not exist
        const IniFile ini(dir / "none/kestrova.ini");
        // With no parent directory, the read gives the default and the write does not create the
        // directory.
        EXPECT_EQ(ini.read("General", "Debug", "0"), "0");
        EXPECT_FALSE(ini.write("General", "Debug", "1"));
    }
    // Root ignores permission bits, so this case runs only for other users. With mode 0 the write
    // must also fail, and the content must be intact once access is restored.
    if (::geteuid() != 0) {
        TempDir dir;  // no permission to read
        const IniFile ini(dir / "kestrova.ini");
        write_file(ini.path(), "[General]\nDebug=5\n");
        ::chmod(ini.path().c_str(), 0);
        EXPECT_EQ(ini.read("General", "Debug", "0"), "0");
        EXPECT_FALSE(ini.write("General", "Debug", "1"));
        ::chmod(ini.path().c_str(), 0600);
        EXPECT_EQ(read_file(ini.path()), "[General]\nDebug=5\n");
    }
}

TEST(IniFile, WritesThroughALinkAndKeepsTheMode) {
    TempDir dir;
    const std::string real = dir / "real.ini";
    const std::string link = dir / "kestrova.ini";
    write_file(real, "[A]\nx=1\n");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);
    // Writing through a symbolic link changes the target and leaves the link a link. The target
    // keeps its mode 0640.
    EXPECT_TRUE(IniFile(link).write("A", "x", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(real), "[A]\nx=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Makes a file look as if written an hour ago.
void age(const std::string& path) {
    namespace fs = std::filesystem;
    // Setting the time an hour back makes the file clearly older than anything written during the
    // test.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST(IniFile, ParsesAFileOnceAndSeesItsChanges) {
    TempDir dir;
    const IniFile ini(dir / "kestrova.ini");
    // A crafted file: megabytes of empty lines before the keys.
    write_file(ini.path(), std::string(1u << 20, '\n') + "[General]\nDebug=3\n[Print]\nWinDPI=120\n");
    age(ini.path());
    // 72 reads, misses included, are all served from one parse, as parse_count shows.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(ini.read("General", "Debug", "0"), "3");
        EXPECT_EQ(ini.read("print", "windpi", "100"), "120");
        EXPECT_EQ(ini.read("Print", "Missing", "-"), "-");
    }
    EXPECT_EQ(ini.parse_count(), 1u);

    EXPECT_TRUE(ini.write("General", "Debug", "4"));  // our own write needs no parse
    EXPECT_EQ(ini.read("General", "Debug", "0"), "4");
    // A key the write did not touch is still answered from the same parsed text.
    EXPECT_EQ(ini.read("Print", "WinDPI", "100"), "120");

    write_file(ini.path(), "[General]\nDebug=7\n");  // edited by hand meanwhile
    // The outside edit is seen on the next read, and the Print key it removed is gone.
    EXPECT_EQ(ini.read("General", "Debug", "0"), "7");
    EXPECT_EQ(ini.read("Print", "WinDPI", "100"), "100");
    write_file(ini.path(), "[General]\nDebug=8\n");  // again, same size, within the second
    // The second edit keeps the size and may land in the same second as the first, yet the read
    // must see 8. Change detection therefore cannot rest on size and a whole-second time alone.
    EXPECT_EQ(ini.read("General", "Debug", "0"), "8");
    std::filesystem::remove(ini.path());
    // Once the file is removed, reads give defaults again.
    EXPECT_EQ(ini.read("General", "Debug", "0"), "0");
}

TEST(IniFile, WriteProtectedFileIsLeftAlone) {
    TempDir dir;
    const IniFile ini(dir / "kestrova.ini");
    write_file(ini.path(), "[General]\nDebug=5\n");
    ::chmod(ini.path().c_str(), 0444);
    struct stat before {};
    ASSERT_EQ(::stat(ini.path().c_str(), &before), 0);
    // With mode 0444 the write refuses and says why in last_write_error. The inode and the mode
    // stay the same, so the file was neither replaced nor made writable.
    EXPECT_FALSE(ini.write("General", "Debug", "6"));
    EXPECT_NE(ini.last_write_error().find("write-protected"), std::string::npos) << ini.last_write_error();
    struct stat after {};
    ASSERT_EQ(::stat(ini.path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced by a rename
    EXPECT_EQ(after.st_mode & 0777, 0444u);
    EXPECT_EQ(read_file(ini.path()), "[General]\nDebug=5\n");
    ::chmod(ini.path().c_str(), 0644);
    // After write permission returns, the same write succeeds and clears the error text.
    EXPECT_TRUE(ini.write("General", "Debug", "6"));
    EXPECT_EQ(ini.last_write_error(), "");
}

TEST(IniFile, RemovesTemporariesOfAKilledWrite) {
    TempDir dir;
    const std::string real_dir = dir / "real";
    std::filesystem::create_directories(real_dir);
    const IniFile ini(dir / "kestrova.ini");
    std::filesystem::create_symlink(real_dir + "/target.ini", ini.path());
    write_file(real_dir + "/target.ini", "[A]\nx=1\n");
    struct Case {
        std::string path;
        bool old, removed;
    };
    // A removable temporary has a leading dot, the settings file's name, ".tmp-" and six
    // characters, and is aged. It may sit beside the path or beside the link's target. Exactly 2
    // names here qualify; seven characters, no dot or another suffix keep a file.
    const std::vector<Case> cases = {
        {dir / ".kestrova.ini.tmp-a1B2c3", true, true},
        {real_dir + "/.target.ini.tmp-Zz9900", true, true},  // beside the file the link points to
        {dir / ".kestrova.ini.tmp-x7Y8z9", false, false},    // maybe a write under way
        {dir / ".kestrova.ini.backup", true, false},         // other names are left alone
        {dir / ".kestrova.ini.tmp-a1B2c3d", true, false},
        {dir / "kestrova.ini.tmp-a1B2c3", true, false},
        {real_dir + "/target.ini", true, false},
    };
    for (const Case& c : cases) {
        if (c.path != real_dir + "/target.ini") write_file(c.path, "[A]\n");
        if (c.old) age(c.path);
    }
    EXPECT_EQ(ini.remove_stale_temporaries(), 2u);
    for (const Case& c : cases) EXPECT_EQ(test::exists(c.path), !c.removed) << c.path;
    // The link's target itself is untouched by the cleanup and still reads x=1.
    EXPECT_EQ(ini.read("A", "x", "-"), "1");
}

// A settings file of megabytes costs one parse however many writes follow:
// each write works on the text in memory and updates the index itself.
TEST(IniFile, WritesOnALargeFileDoNotParseAgain) {
    TempDir dir;
    const IniFile ini(dir / "kestrova.ini");
    // A mebibyte of empty lines makes each parse of this file expensive.
    const std::string blank(1u << 20, '\n');
    write_file(ini.path(), "[ENSDF DATABASE]\nCatalogDir=/db\nUseInternetDB=no\n" + blank);
    age(ini.path());
    EXPECT_EQ(ini.read("ENSDF DATABASE", "CatalogDir", "-"), "/db");
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(ini.write("General", "Debug", std::to_string(i)));
        // The triple braces pass one vector of two assignments as a single batch write.
        ASSERT_TRUE(ini.write({{{"Chart", "Maximized", i % 2 ? "yes" : "no"}, {"Open Files", "NumberOfFiles", "0"}}}));
        EXPECT_EQ(ini.read("General", "Debug", "-"), std::to_string(i));
    }
    // After twenty writes, ten single and ten batches, the file has still been parsed only once.
    EXPECT_EQ(ini.parse_count(), 1u);
    // New sections appear in the order first written, and later writes replace their values in
    // place. Debug ends at 9, and Maximized at yes because 9 is odd.
    EXPECT_EQ(read_file(ini.path()), "[ENSDF DATABASE]\nCatalogDir=/db\nUseInternetDB=no\n" + blank +
                                         "[General]\nDebug=9\n[Chart]\nMaximized=yes\n[Open Files]\nNumberOfFiles=0\n");
    // A change made by hand meanwhile is read, and the next write keeps it.
    write_file(ini.path(), "[General]\nDebug=7\n[Print]\nWinDPI=120\n");
    EXPECT_TRUE(ini.write("General", "Debug", "8"));
    // The write starts from the edited text, not the cached one, so WinDPI survives.
    EXPECT_EQ(read_file(ini.path()), "[General]\nDebug=8\n[Print]\nWinDPI=120\n");
}

// Values in quotes read without them, as hand-written settings files have
// them; a removed key leaves the file with all its lines.
TEST(IniFile, QuotedValuesAndRemovedKeys) {
    // Matching double or single quotes around a value are removed. A lone opening quote, quotes
    // inside a value and an empty quoted pair are kept or removed as the cases list.
    const std::string text =
        "[ENSDF DATABASE]\n"
        "CatalogDir=\"/home/a b/db\"\n"
        "NSRDir = '/nsr'\n"
        "Odd=\"half\n"
        "Inner=a \"b\" c\n"
        "Empty=\"\"\n";
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"CatalogDir", "/home/a b/db"}, {"NSRDir", "/nsr"}, {"Odd", "\"half"}, {"Inner", "a \"b\" c"}, {"Empty", ""}};
    TempDir dir;
    const IniFile ini(dir / "kestrova.ini");
    write_file(ini.path(), text);
    // Lookup in text and the file read through the cache must agree on every case.
    for (const auto& c : cases) {
        EXPECT_EQ(ini_lookup(text, "ENSDF DATABASE", c.key), c.value) << c.key;
        EXPECT_EQ(ini.read("ENSDF DATABASE", c.key, "-"), c.value) << c.key;
    }
    write_file(ini.path(), "[Open Files]\nNumberOfFiles=1\nFile1=/d/a\n; note\nFile2=/d/b\n[Other]\nFile1=x\n");
    // A fourth field of true removes the key. Removing File3, which is absent, changes nothing.
    // Removal keeps the comment and the other section's File1.
    ASSERT_TRUE(ini.write({{{"Open Files", "NumberOfFiles", "0"},
                            {"Open Files", "File1", {}, true},
                            {"Open Files", "File2", {}, true},
                            {"Open Files", "File3", {}, true}}}));
    EXPECT_EQ(read_file(ini.path()), "[Open Files]\nNumberOfFiles=0\n; note\n[Other]\nFile1=x\n");
    EXPECT_EQ(ini.read("Open Files", "File1", "-"), "-");
    EXPECT_EQ(ini.read("Other", "File1", "-"), "x");
}

}  // namespace
}  // namespace kestrova::shell
