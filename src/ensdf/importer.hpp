#pragma once
// The importer: turns ENSDF files (the data centre's mass-chain files
// ensdf.NNN, or any plain ENSDF files) into database 0 of the store, one
// .enx file per nuclide, and writes the catalog.
//
// The new tree and catalog are built in a directory of their own inside the
// root. ROOT/ensdf2 and ROOT/catalog.log are links through ROOT/.kestrova-store,
// a link to the directory of the current import; one rename of that link puts
// tree and catalog in place together, so an import that fails, is cancelled
// or is killed at any moment leaves the previous tree and catalog as they
// were.
//
// By default the import merges into the store: a nuclide's file (or a mass
// chain's) is replaced only by one of the same nuclide (chain), the others are
// kept. `replace` makes the store hold the sources' nuclides only.
//
// The importer prints nothing: it tells an ImportObserver how far it got,
// asks it whether to go on, and hands back an ImportResult that the caller
// turns into its own messages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::ensdf {

struct ImportOptions {
    std::vector<std::string> sources;  // files, or directories whose files are read (but *.md notes)
    std::string root;                  // root directory of the store
    bool sync = false;                 // flush the new tree to the disk before it replaces the old one
    bool replace = false;              // drop the nuclides the sources do not have
};

// Watches an import. Every call comes from the thread running the import.
class ImportObserver {
public:
    virtual ~ImportObserver() = default;
    // The number of source files to read, once they are known.
    virtual void started(std::size_t files) { (void)files; }
    // Source file `done` of `total` (counting from 1) has been read.
    virtual void file_read(std::size_t done, std::size_t total, const std::string& path, long datasets) {
        (void)done, (void)total, (void)path, (void)datasets;
    }
    // Asked before each file and before the new store is put in place; true
    // stops the import, which then removes what it built.
    virtual bool cancel_requested() { return false; }
};

enum class ImportOutcome {
    Done,       // the new store is in place
    Refused,    // input that cannot be imported; nothing changed
    IoFailed,   // a file could not be read or written; nothing changed
    Cancelled,  // stopped by the observer; nothing changed
    // The new store could not be put wholly in place (the links of an older
    // store could not all be replaced); it may already show the new tree.
    NotPublished,
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Done;
    std::string error;               // what failed ("" when done)
    std::vector<std::string> notes;  // things the user should know of a done import
    std::string root;                // the store's root directory as used
    long files = 0;                  // source files read
    long datasets = 0;               // data sets of nuclides
    long chain_datasets = 0;         // data sets of mass chains (comments, references)
    std::size_t nuclides = 0;        // nuclides of the sources
    std::uint64_t bytes = 0;         // bytes read
    long above_catalog = 0;          // nuclides in the tree above the catalog's last mass number
    long crowded = 0;                // nuclides left out of full catalog records
    double seconds = 0;

    bool ok() const { return outcome == ImportOutcome::Done; }
    // Whether the store is as it was before the import.
    bool unchanged() const { return outcome != ImportOutcome::Done && outcome != ImportOutcome::NotPublished; }
};

ImportResult import_ensdf(const ImportOptions& options, ImportObserver* observer = nullptr);

// The root's catalog, which the viewer opens as its local database.
std::string catalog_file_of(const std::string& root);

}  // namespace kestrova::ensdf
