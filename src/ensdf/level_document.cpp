/*
 * Holds one file's text and its data-set index, parses data sets on demand, and keeps each parse
 * alive while views hold it. Parse only builds a parse after a successful Open, and it caches the
 * result in the entry. UseDS and ClearDS then raise and lower the entry's use count, which decides
 * when that parse is deleted.
 */
#include "ensdf/level_document.hpp"

#include <sys/stat.h>

namespace kestrova::ensdf {

int find_dataset(const std::vector<DS>& index, std::string_view name) {
    if (name.empty()) return -1;
    // Names are compared over at most 64 characters, so a 70-character name matches any
    // identification that starts with its first 64.
    const std::size_t n = name.size() < 64 ? name.size() : 64;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const std::string& id = index[i].dsid;
        if (id.size() >= n && id.compare(0, n, name.data(), n) == 0) return static_cast<int>(i);
    }
    return 0;
}

bool LevelDocument::Open(const std::string& path) {
    open_ = false;
    ds_.clear();
    text_.clear();
    error_.clear();
    path_ = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error_ = "file doesn't exist";
        sink_->report("TLevelDocument::Open", "file doesn't exist");
        return false;
    }
    if (!read_file(path, text_, error_)) return false;  // the input stream cannot be opened: no message
    ds_ = scan_datasets(text_);
    if (ds_.empty()) {
        text_.clear();
        error_ = "no data set";
        sink_->report("No level or gamma data", "This data set does not contain levels or gammas.",
                      Severity::Information);
        return false;
    }
    open_ = true;
    return true;
}

int LevelDocument::Find(std::string_view name) const { return find_dataset(ds_, name); }

Ensdf* LevelDocument::parsed(int iDS) const {
    return valid(iDS) ? ds_[static_cast<std::size_t>(iDS)].ensdf.get() : nullptr;
}

Ensdf* LevelDocument::Parse(int iDS) {
    if (valid(iDS)) {
        DS& d = ds_[static_cast<std::size_t>(iDS)];
        // Each entry is parsed once, and the result stays in the entry until ClearDS deletes it. A
        // closed document never parses.
        if (!d.ensdf && open_) {
            MessageDigest digest(*sink_, "data set \"" + d.dsid + "\"");
            d.ensdf = parse_dataset(text_, ds_, static_cast<std::size_t>(iDS), false, &digest);
        }
        if (d.ensdf) return d.ensdf.get();
    }
    sink_->report("TCommonView::UpdateDS", "ERROR: ensdf=0");
    return nullptr;
}

bool LevelDocument::UseDS(int iDS) {
    if (!parsed(iDS)) return false;
    ++ds_[static_cast<std::size_t>(iDS)].uses;
    return true;
}

void LevelDocument::ClearDS(int iDS) {
    if (!valid(iDS)) return;
    DS& d = ds_[static_cast<std::size_t>(iDS)];
    if (!d.ensdf) return;
    // A parse that no view took with UseDS has a count of 0. One ClearDS takes it to -1, which is
    // clamped back to 0 as the parse is deleted.
    if (--d.uses <= 0) {
        d.uses = 0;
        d.ensdf.reset();
    }
}

}  // namespace kestrova::ensdf
