/*
 * Turns marked-up lines into printable content of one section. line_tops lays each line out at the
 * font size, wrapped to a width taken from the page width, and stores the texts and their tops.
 * paint_section draws from what was stored, so line_tops must run before it.
 */
#include "nsr/nsr_printout.hpp"

#include <algorithm>

namespace kestrova::nsr {

NsrPrintContent::NsrPrintContent(std::vector<std::string> lines, int font_height)
    : lines_(std::move(lines)), font_(std::clamp(font_height, 1, 200)) {}

// A line is four thirds of the font height in integer arithmetic: 13 gives 52/3 = 17.
int NsrPrintContent::line_height(gfx::Canvas&) { return font_ * 4 / 3; }

std::vector<int> NsrPrintContent::line_tops(gfx::Canvas& canvas, int, int page_width) {
    const int h = font_ * 4 / 3;
    mtext::TextMetrics metrics(canvas);
    mtext::LayoutParams p;
    p.size = font_;
    p.width = std::max(print::references_width(page_width, font_), 60);
    p.indent = 0;
    texts_.clear();
    tops_.clear();
    int y = 0;
    for (const std::string& line : lines_) {
        auto t = std::make_unique<mtext::MText>(line);
        t->layout(metrics, p);
        tops_.push_back(y);
        // A line advances by its wrapped height but never by less than one line height, so an
        // empty line still takes a row.
        y += std::max(t->height(), h);
        texts_.push_back(std::move(t));
    }
    return tops_;
}

void NsrPrintContent::paint_section(gfx::Canvas& canvas, int, const gfx::Rect& window) {
    const int h = font_ * 4 / 3;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const int top = tops_[i];
        // Tops grow with the index, so the first top at or below the window's bottom ends the
        // loop, and lines that end above the window are skipped.
        if (top >= window.bottom) break;
        if (top + std::max(texts_[i]->height(), h) < window.top) continue;
        // The baseline sits two thirds of a line height below the top: a line height of 17 gives
        // 34/3 = 11.
        texts_[i]->draw(canvas, font_, top + 2 * h / 3);
    }
}

}  // namespace kestrova::nsr
