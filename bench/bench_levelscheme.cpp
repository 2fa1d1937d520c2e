// Level scheme: layout plus a full drawing of the largest data sets of the
// distribution, target one frame (16 ms).
//
//   ensdf.152 "151EU(N,G) E=TH: SECONDARY G'S" (152Eu): 94 levels and 2645
//     gammas, the most records of any data set of the distribution;
//   ensdf.038 "ADOPTED LEVELS, GAMMAS" (38Ar): 677 levels and 1938 gammas,
//     the largest level scheme with gammas.
//
// Each is laid out as a new view does (selection, automatic scale, level
// placement, gamma layers, extent) and drawn whole with every gamma layer
// shown, on the recording surface; "Window" draws what a 900 x 700 window
// shows. Built with KESTROVA_BENCH_QT (kestrova_bench linked to
// kestrova_qt), the same drawing also goes onto a QImage through the Qt
// surface.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <filesystem>
#include <memory>
#include <string>

#include "ensdf/dataset_index.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"

#ifdef KESTROVA_BENCH_QT
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "gfx/qt/qt_canvas.hpp"
#endif

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

using Loaded = bench::LoadedDataSet;

const Loaded* largest(int which) {
    return which == 0 ? bench::dataset("ensdf.152", "151EU(N,G) E=TH: SECONDARY G'S", "152EU")
                      : bench::dataset("ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR");
}

// A new view laid out for a 900 x 700 window, every gamma layer shown;
// with `whole`, grown to the whole drawing.
void lay_out(levelscheme::LevelScheme& s, gfx::Canvas& canvas, bool whole, int& w, int& h) {
    s.set_client_size(900, 700);
    s.prepare(canvas);
    s.show_all_gammas();
    w = 900;
    h = 700;
    if (whole) {
        w = s.layout().content_width();
        h = s.layout().content_height + 1;
        s.set_client_size(w, h);
        s.prepare(canvas);
    }
}

void LayoutAndFullPaint(benchmark::State& state) {
    const Loaded* d = largest(static_cast<int>(state.range(0)));
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    gfx::RecordingCanvas canvas;
    std::size_t records = 0;
    for (auto _ : state) {
        canvas.clear();
        levelscheme::LevelScheme s(d->e.get(), {}, nullptr);
        int w = 0, h = 0;
        lay_out(s, canvas, true, w, h);
        s.paint(canvas, {0, 0, static_cast<double>(w), static_cast<double>(h)});
        records = canvas.records().size();
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetLabel(d->e->nucid() + " " + d->e->dsid());
}

void LayoutOnly(benchmark::State& state) {
    const Loaded* d = largest(static_cast<int>(state.range(0)));
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    gfx::RecordingCanvas canvas;
    for (auto _ : state) {
        levelscheme::LevelScheme s(d->e.get(), {}, nullptr);
        int w = 0, h = 0;
        lay_out(s, canvas, true, w, h);
        benchmark::DoNotOptimize(s.layout().ymax);
    }
}

// What one repaint of a window costs: the bottom of the scheme in view.
void WindowPaint(benchmark::State& state) {
    const Loaded* d = largest(static_cast<int>(state.range(0)));
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    gfx::RecordingCanvas canvas;
    levelscheme::LevelScheme s(d->e.get(), {}, nullptr);
    int w = 0, h = 0;
    lay_out(s, canvas, false, w, h);
    for (auto _ : state) {
        canvas.clear();
        s.paint(canvas, {0, 0, 900, 700});
        benchmark::DoNotOptimize(canvas.records().size());
    }
}

#ifdef KESTROVA_BENCH_QT
void LayoutAndFullPaintQImage(benchmark::State& state) {
    bench::application();
    const Loaded* d = largest(static_cast<int>(state.range(0)));
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter probe_painter(&probe);
    gfx::QtCanvas measure(probe_painter);
    levelscheme::LevelScheme first(d->e.get(), {}, nullptr);
    int w = 0, h = 0;
    lay_out(first, measure, true, w, h);
    QImage image(w, h, QImage::Format_RGB32);
    for (auto _ : state) {
        levelscheme::LevelScheme s(d->e.get(), {}, nullptr);
        lay_out(s, measure, true, w, h);
        QPainter painter(&image);
        painter.fillRect(0, 0, w, h, Qt::white);
        gfx::QtCanvas canvas(painter);
        s.paint(canvas, {0, 0, static_cast<double>(w), static_cast<double>(h)});
    }
    state.SetLabel(std::to_string(w) + " x " + std::to_string(h));
}

void WindowPaintQImage(benchmark::State& state) {
    bench::application();
    const Loaded* d = largest(static_cast<int>(state.range(0)));
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    QImage image(900, 700, QImage::Format_RGB32);
    QPainter painter(&image);
    gfx::QtCanvas canvas(painter);
    levelscheme::LevelScheme s(d->e.get(), {}, nullptr);
    int w = 0, h = 0;
    lay_out(s, canvas, false, w, h);
    for (auto _ : state) {
        painter.fillRect(0, 0, 900, 700, Qt::white);
        s.paint(canvas, {0, 0, 900, 700});
    }
}
#endif

}  // namespace

BENCHMARK(LayoutAndFullPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#ifdef KESTROVA_BENCH_QT
BENCHMARK(LayoutAndFullPaintQImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowPaintQImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif
