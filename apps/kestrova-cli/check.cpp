/*
 * Checks ENSDF files in parallel. expand turns the given paths into a list of files in which each
 * file appears once and each folder's files are sorted. check_file reads one file and parses every
 * data set into its FileResult. run_check hands the files to worker threads through an atomic
 * counter; each worker writes only its own FileResult, so parsing needs no lock. Finished files
 * are printed in list order under one mutex, or gathered into one JSON document at the end. The
 * totals decide the exit status: 2 when a file could not be opened, 1 when a data set was
 * unusable, else 0.
 */
#include "check.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "dump_json.hpp"
#include "ensdf/dataset_index.hpp"
#include "remote/http_reply.hpp"

namespace kestrova::cli {

namespace fs = std::filesystem;
using namespace kestrova::ensdf;

namespace {

// Tallies for one file, or summed over all files for the total line; long keeps large multi-file
// sums in range.
struct Counts {
    long datasets = 0, levels = 0, gammas = 0, decays = 0, comments = 0, bands = 0, nsr_keys = 0, unplaced = 0,
         unusable = 0, with_keys = 0;
    // Sums field by field; run_check uses it to fold every file's counts into the total.
    void add(const Counts& o) {
        datasets += o.datasets;
        levels += o.levels;
        gammas += o.gammas;
        decays += o.decays;
        comments += o.comments;
        bands += o.bands;
        nsr_keys += o.nsr_keys;
        unplaced += o.unplaced;
        unusable += o.unusable;
        with_keys += o.with_keys;
    }
};

// Everything known about one file. It is written only by the worker that checks it and read for
// printing only after done marks it.
struct FileResult {
    std::string path;
    bool opened = false;
    // Starts true, so a file that could not be opened is not also reported as non-ENSDF.
    bool ensdf = true;      // false: read, but no ENSDF file
    std::string not_ensdf;  // why not
    std::string error;
    std::uint64_t bytes = 0;
    Counts counts;
    std::vector<Diagnostic> diagnostics;
};

// Collects a file's diagnostics in its FileResult, so that they can be printed with that file
// rather than interleaved with other threads' output.
class FileSink final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    explicit FileSink(std::vector<Diagnostic>& out) : out_(out) {}
    void report(const Diagnostic& d) override { out_.push_back(d); }

private:
    // Borrowed from the FileResult, which outlives this sink inside check_file.
    std::vector<Diagnostic>& out_;
};

// Leaves opened false with error set when the file cannot be read. A non-ENSDF file returns with
// zero counts and no diagnostics.
void check_file(FileResult& r) {
    std::string text;
    if (!read_file(r.path, text, r.error)) return;
    r.opened = true;
    r.bytes = text.size();
    // A file of something else (a page, a list, bytes of no text) is named,
    // not read as records; an empty file holds no data set.
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
        // Only the first kEnsdfCheckBytes bytes are tested, so a long file is judged by its start.
        if (const auto why = remote::not_ensdf_text(std::string_view(text).substr(0, remote::kEnsdfCheckBytes))) {
            r.ensdf = false;
            r.not_ensdf = *why;
            return;
        }
    }
    // The separation table is indexed in step with the data set index, one entry per data set.
    const std::vector<DS> index = scan_datasets(text);
    const auto separation = separation_table(text, index);
    FileSink sink(r.diagnostics);
    for (std::size_t i = 0; i < index.size(); ++i) {
        std::unique_ptr<Ensdf> e = parse_dataset(text, index[i], separation[i], false, &sink);
        Counts& c = r.counts;
        ++c.datasets;
        // A data set that does not parse at all still counts in datasets, and once as unusable.
        if (!e) {
            ++c.unusable;
            continue;
        }
        c.levels += e->nLevel();
        c.gammas += e->nGamma();
        c.decays += e->nDecay();
        c.comments += e->nComm();
        // Band 0 is not a real band; find_band also treats any number below 1 as no band. So a
        // data set whose nBand() is 1 adds 0.
        c.bands += e->nBand() - 1;
        c.nsr_keys += e->nNSRKey();
        if (e->nNSRKey() > 0) ++c.with_keys;
        for (const Gamma& g : e->gammas())
            if (g.final < 0) ++c.unplaced;
        // A data set that parsed but reported a read problem is unusable too and can set exit
        // status 1.
        if (!e->read_status().ok()) ++c.unusable;
    }
}

// The catalog of a store lists the nuclides; it is no ENSDF file.
bool catalog_name(const std::string& name) {
    // Compared in lower case, so CATALOG.LOG and Catalog0.log are skipped as well.
    std::string lower = name;
    for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "catalog.log" || lower == "catalog0.log";
}

std::vector<std::string> expand(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    // Each file and folder once, however many links lead to it (an imported
    // store reaches its tree through links, and links may form a loop).
    std::set<std::pair<std::uintmax_t, std::uintmax_t>> seen;
    // Keys are (device, inode) after stat has followed links, so a link and its target count as
    // one. When stat fails the entry is always treated as new.
    auto first_time = [&seen](const fs::path& p) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) return true;
        return seen.emplace(static_cast<std::uintmax_t>(st.st_dev), static_cast<std::uintmax_t>(st.st_ino)).second;
    };
    for (const auto& p : paths) {
        std::error_code ec;
        // A path that is not a directory, even one that does not exist, is passed on unchanged;
        // check_file then reports it as not opened.
        if (fs::is_directory(p, ec)) {
            // The whole tree below it, through links (an imported store keeps
            // its files in range directories behind ".kestrova-store");
            // hidden entries, such as an import's work directory or the
            // store's own link, are not walked, and the catalog is no data.
            first_time(p);
            std::vector<std::string> files;
            const auto options =
                fs::directory_options::skip_permission_denied | fs::directory_options::follow_directory_symlink;
            // An error while opening or stepping the iterator ends the walk of this tree; files
            // found so far are kept.
            for (auto it = fs::recursive_directory_iterator(p, options, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                const std::string name = it->path().filename().string();
                std::error_code e2;
                const bool dir = it->is_directory(e2);
                // Skipping an already seen directory, and stopping recursion into it, is what
                // breaks link loops, because links to directories are followed.
                if ((!name.empty() && name[0] == '.') || (dir && !first_time(it->path()))) {
                    if (dir) it.disable_recursion_pending();
                    continue;
                }
                if (!dir && it->is_regular_file(e2) && !catalog_name(name) && first_time(it->path()))
                    files.push_back(it->path().string());
            }
            // Sorted within each directory argument only; the arguments keep their given order.
            std::sort(files.begin(), files.end());
            out.insert(out.end(), files.begin(), files.end());
        } else {
            out.push_back(p);
        }
    }
    return out;
}

// JSON keys differ from field names for with_keys and unplaced, so the output spells out what they
// count.
nlohmann::json counts_json(const Counts& c) {
    return {{"datasets", c.datasets},
            {"levels", c.levels},
            {"gammas", c.gammas},
            {"decays", c.decays},
            {"comments", c.comments},
            {"bands", c.bands},
            {"nsr_keys", c.nsr_keys},
            {"datasets_with_nsr_keys", c.with_keys},
            {"unplaced_gammas", c.unplaced},
            {"unusable", c.unusable}};
}

}  // namespace

// Returns 2 when any file could not be opened, else 1 when any data set was unusable, else 0.
// Files that are not ENSDF do not change the status.
int run_check(const CheckOptions& options) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<FileResult> results;
    // Aggregate order is path, opened, ensdf, not_ensdf, error, bytes, counts, diagnostics.
    for (auto& p : expand(options.paths)) results.push_back(FileResult{p, false, true, {}, {}, 0, {}, {}});

    unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    // There are never more threads than files; for example jobs 8 with 3 files gives 3. With no
    // files it gives 1, and that worker returns at once.
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(std::max<std::size_t>(1, results.size())));
    std::atomic<std::size_t> next{0};
    std::mutex out_mutex;
    std::size_t printed = 0;
    std::vector<bool> done(results.size(), false);
    // Runs under out_mutex. If file 2 finishes first, it waits until file 0 is done; then 0, 1
    // (when done) and 2 are printed together.
    auto print_ready = [&]() {
        // Print in the order of the files, as soon as each is ready.
        while (printed < results.size() && done[printed]) {
            FileResult& r = results[printed];
            if (!options.json) {
                if (!r.opened) {
                    std::fprintf(stdout, "%s: %s\n", r.path.c_str(), r.error.c_str());
                } else {
                    for (const auto& d : r.diagnostics) {
                        std::string text = d.text;
                        for (auto& ch : text)
                            if (ch == '\r' || ch == '\n') ch = ' ';
                        std::fprintf(stdout, "%s:%ld: %s: %s\n", r.path.c_str(), d.line, d.caption.c_str(),
                                     text.c_str());
                    }
                    if (!r.ensdf)
                        std::fprintf(stdout, "%s: not an ENSDF file (%s)\n", r.path.c_str(), r.not_ensdf.c_str());
                    const Counts& c = r.counts;
                    std::fprintf(stdout,
                                 "%s: %ld data sets, %ld levels, %ld gammas, %ld decays, %ld comments, %ld bands, "
                                 "%ld NSR keys, %ld unplaced gammas\n",
                                 r.path.c_str(), c.datasets, c.levels, c.gammas, c.decays, c.comments, c.bands,
                                 c.nsr_keys, c.unplaced);
                }
                // Diagnostics are freed once printed in text mode; JSON mode keeps them for the
                // final document.
                r.diagnostics.clear();
                r.diagnostics.shrink_to_fit();
            }
            ++printed;
        }
    };
    auto worker = [&]() {
        // Each fetch_add hands out a distinct index, so no file is checked twice.
        for (std::size_t i; (i = next.fetch_add(1)) < results.size();) {
            check_file(results[i]);
            std::lock_guard<std::mutex> lock(out_mutex);
            done[i] = true;
            print_ready();
        }
    };
    std::vector<std::thread> threads;
    // Starts jobs minus one threads, because the calling thread works too.
    for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    Counts total;
    std::uint64_t bytes = 0;
    bool unopened = false;
    for (const auto& r : results) {
        total.add(r.counts);
        bytes += r.bytes;
        if (!r.opened) unopened = true;
    }
    // For example, 50 000 000 bytes in 2 s gives 25.0 MB/s; a zero duration gives 0 rather than a
    // division by zero.
    const double mbps = seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
    if (options.json) {
        nlohmann::json files = nlohmann::json::array();
        for (const auto& r : results) {
            nlohmann::json f{{"path", r.path}, {"opened", r.opened}};
            if (!r.opened)
                f["error"] = r.error;
            else {
                f["bytes"] = r.bytes;
                f["ensdf"] = r.ensdf;
                if (!r.ensdf) f["not_ensdf"] = r.not_ensdf;
                f["counts"] = counts_json(r.counts);
                nlohmann::json diags = nlohmann::json::array();
                for (const auto& d : r.diagnostics)
                    diags.push_back({{"line", d.line}, {"caption", d.caption}, {"text", d.text}});
                f["diagnostics"] = std::move(diags);
            }
            files.push_back(std::move(f));
        }
        nlohmann::json out{{"files", std::move(files)},    {"total", counts_json(total)},
                           {"file_count", results.size()}, {"bytes", bytes},
                           {"seconds", seconds},           {"mb_per_s", mbps}};
        print_json(out);
    } else {
        std::fprintf(stdout,
                     "total: %ld data sets, %ld levels, %ld gammas, %ld decays, %ld comments, %ld bands, "
                     "%ld NSR keys (%ld data sets citing keys), %ld unplaced gammas\n",
                     total.datasets, total.levels, total.gammas, total.decays, total.comments, total.bands,
                     total.nsr_keys, total.with_keys, total.unplaced);
        std::fprintf(stdout,
                     "checked %zu files, %ld data sets, %ld levels, %ld gammas, %ld decays, %ld comments in %.3f s "
                     "(%.1f MB/s)\n",
                     results.size(), total.datasets, total.levels, total.gammas, total.decays, total.comments, seconds,
                     mbps);
    }
    // Flushed before returning, because both output modes write only to stdout.
    std::fflush(stdout);
    if (unopened) return 2;
    if (total.unusable > 0) return 1;
    return 0;
}

}  // namespace kestrova::cli
