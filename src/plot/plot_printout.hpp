#pragma once
// The band plot as a printout's content: the plot at its window size, on
// one page, centred between the margins. The client size it had comes
// back when the content is destroyed.

#include <string>

#include "plot/band_plot.hpp"
#include "print/printout.hpp"

namespace kestrova::plot {

class PlotPrintContent final : public print::PrintContent {
public:
    // `width` x `height`: the window size printed (a view passes its client
    // size). `path` and `dataset_id` make the file line.
    PlotPrintContent(BandPlot& plot, int width, int height, std::string path, std::string dataset_id);
    ~PlotPrintContent() override;
    PlotPrintContent(const PlotPrintContent&) = delete;
    PlotPrintContent& operator=(const PlotPrintContent&) = delete;

    std::string file_line() const override;
    int line_height(gfx::Canvas& canvas) override;
    print::ContentSize content_size(gfx::Canvas& canvas) override;
    void paint(gfx::Canvas& canvas, const gfx::Rect& window) override;

private:
    BandPlot& plot_;
    int width_, height_;
    std::string path_, dsid_;
    int saved_w_, saved_h_;
};

}  // namespace kestrova::plot
