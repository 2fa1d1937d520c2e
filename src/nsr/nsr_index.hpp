#pragma once
// Builds a directory of local reference files: the yearly reference files
// with their keynumber dictionaries ("NSR1988.REF", "NSR1988.DIC", four-digit
// years), from the REFERENCES data sets of ENSDF files and from records of
// the NSR exchange format; from exchange records also the author list and
// its dictionary ("authors.lis", "authors.dic").

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nsr/reference_file.hpp"

namespace kestrova::nsr {

class IndexBuilder {
public:
    // Takes the R records of the REFERENCES data sets of an ENSDF text, and
    // the keynumbers the other data sets cite (in comments, documentation,
    // history and the identification record). A cited key that no REFERENCES
    // data set lists still gets an entry: its keynumber, with the nuclides
    // that cite it as selectors. Returns the number of R records read.
    std::size_t add_ensdf(std::string_view text);
    // Takes the records of an exchange-format text (lines of 80 characters
    // with "&" after them; a record begins with "<KEYNO   >"). An exchange
    // record replaces what the ENSDF files said of the same key. Returns the
    // number of records read.
    std::size_t add_exchange(std::string_view text);

    std::size_t size() const { return records_.size(); }
    std::size_t authors() const { return authors_.size(); }

    struct Summary {
        std::size_t years = 0, entries = 0, authors = 0;
        std::size_t without_reference = 0;  // cited keys no REFERENCES data set lists
    };
    // Writes the files into `dir` (created when missing), each beside its
    // place and then renamed; false with `error` on any failure.
    bool write(const std::string& dir, Summary& summary, std::string& error) const;

private:
    void put(RefRecord r, bool from_exchange);
    void cite(std::string_view key, std::string_view nucid);

    struct Stored {
        RefRecord record;
        bool from_exchange = false;
    };
    // Keyed by the eight-character key, tail upper case.
    std::unordered_map<std::string, Stored> records_;
    std::map<std::string, std::vector<std::string>> authors_;  // name -> keys
    // Cited keys without a record yet, with their citing nuclides.
    std::unordered_map<std::string, std::vector<std::string>> cited_;
};

}  // namespace kestrova::nsr
