/*
 * Declares a canvas that forwards every call to a target canvas, adding (dx, dy) to each point and
 * to both corners of each rectangle before drawing or clipping. Pen, colours, text measurement,
 * printer status and inversion pass through unchanged, since they carry no position. The target is
 * held by reference and must outlive the offset canvas.
 */
#pragma once
// A surface that moves everything drawn on it by (dx, dy) and hands it to
// another surface: document coordinates in, window coordinates out.

#include "gfx/canvas.hpp"

namespace kestrova::gfx {

class OffsetCanvas final : public gfx::Canvas {
public:
    OffsetCanvas(gfx::Canvas& target, double dx, double dy) : t_(target), dx_(dx), dy_(dy) {}

    bool is_printer() const override { return t_.is_printer(); }
    void set_pen(const gfx::Pen& pen) override { t_.set_pen(pen); }
    void move_to(gfx::Point p) override { t_.move_to(at(p)); }
    void line_to(gfx::Point p) override { t_.line_to(at(p)); }
    void draw_rect(const gfx::Rect& r) override { t_.draw_rect(at(r)); }
    void draw_polygon(std::span<const gfx::Point> points) override;
    void fill_rect(const gfx::Rect& r, gfx::Color color) override { t_.fill_rect(at(r), color); }
    void fill_polygon(std::span<const gfx::Point> points, gfx::Color color) override;
    void set_text_color(gfx::Color color) override { t_.set_text_color(color); }
    gfx::Color text_color() const override { return t_.text_color(); }
    void draw_text(gfx::Point baseline, std::string_view text, const gfx::Font& font) override {
        t_.draw_text(at(baseline), text, font);
    }
    // Widths and metrics carry no position, so measuring through the offset canvas gives the same
    // answer as measuring through the target.
    double text_width(std::string_view text, const gfx::Font& font) const override { return t_.text_width(text, font); }
    gfx::FontMetrics font_metrics(const gfx::Font& font) const override { return t_.font_metrics(font); }
    void set_clip(const gfx::Rect& r) override { t_.set_clip(at(r)); }
    void reset_clip() override { t_.reset_clip(); }
    void set_invert(bool on) override { t_.set_invert(on); }

private:
    gfx::Point at(gfx::Point p) const { return {p.x + dx_, p.y + dy_}; }
    // All four edges shift, so width and height are kept: (10, 20, 30, 40) with dx = 5 and dy = -2
    // becomes (15, 18, 35, 38).
    gfx::Rect at(const gfx::Rect& r) const { return {r.left + dx_, r.top + dy_, r.right + dx_, r.bottom + dy_}; }

    gfx::Canvas& t_;
    double dx_, dy_;
};

}  // namespace kestrova::gfx
