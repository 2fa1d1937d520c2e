/*
 * Tests the recent-files list kept in the [Recent Files] section of the settings file. Each test
 * writes that section directly with write_file, then reads it back through recent_menu_entries,
 * recent_file or the raw file text. remove_recent and check_remote_list rewrite the section.
 * check_remote_list also consults a RemoteList of files received over the Internet, as its
 * question text puts it, and an Ask callback that answers a keep-or-delete question. The last test
 * shows that files noted as open survive an AppCore that never closes them, and that the next
 * start puts them back in the list.
 */
#include "shell/recent_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings.hpp"
#include "shell/app_core.hpp"
#include "shell_test_support.hpp"

namespace kestrova::shell {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Renders each entry as command:label, so one string compare checks both the command number each
// menu slot gets and the label shown for it.
std::vector<std::string> labels(const std::vector<RecentEntry>& entries) {
    std::vector<std::string> out;
    for (const RecentEntry& e : entries) out.push_back(std::to_string(e.command) + ":" + e.label);
    return out;
}

TEST(RecentFiles, MenuEntries) {
    struct Case {
        const char* what;
        std::string section;
        std::vector<std::string> want;
    };
    // Seven entries, one more than the menu shows, so a claimed count above six proves the list is
    // cut at six rather than at the count or at the last FileN key.
    const std::string six =
        "File1=/a/1.ens\nFile2=/a/2.ens\nFile3=/a/3.ens\nFile4=/a/4.ens\nFile5=/a/5.ens\n"
        "File6=/a/6.ens\nFile7=/a/7.ens\n";
    // An entry that is missing or written as - ends the list there, even when later FileN keys
    // exist. A count below one or not a number shows nothing. The label is the text after the last
    // / or \, so a path ending in / gives an empty label.
    const std::vector<Case> cases = {
        {"no section", "", {}},
        {"nine entries claimed: six shown",
         "NumberOfFiles=9\n" + six,
         {"38:1.ens", "39:2.ens", "40:3.ens", "41:4.ens", "42:5.ens", "43:6.ens"}},
        {"three claimed, File2 missing: File1 only", "NumberOfFiles=3\nFile1=/x/a.ens\nFile3=/x/c.ens\n", {"38:a.ens"}},
        {"File2 written as missing", "NumberOfFiles=3\nFile1=/x/a.ens\nFile2=-\nFile3=/x/c.ens\n", {"38:a.ens"}},
        {"count below one", "NumberOfFiles=-2\n" + six, {}},
        {"count not a number", "NumberOfFiles=many\n" + six, {}},
        {"count limits the entries", "NumberOfFiles=2\n" + six, {"38:1.ens", "39:2.ens"}},
        {"labels after the last / or \\",
         "NumberOfFiles=3\nFile1=C:\\ensdf\\b&w.ens\nFile2=plain.chr\nFile3=/d/\n",
         {"38:b&w.ens", "39:plain.chr", "40:"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // An empty section string stands for no settings file at all, not for an empty section.
        if (!c.section.empty()) write_file(dir / "kestrova.ini", "[Recent Files]\n" + c.section);
        EXPECT_EQ(labels(recent_menu_entries(Settings(dir.str()))), c.want) << c.what;
    }
}

TEST(RecentFiles, RemoveCurrentFile) {
    TempDir dir;
    const Settings s(dir.str());
    write_file(s.file().path(),
               "[Recent Files]\nNumberOfFiles=4\nFile1=/a/x.ens\nFile2=-\nFile3=/a/X.ens\nFile4=/a/y.ens\n");
    remove_recent(s, "/a/x.ens");
    // Kept in order: the entries present and different (names differ by case here).
    EXPECT_EQ(read_file(s.file().path()),
              "[Recent Files]\nNumberOfFiles=2\nFile1=/a/X.ens\nFile2=/a/y.ens\nFile3=/a/X.ens\nFile4=/a/y.ens\n");
    // The menu reads only NumberOfFiles entries, so the stale File3 and File4 left past the new
    // count do not show.
    EXPECT_EQ(labels(recent_menu_entries(s)), (std::vector<std::string>{"38:X.ens", "39:y.ens"}));
}

TEST(RecentFiles, ClosingPutsEachDocumentFirst) {
    TempDir dir;
    const Settings s(dir.str());
    write_file(s.file().path(),
               "[Recent Files]\nNumberOfFiles=6\nFile1=/d/1\nFile2=/d/2\nFile3=/d/3\nFile4=/d/4\nFile5=/d/5\n"
               "File6=/d/6\n");
    // With an empty RemoteList and an empty Ask, each path is treated as an ordinary closed
    // document: it is recorded at the front, and a path already listed is moved rather than
    // duplicated.
    RemoteList remote;
    for (const char* doc : {"/d/4", "/d/new"})
        EXPECT_EQ(check_remote_list(s, remote, doc, {}), RemoteOutcome::Recorded);
    std::vector<std::string> paths;
    for (const RecentEntry& e : recent_menu_entries(s)) paths.push_back(e.path);
    // Worked through: /d/4 moves from slot 4 to the front, then /d/new goes in front of it; the
    // list stays at six, so /d/6 drops off the end.
    EXPECT_EQ(paths, (std::vector<std::string>{"/d/new", "/d/4", "/d/1", "/d/2", "/d/3", "/d/5"}));
    // An empty path and a path containing a newline are skipped, and File1 still holds /d/new
    // afterwards.
    EXPECT_EQ(check_remote_list(s, remote, "", {}), RemoteOutcome::Skipped);
    EXPECT_EQ(check_remote_list(s, remote, "/d/a\nb", {}), RemoteOutcome::Skipped);
    EXPECT_EQ(s.get(key::RecentFile[0]), "/d/new");
}

TEST(RecentFiles, ReceivedFileAnsweredNoIsDeletedAndNotListed) {
    TempDir dir;
    AppCore core(dir.str());
    const std::string received = dir / "data/ensdf.060";
    write_file(received, "x");
    write_file(dir / "kestrova.ini", "[Recent Files]\nNumberOfFiles=1\nFile1=/d/old.ens\n");
    // Adds the path to the core's RemoteList, so checking it later asks whether to keep the file.
    core.note_received_file(received);

    std::vector<Question> asked;
    // Records every question so the test can check that exactly one is asked and what it says.
    const Ask no = [&](const Question& q) {
        asked.push_back(q);
        return Answer::No;
    };
    // Answering No deletes the file from disk, drops it from the RemoteList and leaves the recent
    // list as it was.
    EXPECT_EQ(core.check_remote_list(received, no), RemoteOutcome::Deleted);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, received);
    EXPECT_EQ(asked[0].text, "This file was received over the Internet.\nDo you want to keep it on your harddisk?");
    EXPECT_EQ(asked[0].buttons, Buttons::YesNo);
    EXPECT_FALSE(test::exists(received));
    EXPECT_FALSE(core.remote_list().contains(received));
    EXPECT_EQ(labels(core.recent_menu()), (std::vector<std::string>{"38:old.ens"}));
}

TEST(RecentFiles, ReceivedFileAnsweredYesIsKeptAndListed) {
    TempDir dir;
    AppCore core(dir.str());
    const std::string received = dir / "data/ensdf.061";
    write_file(received, "x");
    core.note_received_file(received);
    const Ask yes = [](const Question&) { return Answer::Yes; };
    // Answering Yes keeps the file, empties the RemoteList and records the path, which becomes the
    // only menu entry because no settings file existed before.
    EXPECT_EQ(core.check_remote_list(received, yes), RemoteOutcome::Recorded);
    EXPECT_TRUE(test::exists(received));
    EXPECT_TRUE(core.remote_list().paths().empty());
    EXPECT_EQ(labels(core.recent_menu()), (std::vector<std::string>{"38:ensdf.061"}));
}

TEST(RecentFiles, RecentCommandReadsItsEntry) {
    TempDir dir;
    write_file(dir / "kestrova.ini", "[Recent Files]\nNumberOfFiles=2\nFile2=/q/b.ens\n");
    const Settings s(dir.str());
    // recent_file counts from 1; a slot with no key, or a slot past NumberOfFiles, gives the text
    // NONE.
    EXPECT_EQ(recent_file(s, 2), "/q/b.ens");
    EXPECT_EQ(recent_file(s, 1), "NONE");
    EXPECT_EQ(recent_file(s, 7), "NONE");
}

TEST(RecentFiles, FilesOpenWhenARunIsKilledComeBackAtTheNextStart) {
    TempDir dir;
    std::vector<std::string> paths;
    {
        AppCore run(dir.str());  // killed: no close ever runs
        write_file(run.settings().file().path(),
                   "[Recent Files]\nNumberOfFiles=3\nFile1=/d/a\nFile2=/d/b\nFile3=/d/c\n");
        // For each path: it becomes current, rm_current_file takes it out of the recent list, and
        // document_opened notes it as open. /d/a and /d/c were listed, so only /d/b is left.
        for (const char* p : {"/d/a", "/d/c", "/d/new", "/d/shut"}) {
            run.set_current_file(p);
            run.rm_current_file();
            run.document_opened(p);
        }
        run.check_remote_list("/d/shut", {});  // closed before the kill: listed already
        for (const RecentEntry& e : recent_menu_entries(run.settings())) paths.push_back(e.path);
        EXPECT_EQ(paths, (std::vector<std::string>{"/d/shut", "/d/b"}));
    }
    AppCore next(dir.str());
    // Returns how many noted files it puts back: /d/a, /d/c and /d/new, but not /d/shut, whose
    // earlier check_remote_list already took it off the note.
    EXPECT_EQ(next.recover_open_files(), 3);
    paths.clear();
    for (const RecentEntry& e : recent_menu_entries(next.settings())) paths.push_back(e.path);
    // As if closed in the order they were opened: the last opened stands first.
    EXPECT_EQ(paths, (std::vector<std::string>{"/d/new", "/d/c", "/d/a", "/d/shut", "/d/b"}));
    EXPECT_EQ(next.recover_open_files(), 0);  // once only
    // No note is left behind the count.
    EXPECT_EQ(next.settings().file().read("Open Files", "NumberOfFiles", "-"), "0");
    for (const char* k : {"File1", "File2", "File3"})
        EXPECT_EQ(next.settings().file().read("Open Files", k, "-"), "-") << k;
}

}  // namespace
}  // namespace kestrova::shell
