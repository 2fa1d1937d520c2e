#pragma once
// What the benchmarks share: the distribution's files, one data set of a file
// loaded once per process, and the Qt application the drawing benchmarks need.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"

#ifdef KESTROVA_BENCH_QT
#include <QGuiApplication>
#endif

namespace kestrova::bench {

// The folder of the 2023-11 distribution beside the checkout.
inline std::filesystem::path distribution() {
    return std::filesystem::path(KESTROVA_SOURCE_DIR) / ".." / "shared" / "data" / "ensdf" / "nndc-2023-11";
}

struct LoadedDataSet {
    std::string text;
    std::vector<ensdf::DS> index;
    std::size_t ds = 0;
    std::unique_ptr<ensdf::Ensdf> e;
};

// The data set of distribution file `file` with the given DSID whose NUCID
// holds `nucid`, read and parsed on first use and kept for the process; null
// when the shared data are absent or hold no such data set.
inline const LoadedDataSet* dataset(const std::string& file, const std::string& dsid, const std::string& nucid) {
    struct Entry {
        std::string key;
        std::unique_ptr<LoadedDataSet> data;  // null: not found
    };
    static std::vector<Entry> cache;
    const std::string key = file + "|" + dsid + "|" + nucid;
    for (const Entry& entry : cache)
        if (entry.key == key) return entry.data.get();
    auto l = std::make_unique<LoadedDataSet>();
    std::string error;
    if (ensdf::read_file((distribution() / file).string(), l->text, error)) {
        l->index = ensdf::scan_datasets(l->text);
        for (std::size_t i = 0; i < l->index.size() && !l->e; ++i) {
            if (l->index[i].dsid != dsid) continue;
            auto e = ensdf::parse_dataset(l->text, l->index, i, true, nullptr);
            if (e && e->nucid().find(nucid) != std::string::npos) {
                l->e = std::move(e);
                l->ds = i;
            }
        }
    }
    if (!l->e) l.reset();
    cache.push_back({key, std::move(l)});
    return cache.back().data.get();
}

#ifdef KESTROVA_BENCH_QT
// One application object per process, on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
inline QGuiApplication& application() {
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "kestrova_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}
#endif

}  // namespace kestrova::bench
