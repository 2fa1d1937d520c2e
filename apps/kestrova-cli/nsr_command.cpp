// kestrova-cli nsr-index and refs: the local reference files and lookups in
// them.
//
//   kestrova-cli nsr-index --out NSRDIR [--ensdf FILE|DIR ...] [--exchange FILE ...]
//       builds the yearly reference files and keynumber dictionaries from the
//       REFERENCES data sets of ENSDF files and from exchange-format records,
//       and, from exchange records, the author list and its dictionary.
//
//   kestrova-cli authors PREFIX [--years Y1-Y2] [--nsr-dir D | --server HOST:PORT] [--json]
//       finds the first author whose name begins with PREFIX and prints the
//       references of the years asked for (JSON: {"author", "references"};
//       the server does not send the name back, so "author" is empty then).
//
//   kestrova-cli refs KEY... [--nsr-dir D | --server HOST:PORT] [--json]
//       prints the entries of keynumbers (eight or six characters). Exit
//       status 0 when every key was found, 1 when some were not, 2 when the
//       files or the server could not be read.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.hpp"
#include "dump_json.hpp"
#include "ensdf/dataset_index.hpp"
#include "nsr/author_list.hpp"
#include "nsr/nsr_index.hpp"
#include "nsr/nsr_library.hpp"
#include "nsr/reference_file.hpp"

#include "remote/remote_files.hpp"

#ifdef KESTROVA_CLI_WITH_QT
#include "remote/qt/line_client.hpp"
#endif

namespace kestrova::cli {

namespace {

namespace fs = std::filesystem;

// Status 1 means missing input: a key or an author not found, or wrong arguments.
constexpr int kExitMissing = 1;
constexpr int kExitIo = 2;

// Regular files of a directory in name order, or the file itself.
bool expand(const std::string& path, std::vector<std::string>& out, const char* prefix) {
    // The error_code overloads keep a missing path from throwing; a path that is not a directory
    // is passed on as a file, and a read failure shows up later when it is opened.
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<std::string> files;
        // Only regular files are taken: subdirectories are skipped, not entered.
        for (const auto& e : fs::directory_iterator(path, ec))
            if (e.is_regular_file()) files.push_back(e.path().string());
        if (ec) {
            std::fprintf(stderr, "%s%s: %s\n", prefix, path.c_str(), ec.message().c_str());
            return false;
        }
        // Sorting the full path strings gives name order within the one directory, so input order
        // does not depend on the file system.
        std::sort(files.begin(), files.end());
        out.insert(out.end(), files.begin(), files.end());
        return true;
    }
    out.push_back(path);
    return true;
}

struct IndexOptions {
    std::string out;
    std::vector<std::string> ensdf, exchange;
};

// ENSDF inputs are expanded from directories, but exchange inputs are read as given; the first
// file that cannot be read stops the run before anything is written.
int run_index(const IndexOptions& o) {
    constexpr const char* kPrefix = "kestrova-cli nsr-index: ";
    if (o.ensdf.empty() && o.exchange.empty()) {
        std::fprintf(stderr, "%sgive --ensdf or --exchange inputs\n", kPrefix);
        return kExitMissing;
    }
    nsr::IndexBuilder builder;
    std::vector<std::string> files;
    for (const auto& p : o.ensdf)
        if (!expand(p, files, kPrefix)) return kExitIo;
    std::string text, error;
    for (const auto& f : files) {
        if (!ensdf::read_file(f, text, error)) {
            std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
            return kExitIo;
        }
        builder.add_ensdf(text);
    }
    for (const auto& f : o.exchange) {
        if (!ensdf::read_file(f, text, error)) {
            std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
            return kExitIo;
        }
        builder.add_exchange(text);
    }
    nsr::IndexBuilder::Summary summary;
    // The builder only collects records until write, which creates every output file under o.out
    // at once and fills in the summary.
    if (!builder.write(o.out, summary, error)) {
        std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
        return kExitIo;
    }
    std::printf(
        "%zu references (%zu cited without a reference record) in %zu yearly files, %zu authors, "
        "written to %s\n",
        summary.entries, summary.without_reference, summary.years, summary.authors, o.out.c_str());
    return 0;
}

struct RefsOptions {
    std::vector<std::string> keys;
    std::string nsr_dir, server;
    bool json = false;
};

// A marked-up text without its markup braces, for plain output.
std::string plain(std::string_view s) {
    // Drops each "{B" opener and every "}", keeping any other brace; e.g. "{BAb}c" gives "Abc".
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '{' && i + 1 < s.size() && s[i + 1] == 'B') {
            ++i;
            continue;
        }
        if (s[i] == '}') continue;
        out += s[i];
    }
    return out;
}

nlohmann::json record_json(const nsr::RefRecord& r) {
    return {{"keynumber", r.keynumber},
            {"reference", r.reference},
            {"authors", r.authors},
            {"title", r.title},
            {"keywords", r.keywords}};
}

// The key is put into its keynumber form with nsr_form, so a six-character key is reported in the
// same form as a found record.
nlohmann::json missing_json(const std::string& key) { return {{"keynumber", nsr::nsr_form(key)}, {"missing", true}}; }

// One question to the reference server at "HOST[:PORT]" (port 6023 when
// none is given) and the records of its answer. 0 when the answer holds
// records; otherwise the message is printed after `prefix` and the exit
// status returned: kExitIo when the server could not be reached,
// `refused_status` when it answered with an error.
struct ServerAnswer {
    // The raw text of the server's answer, kept for plain output.
    std::string reply;
    // The answer parsed into one record per key, each possibly marked missing.
    std::vector<nsr::ReplyRecord> records;
};

int ask_reference_server(const std::string& server, const std::string& request, const char* prefix, int refused_status,
                         ServerAnswer& answer) {
#ifdef KESTROVA_CLI_WITH_QT
    // The port follows the last colon and is read with atoi, so "HOST:7000" gives host "HOST" and
    // port 7000, and text after the colon that is not a number gives 0.
    std::string host = server;
    int port = 6023;
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    std::string error;
    if (!remote::ask_line_server(host, port, request, answer.reply, error)) {
        std::fprintf(stderr, "%s%s\n", prefix, error.c_str());
        return kExitIo;
    }
    // A refusal is the server's message, never data.
    if (const auto line = remote::refused_reply(answer.reply)) {
        std::fprintf(stderr, "%sthe server answered: %s\n", prefix, line->c_str());
        return refused_status;
    }
    bool failed = false;
    std::string why;
    // failed is set when the answer cannot be read as records, and why then holds the reason.
    answer.records = nsr::reply_records(answer.reply, failed, why);
    if (failed) {
        std::fprintf(stderr, "%sthe server answered: %s\n", prefix, why.c_str());
        return refused_status;
    }
    return 0;
#else
    (void)server, (void)request, (void)refused_status, (void)answer;
    // Without Qt there is no network client, so asking a server always fails with kExitIo.
    std::fprintf(stderr, "%sthis build has no network support\n", prefix);
    return kExitIo;
#endif
}

// The server path sends every key in one request joined by single spaces; the local path looks
// each key up in turn.
int run_refs(const RefsOptions& o) {
    constexpr const char* kPrefix = "kestrova-cli refs: ";
    nlohmann::json list = nlohmann::json::array();
    bool missing = false;
    if (!o.server.empty()) {
        std::string keyref;
        for (const auto& k : o.keys) keyref += (keyref.empty() ? "" : " ") + k;
        ServerAnswer a;
        // Here refused_status is kExitIo, so both an unreachable server and a refusal give status
        // 2.
        if (const int status = ask_reference_server(o.server, nsr::keys_request(keyref), kPrefix, kExitIo, a))
            return status;
        for (const auto& r : a.records) {
            missing = missing || r.missing;
            if (o.json) list.push_back(r.missing ? missing_json(r.record.keynumber) : record_json(r.record));
        }
        // Plain output prints the server's reply verbatim rather than the parsed records.
        if (!o.json) std::fputs(a.reply.c_str(), stdout);
    } else {
        nsr::NsrLibrary lib(o.nsr_dir);
        for (const auto& key : o.keys) {
            const auto r = lib.lookup(key);
            // A read error stops at once with status 2, but the entries of earlier keys have
            // already been printed.
            if (r.status == nsr::NsrLibrary::Status::ReadError) {
                std::fprintf(stderr, "%s%s: the reference files of %s could not be read\n", kPrefix, key.c_str(),
                             o.nsr_dir.c_str());
                return kExitIo;
            }
            // Not-found keys still get a separator line, and NoFiles also names the dictionary
            // that was looked for.
            if (r.status != nsr::NsrLibrary::Status::Found) {
                missing = true;
                if (o.json)
                    list.push_back(missing_json(key));
                else if (r.status == nsr::NsrLibrary::Status::NoFiles)
                    std::printf("%s (Keyfile \"%s\" not found)\n%s\n", nsr::nsr_form(key).c_str(), r.dictionary.c_str(),
                                nsr::kRefSeparator);
                else
                    std::printf("%s not found\n%s\n", nsr::nsr_form(key).c_str(), nsr::kRefSeparator);
                continue;
            }
            if (o.json) {
                list.push_back(record_json(nsr::record_of(r.lines)));
                continue;
            }
            // Each display line is printed with its markup braces removed by plain.
            for (const auto& t : nsr::display_texts(r.lines)) std::printf("%s\n", plain(t).c_str());
            std::printf("%s\n", nsr::kRefSeparator);
        }
    }
    if (o.json) print_json(list);
    // Any key reported missing gives status 1, even when the others were found.
    return missing ? kExitMissing : 0;
}

struct AuthorOptions {
    // The default range 0-9999 takes references of every year.
    std::string prefix, years = "0-9999", nsr_dir, server;
    bool json = false;
};

int run_authors(const AuthorOptions& o) {
    constexpr const char* kPrefix = "kestrova-cli authors: ";
    int y1 = 0, y2 = 0;
    // Both numbers must be present, so "1990" alone is refused with status 1; e.g. "1990-1995"
    // gives y1 = 1990 and y2 = 1995.
    if (std::sscanf(o.years.c_str(), "%d-%d", &y1, &y2) != 2) {
        std::fprintf(stderr, "%s--years wants Y1-Y2\n", kPrefix);
        return kExitMissing;
    }
    nlohmann::json refs = nlohmann::json::array();
    std::string name;
    if (!o.server.empty()) {
        ServerAnswer a;
        if (const int status =
                ask_reference_server(o.server, nsr::author_request(o.prefix, y1, y2), kPrefix, kExitMissing, a))
            return status;
        for (const auto& r : a.records)
            refs.push_back(r.missing ? missing_json(r.record.keynumber) : record_json(r.record));
    } else {
        // The local lookup needs both authors.dic and authors.lis in the directory.
        nsr::FileSource dic, list;
        if (!dic.open(o.nsr_dir + "/authors.dic") || !list.open(o.nsr_dir + "/authors.lis")) {
            std::fprintf(stderr, "%sno author list in %s\n", kPrefix, o.nsr_dir.c_str());
            return kExitIo;
        }
        nsr::AuthorDictionary d(dic, list);
        nsr::AuthorEntry e;
        // Either a failed open of the dictionary or no entry found for the prefix gives status 1.
        if (!d.open() || !d.entry(d.find(o.prefix), e)) {
            std::fprintf(stderr, "%sno author found for \"%s\"\n", kPrefix, o.prefix.c_str());
            return kExitMissing;
        }
        name = e.name;
        nsr::NsrLibrary lib(o.nsr_dir);
        // Keys of the years asked for are looked up one by one; any status other than Found, a
        // read error included, is recorded as a missing entry instead of stopping the run.
        for (const auto& key : nsr::keys_in_years(e, y1, y2)) {
            const auto r = lib.lookup(key);
            refs.push_back(r.status == nsr::NsrLibrary::Status::Found ? record_json(nsr::record_of(r.lines))
                                                                      : missing_json(key));
        }
    }
    if (o.json) {
        print_json(nlohmann::json{{"author", name}, {"references", refs}});
    } else {
        if (!name.empty()) std::printf("%s\n", name.c_str());
        // Plain output lists only the keynumbers, after the name line when one is known, which is
        // only on the local path.
        for (const auto& r : refs) std::printf("%s\n", r["keynumber"].get<std::string>().c_str());
    }
    return 0;
}

}  // namespace

// --nsr-dir and --server exclude each other, and the callback, run after the subcommand is parsed,
// demands one of them; its ValidationError is a CLI::ParseError, so main reports it and exits with
// status 1.
Command add_authors_command(CLI::App& app) {
    auto o = std::make_shared<AuthorOptions>();
    auto* sub = app.add_subcommand("authors", "Find an author by the beginning of the name; print the references");
    sub->add_option("PREFIX", o->prefix, "beginning of the name (surname first)")->required();
    sub->add_option("--years", o->years, "Y1-Y2, two- or four-digit years");
    auto* dir = sub->add_option("--nsr-dir", o->nsr_dir, "directory of the local reference files");
    auto* server = sub->add_option("--server", o->server, "reference server HOST:PORT");
    dir->excludes(server);
    sub->add_flag("--json", o->json, "print JSON");
    sub->callback([dir, server] {
        if (dir->count() == 0 && server->count() == 0) throw CLI::ValidationError("give --nsr-dir or --server");
    });
    return {sub, [o] { return run_authors(*o); }};
}

// There is no check that inputs were given at parse time; run_index refuses an empty set itself
// with status 1.
Command add_nsr_index_command(CLI::App& app) {
    auto o = std::make_shared<IndexOptions>();
    auto* sub = app.add_subcommand("nsr-index", "Build the local reference files and their dictionaries");
    sub->add_option("--out", o->out, "directory of the reference files")->required();
    sub->add_option("--ensdf", o->ensdf, "ENSDF files, or directories of them (REFERENCES data sets)");
    sub->add_option("--exchange", o->exchange, "files of records in the NSR exchange format");
    return {sub, [o] { return run_index(*o); }};
}

// KEY takes one or more keynumbers; the same choice between --nsr-dir and --server as in authors
// is enforced.
Command add_refs_command(CLI::App& app) {
    auto o = std::make_shared<RefsOptions>();
    auto* sub = app.add_subcommand("refs", "Print the references of keynumbers");
    sub->add_option("KEY", o->keys, "keynumbers (1988AB01 or 88AB01)")->required();
    auto* dir = sub->add_option("--nsr-dir", o->nsr_dir, "directory of the local reference files");
    auto* server = sub->add_option("--server", o->server, "reference server HOST:PORT");
    dir->excludes(server);
    sub->add_flag("--json", o->json, "print a JSON list");
    sub->callback([dir, server] {
        if (dir->count() == 0 && server->count() == 0) throw CLI::ValidationError("give --nsr-dir or --server");
    });
    return {sub, [o] { return run_refs(*o); }};
}

}  // namespace kestrova::cli
