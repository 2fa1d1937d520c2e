// The chart window's painting: a full window of the default chart at the
// default box size, the whole chart into an image, and the navigation
// window.

#include <benchmark/benchmark.h>

#ifdef KESTROVA_BENCH_QT

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "../tests/support/chart_fixture.hpp"
#include "chart/chart_view.hpp"
#include "gfx/qt/qt_canvas.hpp"

namespace {

using namespace kestrova;

struct Fixture {
    Fixture() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "kestrova_bench";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
        ok = test::open_half_life_with_values(chart);
    }
    std::unique_ptr<QGuiApplication> app;
    chart::Chart chart;
    bool ok = false;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// 1600 x 1000 at 80 x 80 around lead, every box, label and data line.
void BM_ChartWindowPaint(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no bundled chart");
    chart::ChartView view(f.chart);
    view.xyscale(80, 80, 1600, 1000);
    view.scroll_to(126 - 10, view.y_range() - 82 + 3);
    QImage image(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        gfx::QtCanvas canvas(p);
        view.paint(canvas, {0, 0, 1600, 1000});
        p.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChartWindowPaint)->Unit(benchmark::kMillisecond);

// The whole chart (every box, label and data line) at a box size where the
// labels fit: 40 x 40 with a nuclide ID font of 7.
void BM_WholeChartImage(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no bundled chart");
    chart::Chart c = f.chart;
    c.font_size = 7;
    c.data_font_size = 7;
    chart::ChartView view(c);
    view.xyscale(40, 40, 0, 0);
    QImage image(view.xmax(), view.ymax(), QImage::Format_RGB32);
    state.counters["boxes"] = static_cast<double>(c.NuclideCount());
    state.counters["pixels"] = static_cast<double>(image.width()) * image.height();
    for (auto _ : state) {
        QPainter p(&image);
        gfx::QtCanvas canvas(p);
        view.paint_all(canvas);
        p.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WholeChartImage)->Unit(benchmark::kMillisecond);

void BM_NavigationPaint(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no bundled chart");
    chart::ChartView view(f.chart);
    view.xyscale(80, 80, 1600, 1000);
    QImage image(320, 220, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        gfx::QtCanvas canvas(p);
        view.paint_navigation(canvas, 320, 220);
        p.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NavigationPaint)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
