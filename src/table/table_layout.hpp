#pragma once
// Geometry and painting of a table: column positions (fixed widths or
// fitted to the content), row heights from the wrapped marked-up cells, the
// header row and title, and the hit tests a window needs (header column,
// column border, marker under the mouse). Everything is measured and drawn
// on a gfx::Canvas, so a window, a printer and a test share one routine.

#include <memory>
#include <string_view>
#include <vector>

#include "gfx/canvas.hpp"
#include "mtext/mtext.hpp"
#include "table/table_model.hpp"

namespace kestrova::table {

// Settings of the table views ("Table View" section).
struct TableGeometry {
    int font_size = 13;       // "FontSize", 1..28
    int column_width = 105;   // "ColumnWidth", 1..200
    int comment_width = 300;  // "CommentColumnWidth", 100..1000
    bool fitted = true;       // widths fitted to the content

    int line_height() const { return font_size * 4 / 3; }
    // Font size command: a size outside 1..28 changes nothing (false).
    bool set_font_size(int size);
    // Column width command: clamps to 1..200 and 100..1000 and switches to
    // fixed widths.
    void set_widths(int width, int comment);
    // Reset: 130 and 300, fitted.
    void reset();
};

struct RowPosition {
    int top = 0;  // y of the row's top in table coordinates
    int row = 0;  // display position
};

class TableLayout {
public:
    // Lays out every cell and header of `model` on `canvas`: natural widths,
    // column positions, row heights and tops. Without `comments` the
    // "Comments" cells are left out: they neither show nor make rows taller.
    // With `comments_below` > 0 the "Comments" cell of a row is wrapped to
    // that width and put under the row's other cells, from the first
    // column's x (a printed page too narrow for the column): the column
    // itself takes no width and has no caption.
    void layout(gfx::Canvas& canvas, const TableModel& model, const TableGeometry& geometry, bool comments = true,
                int comments_below = 0);

    // Column positions x[0..n+1]: column i starts at x[i+1]; x[n+1] is the
    // table width.
    const std::vector<int>& x() const { return x_; }
    int table_width() const { return x_.empty() ? 0 : x_.back(); }
    // Rows in display order with their tops; the height is the last row's
    // bottom.
    const std::vector<RowPosition>& rows() const { return rows_; }
    int height() const { return height_; }
    int natural_width(std::size_t col) const { return col < natural_.size() ? natural_[col] : 0; }
    int header_height() const { return header_height_; }

    // Moves the border at the right of column `col` to `x` (table
    // coordinates): the column keeps at least f pixels, columns to its right
    // move with it, widths become fixed; a new "Comments" width becomes the
    // comment width.
    void drag_border(std::size_t col, int x, const TableModel& model, TableGeometry& geometry);

    // Paints the rows meeting `region` (window coordinates) with the table
    // scrolled by (scroll_x, scroll_y). A data set without levels and gammas
    // shows the message at (10, 10).
    void paint(gfx::Canvas& canvas, const TableModel& model, const gfx::Rect& region, int scroll_x, int scroll_y);
    // Paints the title and the header row with its top at `top`.
    void paint_header(gfx::Canvas& canvas, const TableModel& model, int top, int scroll_x);
    // Paints the column captions alone on the baseline `base`.
    void paint_captions(gfx::Canvas& canvas, const TableModel& model, double base, int scroll_x);

    // Column under x (window coordinates, scrolled); -1 outside.
    int column_at(int x, int scroll_x) const;
    // Column whose right border lies within 3 pixels of x; -1 when none.
    int border_at(int x, int scroll_x) const;
    // First display position whose row extends below y (table coordinates);
    // rows().size() when none.
    std::size_t row_at(int y) const;
    // Marker key under a window point, from where the last paint drew the
    // markers; -1 when none. `where` receives the marker's box.
    int marker_at(gfx::Point p, gfx::Rect* where = nullptr) const;

private:
    std::vector<int> x_;
    std::vector<int> natural_;
    std::vector<RowPosition> rows_;
    int height_ = 0;
    int header_height_ = 0;
    TableGeometry geometry_;
    std::vector<std::vector<std::unique_ptr<mtext::MText>>> cells_;  // [column][row]
    std::vector<std::unique_ptr<mtext::MText>> headers_;
    std::vector<int> row_height_;  // per row (not display position)
    std::vector<int> below_top_;   // per row: y of a comment put under the row, from the row's top
    int comments_below_ = 0;
    std::vector<int> painted_rows_;  // rows the last paint drew
};

}  // namespace kestrova::table
