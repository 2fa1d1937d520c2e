#pragma once
// What the data-set dialog lists of a file's data sets: each one's nuclide,
// title and numbers of level and gamma records, counted in the text without
// parsing the data set.

#include <string>
#include <string_view>
#include <vector>

#include "ensdf/dataset_index.hpp"

namespace kestrova::ensdf {

struct DataSetEntry {
    std::string nuclide;  // "60Ni"; "A=60" for a mass chain's own data sets
    std::string title;    // the DSID as written
    int levels = 0;       // level records (L) of the data set
    int gammas = 0;       // gamma records (G)
};

// One entry per data set of `index`, whose offsets point into `text`.
std::vector<DataSetEntry> dataset_entries(std::string_view text, const std::vector<DS>& index);

// "60Ni: ADOPTED LEVELS, GAMMAS (374 levels, 532 gammas)"; the title as
// written (marked up), the counts left out when both are 0.
std::string dataset_entry_text(const DataSetEntry& e);

// Whether the data sets belong to more than one nuclide (a mass chain).
bool several_nuclides(const std::vector<DS>& index);

// The first ADOPTED LEVELS data set, else 0 (none: -1).
int first_adopted(const std::vector<DS>& index);

}  // namespace kestrova::ensdf
