/*
 * Maps a database kind, mass number A and element Z to the path of its nuclide file, and reads,
 * checks and writes the fixed-record catalog that lists, for each kind and A, which elements have
 * files. Catalog::Load checks every record in file order before Find is used; Find reads one
 * record by its computed position and splits its element list, which nuclide_list turns into list
 * entries. CatalogWriter collects (kind, A, Z) triples and emits records in the same order Load
 * expects. choose_nuclide ties the checks together into a local or remote path.
 */
#include "ensdf/store.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "ensdf/dataset_index.hpp"
#include "ensdf/elements.hpp"

namespace kestrova::ensdf {

namespace {

// One directory per database kind, indexed by kind; the kind numbers used elsewhere (2 for the
// flat layout, 0..2 for remote paths) index this array.
constexpr std::array<std::string_view, kDatabaseKinds> kDirectories = {"ensdf2", "pensdf2", "sensdf2", "ehsdf2",
                                                                       "eddf2"};
// File name prefix letter of each database; the range directories carry the
// same letter (database 0: "a" for the directory, none for the file).
constexpr std::array<char, kDatabaseKinds> kDirLetter = {'a', 'p', 's', 'h', 'd'};
// A zero entry means no prefix letter is added to the file name.
constexpr std::array<char, kDatabaseKinds> kFileLetter = {0, 'p', 's', 'h', 'd'};

// Mass ranges are 20 wide below A=241; every A from 241 up falls in the single range 241..272.
constexpr int kLastRangeLow = 241;
constexpr int kLastRangeHigh = 272;

const char* const kCatalogCaption = "Kestrova - Catalog";

// Measures the output with a null buffer first, then formats into a string of that size; a
// negative count (format error) gives an empty string.
std::string format(const char* fmt, auto... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

// "%d %d" from the start of a record's text line: mass number and first Z.
bool read_two_ints(std::string_view line, int& a, int& b) {
    std::size_t i = 0;
    // Reads one optionally signed decimal, skipping blanks and tabs first; fails when no digit
    // follows, so a blank or non-numeric line fails.
    auto number = [&](int& out) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        bool neg = false;
        if (i < line.size() && (line[i] == '-' || line[i] == '+')) neg = line[i++] == '-';
        const std::size_t start = i;
        long v = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9' && v < 100000) v = v * 10 + (line[i++] - '0');
        if (i == start) return false;
        out = static_cast<int>(neg ? -v : v);
        return true;
    };
    return number(a) && number(b);
}

// The text line of a record: up to its line end, within its 60 bytes.
std::string_view record_line(std::string_view bytes) {
    // The three-character view includes the NUL, so a record padded with zero bytes also ends its
    // line there.
    const std::size_t n = bytes.find_first_of(std::string_view("\r\n\0", 3));
    return n == std::string_view::npos ? bytes : bytes.substr(0, n);
}

}  // namespace

std::string_view database_directory(int kind) {
    if (kind < 0 || kind >= kDatabaseKinds) return {};
    return kDirectories[static_cast<std::size_t>(kind)];
}

MassRange mass_range(int A) {
    if (A < 1) return {};
    if (A >= kLastRangeLow) return {kLastRangeLow, kLastRangeHigh};
    // Ranges are 1..20, 21..40, ...; A=45 gives ((44/20)*20+1, (64/20)*20) = 41..60, and A=240
    // gives 221..240.
    return {((A - 1) / 20) * 20 + 1, ((A + 19) / 20) * 20};
}

std::string relative_path(int kind, int A, int Z) {
    if (kind < 0 || kind >= kDatabaseKinds || A < 1 || A > 999) return {};
    const std::string sym = element_symbol(Z);
    if (sym.empty()) return {};
    const auto k = static_cast<std::size_t>(kind);
    std::string out(kDirectories[k]);
    // Kind 2 has no range subdirectory: A=45 gives "sensdf2/s045" followed by the symbol and
    // ".enx".
    if (kind == 2) return out + format("/s%3.3d%s.enx", A, sym.c_str());
    const MassRange r = mass_range(A);
    // Kind 1, A=45 gives "pensdf2/p041_060/" and then the file "p045" plus the symbol; kind 0 adds
    // no letter before "045".
    out += format("/%c%3.3d_%3.3d/", kDirLetter[k], r.low, r.high);
    if (kFileLetter[k]) out += kFileLetter[k];
    out += format("%3.3d%s.enx", A, sym.c_str());
    return out;
}

std::string store_path(std::string_view root, int kind, int A, int Z) {
    std::string rel = relative_path(kind, A, Z);
    if (rel.empty()) return rel;
    return std::string(root) + "/" + rel;
}

std::string remote_path(int kind, int A, int Z) {
    // Only the first three kinds have a remote form; the others yield an empty path.
    if (kind < 0 || kind > 2) return {};
    std::string rel = relative_path(kind, A, Z);
    // Lower-cases ASCII capitals only, so the element symbol and directory letters appear in lower
    // case.
    for (char& c : rel)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return rel;
}

bool Store::require_root(DiagnosticSink& sink) {
    if (defined()) return true;
    sink.report("Database undefined",
                "Local ENSDF database must be defined\n Use \"configuration\" menu and select \"database source\" \n"
                " menu item then select \"local data base\" to define the \n database path",
                Severity::Warning);
    // The callback may set the root; the result reflects whether it did, so a missing or declined
    // callback returns false.
    if (define) define(*this);
    return defined();
}

std::string Store::path(int kind, int A, int Z) const {
    if (!defined()) return {};
    return store_path(root_, kind, A, Z);
}

// ---------------------------------------------------------------------------
// Catalog

bool Catalog::Open(const std::string& path, DiagnosticSink& sink) {
    std::string bytes, error;
    // On a read failure the catalog is reset but keeps the path as its name for later messages.
    if (!read_file(path, bytes, error)) {
        *this = Catalog();
        name_ = path;
        sink.report(kCatalogCaption, error);
        return false;
    }
    return Load(std::move(bytes), path, sink);
}

// Marks the catalog refused and frees its bytes while leaving it open, so Find reports Refused
// rather than reading stale data.
bool Catalog::refuse(std::string text, DiagnosticSink& sink) {
    refused_ = true;
    bytes_.clear();
    sink.report(kCatalogCaption, text + "\nThe catalog is not used.");
    return false;
}

bool Catalog::Load(std::string bytes, std::string name, DiagnosticSink& sink) {
    bytes_ = std::move(bytes);
    name_ = std::move(name);
    open_ = true;
    refused_ = false;
    // A file smaller than one record is refused outright.
    const auto size = static_cast<std::int64_t>(bytes_.size());
    if (size < kCatalogRecord)
        return refuse(format("\"%s\" is not a catalog: it holds %lld bytes, less than one record of %d.", name_.c_str(),
                             static_cast<long long>(size), kCatalogRecord),
                      sink);
    // Every record the file holds must carry its own mass number; a record
    // the file ends inside means the file was cut. The records in the order
    // they lie: the three blocks, then the extension.
    extended_ = size > kCatalogMainBytes;
    // Part 0 covers A from 1 to kCatalogMassNumbers for each kind, part 1 the extension masses up
    // to kCatalogMaxMass, matching the order CatalogWriter::bytes writes.
    for (int part = 0; part < 2; ++part) {
        const int first = part == 0 ? 1 : kCatalogMassNumbers + 1;
        const int last = part == 0 ? kCatalogMassNumbers : kCatalogMaxMass;
        for (int kind = 0; kind < kCatalogKinds; ++kind) {
            for (int A = first; A <= last; ++A) {
                const std::int64_t pos = catalog_position(kind, A);
                // A file that ends exactly at a record boundary is accepted; the records beyond it
                // are absent and Find reports them as Missing.
                if (pos >= size) return true;
                if (pos + kCatalogRecord > size)
                    return refuse(format("The catalog \"%s\" is cut short: it ends inside the record of A=%d of "
                                         "database %d (%lld bytes).",
                                         name_.c_str(), A, kind, static_cast<long long>(size)),
                                  sink);
                // Only the text up to the first line end inside the record is parsed.
                const std::string_view line =
                    record_line(std::string_view(bytes_).substr(static_cast<std::size_t>(pos), kCatalogRecord));
                int a = 0, z0 = 0;
                if (!read_two_ints(line, a, z0))
                    return refuse(format("The catalog \"%s\" does not match its layout: the record of A=%d of "
                                         "database %d (byte %lld) holds no mass number.",
                                         name_.c_str(), A, kind, static_cast<long long>(pos)),
                                  sink);
                if (a != A)
                    return refuse(format("The catalog \"%s\" does not match its layout: the record of A=%d of "
                                         "database %d (byte %lld) holds A=%d.",
                                         name_.c_str(), A, kind, static_cast<long long>(pos), a),
                                  sink);
            }
        }
    }
    return true;
}

CatalogLookup Catalog::Find(int kind, int A, CatalogRecord& out, DiagnosticSink& sink) const {
    out = CatalogRecord();
    if (kind < 0 || kind >= kCatalogKinds || A < 1 || A > last_mass()) return CatalogLookup::OutOfRange;
    if (!open_ || refused_) return CatalogLookup::Refused;
    const std::int64_t pos = catalog_position(kind, A);
    if (pos + kCatalogRecord > static_cast<std::int64_t>(bytes_.size())) {
        sink.report(kCatalogCaption,
                    format("The catalog \"%s\" has no record of A=%d for database %d.", name_.c_str(), A, kind),
                    Severity::Warning);
        return CatalogLookup::Missing;
    }
    std::string_view line = record_line(std::string_view(bytes_).substr(static_cast<std::size_t>(pos), kCatalogRecord));
    // Load has already verified this record, so a mismatch here means the bytes do not pass its
    // check.
    if (!read_two_ints(line, out.A, out.Z0) || out.A != A) return CatalogLookup::Refused;  // checked on loading
    // The element list starts after the eight characters that "%3d %3d " produces; a shorter line
    // has no elements.
    if (line.size() <= 8) return CatalogLookup::Found;
    std::string_view list = line.substr(8);
    while (!list.empty() && list.back() == ' ') list.remove_suffix(1);
    // Each two-character pair is one element, the i-th belonging to Z0 + i; trailing blanks were
    // dropped, so a short final pair is padded back to two characters, while interior blank pairs
    // remain as gaps.
    for (std::size_t i = 0; i < list.size(); i += 2) {
        std::string pair(list.substr(i, 2));
        pair.resize(2, ' ');
        out.elements.push_back(std::move(pair));
    }
    return CatalogLookup::Found;
}

std::string catalog_symbol(int Z) {
    std::string s = element_symbol(Z);
    s.resize(2, ' ');
    return s;
}

std::string catalog_record_text(int A, int Z0, const std::vector<std::string>& elements) {
    std::string line = format("%3d %3d ", A, Z0);
    for (const auto& e : elements) {
        std::string pair = e.substr(0, 2);
        pair.resize(2, ' ');
        line += pair;
    }
    // Pads or truncates the text to one byte short of the record so the line feed makes it exactly
    // kCatalogRecord bytes; elements beyond that width are cut off.
    line.resize(kCatalogRecord - 1, ' ');
    line += '\n';
    return line;
}

CatalogWriter::CatalogWriter() : present_(std::size_t{kCatalogKinds} * kCatalogMaxMass) {}

bool CatalogWriter::Add(int kind, int A, int Z) {
    if (kind < 0 || kind >= kCatalogKinds || A < 1 || A > kCatalogMaxMass) return false;
    if (element_symbol(Z).empty()) return false;
    // One Z list per (kind, A), laid out kind-major with A from 1.
    auto& zs = present_[static_cast<std::size_t>(kind * kCatalogMaxMass + A - 1)];
    if (std::find(zs.begin(), zs.end(), Z) != zs.end()) return true;
    // The record stores a contiguous run from the lowest Z, so the span of lowest to highest Z,
    // not the count, must fit in kCatalogElements.
    const int lo = zs.empty() ? Z : std::min(Z, *std::min_element(zs.begin(), zs.end()));
    const int hi = zs.empty() ? Z : std::max(Z, *std::max_element(zs.begin(), zs.end()));
    // A Z that would widen the span past the limit is refused and not stored; a Z already present
    // is accepted without change.
    if (hi - lo + 1 > kCatalogElements) return false;
    zs.push_back(Z);
    return true;
}

std::string CatalogWriter::bytes() const {
    std::string out;
    out.reserve(static_cast<std::size_t>(kCatalogMainBytes + kCatalogKinds * kCatalogExtensionKindBytes));
    // The three blocks, then the extension.
    for (const auto [first, last] :
         {std::pair{1, kCatalogMassNumbers}, std::pair{kCatalogMassNumbers + 1, kCatalogMaxMass}})
        for (int kind = 0; kind < kCatalogKinds; ++kind) {
            for (int A = first; A <= last; ++A) {
                // An empty list writes a record with Z0 = 0 and no elements, so every (kind, A)
                // gets a record.
                const auto& zs = present_[static_cast<std::size_t>(kind * kCatalogMaxMass + A - 1)];
                std::vector<std::string> elements;
                int z0 = 0;
                if (!zs.empty()) {
                    z0 = *std::min_element(zs.begin(), zs.end());
                    const int hi = *std::max_element(zs.begin(), zs.end());
                    // Z values between the lowest and highest that were not added become blank
                    // pairs, keeping pair i at Z0 + i.
                    for (int z = z0; z <= hi; ++z)
                        elements.push_back(std::find(zs.begin(), zs.end(), z) != zs.end() ? catalog_symbol(z) : "  ");
                }
                out += catalog_record_text(A, z0, elements);
            }
        }
    return out;
}

// ---------------------------------------------------------------------------
// Nuclide list

std::vector<NuclideListItem> nuclide_list(const CatalogRecord& record) {
    std::vector<NuclideListItem> out;
    for (int i = 0; i < record.count(); ++i) {
        NuclideListItem item;
        item.A = record.A;
        // An entry's Z follows from its position in the element list.
        item.Z = record.Z0 + i;
        item.available = record.available(i);
        const std::string& e = record.elements[static_cast<std::size_t>(i)];
        // A two-character symbol "Ti" at A=45 gives "45Ti (Z=22)"; a one-letter symbol keeps its
        // padding blank.
        item.text = item.available ? format("%d%c%c (Z=%d)", item.A, e[0], e[1], item.Z)
                                   : format("(A=%d,Z=%d) unavailable", item.A, item.Z);
        out.push_back(std::move(item));
    }
    return out;
}

// Clamps Z into Z0 .. Z0 + count - 1; Z = 10 with Z0 = 20 and three elements gives 20, and an
// empty record gives Z0.
int keep_in_list(const CatalogRecord& record, int Z) {
    if (record.count() == 0) return record.Z0;
    return std::clamp(Z, record.Z0, record.Z0 + record.count() - 1);
}

NuclideChoice choose_nuclide(int A, int Z, int kind, bool use_server, Store& store, DiagnosticSink& sink) {
    NuclideChoice out;
    // A = 0 passes here but fails relative_path below, so it is reported as having no nuclide.
    if (A < 0) {
        sink.report("TNucList:CmOK", "Enter the massnumber of the nucleus of interest in the inputbox.",
                    Severity::Warning);
        return out;
    }
    if (kind < 0 || kind >= kCatalogKinds) return out;
    // A nuclide no file can be named for (no element Z, or A out of range)
    // is said, not silently ignored.
    if (relative_path(kind, A, Z).empty()) {
        sink.report("TNucList:CmOK", format("There is no nuclide with A=%d and Z=%d.", A, Z), Severity::Warning);
        return out;
    }
    // The remote branch needs no local root, so the store is not consulted.
    if (use_server) {
        out.path = remote_path(kind, A, Z);
        if (!out.path.empty()) out.action = NuclideChoice::Action::Remote;
        return out;
    }
    // With no root defined, the define callback gets a chance to set one; if it still is none, the
    // choice is left without a path.
    if (!store.require_root(sink)) return out;
    out.path = store.path(kind, A, Z);
    if (!out.path.empty()) out.action = NuclideChoice::Action::Local;
    return out;
}

}  // namespace kestrova::ensdf
