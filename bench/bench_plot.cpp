// Band plot: calculate, lay out and paint the plot of every band of 156Dy
// ADOPTED LEVELS, GAMMAS (17 bands, 100-odd band levels) in one 900 x 600
// window; target 5 ms. On the recording surface, and, built with
// KESTROVA_BENCH_QT, onto a QImage through the Qt surface.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "plot/band_plot.hpp"

#ifdef KESTROVA_BENCH_QT
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "gfx/qt/qt_canvas.hpp"
#endif

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

struct Dy156 {
    std::string text;
    std::unique_ptr<ensdf::Ensdf> e;
    ensdf::SelectLevelFilter filter;  // every band
};

const Dy156* dy156() {
    static std::unique_ptr<Dy156> d = [] {
        auto r = std::make_unique<Dy156>();
        const fs::path path = bench::distribution() / "ensdf.156";
        std::string error;
        if (!ensdf::read_file(path.string(), r->text, error)) return std::unique_ptr<Dy156>();
        const auto index = ensdf::scan_datasets(r->text);
        for (std::size_t i = 0; i < index.size() && !r->e; ++i) {
            if (index[i].dsid != "ADOPTED LEVELS, GAMMAS") continue;
            auto e = ensdf::parse_dataset(r->text, index, i, true, nullptr);
            if (e && e->nucid().find("156DY") != std::string::npos) r->e = std::move(e);
        }
        if (!r->e) return std::unique_ptr<Dy156>();
        std::vector<int> all;
        for (int b = 1; b < r->e->nBand(); ++b) all.push_back(b);
        if (auto f = ensdf::band_dialog_ok(*r->e, {}, all)) r->filter = *f;
        return r;
    }();
    return d.get();
}

// What a new selection costs the view: series rebuilt and calculated, laid
// out and painted.
void run(benchmark::State& state, gfx::Canvas& canvas, const std::function<void()>& before_paint) {
    const Dy156* d = dy156();
    if (!d) {
        state.SkipWithError("shared data absent");
        return;
    }
    const ensdf::LevelSelection sel = d->e->SelectLevels(&d->filter);
    plot::BandPlot p;
    p.set_client_size(900, 600);
    std::size_t points = 0;
    for (auto _ : state) {
        p.UpdateBand(d->e.get(), d->filter, sel);
        p.lay_out(canvas);
        before_paint();
        p.paint(canvas);
        benchmark::ClobberMemory();
    }
    for (const auto& s : p.series()) points += s.points();
    state.counters["series"] = static_cast<double>(p.series().size());
    state.counters["points"] = static_cast<double>(points);
}

void BandPlotEveryBand(benchmark::State& state) {
    gfx::RecordingCanvas canvas;
    run(state, canvas, [&] { canvas.clear(); });
}

#ifdef KESTROVA_BENCH_QT
void BandPlotEveryBandQImage(benchmark::State& state) {
    bench::application();
    QImage image(900, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    gfx::QtCanvas canvas(painter);
    run(state, canvas, [&] { painter.fillRect(QRect(0, 0, 900, 600), Qt::white); });
}
#endif

}  // namespace

BENCHMARK(BandPlotEveryBand)->Unit(benchmark::kMillisecond);
#ifdef KESTROVA_BENCH_QT
BENCHMARK(BandPlotEveryBandQImage)->Unit(benchmark::kMillisecond);
#endif
