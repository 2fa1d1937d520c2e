/*
 * Keeps each canvas call as a Record appended in call order, each stamped by add with the pen and
 * inversion state current at that moment. Measuring is synthetic: a text's width is its code point
 * count, counted on the symbol mapping for symbol fonts, times a per-character width, and every
 * measurement adds to measure_calls_.
 */
#include "gfx/recording_canvas.hpp"

#include "gfx/charmap.hpp"

namespace kestrova::gfx {

RecordingCanvas::Record& RecordingCanvas::add(Kind kind) {
    // The reference is good only until the next record is added, since emplace_back may reallocate
    // the vector.
    Record& r = records_.emplace_back();
    r.kind = kind;
    r.pen = pen_;
    r.inverted = invert_;
    return r;
}

std::vector<RecordingCanvas::Record> RecordingCanvas::texts() const {
    std::vector<Record> out;
    for (const Record& r : records_)
        if (r.kind == Kind::Text) out.push_back(r);
    return out;
}

std::string RecordingCanvas::shown_text() const {
    std::string out;
    for (const Record& r : records_)
        if (r.kind == Kind::Text) out += r.shown;
    return out;
}

void RecordingCanvas::set_pen(const Pen& pen) {
    // The new pen is stored first, so the Pen record carries it.
    pen_ = pen;
    add(Kind::Pen);
}

void RecordingCanvas::move_to(Point p) {
    add(Kind::MoveTo).p = p;
    pos_ = p;
}

void RecordingCanvas::line_to(Point p) {
    Record& r = add(Kind::LineTo);
    r.from = pos_;
    r.p = p;
    pos_ = p;
}

void RecordingCanvas::draw_rect(const Rect& rect) { add(Kind::Rect).rect = rect; }

void RecordingCanvas::draw_polygon(std::span<const Point> points) {
    add(Kind::Polygon).points.assign(points.begin(), points.end());
}

void RecordingCanvas::fill_rect(const Rect& rect, Color color) {
    Record& r = add(Kind::FillRect);
    r.rect = rect;
    r.color = color;
}

void RecordingCanvas::fill_polygon(std::span<const Point> points, Color color) {
    Record& r = add(Kind::FillPolygon);
    r.points.assign(points.begin(), points.end());
    r.color = color;
}

void RecordingCanvas::set_text_color(Color color) {
    text_color_ = color;
    add(Kind::TextColor).color = color;
}

void RecordingCanvas::draw_text(Point baseline, std::string_view text, const Font& font) {
    const double w = text_width(text, font);
    --measure_calls_;  // the drawing's own measurement is not a caller's
    Record& r = add(Kind::Text);
    r.p = baseline;
    r.text = std::string(text);
    r.shown = display_text(text, font);
    r.font = font;
    r.width = w;
    r.color = text_color_;
}

double RecordingCanvas::text_width(std::string_view text, const Font& font) const {
    ++measure_calls_;
    const std::size_t n = font.is_symbol() ? utf8_length(symbol_text_utf8(text)) : utf8_length(text);
    // Example: 4 characters at pixel height 20 and char width 0.5 are 4 x 10 = 40 wide; a font
    // width of 7 makes them 28.
    const double per_char = font.width > 0 ? font.width : char_width_ * font.pixel_height;
    return static_cast<double>(n) * per_char;
}

FontMetrics RecordingCanvas::font_metrics(const Font& font) const {
    ++measure_calls_;
    return FontMetrics{0.8 * font.pixel_height, 0.2 * font.pixel_height};
}

void RecordingCanvas::set_clip(const Rect& rect) { add(Kind::Clip).rect = rect; }

void RecordingCanvas::reset_clip() { add(Kind::ResetClip); }

void RecordingCanvas::set_invert(bool on) {
    // invert_ changes before the record is added, so an Invert record that turns inversion on is
    // itself marked inverted.
    invert_ = on;
    add(Kind::Invert).on = on;
}

}  // namespace kestrova::gfx
