/*
 * Loads one nuclide's file into a shared NuclideDataSets, parses a chosen data set, and selects a
 * band of it. The calls must come in the order Open, UpdateDS, UpdateBand, since each needs the
 * state the one before left. Nuclide itself holds only chart fields and box text, and all data-set
 * state lives in the list passed in.
 */
#include "ensdf/nuclide.hpp"

#include <cstdio>

namespace kestrova::ensdf {

namespace {

std::string format(const char* fmt, auto... args) {
    // The first call only measures the output, and a negative result yields an empty string. The
    // second call writes into the string's own buffer; size plus one leaves room for the
    // terminator.
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

}  // namespace

void NuclideDataSets::Clear() {
    current_ = nullptr;
    current_index_ = -1;
    filter_ = SelectLevelFilter();
    selection_ = LevelSelection();
    ds_.clear();
    text_.clear();
    path_.clear();
    has_file_ = false;
}

Nuclide::Nuclide(int A, int Z_, std::string_view sym, std::string_view first_line)
    : N(A - Z_), Z(Z_), symbol(sym.substr(0, 2)) {
    // A NUL within the first two characters ends the symbol, so a one-letter symbol followed by
    // NUL keeps one character.
    if (const auto nul = symbol.find('\0'); nul != std::string::npos) symbol.resize(nul);
    if (!first_line.empty()) addline(first_line);
}

int Nuclide::addline(std::string_view text) {
    // The set is built with an explicit length of 3 so the NUL belongs to it. A plain literal
    // would end at that NUL.
    const std::size_t end = text.find_first_of(std::string_view("\0\r\n", 3));
    lines.emplace_back(end == std::string_view::npos ? text : text.substr(0, end));
    return 0;
}

int Nuclide::Open(NuclideDataSets& data, Store& store, int kind, int A, int Z_) const {
    // Clear runs first, so every early return leaves an empty list with no current data set.
    data.Clear();
    if (!store.require_root(data.sink())) return 2;
    const std::string path = store.path(kind, A, Z_);
    if (path.empty()) return 2;
    data.path_ = path;
    std::string error;
    if (!read_file(path, data.text_, error)) {
        data.sink().report("Kestrova", format("Failed to open \"%s\"\nFunction: Nuclide::Open()", path.c_str()));
        return 1;
    }
    data.has_file_ = true;
    data.ds_ = scan_datasets(data.text_);
    return 0;
}

void Nuclide::AddDS(NuclideDataSets& data, DS ds) { data.ds_.push_back(std::move(ds)); }

int Nuclide::UpdateDS(NuclideDataSets& data, int iDS) const {
    data.current_ = nullptr;
    data.current_index_ = -1;
    const int a = A();
    if (!data.has_file_) {
        data.sink().report("Nuclide::UpdateDS()",
                           format("ERROR: Can't open input file iDS=%d %d%s", iDS, a, symbol.c_str()));
        return 1;
    }
    if (iDS >= 0 && iDS < data.nDS()) {
        DS& d = data.ds_[static_cast<std::size_t>(iDS)];
        if (!d.ensdf) {
            MessageDigest digest(data.sink(), "data set \"" + d.dsid + "\"");
            // The parse is quiet and cached in the entry, so a later UpdateDS of the same iDS
            // reuses it without parsing again.
            d.ensdf = parse_dataset(data.text_, data.ds_, static_cast<std::size_t>(iDS), true, &digest);
        }
        if (d.ensdf) {
            data.current_ = d.ensdf.get();
            data.current_index_ = iDS;
            return 0;
        }
    }
    data.sink().report("Nuclide::UpdateDS()", format("ERROR: Can'r create Ensdf iDS=%d %d%s", iDS, a, symbol.c_str()));
    return 1;
}

int Nuclide::UpdateBand(NuclideDataSets& data, int band) const {
    if (!data.current_) {
        data.sink().report("Nuclide::UpdateBand()", format("ERROR ensdf==0 ib=%d, %d%s", band, A(), symbol.c_str()));
        return 1;
    }
    data.selection_ = data.current_->SelectBand(band, data.filter_, &data.sink());
    return 0;
}

}  // namespace kestrova::ensdf
