// The importer: ENSDF files into database 0 of the store (see importer.hpp).

#include "ensdf/importer.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "ensdf/card.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/elements.hpp"
#include "ensdf/store.hpp"

namespace kestrova::ensdf {

namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkPrefix = ".kestrova-import-";
constexpr const char* kCurrentLink = ".kestrova-store";
// A work directory without its owner file older than this is left over.
constexpr auto kOwnerlessAge = std::chrono::minutes(10);

struct Failure {
    ImportOutcome status = ImportOutcome::Done;
    std::string text;
};

std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string errno_text(int e) { return std::strerror(e); }

// ---------------------------------------------------------------------------
// Sources

struct SourceList {
    std::vector<fs::path> files;
    std::vector<std::string> notes;
};

// Whether `p` is one of the store's own files: its catalog, or anything in
// its tree or in an import's directory.
bool own_file(const fs::path& root, const fs::path& p) {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(p, ec);
    if (ec) return false;
    const fs::path real_root = fs::weakly_canonical(root, ec);
    if (ec) return false;
    const fs::path rel = file.lexically_relative(real_root);
    if (rel.empty() || *rel.begin() == "..") return false;
    const std::string first = rel.begin()->string();
    return first == "catalog.log" || first == "ensdf2" || first.rfind(kWorkPrefix, 0) == 0;
}

// A Markdown text kept beside the data files of a folder (a provenance note,
// a read-me): passed over when the folder is read, never taken for ENSDF.
bool markdown_note(const std::string& name) {
    if (name.size() < 4) return false;
    const std::string_view ext = std::string_view(name).substr(name.size() - 3);
    return ext[0] == '.' && (ext[1] == 'm' || ext[1] == 'M') && (ext[2] == 'd' || ext[2] == 'D');
}

bool expand_sources(const std::vector<std::string>& args, const fs::path& root, SourceList& out, Failure& fail) {
    std::set<std::pair<dev_t, ino_t>> seen;
    auto add = [&](const fs::path& p, const struct stat& st) {
        if (own_file(root, p))
            out.notes.push_back(quoted(p) + " belongs to the store; not read");
        else if (seen.insert({st.st_dev, st.st_ino}).second)
            out.files.push_back(p);
        else
            out.notes.push_back(quoted(p) + " is given more than once; read once");
    };
    for (const auto& arg : args) {
        const fs::path p(arg);
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) {
            fail = {ImportOutcome::IoFailed, "source " + quoted(p) + " cannot be found: " + errno_text(errno)};
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            add(p, st);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            fail = {ImportOutcome::Refused, "source " + quoted(p) + " is neither a file nor a directory"};
            return false;
        }
        std::error_code ec;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& f = it->path();
            const std::string name = f.filename().string();
            if (name.empty() || name[0] == '.') continue;
            struct stat fst {};
            if (::stat(f.c_str(), &fst) != 0) {
                fail = {ImportOutcome::IoFailed, "source " + quoted(f) + " cannot be read: " + errno_text(errno)};
                return false;
            }
            if (S_ISDIR(fst.st_mode)) {
                out.notes.push_back("directory " + quoted(f) +
                                    " skipped (directories are not searched below their files)");
                continue;
            }
            if (!S_ISREG(fst.st_mode)) {
                fail = {ImportOutcome::Refused, "source " + quoted(f) + " is not a regular file"};
                return false;
            }
            if (own_file(root, f)) continue;
            if (markdown_note(name)) {
                out.notes.push_back(quoted(f) + " passed over: a Markdown note, not ENSDF");
                continue;
            }
            files.push_back(f);
        }
        if (ec) {
            fail = {ImportOutcome::IoFailed, "source directory " + quoted(p) + " cannot be read: " + ec.message()};
            return false;
        }
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            fail = {ImportOutcome::Refused, "source directory " + quoted(p) + " holds no file"};
            return false;
        }
        for (const auto& f : files) {
            struct stat fst {};
            if (::stat(f.c_str(), &fst) == 0) add(f, fst);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The tree being built

// Line end used by a block (that of its first line; a line feed when it has
// none).
std::string_view line_end_of(std::string_view block) {
    const std::size_t i = block.find_first_of("\r\n");
    if (i == std::string_view::npos) return "\n";
    if (block[i] == '\r') return i + 1 < block.size() && block[i + 1] == '\n' ? "\r\n" : "\r";
    return "\n";
}

// Pieces written to one file, in order: views into the source text and the
// end lines added to blocks that lack them.
struct Output {
    std::string rel;  // path relative to the work directory
    std::vector<std::string_view> pieces;
};

class TreeBuilder {
public:
    explicit TreeBuilder(fs::path work) : work_(std::move(work)) {}

    // Appends the output of one source to the files of the tree.
    bool write(const std::vector<Output>& outputs, Failure& fail) {
        for (const Output& o : outputs) {
            const fs::path file = work_ / o.rel;
            const fs::path dir = file.parent_path();
            if (dirs_.insert(dir.string()).second) {
                std::error_code ec;
                fs::create_directories(dir, ec);
                if (ec) {
                    fail = {ImportOutcome::IoFailed, "cannot create " + quoted(dir) + ": " + ec.message()};
                    return false;
                }
            }
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0) {
                fail = {ImportOutcome::IoFailed, "cannot write " + quoted(file) + ": " + errno_text(errno)};
                return false;
            }
            const bool ok = write_all(fd, o.pieces);
            const int e = errno;
            if (::close(fd) != 0 || !ok) {
                fail = {ImportOutcome::IoFailed, "cannot write " + quoted(file) + ": " + errno_text(ok ? errno : e)};
                return false;
            }
        }
        return true;
    }

private:
    static bool write_all(int fd, const std::vector<std::string_view>& pieces) {
        std::vector<struct iovec> iov;
        iov.reserve(pieces.size());
        for (const auto& p : pieces)
            if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
        std::size_t i = 0;
        while (i < iov.size()) {
            const int n = static_cast<int>(std::min<std::size_t>(iov.size() - i, 512));
            const ssize_t w = ::writev(fd, iov.data() + i, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            auto left = static_cast<std::size_t>(w);
            while (i < iov.size() && left >= iov[i].iov_len) left -= iov[i++].iov_len;
            if (left > 0) {
                iov[i].iov_base = static_cast<char*>(iov[i].iov_base) + left;
                iov[i].iov_len -= left;
            }
        }
        return true;
    }

    fs::path work_;
    std::set<std::string> dirs_;
};

bool write_whole_file(const fs::path& file, std::string_view bytes, Failure& fail) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) done += static_cast<std::size_t>(w);
    }
    const int e = errno;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) fail = {ImportOutcome::IoFailed, "cannot write " + quoted(file) + ": " + errno_text(e)};
    return ok;
}

// ---------------------------------------------------------------------------
// One source file

struct Totals {
    long files = 0, datasets = 0, chain_datasets = 0, empty_files = 0;
    std::uint64_t bytes = 0;
    std::map<int, int> nuclides;  // A*1000 + Z -> data sets
};

bool blank_text(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') return false;
    return true;
}

// An identification record heading a block: a mass number in columns 1-3,
// columns 6-8 blank and an identification from column 10.
bool id_record_line(std::string_view line) {
    const Card c(line);
    return mass_number(c.raw(1, 3)) > 0 && c.blank(6, 8) && !c.blank(10, 39);
}

std::string_view first_line(std::string_view text) {
    const std::size_t i = text.find_first_of("\r\n");
    return i == std::string_view::npos ? text : text.substr(0, i);
}

// Name of the file holding a mass chain's data sets of no nuclide.
std::string chain_file(int A) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ensdf2/chains/%3.3d.ens", A > 0 && A < 1000 ? A : 0);
    return buf;
}

bool import_source(const fs::path& path, std::string& text, TreeBuilder& tree, Totals& totals,
                   std::vector<std::string>& notes, Failure& fail) {
    std::string error;
    if (!read_file(path.string(), text, error)) {
        fail = {ImportOutcome::IoFailed, error};
        return false;
    }
    totals.bytes += text.size();
    if (text.empty()) {
        ++totals.empty_files;
        notes.push_back(quoted(path) + " is empty");
        return true;
    }
    if (std::memchr(text.data(), '\0', text.size())) {
        fail = {ImportOutcome::Refused, quoted(path) + " is not an ENSDF file (it holds binary data)"};
        return false;
    }
    std::vector<Block> blocks;
    const std::vector<DS> ds = scan_datasets(text, blocks);

    std::vector<Output> outputs;
    std::map<std::string, std::size_t> by_file;
    auto output = [&](const std::string& rel) -> Output& {
        auto [it, added] = by_file.emplace(rel, outputs.size());
        if (added) outputs.push_back(Output{rel, {}});
        return outputs[it->second];
    };
    auto append_block = [&](Output& o, std::string_view b, bool ended) {
        o.pieces.push_back(b);
        if (ended) return;
        // The end record the block lacks: end its last line, then an empty line.
        const std::string_view eol = line_end_of(b);
        if (b.back() != '\n' && b.back() != '\r') o.pieces.push_back(eol);
        o.pieces.push_back(eol);
    };

    bool ensdf = !ds.empty();
    long chain_sets = 0;
    for (const Block& b : blocks) {
        const std::string_view bytes = std::string_view(text).substr(b.begin, b.end - b.begin);
        if (b.n_ds > 0) {
            const DS& d = ds[b.first_ds];
            // element_z() gives 0 both for the neutron and for a Z above A;
            // the latter names no nuclide.
            const bool bogus = d.Z == 0 && element_z(d.symbol, 999) != 0;
            if (!bogus) {
                append_block(output(relative_path(0, d.A, d.Z)), bytes, b.ended);
                totals.datasets += static_cast<long>(b.n_ds);
                totals.nuclides[d.A * 1000 + d.Z] += static_cast<int>(b.n_ds);
                continue;
            }
            notes.push_back(quoted(path) + ": data set \"" + d.dsid +
                            "\" names no nuclide (Z above A); kept with its mass chain");
        }
        if (blank_text(bytes)) continue;  // blank lines between data sets
        const std::string_view head = first_line(bytes);
        if (id_record_line(head)) {
            ensdf = true;
            ++chain_sets;
        }
        append_block(output(chain_file(mass_number(Card(head).raw(1, 3)))), bytes, b.ended);
    }
    if (!ensdf) {
        fail = {ImportOutcome::Refused, quoted(path) + " is not an ENSDF file (no identification record found)"};
        return false;
    }
    totals.chain_datasets += chain_sets;
    return tree.write(outputs, fail);
}

// ---------------------------------------------------------------------------
// The root

// The name of the directory .kestrova-store points at, or "".
std::string current_generation(const fs::path& root) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(root / kCurrentLink, ec);
    return ec ? std::string() : target.filename().string();
}

// Removes work directories of earlier imports: those whose process is gone,
// and those without an owner (killed before it was written) once they are
// older than any import still starting. The directory of the current store
// is kept.
void remove_stale_work(const fs::path& root) {
    const std::string current = current_generation(root);
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code dir_ec;
        if (name.rfind(kWorkPrefix, 0) != 0 || name == current || !it->is_directory(dir_ec) || it->is_symlink(dir_ec))
            continue;
        long pid = 0;
        if (std::FILE* f = std::fopen((it->path() / "owner").c_str(), "r")) {
            if (std::fscanf(f, "%ld", &pid) != 1) pid = 0;
            std::fclose(f);
        }
        if (pid > 0) {
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        } else {
            const auto changed = fs::last_write_time(it->path(), dir_ec);
            if (dir_ec || now - changed < kOwnerlessAge) continue;
        }
        std::error_code rm;
        fs::remove_all(it->path(), rm);
    }
}

// Files of the current tree the sources do not replace are linked into the
// new tree (a nuclide's file is replaced only by one of the same nuclide);
// the nuclides of the files kept go to `kept`.
bool merge_previous(const fs::path& old_tree, const fs::path& new_tree, std::set<int>& kept, long& files,
                    Failure& fail) {
    std::error_code ec;
    if (!fs::is_directory(old_tree, ec)) return true;
    const fs::path base = fs::canonical(old_tree, ec);
    if (ec) return true;
    for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        const fs::path rel = it->path().lexically_relative(base);
        const fs::path dst = new_tree / rel;
        if (fs::exists(dst, fec)) continue;
        fs::create_directories(dst.parent_path(), fec);
        if (!fec) fs::create_hard_link(it->path(), dst, fec);
        if (fec) {
            fec.clear();
            fs::copy_file(it->path(), dst, fec);
        }
        if (fec) {
            fail = {ImportOutcome::IoFailed, "cannot keep " + quoted(it->path()) + ": " + fec.message()};
            return false;
        }
        ++files;
        // aLLL_HHH/AAASy.enx names nuclide A of element Sy.
        const std::string name = rel.filename().string();
        if (rel.begin()->string() != "chains" && name.size() > 7 && name.compare(name.size() - 4, 4, ".enx") == 0) {
            const int A = std::atoi(name.substr(0, 3).c_str());
            const int Z = element_z(name.substr(3, name.size() - 7), A);
            if (A > 0 && Z >= 0) kept.insert(A * 1000 + Z);
        }
    }
    if (ec) {
        fail = {ImportOutcome::IoFailed, "cannot read " + quoted(old_tree) + ": " + ec.message()};
        return false;
    }
    return true;
}

bool check_root(const fs::path& root, bool& exists, Failure& fail) {
    const fs::path parent = fs::absolute(root).parent_path();
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fail = {ImportOutcome::Refused,
                "the directory " + quoted(parent) + " that is to hold " + quoted(root) + " does not exist"};
        return false;
    }
    exists = ::stat(root.c_str(), &st) == 0;
    if (exists && !S_ISDIR(st.st_mode)) {
        fail = {ImportOutcome::Refused, quoted(root) + " is not a directory"};
        return false;
    }
    if (!exists) return true;
    if (::stat((root / "ensdf2").c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        fail = {ImportOutcome::Refused, quoted(root / "ensdf2") + " is not a directory"};
        return false;
    }
    if (::stat((root / "catalog.log").c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        fail = {ImportOutcome::Refused, quoted(root / "catalog.log") + " is not a file"};
        return false;
    }
    return true;
}

// Makes ROOT/`name` the link .kestrova-store/`name`. A directory or file of
// an older store is replaced (a directory exchanged in one step where the
// file system can).
bool link_entry(const fs::path& root, const std::string& name, Failure& fail) {
    const fs::path entry = root / name;
    const std::string want = std::string(kCurrentLink) + "/" + name;
    struct stat st {};
    const bool present = ::lstat(entry.c_str(), &st) == 0;
    std::error_code ec;
    if (present && S_ISLNK(st.st_mode) && fs::read_symlink(entry, ec).string() == want) return true;
    const fs::path fresh = root / (std::string(kCurrentLink) + ".new");
    ::unlink(fresh.c_str());
    if (::symlink(want.c_str(), fresh.c_str()) != 0) {
        fail = {ImportOutcome::IoFailed, "cannot create " + quoted(fresh) + ": " + errno_text(errno)};
        return false;
    }
    if (present && S_ISDIR(st.st_mode)) {
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, entry.c_str(), RENAME_EXCHANGE) == 0) {
            fs::remove_all(fresh, ec);
            return true;
        }
        // Moved aside under a work directory's name, so a kill here leaves
        // it to be reclaimed.
        const fs::path aside = root / (std::string(kWorkPrefix) + "previous-" + std::to_string(::getpid()));
        if (std::rename(entry.c_str(), aside.c_str()) != 0) {
            fail = {ImportOutcome::IoFailed, "cannot move " + quoted(entry) + " aside: " + errno_text(errno)};
            ::unlink(fresh.c_str());
            return false;
        }
        if (std::rename(fresh.c_str(), entry.c_str()) != 0) {
            const int e = errno;
            std::rename(aside.c_str(), entry.c_str());
            ::unlink(fresh.c_str());
            fail = {ImportOutcome::IoFailed,
                    "cannot rename " + quoted(fresh) + " to " + quoted(entry) + ": " + errno_text(e)};
            return false;
        }
        fs::remove_all(aside, ec);
        return true;
    }
    if (std::rename(fresh.c_str(), entry.c_str()) != 0) {
        const int e = errno;
        ::unlink(fresh.c_str());
        fail = {ImportOutcome::IoFailed,
                "cannot rename " + quoted(fresh) + " to " + quoted(entry) + ": " + errno_text(e)};
        return false;
    }
    return true;
}

// Puts the tree and catalog of `work` in place together: one rename of the
// link .kestrova-store. The previous import's directory is then removed.
bool publish(const fs::path& root, const fs::path& work, Failure& fail) {
    const std::string previous = current_generation(root);
    const fs::path fresh = root / (std::string(kCurrentLink) + ".new");
    ::unlink(fresh.c_str());
    if (::symlink(work.filename().c_str(), fresh.c_str()) != 0) {
        fail = {ImportOutcome::IoFailed, "cannot create " + quoted(fresh) + ": " + errno_text(errno)};
        return false;
    }
    if (std::rename(fresh.c_str(), (root / kCurrentLink).c_str()) != 0) {
        const int e = errno;
        ::unlink(fresh.c_str());
        fail = {ImportOutcome::IoFailed, "cannot put the new store in place: " + errno_text(e)};
        return false;
    }
    if (!link_entry(root, "ensdf2", fail) || !link_entry(root, "catalog.log", fail)) return false;
    std::error_code ec;
    if (!previous.empty() && previous != work.filename().string() && previous.rfind(kWorkPrefix, 0) == 0)
        fs::remove_all(root / previous, ec);
    return true;
}

// Observer of an import whose caller gave none.
ImportObserver& quiet_observer() {
    static ImportObserver none;
    return none;
}

}  // namespace

std::string catalog_file_of(const std::string& root) { return (fs::path(root) / "catalog.log").string(); }

ImportResult import_ensdf(const ImportOptions& options, ImportObserver* observer_or_null) {
    ImportObserver& observer = observer_or_null ? *observer_or_null : quiet_observer();
    const auto t0 = std::chrono::steady_clock::now();
    ImportResult result;
    auto refuse = [&result](const Failure& f) {
        result.outcome = f.status;
        result.error = f.text;
        result.notes.clear();
        return result;
    };

    Failure fail;
    if (options.root.empty()) return refuse({ImportOutcome::Refused, "--to names no directory"});
    fs::path root = fs::path(options.root).lexically_normal();
    if (root.has_relative_path() && root.filename().empty()) root = root.parent_path();
    result.root = root.string();
    bool root_exists = false;
    if (!check_root(root, root_exists, fail)) return refuse(fail);
    SourceList sources;
    if (!expand_sources(options.sources, root, sources, fail)) return refuse(fail);
    if (sources.files.empty()) return refuse({ImportOutcome::Refused, "no source is left to read"});

    if (!root_exists && ::mkdir(root.c_str(), 0755) != 0)
        return refuse({ImportOutcome::IoFailed, "cannot create " + quoted(root) + ": " + errno_text(errno)});
    remove_stale_work(root);
    std::string work_name = (root / kWorkPrefix).string() + "XXXXXX";
    if (!::mkdtemp(work_name.data())) {
        const int e = errno;
        if (!root_exists) ::rmdir(root.c_str());
        return refuse(
            {ImportOutcome::IoFailed, "cannot create a work directory in " + quoted(root) + ": " + errno_text(e)});
    }
    // mkdtemp makes the directory private; the store is as readable as the
    // user's other files (a group serves it over HTTP, for one).
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(work_name.c_str(), 0777 & ~mask);
    }
    const fs::path work(work_name);
    auto abandon = [&](const Failure& f) {
        std::error_code ec;
        fs::remove_all(work, ec);
        if (!root_exists) ::rmdir(root.c_str());
        return refuse(f);
    };
    {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (!write_whole_file(work / "owner", pid, fail)) return abandon(fail);
    }

    TreeBuilder tree(work);
    Totals totals;
    std::vector<std::string> notes = sources.notes;
    observer.started(sources.files.size());
    std::string text;
    for (std::size_t i = 0; i < sources.files.size(); ++i) {
        if (observer.cancel_requested()) return abandon({ImportOutcome::Cancelled, "interrupted"});
        const long before = totals.datasets;
        if (!import_source(sources.files[i], text, tree, totals, notes, fail)) return abandon(fail);
        ++totals.files;
        observer.file_read(i + 1, sources.files.size(), sources.files[i].string(), totals.datasets - before);
    }
    if (totals.nuclides.empty()) return abandon({ImportOutcome::Refused, "the sources hold no data set of a nuclide"});
    std::set<int> kept;
    long kept_files = 0;
    if (!options.replace && !merge_previous(root / "ensdf2", work / "ensdf2", kept, kept_files, fail))
        return abandon(fail);
    if (kept_files > 0)
        notes.push_back("kept " + std::to_string(kept_files) + " files of the store that the sources do not replace");
    std::map<int, int> catalogued = totals.nuclides;
    for (int key : kept) catalogued.emplace(key, 0);

    // The catalog of database 0; databases 1 and 2 have records without
    // elements.
    CatalogWriter catalog;
    long above = 0, crowded = 0;
    for (const auto& [key, n] : catalogued) {
        const int A = key / 1000, Z = key % 1000;
        if (A > kCatalogMaxMass)
            ++above;
        else if (!catalog.Add(0, A, Z))
            ++crowded;
    }
    if (!write_whole_file(work / "catalog.log", catalog.bytes(), fail)) return abandon(fail);

    // Everything is written. The rename below keeps the previous tree until
    // the new one is complete; `sync` also makes the new one durable first
    // (it flushes the whole file system, so its time depends on what else
    // is being written).
    if (observer.cancel_requested()) return abandon({ImportOutcome::Cancelled, "interrupted"});
    if (options.sync) {
        const int fd = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0) {
            const int e = errno;
            if (fd >= 0) ::close(fd);
            return abandon(
                {ImportOutcome::IoFailed, "cannot flush " + quoted(work) + " to the disk: " + errno_text(e)});
        }
        ::close(fd);
    }
    if (!publish(root, work, fail)) {
        // The store may already show the new tree (the links of an older
        // store could not all be replaced); the work directory stays.
        result.outcome = ImportOutcome::NotPublished;
        result.error = fail.text;
        return result;
    }

    result.notes = std::move(notes);
    result.above_catalog = above;
    result.crowded = crowded;
    result.files = totals.files;
    result.datasets = totals.datasets;
    result.chain_datasets = totals.chain_datasets;
    result.nuclides = totals.nuclides.size();
    result.bytes = totals.bytes;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return result;
}

}  // namespace kestrova::ensdf
