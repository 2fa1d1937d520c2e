#pragma once
// The drawing surface every view draws through. One drawing routine paints
// the window, the printer, the print preview and image, SVG and PDF files;
// tests draw onto a recording surface and look at what was drawn where.
//
// Coordinates are device units with y downward. Text is placed by the left
// end of its baseline.
//
// Text encoding: text in an ordinary face is UTF-8. Text in the symbol face
// (`Font::is_symbol`) is 8-bit: every byte is one character of the classic
// symbol encoding, in which letters are Greek letters. A surface draws such
// text as the Unicode characters `symbol_char_utf8` gives, in the serif text
// face at the same height, weight and slant (see `display_text` and
// `display_font` below), so every surface shows the same glyphs.
//
// Measurement: the width of a text equals the sum of the widths of its
// characters (surfaces draw without kerning), so a layout measured character
// by character agrees with a drawing of the whole run.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrova::gfx {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Color, Color) = default;
};
constexpr Color rgb(int r, int g, int b) {
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};

struct Point {
    double x = 0, y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

// Left and top inclusive, right and bottom exclusive.
struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    constexpr double width() const { return right - left; }
    constexpr double height() const { return bottom - top; }
    constexpr bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

enum class LineStyle : std::uint8_t { Solid, Dashed, Dotted };

struct Pen {
    Color color{};
    double width = 1;  // device units; 0 draws the thinnest line the device has
    LineStyle style = LineStyle::Solid;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// Face names as the system names them.
inline constexpr std::string_view kTextFace = "Times New Roman";
inline constexpr std::string_view kSansFace = "Arial";
inline constexpr std::string_view kSymbolFace = "Symbol";

struct Font {
    std::string face{kTextFace};
    int pixel_height = 13;  // character height in device units
    int width = 0;          // average character width; 0 = the face's own proportions
    int weight = 400;       // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    int escapement = 0;  // angle of the baseline in tenths of a degree, counter-clockwise

    // The face is the symbol face (compared without regard to case).
    bool is_symbol() const;
    friend bool operator==(const Font&, const Font&) = default;
};

struct FontMetrics {
    double ascent = 0;   // above the baseline
    double descent = 0;  // below the baseline
    double height() const { return ascent + descent; }
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Printers get black markers and no screen-only decorations.
    virtual bool is_printer() const = 0;

    // Lines and shapes, outlined with the current pen.
    virtual void set_pen(const Pen& pen) = 0;
    virtual void move_to(Point p) = 0;
    virtual void line_to(Point p) = 0;  // from the current position, which becomes p
    virtual void draw_rect(const Rect& r) = 0;
    virtual void draw_polygon(std::span<const Point> points) = 0;  // closed outline

    // Fills, without outline.
    virtual void fill_rect(const Rect& r, Color color) = 0;
    virtual void fill_polygon(std::span<const Point> points, Color color) = 0;

    // Text: `baseline` is the left end of the baseline (before escapement).
    virtual void set_text_color(Color color) = 0;
    virtual Color text_color() const = 0;
    virtual void draw_text(Point baseline, std::string_view text, const Font& font) = 0;
    virtual double text_width(std::string_view text, const Font& font) const = 0;
    virtual FontMetrics font_metrics(const Font& font) const = 0;

    // Drawing is limited to `r` until reset.
    virtual void set_clip(const Rect& r) = 0;
    virtual void reset_clip() = 0;

    // While on, lines, rectangles and fills invert what lies under them, so
    // drawing the same outline twice restores the picture (drag outlines).
    virtual void set_invert(bool on) = 0;
};

// The Unicode text a surface shows for `text` in `font`: symbol-face text
// mapped character by character, anything else unchanged.
std::string display_text(std::string_view text, const Font& font);
// The font a surface draws `font` with: the symbol face becomes the serif
// text face, everything else stays.
Font display_font(const Font& font);

enum class HAlign : std::uint8_t { Left, Right, Centre };

// Draws one text with its baseline at y, starting at x (Left), ending at x
// (Right) or centred on x; returns the x after its end.
double draw_text_aligned(Canvas& canvas, Point baseline, std::string_view text, const Font& font, HAlign align);

}  // namespace kestrova::gfx
