#pragma once
// The drawing surface over a QPainter: windows, images, SVG and PDF files and
// printers all draw through it.

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <optional>

#include "gfx/canvas.hpp"

namespace kestrova::gfx {

class QtCanvas final : public Canvas {
public:
    // The painter must be active on its device for the canvas's lifetime;
    // while the canvas is in use, only the canvas sets the painter's pen
    // and font.
    QtCanvas(QPainter& painter, bool printer = false);

    bool is_printer() const override { return printer_; }
    void set_pen(const Pen& pen) override;
    void move_to(Point p) override { current_ = p; }
    void line_to(Point p) override;
    void draw_rect(const Rect& r) override;
    void draw_polygon(std::span<const Point> points) override;
    void fill_rect(const Rect& r, Color color) override;
    void fill_polygon(std::span<const Point> points, Color color) override;
    void set_text_color(Color color) override { text_color_ = color; }
    Color text_color() const override { return text_color_; }
    void draw_text(Point baseline, std::string_view text, const Font& font) override;
    double text_width(std::string_view text, const Font& font) const override;
    FontMetrics font_metrics(const Font& font) const override;
    void set_clip(const Rect& r) override;
    void reset_clip() override;
    void set_invert(bool on) override;

    // The Qt font a system font resolves to ("Times New Roman" becomes the
    // metric-compatible serif face of the machine, and so on).
    static QFont qfont(const Font& font);

private:
    QPen qpen() const;
    // The Qt font of `font`, kept while the same font is asked for again.
    const QFont& cached_font(const Font& font) const;
    const QFontMetricsF& cached_metrics(const Font& font) const;
    void apply_pen();

    mutable Font last_font_;
    mutable QFont last_qfont_;
    mutable std::optional<QFontMetricsF> last_metrics_;
    mutable bool have_font_ = false;
    bool pen_applied_ = false;

    QPainter& painter_;
    bool printer_ = false;
    bool invert_ = false;
    Pen pen_;
    Point current_;
    Color text_color_ = kBlack;
};

}  // namespace kestrova::gfx
