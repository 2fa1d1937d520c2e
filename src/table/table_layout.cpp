/*
 * Lays out and paints the table. TableGeometry holds the font size and the fixed or fitted column
 * widths. TableLayout::layout turns every header and cell into an MText, measures natural column
 * widths and row heights, places rows in display order and sets column edges in x_. The paint
 * methods draw from that state with the scroll offsets, and column_at, border_at, row_at and
 * marker_at map points back. layout must run before any paint, and marker_at searches only the
 * rows the last paint drew.
 */
#include "table/table_layout.hpp"

#include <algorithm>
#include <cmath>

#include "mtext/metrics.hpp"

namespace kestrova::table {

bool TableGeometry::set_font_size(int size) {
    // A size outside 1..28 is refused: the old size stays and the caller gets false.
    if (size < 1 || size > 28) return false;
    font_size = size;
    return true;
}

void TableGeometry::set_widths(int width, int comment) {
    // Widths are clamped, not refused: set_widths(0, 50) gives 1 and 100. Any call leaves fitted
    // mode, so layout uses these fixed widths.
    column_width = std::clamp(width, 1, 200);
    comment_width = std::clamp(comment, 100, 1000);
    fitted = false;
}

void TableGeometry::reset() {
    column_width = 130;
    comment_width = 300;
    // Fitted mode sizes columns to their text; the fixed widths set here apply once fitting is
    // turned off.
    fitted = true;
}

namespace {

bool is_comments(const TableModel& m, std::size_t col) {
    // A column index past the model's columns counts as not a comment column.
    return col < m.columns().size() && m.columns()[col].kind == ColumnKind::Comments;
}

}  // namespace

void TableLayout::layout(gfx::Canvas& canvas, const TableModel& model, const TableGeometry& geometry, bool comments,
                         int comments_below) {
    geometry_ = geometry;
    // When comments are hidden, comments_below_ is forced to 0; a positive value puts comment
    // cells under their rows at that width.
    comments_below_ = comments ? std::max(comments_below, 0) : 0;
    const int f = geometry.font_size;
    const int h = geometry.line_height();
    const auto& columns = model.columns();
    const std::size_t ncol = columns.size();
    const std::size_t nrow = model.row_count();
    mtext::TextMetrics metrics(canvas);

    // natural_ starts at each header's width at size f+2 on a 1000-wide line; cells may widen it
    // below.
    natural_.assign(ncol, 0);
    headers_.clear();
    header_height_ = 0;
    for (std::size_t c = 0; c < ncol; ++c) {
        auto t = std::make_unique<mtext::MText>(columns[c].header);
        mtext::LayoutParams p;
        p.size = f + 2;
        p.width = 1000;
        t->layout(metrics, p);
        natural_[c] = static_cast<int>(std::ceil(t->max_width()));
        header_height_ = std::max(header_height_, t->height());
        headers_.push_back(std::move(t));
    }

    cells_.clear();
    cells_.resize(ncol);
    row_height_.assign(nrow, 0);
    for (std::size_t c = 0; c < ncol; ++c) {
        mtext::LayoutParams p;
        p.size = f;
        // Comments wrap at the below-width or comment_width and cross-references at column_width;
        // other cells get 1000.
        p.width = is_comments(model, c) ? (comments_below_ > 0 ? comments_below_ : geometry.comment_width)
                  : columns[c].kind == ColumnKind::Xref ? geometry.column_width
                                                        : 1000;
        p.indent = 0;
        auto& col = cells_[c];
        col.resize(nrow);
        const bool below = comments_below_ > 0 && is_comments(model, c);
        // Dropping these headers makes paint_header and paint_captions skip hidden or below
        // comment columns.
        if ((!comments || below) && is_comments(model, c)) headers_[c].reset();
        // A skipped column still has nrow empty cells, so cells_[c][row] stays valid in paint and
        // marker_at.
        if (!comments && is_comments(model, c)) continue;
        for (std::size_t r = 0; r < nrow; ++r) {
            const std::string& text = model.cell(r, c);
            if (text.empty()) continue;
            auto t = std::make_unique<mtext::MText>(text);
            t->layout(metrics, p);
            // Comments placed below neither widen the column nor set the row height here; their
            // height is added in the next pass.
            if (!below) {
                natural_[c] = std::max(natural_[c], static_cast<int>(std::ceil(t->max_width())));
                row_height_[r] = std::max(row_height_[r], t->height());
            }
            col[r] = std::move(t);
        }
    }
    // Comments under their rows: after the whole lines of the row's other
    // cells, so that the lines of a row stay one line height apart.
    below_top_.assign(comments_below_ > 0 ? nrow : 0, 0);
    for (std::size_t c = 0; c < ncol && comments_below_ > 0; ++c) {
        if (!is_comments(model, c)) continue;
        for (std::size_t r = 0; r < nrow; ++r) {
            const mtext::MText* t = cells_[c][r].get();
            if (!t) continue;
            // With h = 15 (2h/3 = 10) and a row height of 40: (40 - 10) / 15 + 1 = 3 lines, so the
            // comment starts at 45. A row with no other text puts it at 0.
            const int lines_above = row_height_[r] > 0 ? (row_height_[r] - 2 * h / 3) / h + 1 : 0;
            below_top_[r] = lines_above * h;
            row_height_[r] = below_top_[r] + t->height();
        }
    }

    // Rows in display order; the first starts at y = h.
    const int gap = h - 2 * h / 3;
    rows_.clear();
    rows_.reserve(nrow);
    int y = h;
    for (int row : model.order()) {
        rows_.push_back({y, row});
        // Each row takes at least 2h/3 plus the gap, so an empty row still advances one line
        // height; height_ ends at the bottom of the last row.
        y += std::max(row_height_[static_cast<std::size_t>(row)], 2 * h / 3) + gap;
    }
    height_ = y;

    // Column positions.
    x_.assign(ncol + 2, 0);
    // x_[0] stays 0 and x_[1] is a left margin of a third of the column width; column c spans
    // x_[c+1] to x_[c+2].
    x_[1] = geometry.column_width / 3;
    for (std::size_t c = 0; c < ncol; ++c) {
        int w;
        // Comments placed below take no width; in fitted mode each column except the last gets f
        // of spacing after its natural width.
        if (comments_below_ > 0 && is_comments(model, c))
            w = 0;
        else if (geometry.fitted)
            w = natural_[c] + (c + 1 < ncol ? f : 0);
        else
            w = is_comments(model, c) ? geometry.comment_width : geometry.column_width;
        x_[c + 2] = x_[c + 1] + w;
    }
}

void TableLayout::drag_border(std::size_t col, int x, const TableModel& model, TableGeometry& geometry) {
    // col must be below the column count so that x_[col + 2] exists.
    if (col + 2 >= x_.size()) return;
    const int left = x_[col + 1];
    // A width of at least the font size. Left 100, x 120, f 12, old right edge 200: width 20,
    // shift -80 on every later edge.
    const int width = std::max(x - left, geometry.font_size);
    const int shift = left + width - x_[col + 2];
    for (std::size_t i = col + 2; i < x_.size(); ++i) x_[i] += shift;
    geometry.fitted = false;
    // Only a comment column's width is stored in the geometry; the next layout rebuilds the other
    // edges from column_width.
    if (is_comments(model, col)) geometry.comment_width = std::clamp(width, 100, 1000);
    geometry_ = geometry;
}

void TableLayout::paint(gfx::Canvas& canvas, const TableModel& model, const gfx::Rect& region, int scroll_x,
                        int scroll_y) {
    painted_rows_.clear();
    const int f = geometry_.font_size;
    // painted_rows_ stays empty here, so marker_at finds no marker.
    if (!model.has_data()) {
        gfx::Font font;
        font.pixel_height = f;
        canvas.draw_text({10, 10 + static_cast<double>(f)}, kNoData, font);
        return;
    }
    const int h = geometry_.line_height();
    const std::size_t first = row_at(static_cast<int>(region.top) + scroll_y);
    for (std::size_t i = first; i < rows_.size(); ++i) {
        const int top = rows_[i].top - scroll_y;
        if (top >= region.bottom) break;
        const std::size_t row = static_cast<std::size_t>(rows_[i].row);
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            mtext::MText* t = cells_[c][row].get();
            if (!t) continue;
            if (comments_below_ > 0 && is_comments(model, c)) {
                t->draw(canvas, x_[1] - scroll_x, top + below_top_[row] + 2 * h / 3);
                continue;
            }
            const int x = x_[c + 1] - scroll_x;
            // A cell is drawn from its left edge and may run past its column; the 1000 of slack
            // keeps such text from being skipped.
            if (x >= region.right || x_[c + 2] - scroll_x + 1000 < region.left) continue;
            t->draw(canvas, x, top + 2 * h / 3);
        }
        painted_rows_.push_back(static_cast<int>(row));
    }
}

void TableLayout::paint_header(gfx::Canvas& canvas, const TableModel& model, int top, int scroll_x) {
    const int f = geometry_.font_size;
    if (x_.size() < 2) return;
    // Title baseline f+2 below top; the column headers go one title line (4/3 of its size) plus 2
    // below it.
    const double title_base = top + f + 2;
    mtext::draw_markup_line(canvas, model.title(), x_[1] - scroll_x, title_base, f + 2);
    const double base = title_base + (f + 2) * 4 / 3 + 2;
    for (std::size_t c = 0; c < headers_.size(); ++c)
        if (headers_[c]) headers_[c]->draw(canvas, x_[c + 1] - scroll_x, base);
}

void TableLayout::paint_captions(gfx::Canvas& canvas, const TableModel&, double base, int scroll_x) {
    if (x_.size() < 2) return;
    for (std::size_t c = 0; c < headers_.size() && c + 1 < x_.size(); ++c)
        if (headers_[c]) headers_[c]->draw(canvas, x_[c + 1] - scroll_x, base);
}

int TableLayout::column_at(int x, int scroll_x) const {
    const int tx = x + scroll_x;
    for (std::size_t c = 0; c + 2 < x_.size(); ++c)
        if (tx >= x_[c + 1] && tx < x_[c + 2]) return static_cast<int>(c);
    return -1;
}

int TableLayout::border_at(int x, int scroll_x) const {
    const int tx = x + scroll_x;
    for (std::size_t c = 0; c + 2 < x_.size(); ++c)
        if (std::abs(tx - x_[c + 2]) <= 3) return static_cast<int>(c);
    return -1;
}

std::size_t TableLayout::row_at(int y) const {
    // First row whose bottom lies below y.
    auto it = std::upper_bound(rows_.begin(), rows_.end(), y, [](int v, const RowPosition& r) { return v < r.top; });
    // upper_bound finds the first row whose top is past y and the row before holds y; a y above
    // the first row gives 0, and one past the end gives the last row.
    if (it == rows_.begin()) return 0;
    return static_cast<std::size_t>(it - rows_.begin()) - 1;
}

int TableLayout::marker_at(gfx::Point p, gfx::Rect* where) const {
    const int h = geometry_.line_height();
    for (int row : painted_rows_)
        for (const auto& col : cells_) {
            const mtext::MText* t = col[static_cast<std::size_t>(row)].get();
            if (!t) continue;
            for (const mtext::Mark& m : t->marks()) {
                // The box spans 2/3 of a line above the mark's baseline to 1/3 below, like a text
                // line drawn 2h/3 under a row top; the first hit is returned and its box is
                // written to where.
                const gfx::Rect box{m.x0, m.y - h * 2.0 / 3.0, m.x1 + 1, m.y + h / 3.0};
                if (box.contains(p)) {
                    if (where) *where = box;
                    return m.key;
                }
            }
        }
    return -1;
}

}  // namespace kestrova::table
