/*
 * Prints a BandPlot by borrowing it: content_size and paint each set the plot to the print size,
 * clamped to at least 1 by 1, before laying out or drawing, and the destructor gives back the
 * client size recorded at construction.
 */
#include "plot/plot_printout.hpp"

#include <algorithm>

namespace kestrova::plot {

PlotPrintContent::PlotPrintContent(BandPlot& plot, int width, int height, std::string path, std::string dataset_id)
    : plot_(plot),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      path_(std::move(path)),
      dsid_(std::move(dataset_id)),
      saved_w_(plot.client_width()),
      saved_h_(plot.client_height()) {}

PlotPrintContent::~PlotPrintContent() {
    if (saved_w_ > 0 && saved_h_ > 0) plot_.set_client_size(saved_w_, saved_h_);
}

std::string PlotPrintContent::file_line() const { return print::file_line_text(path_, dsid_); }

// A fixed line height, whatever the canvas.
int PlotPrintContent::line_height(gfx::Canvas&) { return 13; }

print::ContentSize PlotPrintContent::content_size(gfx::Canvas& canvas) {
    plot_.set_client_size(width_, height_);
    plot_.lay_out(canvas);
    return {width_, height_};
}

void PlotPrintContent::paint(gfx::Canvas& canvas, const gfx::Rect&) {
    plot_.set_client_size(width_, height_);
    plot_.paint(canvas);
}

}  // namespace kestrova::plot
