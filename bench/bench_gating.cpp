// Gamma gating on the largest schemes of the distribution: a coincidence
// walk with every gamma as a gate (target 5 ms) and a gamma hit test
// (target 0.1 ms); a band column swapped and drawn again (target 16 ms).
//
//   ensdf.038 "ADOPTED LEVELS, GAMMAS" (38Ar): 677 levels, 1938 gammas;
//   ensdf.152 "151EU(N,G) E=TH: SECONDARY G'S" (152Eu): 2645 gammas.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <filesystem>
#include <memory>
#include <string>

#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/band_drag.hpp"
#include "levelscheme/gating.hpp"
#include "levelscheme/hit_test.hpp"
#include "levelscheme/level_scheme.hpp"

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

struct Loaded {
    std::string text;
    std::unique_ptr<ensdf::Ensdf> e;
};

std::unique_ptr<Loaded> load(const std::string& file, const std::string& dsid, const std::string& nucid) {
    const fs::path path = bench::distribution() / file;
    auto l = std::make_unique<Loaded>();
    std::string error;
    if (!ensdf::read_file(path.string(), l->text, error)) return nullptr;
    const auto index = ensdf::scan_datasets(l->text);
    for (std::size_t i = 0; i < index.size() && !l->e; ++i) {
        if (index[i].dsid != dsid) continue;
        auto e = ensdf::parse_dataset(l->text, index, i, true, nullptr);
        if (e && e->nucid().find(nucid) != std::string::npos) l->e = std::move(e);
    }
    return l->e ? std::move(l) : nullptr;
}

void walk(benchmark::State& state, const char* file, const char* dsid, const char* nucid, int mode) {
    auto l = load(file, dsid, nucid);
    if (!l) {
        state.SkipWithError("the shared data are absent");
        return;
    }
    levelscheme::SchemeLayout L;
    L.set_dataset(l->e.get());
    ensdf::LevelSelection sel = l->e->SelectLevels(nullptr);
    L.level_flags = std::move(sel.level_marks);
    L.gamma_flags = std::move(sel.gamma_marks);
    levelscheme::Gating G;
    G.attach(&L);
    for (auto _ : state) {
        state.PauseTiming();
        G.set_normal();
        state.ResumeTiming();
        G.calc_coincidence(1.0, mode);  // every shown gamma a gate
        benchmark::DoNotOptimize(G.selected());
    }
    state.counters["gammas"] = l->e->nGamma();
}

void BM_CoincidenceWalk_Ar38_Or(benchmark::State& s) {
    walk(s, "ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR", levelscheme::CoinOr);
}
void BM_CoincidenceWalk_Ar38_And(benchmark::State& s) {
    walk(s, "ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR", levelscheme::CoinAnd);
}
void BM_CoincidenceWalk_Eu151ng_Or(benchmark::State& s) {
    walk(s, "ensdf.152", "151EU(N,G) E=TH: SECONDARY G'S", "152EU", levelscheme::CoinOr);
}
void BM_CoincidenceWalk_Eu151ng_And(benchmark::State& s) {
    walk(s, "ensdf.152", "151EU(N,G) E=TH: SECONDARY G'S", "152EU", levelscheme::CoinAnd);
}

// A hit test at the top of the drawing, where the search walks every level.
void BM_GammaHitTest_Ar38(benchmark::State& state) {
    auto l = load("ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR");
    if (!l) {
        state.SkipWithError("the shared data are absent");
        return;
    }
    levelscheme::LevelScheme s(l->e.get(), {}, nullptr);
    gfx::RecordingCanvas canvas;
    s.set_client_size(900, 700);
    s.prepare(canvas);
    s.set_layer(-1);
    const auto& L = s.layout();
    const gfx::Point p{(L.col.x3 + L.col.x4) / 2.0 + 1, static_cast<double>(L.y0 - L.ymax)};
    for (auto _ : state) benchmark::DoNotOptimize(levelscheme::hit_gamma(L, p));
}

// A band column of 156Dy's band mode (bands A to E) dragged past its
// neighbour: the swap, the new layout and the drawing of a 900 x 700
// window (target one frame, 16 ms).
void BM_BandSwapRepaint_Dy156(benchmark::State& state) {
    auto l = load("ensdf.156", "ADOPTED LEVELS, GAMMAS", "156DY");
    if (!l) {
        state.SkipWithError("the shared data are absent");
        return;
    }
    levelscheme::LevelScheme s(l->e.get(), ensdf::band_filter("ABCDE"), nullptr);
    gfx::RecordingCanvas canvas;
    s.set_client_size(900, 700);
    s.prepare(canvas);
    auto& L = s.layout();
    for (auto _ : state) {
        const int dx = L.bands[2].x0 - L.bands[1].x0 + 5;
        levelscheme::switch_band_order(L, 1, dx, canvas);
        s.bands_rearranged();
        s.prepare(canvas);
        canvas.clear();
        s.paint(canvas, {0, 0, 900, 700});
        benchmark::DoNotOptimize(canvas.texts().size());
    }
}

}  // namespace

BENCHMARK(BM_BandSwapRepaint_Dy156)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoincidenceWalk_Ar38_Or)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoincidenceWalk_Ar38_And)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoincidenceWalk_Eu151ng_Or)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoincidenceWalk_Eu151ng_And)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GammaHitTest_Ar38)->Unit(benchmark::kMicrosecond);
