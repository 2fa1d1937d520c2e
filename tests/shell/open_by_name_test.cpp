/*
 * Tests how names become open requests. The steps are: choosing a view template by file-name
 * filter and Shift, recognising ENSDF data that matches no filter, and resolving a name against
 * the working directory and the application's data folder. It also tests AppCore's handling of
 * command-line names, recent entries and names handed over by a second instance. Handover payloads
 * are length-prefixed, decoded defensively and capped by kMaxPendingNames and kMaxHandoverViews.
 * Also checked are refetching an unreadable downloaded catalog and choosing the application
 * directory.
 */
#include "shell/open_by_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/paths.hpp"
#include "ensdf/store.hpp"
#include "shell/app_core.hpp"
#include "shell/handover.hpp"
#include "shell/templates.hpp"
#include "shell_test_support.hpp"

namespace kestrova::shell {
namespace {

using test::exists;
using test::TempDir;
using test::write_file;

// An identification record used as file content: a right-justified mass number, the element,
// blanks, then the data-set name.
const std::string kIdRecord = " 60CO    ADOPTED LEVELS, GAMMAS                                  14NDS    201410\n";

std::string description(std::size_t index) { return std::string(kTemplates[index].description); }

// Renders each request as its file's last component plus its template's description, so
// expectations compare as readable strings.
std::vector<std::string> descriptions(const std::vector<OpenRequest>& rs) {
    std::vector<std::string> out;
    for (const OpenRequest& r : rs)
        out.push_back(std::string(last_component(r.path)) + " " + description(r.template_index));
    return out;
}

TEST(Template, ChoiceByNameAndShift) {
    struct Case {
        const char* name;
        bool shift;
        const char* want;  // description, "" for none
    };
    // With Shift the chooser starts from the template the name matches and walks forward to a
    // Table template. Only the last component and its final extension count, so "/d.ens/x.txt" is
    // text and "a.ens.bak" matches nothing.
    const std::vector<Case> cases = {
        {"a.chr", false, "Chart of the Nuclides *.chr"},
        {"a.CHR", true, "Chart of the Nuclides *.chr"},
        {"a.enx", false, "Drawing *.enx"},
        {"a.ens", false, "Drawing *.ens"},
        {"a.ens", true, "Table *.enx"},  // walks on to the first "Table" template
        {"A.ENS", true, "Table *.enx"},
        {"a.enx", true, "Table *.enx"},
        {"a.en2", false, "Table *.en2"},
        {"a.en2", true, "Table *.en2"},
        {"a.enp", false, "Plot *.enp"},
        {"a.enp", true, "Table *.enx"},  // no table follows the plot: the first table
        {"a.txt", false, "Editor *.txt"},
        {"a.txt", true, "Editor *.txt"},  // Shift means nothing for .txt
        {"/d.ens/x.txt", true, "Editor *.txt"},
        {"a.ens.bak", false, ""},
        {"noext", false, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        const auto choice = choose_template(path, c.shift);
        EXPECT_EQ(choice ? description(choice->index) : "", c.want) << c.name << (c.shift ? " shift" : "");
    }
}

TEST(Template, FilterMatching) {
    // A filter is a list of patterns separated by ';', matched without regard to case against the
    // last path component only. A '?' stands for one character, and an empty filter matches
    // nothing.
    EXPECT_TRUE(filter_matches("*.txt;*.en2;*.ens;*.chr", "/x/y.EN2"));
    EXPECT_TRUE(filter_matches("a?c.*", "abc.d"));
    EXPECT_FALSE(filter_matches("*.ens", "/x.ens/y"));
    EXPECT_FALSE(filter_matches("", "a"));
    // For .enp the first matching template has a Plot view; for .ens it has a Level View.
    EXPECT_EQ(view_name(kTemplates[first_matching_template("x.enp").value()].view), "Plot");
    EXPECT_EQ(view_name(kTemplates[first_matching_template("x.ens").value()].view), "Level View");
}

TEST(Template, IdentificationRecord) {
    struct Case {
        std::string line;
        bool want;
    };
    // The false cases each drop one requirement: a right-justified mass number, no mark right
    // after the nucleus, and a non-blank data-set name. An empty line is refused too.
    const std::vector<Case> cases = {
        {kIdRecord, true},
        {"  1      COMMENTS                                                05NDS    200601", true},
        {"158GD    ADOPTED LEVELS, GAMMAS", true},
        {"26104    ADOPTED LEVELS", true},  // old numeric element symbol
        {"60CO     X", false},              // mass number not right-justified
        {" 60CO  L 0.0", false},            // a level record
        {" 60CO 2  continued", false},
        {"   CO    ADOPTED", false},  // no mass number
        {" 60CO     ", false},        // no data-set name
        {" 60CO    ", false},
        {"Hello, this is a text file", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_identification_record(c.line), c.want) << c.line;
    // A data-centre name is "ensdf." followed by exactly three digits, in either case, and the
    // whole last component must be that.
    EXPECT_TRUE(is_data_centre_name("/d/ensdf.060"));
    EXPECT_TRUE(is_data_centre_name("ENSDF.300"));
    EXPECT_FALSE(is_data_centre_name("ensdf.60"));
    EXPECT_FALSE(is_data_centre_name("xensdf.060"));
}

// Files that match no filter: ENSDF data opens as a level scheme, anything
// else gets a message instead of silence.
TEST(Template, FilesMatchingNoFilter) {
    TempDir dir;
    write_file(dir / "ensdf.060", "whatever the first line\n");
    write_file(dir / "60co.dat", kIdRecord);
    write_file(dir / "60co-crlf.old", " 60CO    ADOPTED LEVELS\r\n");
    write_file(dir / "notes.xyz", "just notes\n");
    CollectingSink sink;
    // ensdf.060 is taken by its name whatever it holds; the other two by an identification record
    // as first line, with a CR LF end allowed. The unknown file gets a Warning captioned with its
    // path instead of opening.
    const auto rs = open_dropped({dir / "ensdf.060", dir / "60co.dat", dir / "60co-crlf.old", dir / "notes.xyz"}, sink);
    EXPECT_EQ(descriptions(rs), (std::vector<std::string>{"ensdf.060 Drawing *.ens", "60co.dat Drawing *.ens",
                                                          "60co-crlf.old Drawing *.ens"}));
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, dir / "notes.xyz");
    EXPECT_EQ(sink.items[0].text, text::kUnknownKind);
    EXPECT_EQ(sink.items[0].severity, Severity::Warning);
    // With Shift, ENSDF data opens as a table like any level-scheme file.
    EXPECT_EQ(description(choose_template(dir / "ensdf.060", true).value().index), "Table *.enx");
}

TEST(ShellOpen, ResolutionThroughTheDataFolder) {
    TempDir app;
    TempDir work;
    write_file(app / "data/60co.ens", kIdRecord);
    write_file(work / "here.ens", kIdRecord);
    write_file(work / "back\\slash.ens", kIdRecord);
    struct Case {
        const char* name;
        std::string want;  // "" when not found
    };
    // A name is first tried relative to the working directory, normalised. Failing that, its last
    // component is looked up in the application's data folder, where '\' also separates
    // components, as the C: name shows. A real file with '\' in its name is found by the first
    // step. A name ending in '/' has no last component and resolves to nothing.
    const std::vector<Case> cases = {
        {"here.ens", work / "here.ens"},  // relative to the working directory
        {"./sub/../here.ens", work / "here.ens"},
        {"/no/such/dir/60co.ens", app / "data/60co.ens"},  // last component in "data"
        {"C:\\ENSDF\\60co.ens", app / "data/60co.ens"},
        {"60co.ens", app / "data/60co.ens"},
        {"back\\slash.ens", work / "back\\slash.ens"},  // "\" is part of a name here
        {"/no/such/dir/", ""},
        {"", ""},
        {"/no/such/dir/61co.ens", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_name(c.name, app.str(), work.str()).value_or(""), c.want) << c.name;
}

TEST(ShellOpen, CommandLineNameAndMessages) {
    TempDir app;
    AppCore core(app.str());
    write_file(app / "data/60co.ens", kIdRecord);
    core.set_working_directory(app.str());
    CollectingSink sink;

    // Shift makes the chosen template a Table, and success makes the file current without a
    // message.
    const auto found = core.cm_command_line("/elsewhere/60co.ens", true, sink);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, app / "data/60co.ens");
    EXPECT_EQ(description(found->template_index), "Table *.enx");
    EXPECT_EQ(core.current_file(), app / "data/60co.ens");
    EXPECT_TRUE(sink.items.empty());

    // On failure the caption is the name as given, and the fixed text is checked word for word.
    EXPECT_FALSE(core.cm_command_line("/elsewhere/missing.ens", false, sink));
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "/elsewhere/missing.ens");
    EXPECT_EQ(sink.items[0].text, "Could not locate the file.\nOperation canceled.");
    EXPECT_EQ(core.current_file(), app / "data/60co.ens");  // unchanged

    // A recent entry that is absent opens "NONE".
    EXPECT_FALSE(core.cm_recent(3, false, sink));
    EXPECT_EQ(sink.items.back().caption, "NONE");
}

TEST(ShellOpen, PendingNamesStopAtTheFirstFailure) {
    TempDir dir;
    write_file(dir / "a.ens", kIdRecord);
    write_file(dir / "c.chr", "chart");
    AppCore core(dir.str());
    core.set_working_directory(dir.str());
    core.set_command_line({"a.ens", "b.ens", "c.chr"});
    CollectingSink sink;
    // Names are opened in order, and opening stops at the first missing one. c.chr exists but is
    // not opened, and the pending list is emptied anyway.
    const auto rs = core.do_command_line(sink);
    EXPECT_EQ(descriptions(rs), std::vector<std::string>{"a.ens Drawing *.ens"});
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "b.ens");
    EXPECT_EQ(sink.items[0].text, "Failed to open file.");
    EXPECT_EQ(core.current_file(), dir / "a.ens");
    EXPECT_TRUE(core.pending().empty());
}

// Names from the command line are used whole: cutting three characters after
// the first "." broke names with a dot in a directory or a longer extension.
TEST(ShellOpen, CommandLineNamesAreUsedWhole) {
    struct Case {
        const char* arg;
        const char* want;
    };
    // command_line_name removes one pair of surrounding double quotes and changes nothing else, so
    // a lone quote stays as it is.
    const std::vector<Case> cases = {
        {"./ensdf.060", "./ensdf.060"},
        {"/home/j.smith/060Co.ens", "/home/j.smith/060Co.ens"},
        {"\"/home/a b/x.ens\"", "/home/a b/x.ens"},
        {"\"\"x.ens\"\"", "\"x.ens\""},  // one pair at most
        {"\"", "\""},
    };
    for (const Case& c : cases) EXPECT_EQ(command_line_name(c.arg), c.want) << c.arg;

    TempDir dir;
    write_file(dir / "j.smith/060Co.ens", kIdRecord);
    write_file(dir / "ensdf.060", kIdRecord);
    AppCore core(dir.str());
    core.set_working_directory(dir.str());
    // A name with a dot in a directory and one with a three-digit extension both open as level
    // drawings without messages.
    core.set_command_line({dir / "j.smith/060Co.ens", "./ensdf.060"});
    CollectingSink sink;
    EXPECT_EQ(descriptions(core.do_command_line(sink)),
              (std::vector<std::string>{"060Co.ens Drawing *.ens", "ensdf.060 Drawing *.ens"}));
    EXPECT_TRUE(sink.items.empty());
}

// Eleven names are taken at a time; the rest are not dropped in silence,
// from the command line or from a second start.
TEST(ShellOpen, NamesPastTheEleventhAreReported) {
    TempDir dir;
    std::vector<std::string> names;
    for (int i = 1; i <= 13; ++i) {
        names.push_back("a" + std::to_string(i) + ".ens");
        write_file(dir / names.back(), kIdRecord);
    }
    AppCore core(dir.str());
    core.set_working_directory(dir.str());
    core.set_command_line(names);
    CollectingSink sink;
    // Thirteen names give 11 requests and one message. It names the count left out, 13 - 11 = 2,
    // and the first of them, a12.ens.
    EXPECT_EQ(core.do_command_line(sink).size(), 11u);
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].text,
              "2 file name(s) on the command line were not opened: at most 11 are taken at a time. First left out: "
              "\"a12.ens\".");
    sink.items.clear();
    EXPECT_EQ(core.do_command_line(sink).size(), 0u);  // told once
    EXPECT_TRUE(sink.items.empty());

    std::vector<std::string> fourteen(names.begin(), names.end());
    fourteen.push_back("a1.ens");
    // A handover of fourteen names, one repeated, is capped the same way and reports 14 - 11 = 3.
    const auto opened = core.receive_handover(encode_handover(fourteen, dir.str()), sink, 0);
    EXPECT_EQ(opened.size(), 11u);
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_NE(sink.items[0].text.find("3 file name(s)"), std::string::npos) << sink.items[0].text;
}

// A catalog fetched from the server that cannot be read is fetched again at
// the next Select Nucleus; a local catalog is never removed.
TEST(ShellCatalog, RefusedFetchedCatalogIsFetchedAgain) {
    TempDir dir;
    // With UseInternetDB=yes, catalog0.log in the application directory serves as the fetched
    // catalog. Here it holds a sign-in page instead of catalog data.
    write_file(dir / "kestrova.ini", "[ENSDF DATABASE]\nUseInternetDB=yes\n");
    const std::string page =
        "<html><head><title>Sign in</title></head><body>" + std::string(400, ' ') + "</body></html>";
    write_file(dir / "catalog0.log", page);
    AppCore core(dir.str());
    core.init_global(0);
    CollectingSink sink;
    CatalogPlan plan = core.select_nucleus(false, false, sink);
    ASSERT_EQ(plan.step, CatalogStep::OpenCatalog);
    ensdf::Catalog catalog;
    EXPECT_FALSE(catalog.Open(plan.path, sink));
    // Reporting the refusal deletes the fetched file, so the next Select Nucleus requests a new
    // copy.
    core.catalog_refused(plan.path);
    EXPECT_FALSE(exists(dir / "catalog0.log"));
    EXPECT_EQ(core.select_nucleus(false, false, sink).step, CatalogStep::RequestCatalog);

    write_file(dir / "local/catalog.log", page);
    // The same report about a catalog under local/ leaves that file in place.
    core.catalog_refused(dir / "local/catalog.log");
    EXPECT_TRUE(exists(dir / "local/catalog.log"));
}

TEST(ShellHandover, RoundTrip) {
    const std::string payload =
        encode_handover({"x.ens", "\"/abs/a b.ens\"", "", "../up/y.enx", "/l\nf"}, "/sender/dir");
    // The payload is a magic line, a name count, then each name's byte length followed by the
    // name. The empty name is dropped, so the count is 4. Quotes are removed and relative names
    // joined to the sender's directory and normalised, so "x.ens" becomes "/sender/dir/x.ens", 12
    // + 5 = 17 bytes. The length prefix lets the newline in "/l\nf" survive.
    EXPECT_EQ(payload, "KESTROVA-OPEN 1\n4\n17\n/sender/dir/x.ens\n12\n/abs/a b.ens\n16\n/sender/up/y.enx\n4\n/l\nf\n");
    const Handover h = decode_handover(payload);
    EXPECT_TRUE(h.well_formed);
    EXPECT_EQ(h.names, (std::vector<std::string>{"/sender/dir/x.ens", "/abs/a b.ens", "/sender/up/y.enx", "/l\nf"}));
}

// A relative name means what it meant to the second instance, not what it
// would mean in the first instance's working directory.
TEST(ShellHandover, RelativeNameIsTheSendersFile) {
    TempDir sender;
    TempDir receiver;
    write_file(sender / "60co.ens", kIdRecord);
    write_file(receiver / "60co.ens", "other\n");
    AppCore core(receiver.str());
    core.set_working_directory(receiver.str());
    CollectingSink sink;
    // The sender's directory travels in the payload, so the sender's file opens although the
    // receiver's directory holds a file of the same name.
    const auto rs = core.receive_handover(encode_handover({"60co.ens"}, sender.str()), sink);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].path, sender / "60co.ens");
    EXPECT_EQ(core.current_file(), sender / "60co.ens");
}

TEST(ShellHandover, AtMostElevenNames) {
    TempDir dir;
    std::vector<std::string> args;
    for (int i = 0; i < 15; ++i) {
        args.push_back(dir / ("f" + std::to_string(i) + ".ens"));
        write_file(args.back(), kIdRecord);
    }
    // Fifteen names encoded and decoded come back as kMaxPendingNames names.
    EXPECT_EQ(decode_handover(encode_handover(args, "/")).names.size(), kMaxPendingNames);

    // A hand-made request with fifteen names and a count that says so.
    std::string payload = "KESTROVA-OPEN 1\n15\n";
    for (const std::string& a : args) payload += std::to_string(a.size()) + "\n" + a + "\n";
    // A count above the cap makes the payload not well formed, yet the first kMaxPendingNames
    // names are still taken.
    const Handover h = decode_handover(payload);
    EXPECT_FALSE(h.well_formed);
    EXPECT_EQ(h.names.size(), kMaxPendingNames);

    AppCore core(dir.str());
    CollectingSink sink;
    core.set_command_line(args);
    // set_command_line caps the pending list at the same limit.
    EXPECT_EQ(core.pending().size(), kMaxPendingNames);
    EXPECT_EQ(core.receive_handover(payload, sink).size(), kMaxPendingNames);  // the list was full: no more taken
    EXPECT_TRUE(core.pending().empty());
}

TEST(ShellHandover, AFloodOfRequestsOpensNoMoreThanTheCapAndSaysSoOnce) {
    TempDir dir;
    std::vector<std::string> args;
    for (std::size_t i = 0; i < kMaxPendingNames; ++i) {
        args.push_back(dir / ("f" + std::to_string(i) + ".ens"));
        write_file(args.back(), kIdRecord);
    }
    const std::string payload = encode_handover(args, "/");
    AppCore core(dir.str());
    CollectingSink sink;
    struct Step {
        std::size_t open_views, opened, messages;
    };
    // With kMaxHandoverViews - 4 views open, only 4 of 11 names fit, so 7 are left out and the
    // single message says "7 file(s)". While views stay at or above the cap, nothing opens and no
    // message is added. Once room returns, at 10 views, the next shortfall is reported again.
    const Step steps[] = {
        {0, kMaxPendingNames, 0},      {kMaxHandoverViews - 4, 4, 1},  // the rest left out, and said
        {kMaxHandoverViews, 0, 1},                                     // the flood goes on: said once
        {kMaxHandoverViews + 5, 0, 1}, {10, kMaxPendingNames, 1},      // room again
        {kMaxHandoverViews - 1, 1, 2},                                 // a new flood is said again
    };
    for (const Step& s : steps) {
        EXPECT_EQ(core.receive_handover(payload, sink, s.open_views).size(), s.opened) << s.open_views;
        EXPECT_EQ(sink.items.size(), s.messages) << s.open_views;
    }
    EXPECT_NE(sink.items.at(0).text.find("7 file(s)"), std::string::npos) << sink.items.at(0).text;
}

TEST(ShellHandover, CountThatDisagreesIsNotTrusted) {
    struct Case {
        const char* what;
        std::string payload;
        std::vector<std::string> names;
    };
    // The count is checked against the entries actually present. Names are still read from the
    // entries, but the payload is not well formed.
    const std::vector<Case> cases = {
        {"count too high", "KESTROVA-OPEN 1\n1000\n4\n/a/b\n", {"/a/b"}},
        {"count too low", "KESTROVA-OPEN 1\n0\n4\n/a/b\n4\n/c/d\n", {"/a/b", "/c/d"}},
    };
    for (const Case& c : cases) {
        const Handover h = decode_handover(c.payload);
        EXPECT_FALSE(h.well_formed) << c.what;
        EXPECT_EQ(h.names, c.names) << c.what;
    }
}

TEST(ShellHandover, GarbledPayloads) {
    struct Case {
        const char* what;
        std::string payload;
        std::vector<std::string> names;
    };
    using namespace std::string_literals;
    // A bad magic, count or length discards everything. A single bad name, relative or holding a
    // NUL, is skipped and the later names kept. Bytes after the last entry keep the names but
    // clear well_formed.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"other magic", "KESTROVA-OPEN 2\n1\n4\n/a/b\n", {}},
        {"plain name", "/a/b.ens", {}},
        {"count not a number", "KESTROVA-OPEN 1\nx\n4\n/a/b\n", {}},
        {"count too long", "KESTROVA-OPEN 1\n1234567\n4\n/a/b\n", {}},
        {"length too large", "KESTROVA-OPEN 1\n1\n99999\n/a/b\n", {}},
        {"length beyond the limit", "KESTROVA-OPEN 1\n1\n5000\n/a/b\n", {}},
        {"length not a number", "KESTROVA-OPEN 1\n1\n-4\n/a/b\n", {}},
        {"length too short", "KESTROVA-OPEN 1\n1\n3\n/a/b\n", {}},
        {"relative name", "KESTROVA-OPEN 1\n2\n3\na/b\n4\n/c/d\n", {"/c/d"}},
        {"NUL in name", "KESTROVA-OPEN 1\n2\n4\n/a\0b\n4\n/c/d\n"s, {"/c/d"}},
        {"garbage after", "KESTROVA-OPEN 1\n1\n4\n/a/b\n\xff\xfe"s, {"/a/b"}},
        {"binary", "\0\0\0\x01\xff"s, {}},
    };
    for (const Case& c : cases) {
        const Handover h = decode_handover(c.payload);
        EXPECT_FALSE(h.well_formed) << c.what;
        EXPECT_EQ(h.names, c.names) << c.what;
    }
}

TEST(ShellHandover, EveryTruncationKeepsOnlyWholeNames) {
    const std::vector<std::string> full = {"/a/first.ens", "/b/second one.enx", "/c/third.chr"};
    const std::string payload = encode_handover(full, "/");
    // Every proper prefix of a valid payload is not well formed and yields only names that were
    // complete, in their original order, so no cut-off name ever comes out.
    for (std::size_t n = 0; n < payload.size(); ++n) {
        const Handover h = decode_handover(std::string_view(payload).substr(0, n));
        EXPECT_FALSE(h.well_formed) << n;
        ASSERT_LE(h.names.size(), full.size()) << n;
        for (std::size_t i = 0; i < h.names.size(); ++i) EXPECT_EQ(h.names[i], full[i]) << n;
    }
    EXPECT_TRUE(decode_handover(payload).well_formed);
}

TEST(ShellHandover, ServerNamePerApplicationDirectory) {
    // The name depends only on the application directory, holds no '/', and stays under 60
    // characters.
    EXPECT_EQ(instance_server_name("/a"), instance_server_name("/a"));
    EXPECT_NE(instance_server_name("/a"), instance_server_name("/b"));
    EXPECT_EQ(instance_server_name("/a").find('/'), std::string::npos);
    EXPECT_LT(instance_server_name("/a").size(), 60u);
}

TEST(ShellAppDir, Choice) {
    TempDir dir;
    const std::string home = dir / "home";
    std::filesystem::create_directories(home);
    struct Case {
        const char* what;
        AppDirInputs in;
        std::string want;
    };
    // A non-empty KESTROVA_HOME wins, with its trailing '/' dropped. Otherwise the program's
    // directory is used, and when that does not exist, .config/kestrova under the home folder. The
    // is_directory check shows that each choice exists afterwards, created if needed.
    const std::vector<Case> cases = {
        {"KESTROVA_HOME, created", {dir / "kh/", dir / "bin/kestrova", home}, dir / "kh"},
        {"program's directory", {std::nullopt, dir / "kestrova", home}, dir.str()},
        {"empty KESTROVA_HOME ignored", {std::string(), dir / "kestrova", home}, dir.str()},
        {"program's directory missing: the configuration folder",
         {std::nullopt, dir / "nowhere/kestrova", home},
         home + "/.config/kestrova"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(application_directory(c.in), c.want) << c.what;
        EXPECT_TRUE(std::filesystem::is_directory(c.want)) << c.what;
    }
    // directory_of gives "" for a bare name and "/" for a file at the root; join_path adds no
    // second '/' after the root.
    EXPECT_EQ(directory_of("/a/b"), "/a");
    EXPECT_EQ(directory_of("/b"), "/");
    EXPECT_EQ(directory_of("b"), "");
    EXPECT_EQ(join_path("/", "x"), "/x");
}

}  // namespace
}  // namespace kestrova::shell
