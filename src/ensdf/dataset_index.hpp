#pragma once
// The data sets of one file: scanning a file into index entries.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "ensdf/ensdf.hpp"

namespace kestrova::ensdf {

// Index entry of one data set of a file.
struct DS {
    std::string dsid;  // identification record columns 10-39, trimmed
    int A = 0;
    int Z = -1;
    std::string symbol;            // two characters: column 4 and column 5 in lower case
    char letter = ' ';             // column 9 ("*" stored as a blank)
    std::uint64_t offset = 0;      // start of the block holding the identification record
    long line = 1;                 // line number of that position, counted from 1
    std::unique_ptr<Ensdf> ensdf;  // parsed on first use
    int uses = 0;                  // views holding the parsed data set
};

// One block of a file as the scan walks it: the lines from a block start up
// to and including the all-blank line that ends it (or the end of the text).
// A block holds the data sets of one identification record, or of several in
// the packed layout; blocks of anything else (a mass chain's COMMENTS and
// REFERENCES data sets, stray blank lines) hold none.
struct Block {
    std::uint64_t begin = 0;   // first byte (documentation records included)
    std::uint64_t end = 0;     // one past the end line and its line end, or the text size
    bool ended = false;        // an all-blank end line is part of the block
    std::size_t first_ds = 0;  // its entries in the scan's list
    std::size_t n_ds = 0;
};

// Scans a file's text into index entries, one per identification record of a
// nuclide (A > 0 and a known element).
std::vector<DS> scan_datasets(std::string_view text);

// The same scan, also listing every block of the text in order (they cover
// the text without gaps).
std::vector<DS> scan_datasets(std::string_view text, std::vector<Block>& blocks);

// Separation energies from the Q record of the data set that starts at
// `offset` (an adopted data set), when given there as numbers.
SeparationEnergies separation_energies_at(std::string_view text, std::uint64_t offset);

// Separation energies for data set `index` of a file: from the file's
// ADOPTED LEVELS data set of the same nuclide.
SeparationEnergies adopted_separation_energies(std::string_view text, const std::vector<DS>& index, std::size_t ds);

// The separation energies of every entry of a file, each nuclide's adopted
// data set read once.
std::vector<SeparationEnergies> separation_table(std::string_view text, const std::vector<DS>& index);

// Parses one data set of a file's text with the given separation energies.
std::unique_ptr<Ensdf> parse_dataset(std::string_view text, const DS& ds, const SeparationEnergies& separation,
                                     bool quiet, DiagnosticSink* sink);

// Parses data set `ds` of a file's text, with the file's separation energies.
std::unique_ptr<Ensdf> parse_dataset(std::string_view text, const std::vector<DS>& index, std::size_t ds, bool quiet,
                                     DiagnosticSink* sink);

// Reads a whole data file (common::read_file, at most 1 GiB). False, with a
// message in `error`, when it cannot be read.
bool read_file(const std::string& path, std::string& content, std::string& error);

}  // namespace kestrova::ensdf
