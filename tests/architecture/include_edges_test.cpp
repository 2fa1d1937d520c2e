// The include edges of src/ and apps/ against the table of allowed edges,
// src/allowed_includes.txt.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Table = std::map<std::string, std::set<std::string>>;

// Strips spaces and tabs from both ends, and a carriage return from the end only, so a table saved
// with CRLF endings parses like one with LF endings. The result owns its characters, unlike the
// view it was given.
std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// "folder: dep dep ..." lines; "#" starts a comment.
Table parse_table(std::string_view text, std::vector<std::string>& errors) {
    // Rows are keyed by folder name. The map keeps them sorted, so the cycle search below visits
    // rows in a fixed order.
    Table t;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The comment is cut before trimming, so "gfx: common  # note" keeps "gfx: common", and a
        // line holding only a comment becomes empty and is skipped.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        const std::string l = trim(line);
        if (l.empty()) continue;
        // A non-empty line without a colon is reported with its 1-based line number and skipped,
        // and parsing goes on, so one pass collects every malformed line.
        const auto colon = l.find(':');
        if (colon == std::string::npos) {
            errors.push_back("line " + std::to_string(number) + ": no colon");
            continue;
        }
        const std::string folder = trim(std::string_view(l).substr(0, colon));
        // A folder named twice is reported, but operator[] then returns the row that already
        // exists, so the second line's dependencies are merged into the first rather than
        // replacing them.
        if (t.count(folder)) errors.push_back("line " + std::to_string(number) + ": " + folder + " listed twice");
        auto& deps = t[folder];
        // Dependencies are split on any whitespace. A repeated name collapses in the set, and an
        // empty right side still creates the row, so "common:" makes "common" a known folder with
        // no edges.
        std::istringstream words(l.substr(colon + 1));
        for (std::string w; words >> w;) deps.insert(w);
    }
    return t;
}

// Only these folders may include Qt headers. For example "gfx/qt" and "apps/kestrova-cli" pass,
// while "gfx" does not, and neither does a bare "qt", because it lacks the leading slash.
bool is_qt_side(const std::string& folder) { return folder.ends_with("/qt") || folder.starts_with("apps/"); }

// The folder a file belongs to: "ensdf", "ensdf/qt", "apps/kestrova-cli".
// `rel` is relative to the repository.
std::string folder_of(const fs::path& rel) {
    // Splits the path into its components. For example "src/ensdf/qt/selection_dialogs.cpp" gives
    // {src, ensdf, qt, selection_dialogs.cpp}, so parts[1] is the folder and parts[2] may be the
    // qt subfolder.
    std::vector<std::string> parts;
    for (const auto& p : rel) parts.push_back(p.string());
    // A file lying directly under the top folder, such as "src/main.cpp", belongs to no folder;
    // the source scan skips it.
    if (parts.size() < 3) return "";
    if (parts[0] == "apps") return "apps/" + parts[1];
    // At least four parts are required, so a file named "qt" directly in a folder ("src/ensdf/qt")
    // is not mistaken for the qt subfolder. Deeper non-qt subfolders fold into their top folder,
    // so "src/ensdf/sub/f.cpp" gives "ensdf".
    if (parts.size() >= 4 && parts[2] == "qt") return parts[1] + "/qt";
    return parts[1];
}

// The folder of a quoted include: "gfx/qt/qt_canvas.hpp" -> "gfx/qt"; a
// name without a folder is the including folder's own file.
std::string folder_of_include(std::string_view name, const std::string& own) {
    // Only the first segment, and whether the second segment is exactly "qt/", decide the folder.
    // "gfx/canvas.hpp" gives "gfx"; "gfx/qt/qt_canvas.hpp" gives "gfx/qt"; "gfx/qtx/a.hpp" gives
    // "gfx".
    const auto slash = name.find('/');
    if (slash == std::string_view::npos) return own;
    std::string first(name.substr(0, slash));
    if (name.substr(slash + 1).starts_with("qt/")) return first + "/qt";
    return first;
}

// The faults of one file's includes, each "FILE:LINE: what".
std::vector<std::string> check_file(const Table& table, const std::string& file, const std::string& folder,
                                    std::string_view text) {
    std::vector<std::string> faults;
    // A folder with no row yields a single fault and none of its lines are examined. This keeps a
    // folder missing from the table from producing one fault per include.
    const auto row = table.find(folder);
    if (row == table.end()) {
        faults.push_back(file + ": folder " + folder + " is not in the table of allowed includes");
        return faults;
    }
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The whitespace skips around '#' and after "include" accept a spaced directive such as "
        // #  include   \"x\"". A commented-out include starts with '/', not '#', so it is ignored.
        std::string_view l = line;
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (!l.starts_with('#')) continue;
        l.remove_prefix(1);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (!l.starts_with("include")) continue;
        l.remove_prefix(7);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (l.empty()) continue;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        // The closing character is chosen from the opening one. Anything else, such as a macro
        // name after the directive, leaves close at 0 and the line is skipped; an include without
        // its closing character is skipped too.
        const char close = l.front() == '<' ? '>' : l.front() == '"' ? '"' : 0;
        if (!close) continue;
        const auto end = l.find(close, 1);
        if (end == std::string_view::npos) continue;
        const std::string_view name = l.substr(1, end - 1);
        // Angle-bracket includes are never checked against the table, only for Qt. In a plain
        // folder a name starting with "Q" or "qt" is a fault, so <QString> in "ensdf" counts while
        // <vector> does not.
        if (close == '>') {
            if (!is_qt_side(folder) && (name.starts_with("Q") || name.starts_with("qt"))) {
                faults.push_back(where + "Qt header <" + std::string(name) + "> in plain folder " + folder);
            }
            continue;
        }
        // ".." anywhere in a quoted name is a fault in itself and is not looked up. Otherwise
        // "../shell/settings.hpp" would map to the folder "..".
        if (name.find("..") != std::string_view::npos) {
            faults.push_back(where + "include by a relative path: " + std::string(name));
            continue;
        }
        const std::string target = folder_of_include(name, folder);
        // Includes within the folder itself are always allowed. Any other target must be named
        // directly in the folder's row, because edges are not followed transitively: with kSmall,
        // "gfx" including "ensdf/ensdf.hpp" targets "ensdf", which is absent from gfx's row.
        if (target != folder && !row->second.count(target))
            faults.push_back(where + folder + " -> " + target + " (\"" + std::string(name) + "\") is not allowed");
    }
    return faults;
}

// Read in binary so the text matches the bytes on disk. A file that cannot be opened yields an
// empty string, which for the table means an empty Table.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every repository path in these tests is resolved under the directory named by
// KESTROVA_SOURCE_DIR.
fs::path source_dir() { return fs::path(KESTROVA_SOURCE_DIR); }

Table project_table() {
    std::vector<std::string> errors;
    Table t = parse_table(read_file(source_dir() / "src" / "allowed_includes.txt"), errors);
    // gtest streams the message only when the expectation fails, so errors.front() is only reached
    // when errors is non-empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
    return t;
}

// A small layered table for the checker cases: common at the bottom, gfx above it, gfx/qt above
// both, and ensdf above gfx and common. "shell" and "table" are absent on purpose, so including or
// checking them faults.
const Table kSmall = {
    {"common", {}},
    {"gfx", {"common"}},
    {"gfx/qt", {"gfx", "common"}},
    {"ensdf", {"gfx", "common"}},
};

TEST(IncludeEdges, CheckerCases) {
    struct Case {
        const char* folder;
        const char* text;
        std::size_t faults;
    };
    const Case cases[] = {
        {"ensdf", "#include \"gfx/canvas.hpp\"\n#include \"common/diagnostics.hpp\"\n", 0},
        {"ensdf", "#include \"values.hpp\"\n#include <vector>\n", 0},  // own file, standard header
        {"gfx", "#include \"ensdf/ensdf.hpp\"\n", 1},                  // upward
        {"ensdf", "#include \"gfx/qt/qt_canvas.hpp\"\n", 1},           // a qt side from plain code
        {"ensdf", "#include <QString>\n", 1},                          // Qt in plain code
        {"gfx/qt", "#include <QPainter>\n#include \"gfx/canvas.hpp\"\n", 0},
        {"ensdf", "  #  include   \"shell/settings.hpp\"\n", 1},  // spaced directive
        {"ensdf", "#include \"../shell/settings.hpp\"\n", 1},     // relative path
        {"ensdf", "// #include \"shell/settings.hpp\"\n", 0},     // comment
        {"table", "#include \"common/diagnostics.hpp\"\n", 1},    // folder not in the table
    };
    for (const Case& c : cases) {
        // The file name appears only in fault messages; each case compares just the number of
        // faults.
        const auto faults = check_file(kSmall, "f.cpp", c.folder, c.text);
        EXPECT_EQ(faults.size(), c.faults) << c.folder << ": " << c.text;
    }
}

TEST(IncludeEdges, FolderOfFile) {
    EXPECT_EQ(folder_of("src/ensdf/values.cpp"), "ensdf");
    EXPECT_EQ(folder_of("src/ensdf/qt/selection_dialogs.cpp"), "ensdf/qt");
    EXPECT_EQ(folder_of("apps/kestrova-cli/main.cpp"), "apps/kestrova-cli");
    // The included folder's qt side is kept even when it differs from the including folder.
    EXPECT_EQ(folder_of_include("levelscheme/qt/level_view.hpp", "shell/qt"), "levelscheme/qt");
    EXPECT_EQ(folder_of_include("check.hpp", "apps/kestrova-cli"), "apps/kestrova-cli");
}

// Every folder named on the right is itself a row, and the rows make no
// cycle: the folder graph of the sources, a part of the table, has none either.
TEST(IncludeEdges, TableIsClosedAndAcyclic) {
    const Table t = project_table();
    ASSERT_FALSE(t.empty());
    // Closure check: a dependency that is not itself a row would never be checked for cycles and
    // would have no allowed edges of its own.
    for (const auto& [folder, deps] : t)
        for (const std::string& d : deps) EXPECT_TRUE(t.count(d)) << folder << " names unknown folder " << d;
    // operator[] default-inserts 0, so a folder not yet seen reads as unvisited.
    std::map<std::string, int> state;  // 1 visiting, 2 done
    std::vector<std::string> path;
    std::string cycle;
    // The lambda takes itself as a parameter because a lambda cannot name itself; "auto&&" lets it
    // recurse.
    auto visit = [&](auto&& self, const std::string& f) -> void {
        // The search stops after the first cycle it finds, so the message names one cycle.
        if (!cycle.empty()) return;
        if (state[f] == 2) return;
        // Reaching a folder that is still on the path closes a cycle. The message lists the whole
        // path from the starting row, so it may begin with folders that lead into the cycle, e.g.
        // "a -> b -> c -> b".
        if (state[f] == 1) {
            for (const auto& p : path) cycle += p + " -> ";
            cycle += f;
            return;
        }
        state[f] = 1;
        path.push_back(f);
        // A name without a row, already reported by the closure check, is treated as a leaf.
        if (auto it = t.find(f); it != t.end())
            for (const std::string& d : it->second)
                if (d != f) self(self, d);
        path.pop_back();
        state[f] = 2;
    };
    // Starting from every row covers parts of the graph not reachable from the first row; finished
    // folders return at once.
    for (const auto& row : t) visit(visit, row.first);
    EXPECT_TRUE(cycle.empty()) << "cycle: " << cycle;
}

TEST(IncludeEdges, SourcesKeepToTheTable) {
    const Table t = project_table();
    std::vector<std::string> faults;
    std::size_t files = 0;
    for (const char* top : {"src", "apps"}) {
        for (const auto& e : fs::recursive_directory_iterator(source_dir() / top)) {
            if (!e.is_regular_file()) continue;
            const auto ext = e.path().extension();
            // Only C++ sources and headers are scanned; other files in the tree are ignored.
            if (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".cc") continue;
            // Paths relative to the root let folder_of see "src/..." or "apps/...", and make fault
            // messages repository-relative.
            const fs::path rel = fs::relative(e.path(), source_dir());
            const std::string folder = folder_of(rel);
            if (folder.empty()) continue;
            ++files;
            for (auto& f : check_file(t, rel.string(), folder, read_file(e.path()))) faults.push_back(std::move(f));
        }
    }
    // The lower bound makes the test fail, rather than pass with nothing checked, when the source
    // directory is wrong or nearly empty.
    EXPECT_GT(files, 50u);
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    // All faults are joined, so a single failure lists every offending include.
    EXPECT_TRUE(faults.empty()) << all;
}

}  // namespace
