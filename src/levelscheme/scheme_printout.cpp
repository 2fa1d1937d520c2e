/*
 * Lets a level scheme serve as a printout's content. The constructor records the scheme's client
 * size and scroll position, and the destructor puts both back. Between them, content_size lays the
 * scheme out on the printer canvas at the size of its whole drawing, and paint draws a window of
 * that drawing from the origin. Call content_size before paint, so the layout paint uses is the
 * printer's.
 */
#include "levelscheme/scheme_printout.hpp"

#include <algorithm>

#include "levelscheme/style.hpp"

namespace kestrova::print {

SchemePrintContent::SchemePrintContent(levelscheme::LevelScheme& scheme, std::string path, int fit_height)
    : scheme_(scheme),
      path_(std::move(path)),
      fit_height_(fit_height),
      saved_w_(scheme.client_width()),
      saved_h_(scheme.client_height()),
      saved_x_(scheme.scroll_x()),
      saved_y_(scheme.scroll_y()) {}

SchemePrintContent::~SchemePrintContent() {
    scheme_.set_client_size(saved_w_, saved_h_);
    scheme_.scroll_to(saved_x_, saved_y_);
}

std::string SchemePrintContent::file_line() const {
    const ensdf::Ensdf* e = scheme_.dataset();
    return file_line_text(path_, e ? e->dsid() : std::string());
}

int SchemePrintContent::line_height(gfx::Canvas&) {
    return levelscheme::level_font(scheme_.layout().fonts).pixel_height;
}

ContentSize SchemePrintContent::content_size(gfx::Canvas& canvas) {
    if (!scheme_.layout().ds) return {420, 40};  // the no-data text
    // A scheme never laid out takes its scale from the fitting height.
    if (scheme_.layout().y0 < -50) {
        scheme_.set_client_size(900, fit_height_);
        scheme_.prepare(canvas);
    }
    scheme_.prepare(canvas);
    const auto& L = scheme_.layout();
    const int width = std::max(L.content_width(), 200);
    // The page height is at least the current client height and at least one row more than the
    // drawing.
    const int height = std::max(scheme_.client_height(), L.content_height + 1);
    scheme_.set_client_size(width, height);
    // This lays the scheme out again at its final size. Its content height can change here, which
    // is why the returned height is checked again below.
    scheme_.prepare(canvas);
    scheme_.scroll_to(0, 0);
    return {width, std::max(height, scheme_.layout().content_height + 1)};
}

void SchemePrintContent::paint(gfx::Canvas& canvas, const gfx::Rect& window) {
    scheme_.scroll_to(0, 0);
    scheme_.paint(canvas, window);
}

}  // namespace kestrova::print
