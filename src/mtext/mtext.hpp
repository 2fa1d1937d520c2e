#pragma once
// Marked-up text: one physics string with its line layout and the places of
// its footnote markers and clickable regions (MText), named lists of them
// sharing one set of layout parameters (MTextArray), and single-line drawing
// without layout. The markup itself is described in mtext/markup.hpp.
//
// Layout: the base font is "Times New Roman" at the layout's size, weight
// 400. A line is broken when x passes the width: at the last break candidate
// of the line (a blank; after "," and the approximately sign; after ".",
// "-" or "+" not followed by a digit; after ";", "=" and ")"; never before
// ",", ".", ";" or ")"), else before the character that overflows. Every
// line keeps at least one character, however narrow the width. Continuation
// lines start at the indent; after a forced break ("\n") the next line
// starts at 0. Blanks at the start of a line take no width.
//
// Drawing: multi-line text starts at x; single-line text is placed within
// the layout width (left, right, centre). y is the first baseline, except
// that centred text puts its last baseline at y. Markers are drawn in
// RGB(0, 128, 64) on screens and black on printers.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/canvas.hpp"
#include "mtext/markup.hpp"
#include "mtext/metrics.hpp"

namespace kestrova::mtext {

enum class Align : std::uint8_t { Left = 0, Right = 1, Centre = 2 };

inline constexpr gfx::Color kMarkerColor{0, 128, 64};

struct LayoutParams {
    int size = 13;        // base font pixel height
    int width = 600;      // line width
    int line_height = 0;  // 0: size x 4/3
    int indent = 20;      // where continuation lines start

    int effective_line_height() const { return line_height > 0 ? line_height : size * 4 / 3; }
    friend bool operator==(const LayoutParams&, const LayoutParams&) = default;
};

struct Line {
    double extent = 0;              // x where the line ends (continuation lines include the indent)
    double indent = 0;              // x where the line starts
    std::uint32_t end = 0;          // index in the text where the next line starts
    std::uint32_t end_element = 0;  // index of the next line's first element
    friend bool operator==(const Line&, const Line&) = default;
};

// A footnote marker or a clickable region, where the last drawing put it.
struct Mark {
    double x0 = 0, x1 = 0;  // start and end x (a marker's glyphs, or the region)
    double y = 0;           // baseline of its line
    unsigned char c1 = 0;   // marker characters; 0 for a region
    unsigned char c2 = 0;
    int key = 0;
};

namespace detail {
// Where the layout put one element.
struct Placement {
    double x = 0;
    double w = 0;
};
// Width keys of a style's text and symbol fonts.
struct FontKeys {
    std::uint64_t text = 0;
    std::uint64_t symbol = 0;
};
}  // namespace detail

class MText {
public:
    MText() : MText(std::string_view{}) {}
    // An empty text is "(null)". `params` are the text's own layout
    // parameters, used when it is drawn before being laid out.
    explicit MText(std::string_view text, const LayoutParams& params = {});

    const std::string& text() const { return text_; }
    // Appending to an empty ("(null)") text replaces it.
    void append(std::string_view text);
    void append(std::string_view a, std::string_view b);

    // Layout with markup.
    void layout(TextMetrics& metrics, const LayoutParams& params);
    void layout(gfx::Canvas& canvas, const LayoutParams& params);
    // Layout as plain text (tables): character widths only; breaks after a
    // blank, after a letter not followed by "(" and after ")"; a 0x03 and
    // its three key characters take one eighth of the size.
    void layout_plain(TextMetrics& metrics, const LayoutParams& params);
    void layout_plain(gfx::Canvas& canvas, const LayoutParams& params);
    // Lays out with markup and the text's own parameters unless laid out
    // already.
    void ensure_layout(TextMetrics& metrics);

    bool laid_out() const { return laid_out_; }
    bool plain() const { return plain_; }
    const LayoutParams& params() const { return params_; }

    // Line height x 2/3 plus one line height per further line.
    int height() const { return height_; }
    // Extent of the widest line.
    double max_width() const;
    const std::vector<Line>& lines() const { return lines_; }
    // Markers and regions of the text.
    int mark_count() const { return parsed_.marks; }
    // The markers and regions as the last drawing placed them (a region
    // that runs over a line end gives one mark per line).
    const std::vector<Mark>& marks() const { return marks_; }

    // Draws at (x, y) with the alignment; lays out first if never laid out.
    void draw(gfx::Canvas& canvas, double x, double y, Align align = Align::Left);

    void print_marks(std::ostream& out) const;
    void debug_print(std::ostream& out) const;

private:
    void run_layout(TextMetrics& metrics, const LayoutParams& params, bool plain);
    void prepare(bool plain, int size);

    std::string text_;
    bool null_ = true;
    bool parsed_valid_ = false;
    bool plain_ = false;
    Parsed parsed_;
    int resolved_size_ = 0;
    std::vector<Style> styles_;
    std::vector<detail::FontKeys> keys_;
    std::vector<detail::Placement> placed_;
    std::vector<Line> lines_;
    std::vector<Mark> marks_;
    LayoutParams params_;
    bool laid_out_ = false;
    int height_ = 0;
};

// Draws one marked-up string on one line without layout (forced breaks are
// ignored): base size `size`; x is the start (Left), the end (Right) or the
// centre; y the baseline. Returns the end x.
double draw_markup_line(TextMetrics& metrics, std::string_view text, double x, double y, int size,
                        Align align = Align::Left);
double draw_markup_line(gfx::Canvas& canvas, std::string_view text, double x, double y, int size,
                        Align align = Align::Left);
// Width of one marked-up string on one line.
double markup_line_width(TextMetrics& metrics, std::string_view text, int size);

// A named list of texts sharing one set of layout parameters. A slot may be
// empty.
class MTextArray {
public:
    explicit MTextArray(std::string name = {}, int size = 13, int line_height = 0, int indent = 20, int width = 600);

    const std::string& name() const { return name_; }
    const LayoutParams& params() const { return params_; }
    std::size_t size() const { return items_.size(); }
    // nullptr for an empty slot or an index out of range.
    MText* item(std::size_t i) { return i < items_.size() ? items_[i].get() : nullptr; }
    const MText* item(std::size_t i) const { return i < items_.size() ? items_[i].get() : nullptr; }

    // An empty text adds an empty slot.
    void add(std::string_view text);
    void add(std::string_view a, std::string_view b);
    // Appends to the last item (a new one when the list is empty) or to item
    // i, creating the item in an empty slot; false for i out of range.
    bool append(std::string_view text);
    bool append(std::size_t i, std::string_view text);
    void clear() { items_.clear(); }

    // Sets the layout parameters; a zero keeps the current value, and a new
    // size without a line height implies size x 4/3. When anything changed,
    // or the surface is not the one used last, item `index` (-1: every item)
    // is laid out again; items not laid out with the current parameters are
    // laid out too. Returns whether anything changed.
    bool set_param(gfx::Canvas& canvas, int index, int width, int size, int line_height, int indent);
    // Draws item i (laid out first when its layout is not current).
    void draw(gfx::Canvas& canvas, std::size_t i, double x, double y, Align align = Align::Left);

private:
    std::string name_;
    LayoutParams params_;
    const gfx::Canvas* last_canvas_ = nullptr;
    std::vector<std::unique_ptr<MText>> items_;
};

}  // namespace kestrova::mtext
