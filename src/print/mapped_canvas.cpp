/*
 * Points, rectangles, fonts and pen widths are converted with the stored origins and scales before
 * each call is forwarded, and every measurement from the target is divided by the same scales, so
 * callers both measure and draw in window units.
 */
#include "print/mapped_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova::print {

gfx::Rect MappedCanvas::to_device(const gfx::Rect& r) const {
    const gfx::Point a = to_device(gfx::Point{r.left, r.top});
    const gfx::Point b = to_device(gfx::Point{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

gfx::Font MappedCanvas::to_device(const gfx::Font& f) const {
    gfx::Font d = f;
    // Heights scale with sy and widths with sx, rounded and never below 1: a 12 px font at sy = 6
    // becomes 72 px. A width of 0 or less is passed on unchanged.
    d.pixel_height = std::max(1, static_cast<int>(std::lround(f.pixel_height * sy_)));
    if (f.width > 0) d.width = std::max(1, static_cast<int>(std::lround(f.width * sx_)));
    return d;
}

void MappedCanvas::set_pen(const gfx::Pen& pen) {
    gfx::Pen d = pen;
    // Pen widths scale with sx only.
    d.width = pen.width * sx_;
    t_.set_pen(d);
}

void MappedCanvas::draw_polygon(std::span<const gfx::Point> points) {
    std::vector<gfx::Point> d;
    d.reserve(points.size());
    for (const auto& p : points) d.push_back(to_device(p));
    t_.draw_polygon(d);
}

void MappedCanvas::fill_polygon(std::span<const gfx::Point> points, gfx::Color color) {
    std::vector<gfx::Point> d;
    d.reserve(points.size());
    for (const auto& p : points) d.push_back(to_device(p));
    t_.fill_polygon(d, color);
}

gfx::FontMetrics MappedCanvas::font_metrics(const gfx::Font& font) const {
    const gfx::FontMetrics m = t_.font_metrics(to_device(font));
    // Divided by sy, matching text_width's division by sx, so metrics come back in window units.
    return {m.ascent / sy_, m.descent / sy_};
}

}  // namespace kestrova::print
