#pragma once
// A surface that draws nothing and remembers every call, with fixed
// character widths, so that tests can assert what was drawn where.
//
// Measurement: every character (code point of the shown text) is
// `char_width` x the font's pixel height wide, or the font's own average
// width when it sets one; ascent 0.8 and descent 0.2 of the pixel height.

#include <cstddef>
#include <string>
#include <vector>

#include "gfx/canvas.hpp"

namespace kestrova::gfx {

class RecordingCanvas final : public Canvas {
public:
    enum class Kind : std::uint8_t {
        Pen,
        MoveTo,
        LineTo,
        Rect,
        Polygon,
        FillRect,
        FillPolygon,
        TextColor,
        Text,
        Clip,
        ResetClip,
        Invert,
    };

    struct Record {
        Kind kind = Kind::Text;
        Point from{};               // LineTo: the start of the line
        Point p{};                  // MoveTo, LineTo: the point; Text: left end of the baseline
        Rect rect{};                // Rect, FillRect, Clip
        std::vector<Point> points;  // Polygon, FillPolygon
        std::string text;           // Text: as given
        std::string shown;          // Text: as shown, UTF-8 (symbol characters mapped)
        Font font;                  // Text
        double width = 0;           // Text: its measured width
        Color color{};              // Text: text colour; fills: fill colour; TextColor
        Pen pen;                    // lines and outlines: the pen they were drawn with
        bool on = false;            // Invert
        bool inverted = false;      // drawn in inverting mode
    };

    explicit RecordingCanvas(double char_width = 0.5) : char_width_(char_width) {}

    void set_char_width(double fraction_of_height) { char_width_ = fraction_of_height; }
    double char_width() const { return char_width_; }
    void set_printer(bool printer) { printer_ = printer; }

    const std::vector<Record>& records() const { return records_; }
    // The text records only, in drawing order.
    std::vector<Record> texts() const;
    // The shown text of all text records, concatenated.
    std::string shown_text() const;
    void clear() { records_.clear(); }
    // Calls of text_width and font_metrics so far.
    std::size_t measure_calls() const { return measure_calls_; }

    bool is_printer() const override { return printer_; }
    void set_pen(const Pen& pen) override;
    void move_to(Point p) override;
    void line_to(Point p) override;
    void draw_rect(const Rect& r) override;
    void draw_polygon(std::span<const Point> points) override;
    void fill_rect(const Rect& r, Color color) override;
    void fill_polygon(std::span<const Point> points, Color color) override;
    void set_text_color(Color color) override;
    Color text_color() const override { return text_color_; }
    void draw_text(Point baseline, std::string_view text, const Font& font) override;
    double text_width(std::string_view text, const Font& font) const override;
    FontMetrics font_metrics(const Font& font) const override;
    void set_clip(const Rect& r) override;
    void reset_clip() override;
    void set_invert(bool on) override;

private:
    Record& add(Kind kind);

    double char_width_;
    bool printer_ = false;
    bool invert_ = false;
    Pen pen_;
    Point pos_{};
    Color text_color_{};
    std::vector<Record> records_;
    mutable std::size_t measure_calls_ = 0;
};

}  // namespace kestrova::gfx
