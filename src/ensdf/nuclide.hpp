#pragma once
// One nuclide of the chart, and the data sets of the nuclide the chart
// builder is working on.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"
#include "ensdf/store.hpp"

namespace kestrova::ensdf {

// The chart builder reads the nuclides one after the other through one list
// of data sets: the file of the nuclide being processed, its index, the
// current data set and the level and gamma marks of its selected band. Each
// Nuclide::Open replaces the list (and every data set parsed from it).
class NuclideDataSets {
public:
    // Messages go to `sink` (none: dropped).
    explicit NuclideDataSets(DiagnosticSink* sink = nullptr) : sink_(sink ? sink : &null_sink()) {}
    NuclideDataSets(const NuclideDataSets&) = delete;
    NuclideDataSets& operator=(const NuclideDataSets&) = delete;

    DiagnosticSink& sink() const { return *sink_; }
    void set_sink(DiagnosticSink* sink) { sink_ = sink ? sink : &null_sink(); }

    const std::string& path() const { return path_; }
    std::string_view text() const { return text_; }
    bool has_file() const { return has_file_; }

    int nDS() const { return static_cast<int>(ds_.size()); }
    const std::vector<DS>& datasets() const { return ds_; }

    // The data set made current by Nuclide::UpdateDS (null before), its index
    // (-1 before), and the result of the last Nuclide::UpdateBand.
    Ensdf* current() const { return current_; }
    int current_index() const { return current_index_; }
    int decay_type() const { return current_ ? current_->decay_type() : 0; }
    const SelectLevelFilter& filter() const { return filter_; }
    const LevelSelection& selection() const { return selection_; }

    // Drops the list and everything parsed from it.
    void Clear();

private:
    friend class Nuclide;

    DiagnosticSink* sink_;
    std::string path_;
    std::string text_;
    bool has_file_ = false;
    std::vector<DS> ds_;
    Ensdf* current_ = nullptr;
    int current_index_ = -1;
    SelectLevelFilter filter_;
    LevelSelection selection_;
};

class Nuclide {
public:
    static constexpr float kUndefined = 5.0e36f;

    // A nuclide (A, Z) with its element symbol (two characters at most) and,
    // when given, a first text line.
    Nuclide(int A, int Z, std::string_view symbol, std::string_view first_line = {});

    // Chart fields.
    float value = kUndefined;
    std::int32_t apar = 0, bpar = 0, epar = 0;  // alpha, beta, EC parent (A*1000 + Z)
    std::int32_t adau = 0, bdau = 0, edau = 0;  // alpha, beta, EC daughter
    std::int32_t N = 0;
    std::int32_t Z = 0;
    std::string symbol;              // at most two characters
    std::uint32_t decay_flags = 0;   // decay relations drawn on the chart
    std::vector<std::string> lines;  // text shown in the nuclide's box
    int colour = 15;
    std::array<std::int32_t, 3> offsets = {-1, -1, -1};  // records in the chart databases

    int A() const { return N + Z; }

    // Appends a text line, cut at the first NUL, carriage return or line
    // feed. 0.
    int addline(std::string_view text);

    // Reads the file of nuclide (A, Z) of database `kind` of the store into
    // the shared list (after dropping the previous one). 0 success; 1 the
    // file cannot be opened ("Failed to open ..."); 2 no path (no root
    // defined, or no such kind or element).
    int Open(NuclideDataSets& data, Store& store, int kind, int A, int Z) const;

    // Appends an entry to the shared list.
    static void AddDS(NuclideDataSets& data, DS ds);

    // Parses data set iDS of the shared list (once, quiet) and makes it
    // current. 0 success, 1 failure (with a message).
    int UpdateDS(NuclideDataSets& data, int iDS) const;

    // Selects band `band` of the current data set (0 whole data set, 1
    // yrast, k >= 2 band comment k - 1) into the shared marks. 0 success, 1
    // when no data set is current.
    int UpdateBand(NuclideDataSets& data, int band) const;
};

}  // namespace kestrova::ensdf
