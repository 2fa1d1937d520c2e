// Feeds arbitrary bytes to the chart window's drawing as a chart file (any
// sizes, boxes, bins, values and decay links a hand-edited file may hold):
// the chart is painted at several window sizes and zooms onto a recording
// surface, every part of it is hit-tested, and decay chains are traced from
// its nuclides in both directions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chart/chart.hpp"
#include "chart/chart_view.hpp"
#include "chart/decay_chain.hpp"
#include "gfx/recording_canvas.hpp"

using namespace kestrova;
using namespace kestrova::chart;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    NullSink sink;
    Chart c;
    ReadChartText(text, c, sink);
    c.ParseDecayDB(text);
    c.ComputeValues();
    c.ComputeBins();
    if (c.NuclideCount() > 400) return 0;  // painting cost grows with the chart, not with new paths
    ChartView v(c);
    v.decay_mode = size % 2 == 1;
    v.chains.mask = static_cast<std::uint8_t>(kDaughters | (size % 3 == 0 ? kParents : 0));
    int traced = 0;
    for (const auto& chain : c.chains)
        for (const auto& n : chain)
            if (traced++ < 20) v.chains.Click(c, n.a, n.z);
    gfx::RecordingCanvas canvas;
    const int sizes[][2] = {{640, 480}, {0, 0}, {1, 5000}};
    for (const auto& s : sizes) {
        v.resize(s[0], s[1]);
        if (v.xmax() > 20000 || v.ymax() > 20000) continue;
        v.paint(canvas, {0, 0, double(s[0]), double(s[1])});
        v.paint_navigation(canvas, 120, 80);
        for (double x = 0; x < v.xmax(); x += std::max(v.dx(), 16))
            for (double y = 0; y < v.ymax(); y += std::max(v.dy(), 16)) (void)v.hit({x, y});
        v.zoom_in();
        v.zoom_out();
        canvas.clear();
    }
    return 0;
}
