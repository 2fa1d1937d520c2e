// Tables: build + layout + first paint within one frame (16 ms), one sort
// within 2 ms, text export of every level table of the distribution at
// 50 MB/s or more; beside them the reader's parse time of the same data sets.
//
//   Arg 0: ensdf.152 "151EU(N,G) E=TH: SECONDARY G'S" gamma table (2645 gammas)
//   Arg 1: ensdf.038 38AR "ADOPTED LEVELS, GAMMAS" gamma table (1938 gammas)
//   Arg 2: ensdf.038 38AR "ADOPTED LEVELS, GAMMAS" level table (677 levels)
//
// The first paint draws what a 900 x 700 window shows, on the recording
// surface, and with KESTROVA_BENCH_QT also on a QImage through the Qt
// surface.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ensdf/dataset_index.hpp"
#include "gfx/recording_canvas.hpp"
#include "table/table_layout.hpp"
#include "table/table_model.hpp"

#ifdef KESTROVA_BENCH_QT
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "gfx/qt/qt_canvas.hpp"
#endif

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

using bench::distribution;

struct Case {
    const char* file;
    const char* dsid;
    const char* nucid;
    table::Mode mode;
};
const Case kCases[] = {
    {"ensdf.152", "151EU(N,G) E=TH: SECONDARY G'S", "152EU", table::Mode::Gamma},
    {"ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR", table::Mode::Gamma},
    {"ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR", table::Mode::Level},
};

using Loaded = bench::LoadedDataSet;

const Loaded* dataset(int which) {
    const Case& c = kCases[which];
    return bench::dataset(c.file, c.dsid, c.nucid);
}

void build_layout_paint(gfx::Canvas& canvas, const Loaded& d, table::Mode mode) {
    table::TableModel model(d.e.get(), nullptr, false);
    model.select(mode);
    table::TableLayout layout;
    table::TableGeometry geometry;
    layout.layout(canvas, model, geometry);
    layout.paint(canvas, model, gfx::Rect{0, 0, 900, 700}, 0, 0);
    layout.paint_header(canvas, model, 0, 0);
}

void BuildLayoutFirstPaint(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const Loaded* d = dataset(which);
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    for (auto _ : state) {
        gfx::RecordingCanvas canvas;
        build_layout_paint(canvas, *d, kCases[which].mode);
        benchmark::DoNotOptimize(canvas.records().size());
    }
    state.SetLabel(d->e->nucid() + " " + d->e->dsid() + " " + std::string(table::mode_name(kCases[which].mode)));
}

void Sort(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const Loaded* d = dataset(which);
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    table::TableModel model(d->e.get(), nullptr, false);
    model.select(kCases[which].mode);
    const int key = kCases[which].mode == table::Mode::Gamma ? 7 : 4;  // RI, spin-parity
    for (auto _ : state) {
        model.sort(key);
        benchmark::DoNotOptimize(model.order().data());
    }
}

// The reader's parse of the same data set, for comparison.
void Parse(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const Loaded* d = dataset(which);
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    for (auto _ : state) {
        auto e = ensdf::parse_dataset(d->text, d->index, d->ds, true, nullptr);
        benchmark::DoNotOptimize(e.get());
    }
}

// Every level table of the distribution, exported as text (data sets parsed
// once beforehand; the figure is bytes of output per second).
void ExportAllLevelTables(benchmark::State& state) {
    static std::vector<std::unique_ptr<Loaded>> all;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        std::vector<fs::path> files;
        if (fs::exists(distribution()))
            for (const auto& f : fs::directory_iterator(distribution())) files.push_back(f.path());
        for (const auto& f : files) {
            Loaded file;
            std::string error;
            if (!ensdf::read_file(f.string(), file.text, error)) continue;
            file.index = ensdf::scan_datasets(file.text);
            for (std::size_t i = 0; i < file.index.size(); ++i) {
                auto l = std::make_unique<Loaded>();
                l->e = ensdf::parse_dataset(file.text, file.index, i, true, nullptr);
                if (l->e) all.push_back(std::move(l));
            }
        }
    }
    if (all.empty()) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    std::vector<std::unique_ptr<table::TableModel>> models;
    for (const auto& l : all) models.push_back(std::make_unique<table::TableModel>(l->e.get(), nullptr, false));
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& m : models) {
            const std::string t = m->export_text();
            bytes += t.size();
            benchmark::DoNotOptimize(t.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["data_sets"] = static_cast<double>(models.size());
}

#ifdef KESTROVA_BENCH_QT
void BuildLayoutFirstPaintQImage(benchmark::State& state) {
    bench::application();
    const int which = static_cast<int>(state.range(0));
    const Loaded* d = dataset(which);
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    QImage image(900, 700, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        gfx::QtCanvas canvas(painter);
        build_layout_paint(canvas, *d, kCases[which].mode);
    }
}
BENCHMARK(BuildLayoutFirstPaintQImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BuildLayoutFirstPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Sort)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Parse)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportAllLevelTables)->Unit(benchmark::kMillisecond)->Iterations(3);
