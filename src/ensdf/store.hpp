#pragma once
// The nuclide data store: five databases of one text file per nuclide under a
// common root, their paths, and the catalog that lists which nuclides each
// database holds.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"

namespace kestrova::ensdf {

// Databases of the store, by kind number.
constexpr int kDatabaseKinds = 5;

// Mass numbers of the catalog's three main blocks (1..272).
constexpr int kCatalogMassNumbers = 272;
// The highest mass number with a catalog record: 273..300 are in the
// catalog's extension (below).
constexpr int kCatalogMaxMass = 300;

// Directory of database `kind` under the root ("ensdf2", "pensdf2",
// "sensdf2", "ehsdf2", "eddf2"); empty for an unknown kind.
std::string_view database_directory(int kind);

// The range directory of mass number A: 20 mass numbers each, from 241 on
// one directory 241..272. {0, 0} for A below 1.
struct MassRange {
    int low = 0;
    int high = 0;
};
MassRange mass_range(int A);

// Path of the file of nuclide (A, Z) in database `kind`, relative to the
// root: "ensdf2/a041_060/060Co.enx", "pensdf2/p041_060/p060Co.enx",
// "sensdf2/s060Co.enx", "ehsdf2/h041_060/h060Co.enx",
// "eddf2/d041_060/d060Co.enx". The symbol is today's (element_symbol).
// Empty when the kind, A (1..999) or Z is not usable.
std::string relative_path(int kind, int A, int Z);

// The same under `root`: root + "/" + relative path; empty when no path.
std::string store_path(std::string_view root, int kind, int A, int Z);

// Name under which the data server keeps the file (databases 0-2 only): the
// relative path in lower case. Empty when no path.
std::string remote_path(int kind, int A, int Z);

// Where the store is: its root (the directory of "catalog.log") and what to
// do when none is defined yet.
class Store {
public:
    Store() = default;
    explicit Store(std::string root) : root_(std::move(root)) {}

    const std::string& root() const { return root_; }
    void set_root(std::string root) { root_ = std::move(root); }
    bool defined() const { return !root_.empty(); }

    // Runs when an operation needs the root and none is defined (the window
    // program opens the database dialog here, which may set the root).
    std::function<void(Store&)> define;

    // True when a root is defined. Otherwise reports "Database undefined",
    // runs `define`, and tells whether a root is defined now.
    bool require_root(DiagnosticSink& sink);

    // store_path() under this root; empty when no root or no path.
    std::string path(int kind, int A, int Z) const;

private:
    std::string root_;
};

// ---------------------------------------------------------------------------
// Catalog: "catalog.log" in the root ("catalog0.log" when fetched from the
// server). Fixed records of 60 bytes (59 characters and a line feed), 272 per
// database, for databases 0, 1 and 2 in that order. A record holds A and the
// first atomic number Z0 ("%d %d"), and from column 9 on two characters per
// element for Z0, Z0 + 1, ...: its symbol, or two blanks when that nuclide is
// not in the database; trailing blanks end the list.
//
// Nuclides above A=272 are known today (up to A=295 in the 2023-11
// distribution). Their records follow the three blocks as an extension: the
// records of A=273..300 of databases 0, 1 and 2 in that order, in the same
// record layout. Readers that know only the three blocks never look past
// them, so a catalog with the extension stays readable by them; a catalog
// without it (written before) is read as before and simply lists nothing
// above A=272.

constexpr int kCatalogRecord = 60;
constexpr int kCatalogKinds = 3;
constexpr std::int64_t kCatalogKindBytes = std::int64_t{kCatalogRecord} * kCatalogMassNumbers;  // 16320
// Elements a record has room for (columns 9-58).
constexpr int kCatalogElements = 25;
// Bytes of the three main blocks, and of one database's part of the extension.
constexpr std::int64_t kCatalogMainBytes = kCatalogKinds * kCatalogKindBytes;  // 48960
constexpr std::int64_t kCatalogExtensionKindBytes =
    std::int64_t{kCatalogRecord} * (kCatalogMaxMass - kCatalogMassNumbers);  // 1680

// Byte position of the record of mass number A (1..300) of database `kind`.
constexpr std::int64_t catalog_position(int kind, int A) {
    if (A <= kCatalogMassNumbers) return kind * kCatalogKindBytes + std::int64_t{A - 1} * kCatalogRecord;
    return kCatalogMainBytes + kind * kCatalogExtensionKindBytes +
           std::int64_t{A - kCatalogMassNumbers - 1} * kCatalogRecord;
}

// One catalog record read.
struct CatalogRecord {
    int A = 0;
    int Z0 = 0;
    std::vector<std::string> elements;  // two characters each; "  " = not available

    int count() const { return static_cast<int>(elements.size()); }
    bool available(int i) const { return elements[static_cast<std::size_t>(i)] != "  "; }
};

enum class CatalogLookup {
    Found,
    Missing,     // the file ends before that record (reported)
    Refused,     // the catalog does not match its layout and is not used
    OutOfRange,  // kind not 0..2, A not 1..300, or above 272 in a catalog without the extension
};

class Catalog {
public:
    // Reads a catalog file and checks every record it holds: each must carry
    // its own mass number. A catalog that does not (another layout, a cut or
    // foreign file) is refused with a message: lookups then give Refused.
    // False when it cannot be read or is refused.
    bool Open(const std::string& path, DiagnosticSink& sink);

    // The same from bytes already read; `name` names them in messages.
    bool Load(std::string bytes, std::string name, DiagnosticSink& sink);

    bool refused() const { return refused_; }
    // The highest mass number with records: 300 with the extension, else 272.
    int last_mass() const { return extended_ ? kCatalogMaxMass : kCatalogMassNumbers; }
    bool is_open() const { return open_; }
    const std::string& name() const { return name_; }

    // The record of mass number A of database `kind`.
    CatalogLookup Find(int kind, int A, CatalogRecord& out, DiagnosticSink& sink) const;

private:
    bool refuse(std::string text, DiagnosticSink& sink);

    std::string bytes_;
    std::string name_;
    bool open_ = false;
    bool refused_ = false;
    bool extended_ = false;
};

// Builds a catalog file: every record of the three databases present, each
// with its mass number; elements added with Add().
class CatalogWriter {
public:
    CatalogWriter();

    // Marks nuclide (A, Z) as present in database `kind` (0..2). False when
    // the record cannot hold it (A outside 1..300, or more than 25 elements
    // between the record's lowest and highest Z).
    bool Add(int kind, int A, int Z);

    // The whole file: 3 x 272 records of 60 bytes, then the extension of
    // 3 x 28 records.
    std::string bytes() const;

private:
    // Atomic numbers present, by kind and A.
    std::vector<std::vector<int>> present_;
};

// The 60-byte record text for mass number A: "%3d %3d " then the two
// characters of each element from Z0 on (blank pairs for absent ones),
// padded with blanks, and a line feed.
std::string catalog_record_text(int A, int Z0, const std::vector<std::string>& elements);

// Two characters of element Z in a catalog record: today's symbol, a
// one-letter symbol followed by a blank ("n " for the neutron).
std::string catalog_symbol(int Z);

// ---------------------------------------------------------------------------
// The nuclide list of the selection window: the isobars of one mass number in
// one database, from its catalog record.

struct NuclideListItem {
    int A = 0;
    int Z = 0;
    bool available = false;
    std::string text;  // "%d%c%c (Z=%d)" or "(A=%d,Z=%d) unavailable"
};

std::vector<NuclideListItem> nuclide_list(const CatalogRecord& record);

// The selected Z kept within the listed range (Z0 when the list is empty).
int keep_in_list(const CatalogRecord& record, int Z);

// What OK in the selection window does with mass number A, element Z and
// database `kind` (0..2): a negative A asks for one ("Enter the massnumber of
// the nucleus of interest in the inputbox."); otherwise the file is either
// requested from the server (relative path in lower case) or opened from the
// local store.
struct NuclideChoice {
    enum class Action { None, Remote, Local };
    Action action = Action::None;
    std::string path;  // server name or local file path
};
NuclideChoice choose_nuclide(int A, int Z, int kind, bool use_server, Store& store, DiagnosticSink& sink);

}  // namespace kestrova::ensdf
