/*
 * Builds one list entry per indexed data set: its nuclide, its title, and counts of its level and
 * gamma primary records. It also gives the text shown for an entry. Each data set's lines run from
 * its own offset to the next data set's offset. several_nuclides and first_adopted look only at
 * the index.
 */
#include "ensdf/dataset_entries.hpp"

#include <algorithm>

#include "ensdf/elements.hpp"

namespace kestrova::ensdf {

namespace {

// A primary record of `type` (column 8): blank columns 6 and 7.
bool primary(std::string_view line, char type) {
    // Checks columns 6, 7 and 8 (indices 5..7). Lines shorter than eight characters are never
    // counted.
    return line.size() >= 8 && line[5] == ' ' && line[6] == ' ' && line[7] == type;
}

}  // namespace

std::vector<DataSetEntry> dataset_entries(std::string_view text, const std::vector<DS>& index) {
    std::vector<DataSetEntry> out;
    out.reserve(index.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
        const DS& d = index[i];
        DataSetEntry e;
        e.title = d.dsid;
        if (d.Z >= 0 && !element_symbol(d.Z).empty())
            e.nuclide = std::to_string(d.A) + element_symbol(d.Z);
        else
            e.nuclide = "A=" + std::to_string(d.A);
        // The data set's lines: up to the next data set's block, or the end.
        const std::size_t begin = std::min<std::size_t>(d.offset, text.size());
        std::size_t end = text.size();
        // Clamping keeps end from falling before begin when a later offset is smaller or past the
        // text.
        if (i + 1 < index.size()) end = std::clamp<std::size_t>(index[i + 1].offset, begin, text.size());
        std::size_t p = begin;
        while (p < end) {
            // A CR LF pair yields an empty line between the two characters, and an empty line
            // matches no primary record.
            std::size_t eol = text.find_first_of("\r\n", p);
            if (eol == std::string_view::npos || eol > end) eol = end;
            const std::string_view line = text.substr(p, eol - p);
            if (primary(line, 'L')) ++e.levels;
            if (primary(line, 'G')) ++e.gammas;
            p = eol + 1;
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::string dataset_entry_text(const DataSetEntry& e) {
    std::string s = e.nuclide + ": " + e.title;
    // Example: "<nuclide>: <title> (1 level, 3 gammas)". With both counts at zero, the part in
    // parentheses is left out.
    if (e.levels > 0 || e.gammas > 0)
        s += " (" + std::to_string(e.levels) + (e.levels == 1 ? " level, " : " levels, ") + std::to_string(e.gammas) +
             (e.gammas == 1 ? " gamma)" : " gammas)");
    return s;
}

bool several_nuclides(const std::vector<DS>& index) {
    for (const DS& d : index)
        if (d.A != index.front().A || d.Z != index.front().Z) return true;
    return false;
}

int first_adopted(const std::vector<DS>& index) {
    for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i].dsid.rfind("ADOPTED LEVELS", 0) == 0) return static_cast<int>(i);
    // With no ADOPTED LEVELS data set the first one is chosen. -1 is returned only for an empty
    // index.
    return index.empty() ? -1 : 0;
}

}  // namespace kestrova::ensdf
