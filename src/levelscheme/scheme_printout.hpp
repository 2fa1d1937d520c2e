#pragma once
// The level scheme as a printout's content: the whole drawing, tiled over
// pages. While it prints, the scheme is laid out for the printer at the
// size of its whole drawing; the client size and scroll position it had
// come back when the content is destroyed.

#include <string>

#include "levelscheme/level_scheme.hpp"
#include "print/printout.hpp"

namespace kestrova::print {

class SchemePrintContent final : public PrintContent {
public:
    // `fit_height`: the window height the scale is fitted to when the
    // scheme has not been laid out yet (a view that was shown keeps its
    // scale). `path`: the document's path for the file line.
    SchemePrintContent(levelscheme::LevelScheme& scheme, std::string path, int fit_height = 900);
    ~SchemePrintContent() override;
    SchemePrintContent(const SchemePrintContent&) = delete;
    SchemePrintContent& operator=(const SchemePrintContent&) = delete;

    std::string file_line() const override;
    int line_height(gfx::Canvas& canvas) override;
    ContentSize content_size(gfx::Canvas& canvas) override;
    void paint(gfx::Canvas& canvas, const gfx::Rect& window) override;

private:
    levelscheme::LevelScheme& scheme_;
    std::string path_;
    int fit_height_;
    int saved_w_, saved_h_, saved_x_, saved_y_;
};

}  // namespace kestrova::print
