#pragma once
// Window units onto a device: a surface that takes coordinates in window
// units and hands them to another surface in device units,
//   device x = origin.x + (x - window.x) * sx,  device y = origin.y + (y - window.y) * sy.
// Font heights and widths and pen widths are scaled with them, and text is
// measured back in window units, so a view lays out and draws on a printer
// exactly as it does on the screen, only finer.

#include "gfx/canvas.hpp"

namespace kestrova::print {

class MappedCanvas final : public gfx::Canvas {
public:
    MappedCanvas(gfx::Canvas& target, gfx::Point device_origin, gfx::Point window_origin, double sx, double sy)
        : t_(target), o_(device_origin), w_(window_origin), sx_(sx), sy_(sy) {}

    gfx::Point to_device(gfx::Point p) const { return {o_.x + (p.x - w_.x) * sx_, o_.y + (p.y - w_.y) * sy_}; }
    gfx::Rect to_device(const gfx::Rect& r) const;
    gfx::Font to_device(const gfx::Font& f) const;

    bool is_printer() const override { return t_.is_printer(); }
    void set_pen(const gfx::Pen& pen) override;
    void move_to(gfx::Point p) override { t_.move_to(to_device(p)); }
    void line_to(gfx::Point p) override { t_.line_to(to_device(p)); }
    void draw_rect(const gfx::Rect& r) override { t_.draw_rect(to_device(r)); }
    void draw_polygon(std::span<const gfx::Point> points) override;
    void fill_rect(const gfx::Rect& r, gfx::Color color) override { t_.fill_rect(to_device(r), color); }
    void fill_polygon(std::span<const gfx::Point> points, gfx::Color color) override;
    void set_text_color(gfx::Color color) override { t_.set_text_color(color); }
    gfx::Color text_color() const override { return t_.text_color(); }
    void draw_text(gfx::Point baseline, std::string_view text, const gfx::Font& font) override {
        t_.draw_text(to_device(baseline), text, to_device(font));
    }
    double text_width(std::string_view text, const gfx::Font& font) const override {
        return t_.text_width(text, to_device(font)) / sx_;
    }
    gfx::FontMetrics font_metrics(const gfx::Font& font) const override;
    void set_clip(const gfx::Rect& r) override { t_.set_clip(to_device(r)); }
    void reset_clip() override { t_.reset_clip(); }
    void set_invert(bool on) override { t_.set_invert(on); }

private:
    gfx::Canvas& t_;
    gfx::Point o_, w_;
    double sx_, sy_;
};

}  // namespace kestrova::print
