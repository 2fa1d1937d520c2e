/*
 * Polygon calls of the offset canvas: the points are copied, since the span is read-only, shifted
 * by (dx, dy) and handed to the target canvas.
 */
#include "gfx/offset_canvas.hpp"

#include <vector>

namespace kestrova::gfx {

namespace {
std::vector<gfx::Point> moved(std::span<const gfx::Point> points, double dx, double dy) {
    std::vector<gfx::Point> out(points.begin(), points.end());
    for (gfx::Point& p : out) {
        p.x += dx;
        p.y += dy;
    }
    return out;
}
}  // namespace

void OffsetCanvas::draw_polygon(std::span<const gfx::Point> points) { t_.draw_polygon(moved(points, dx_, dy_)); }

void OffsetCanvas::fill_polygon(std::span<const gfx::Point> points, gfx::Color color) {
    t_.fill_polygon(moved(points, dx_, dy_), color);
}

}  // namespace kestrova::gfx
