/*
 * Decides whether the chosen nuclear data catalog can be used and, if not, gives a sentence saying
 * why. It also names the folders used for imports, the sample database and the bundled charts.
 * database_state picks the catalog path from the core's settings, checks that the file is there,
 * and then opens it as a Catalog. A FirstMessage sink keeps only the first diagnostic, so the
 * reason shows the earliest complaint. bundled_folder tries the installed data folder beside the
 * program first and then a build-time folder.
 */
#include "shell/first_start.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/diagnostics.hpp"
#include "common/paths.hpp"
#include "ensdf/store.hpp"

namespace kestrova::shell {

namespace fs = std::filesystem;
using common::join_path;
using common::readable_file;

namespace {

// The first message a refused catalog gave, or a plain account.
class FirstMessage final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    // Keeps the first diagnostic's text and ignores all later ones. The using-declaration keeps
    // the base class's other report overloads visible next to this override.
    void report(const Diagnostic& d) override {
        if (text.empty()) text = d.text;
    }
    std::string text;
};

// The error_code overloads turn a missing or unreadable folder into false instead of an exception.
// Only regular files count, so a folder holding only subfolders gives false.
bool holds_a_file(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) return true;
    return false;
}

}  // namespace

DatabaseState database_state(const AppCore& core) {
    DatabaseState s;
    std::string path;
    if (core.use_internet_db()) {
        path = join_path(core.app_dir(), "catalog0.log");
        std::error_code ec;
        // The file must exist and hold at least 200 bytes. On error, file_size returns the largest
        // uintmax_t value, which is not below 200, so ec has to be tested separately.
        if (!readable_file(path) || fs::file_size(path, ec) < 200 || ec) {
            s.reason =
                "The nuclear data source is the Internet data server, and no copy of its catalog is in the "
                "application directory \"" +
                core.app_dir() + "\".";
            return s;
        }
    } else if (!core.catalog_dir()) {
        s.reason = "The nuclear data source is a local database, but no database folder is chosen.";
        return s;
    } else {
        path = join_path(*core.catalog_dir(), "catalog.log");
        if (!readable_file(path)) {
            s.reason = "The database folder \"" + *core.catalog_dir() + "\" holds no readable catalog.log.";
            return s;
        }
    }
    // Opening the catalog is the final test. The reason ends with the first diagnostic text after
    // a colon, or with a plain period when there was none.
    FirstMessage why;
    ensdf::Catalog catalog;
    if (!catalog.Open(path, why)) {
        s.reason = "The catalog \"" + path + "\" cannot be used" + (why.text.empty() ? "." : ": " + why.text);
        return s;
    }
    // usable and catalog are set only on this path; every earlier return leaves usable false.
    s.usable = true;
    s.catalog = path;
    return s;
}

std::string import_root(const AppCore& core) {
    // A chosen database folder is the import target. Without one, imports go to "ensdf-db" under
    // the user data directory.
    if (core.catalog_dir()) return *core.catalog_dir();
    return join_path(common::user_data_directory(core.app_dir()), "ensdf-db");
}

std::string sample_root(const AppCore& core) {
    return join_path(common::user_data_directory(core.app_dir()), "sample-db");
}

namespace {

// The first of the installed folder `name` and the checkout's `in_tree`
// that holds a file.
std::optional<std::string> bundled_folder(const std::string& program_dir, const char* name, const char* in_tree) {
    // Candidates are tried in order: the installed folder beside the program, then the build-time
    // folder. The first one holding a regular file wins and is returned in lexically normalised
    // form. An empty program_dir or a null in_tree drops that candidate.
    std::vector<fs::path> places;
    if (!program_dir.empty())
        places.push_back(fs::path(program_dir) / std::string(common::kInstalledDataFromProgram) / name);
    if (in_tree) places.emplace_back(in_tree);
    for (const fs::path& p : places)
        if (holds_a_file(p)) return p.lexically_normal().string();
    return std::nullopt;
}

#ifndef KESTROVA_SAMPLE_DIR
// With no build-time folder defined, in_tree is null, so only the installed location is tried.
#define KESTROVA_SAMPLE_DIR nullptr
#endif
#ifndef KESTROVA_CHART_DIR
#define KESTROVA_CHART_DIR nullptr
#endif

}  // namespace

std::optional<std::string> sample_sources(const std::string& program_dir) {
    return bundled_folder(program_dir, "sample", KESTROVA_SAMPLE_DIR);
}

std::optional<std::string> bundled_charts(const std::string& program_dir) {
    return bundled_folder(program_dir, "chart", KESTROVA_CHART_DIR);
}

}  // namespace kestrova::shell
