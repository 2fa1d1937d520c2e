#pragma once
// The data of a level document: one .enx or plain ENSDF file, the index of
// its data sets, and the data sets parsed so far, shared by the views that
// show them.

#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "ensdf/dataset_index.hpp"

namespace kestrova::ensdf {

class LevelDocument {
public:
    // Messages go to `sink` (none: dropped).
    explicit LevelDocument(DiagnosticSink* sink = nullptr) : sink_(sink ? sink : &null_sink()) {}
    LevelDocument(const LevelDocument&) = delete;
    LevelDocument& operator=(const LevelDocument&) = delete;

    // Reads the file and indexes its data sets. True when at least one data
    // set was found. A missing file reports "file doesn't exist"; a file
    // without data sets "This data set does not contain levels or gammas.";
    // a file that exists but cannot be read fails without a message (see
    // error()). A failed Open leaves the document closed and empty.
    bool Open(const std::string& path);

    bool is_open() const { return open_; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    std::string_view text() const { return text_; }

    int nDS() const { return static_cast<int>(ds_.size()); }
    const std::vector<DS>& datasets() const { return ds_; }
    // Entry iDS; iDS must lie in 0..nDS()-1.
    DS& ds(int iDS) { return ds_[static_cast<std::size_t>(iDS)]; }
    const DS& ds(int iDS) const { return ds_[static_cast<std::size_t>(iDS)]; }

    // Appends an entry.
    void AddDS(DS ds) { ds_.push_back(std::move(ds)); }

    // The first data set whose identification equals `name` over
    // min(length of name, 64) characters; 0 when none, -1 for an empty name.
    int Find(std::string_view name) const;

    // Data set iDS parsed (on first use, with the quiet flag clear) and
    // cached; null, after "ERROR: ensdf=0", when it cannot be.
    Ensdf* Parse(int iDS);
    // The cached parse of iDS, or null.
    Ensdf* parsed(int iDS) const;

    // A view takes the parsed data set iDS: its use count grows by one.
    // False when iDS is not parsed.
    bool UseDS(int iDS);
    // A view lets it go: the use count drops by one; at zero or below the
    // parsed data set is deleted.
    void ClearDS(int iDS);
    // How many views hold the parsed data set iDS (0 when none or not parsed).
    int use_count(int iDS) const { return valid(iDS) ? ds_[static_cast<std::size_t>(iDS)].uses : 0; }

private:
    bool valid(int iDS) const { return iDS >= 0 && iDS < nDS(); }

    DiagnosticSink* sink_;
    std::string path_;
    std::string text_;
    std::string error_;
    std::vector<DS> ds_;
    bool open_ = false;
};

// The first entry whose identification equals `name` over min(length of
// name, 64) characters: its index, 0 when none, -1 for an empty name.
int find_dataset(const std::vector<DS>& index, std::string_view name);

}  // namespace kestrova::ensdf
