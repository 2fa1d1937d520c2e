/*
 * Test data sets come from two sources: hand-written cards and files of the shared distribution.
 * DataSet keeps a list of 80-column cards, starting with an identification card, and each builder
 * call appends one card and returns the builder for chaining. build() joins the cards with
 * newlines and parses the text. load_dataset reads a distribution file, indexes its data sets and
 * parses the first one whose DSID matches exactly and whose NUCID contains the given text. It
 * returns null when the file is missing, unreadable or has no such data set, and callers skip the
 * test on null.
 */
#pragma once
// Small data sets for level scheme tests, written card by card, and the
// real files they are checked against.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"
#include "test_support.hpp"

namespace kestrova::levelscheme::test {

using kestrova::test::card;

// A data set written record by record.
class DataSet {
public:
    explicit DataSet(std::string dsid, std::string nucid = " 60NI") : nucid_(std::move(nucid)) {
        // Identification card: NUCID from column 1, DSID from column 10.
        cards_.push_back(card({{1, nucid_}, {10, dsid}}));
    }
    DataSet& level(const std::string& E, const std::string& J = "", const std::string& T = "", char flag = ' ',
                   bool questionable = false, const std::string& DT = "") {
        // Columns are 1-based: record type L in column 8, energy at 10, spin at 22, half-life at
        // 40 and its uncertainty at 50, flag at 77, and a question mark at 80 for an uncertain
        // level.
        cards_.push_back(card({{1, nucid_},
                               {8, "L"},
                               {10, E},
                               {22, J},
                               {40, T},
                               {50, DT},
                               {77, std::string(1, flag)},
                               {80, questionable ? "?" : " "}}));
        return *this;
    }
    DataSet& gamma(const std::string& E, bool questionable = false) {
        cards_.push_back(card({{1, nucid_}, {8, "G"}, {10, E}, {80, questionable ? "?" : " "}}));
        return *this;
    }
    DataSet& band(char flag, const std::string& title) {
        cards_.push_back(card({{1, nucid_}, {7, "C"}, {8, "L"}, {10, "BAND(" + std::string(1, flag) + ")$" + title}}));
        return *this;
    }
    // Any record, columns given.
    DataSet& record(std::initializer_list<std::pair<int, std::string>> pieces) {
        std::vector<std::pair<int, std::string>> p(pieces);
        // NUCID goes first, so a caller's piece at column 1 overwrites it. Text past column 80 is
        // dropped; {10, "1332.5"} fills indices 9 to 14.
        p.insert(p.begin(), {1, nucid_});
        std::string line(80, ' ');
        for (const auto& [col, text] : p)
            for (std::size_t i = 0; i < text.size() && col - 1 + i < 80; ++i) line[col - 1 + i] = text[i];
        cards_.push_back(line);
        return *this;
    }
    std::string text() const {
        std::string out;
        for (const auto& c : cards_) out += c + "\n";
        return out;
    }
    std::unique_ptr<ensdf::Ensdf> build() const { return ensdf::read_ensdf(text(), ' '); }

private:
    std::string nucid_;
    std::vector<std::string> cards_;
};

// A data set of a file of the shared distribution; null (the test skips)
// when the data are absent.
struct RealDataSet {
    std::string text;
    std::vector<ensdf::DS> index;
    std::unique_ptr<ensdf::Ensdf> ensdf;
};

inline std::filesystem::path distribution_file(const std::string& name) {
    return kestrova::test::shared_data() / "ensdf" / "nndc-2023-11" / name;
}

// The data set of `file` whose DSID (and NUCID, when given) match.
inline std::unique_ptr<RealDataSet> load_dataset(const std::string& file, const std::string& dsid,
                                                 const std::string& nucid = "") {
    const auto path = distribution_file(file);
    if (!std::filesystem::exists(path)) return nullptr;
    auto r = std::make_unique<RealDataSet>();
    std::string error;
    if (!ensdf::read_file(path.string(), r->text, error)) return nullptr;
    r->index = ensdf::scan_datasets(r->text);
    for (std::size_t i = 0; i < r->index.size(); ++i) {
        if (r->index[i].dsid != dsid) continue;
        // A data set that fails to parse is passed over and the search goes on.
        auto e = ensdf::parse_dataset(r->text, r->index, i, true, nullptr);
        if (!e) continue;
        // Substring test, so "60NI" matches the padded " 60NI".
        if (!nucid.empty() && e->nucid().find(nucid) == std::string::npos) continue;
        r->ensdf = std::move(e);
        return r;
    }
    return nullptr;
}

}  // namespace kestrova::levelscheme::test
