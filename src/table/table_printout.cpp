#include "table/table_printout.hpp"

#include <algorithm>

namespace kestrova::table {

namespace {

// The least width of the printed comment column.
constexpr int kMinCommentColumn = 200;

constexpr const char* kPaneTitle[4] = {"{UGeneral Comments}", "{UFootnotes}", "", "{UXreferences}"};

}  // namespace

TablePrintContent::TablePrintContent(const TableModel& model, const TableGeometry& geometry, std::string path,
                                     std::array<bool, 4> shown)
    : model_(model), geometry_(geometry), path_(std::move(path)), shown_(shown) {
    shown_[print::TableRows] = true;
}

std::array<bool, 4> TablePrintContent::available_panes(const TableModel& model) {
    std::array<bool, 4> a{};
    a[print::GeneralComments] = !model.general_comments().empty();
    a[print::Footnotes] = !model.footnotes().empty();
    a[print::TableRows] = true;
    a[print::CrossReferences] = model.mode() == Mode::Level && !model.xreferences().empty();
    return a;
}

std::string TablePrintContent::file_line() const {
    const ensdf::Ensdf* e = model_.dataset();
    return print::file_line_text(path_, e ? e->dsid() : std::string());
}

int TablePrintContent::line_height(gfx::Canvas&) { return geometry_.line_height(); }

std::vector<int> TablePrintContent::sections() const {
    std::vector<int> s;
    for (int i = 0; i < 4; ++i)
        if (shown_[static_cast<std::size_t>(i)]) s.push_back(i);
    return s;
}

const std::vector<std::string>& TablePrintContent::entries(int s) const {
    return s == print::GeneralComments ? model_.general_comments()
           : s == print::Footnotes     ? model_.footnotes()
                                       : model_.xreferences();
}

std::vector<int> TablePrintContent::line_tops(gfx::Canvas& canvas, int s, int page_width) {
    std::vector<int> tops;
    if (s < 0 || s > 3) return tops;
    if (s == print::TableRows) {
        // The comment column takes what the other columns leave of the page.
        TableGeometry g = geometry_;
        layout_.layout(canvas, model_, g);
        comment_width_ = 0;
        const auto& cols = model_.columns();
        const auto& x = layout_.x();
        for (std::size_t c = 0; c < cols.size() && c + 2 < x.size(); ++c)
            if (cols[c].kind == ColumnKind::Comments) {
                // The comment column takes what the other columns leave of
                // the page. Where that is less than its least width the
                // column would run past the page's edge: each row's comment
                // goes under the row instead, across the page.
                const int room = page_width - (x[c + 1] - x[1]) - 3 * x[1];
                if (room >= kMinCommentColumn) {
                    comment_width_ = print::table_comment_width(page_width, x[c + 1], x[1], x[1]);
                    g.comment_width = comment_width_;
                    layout_.layout(canvas, model_, g);
                } else {
                    comment_width_ = std::max(print::pane_width(page_width, x[1]) - x[1], 50);
                    layout_.layout(canvas, model_, g, true, comment_width_);
                }
                break;
            }
        const auto& rows = layout_.rows();
        row_base_ = rows.empty() ? 0 : rows.front().top;
        tops.reserve(rows.size());
        // A row of several text lines (wrapped cells) gives a top to each,
        // so that pages break between them and the last row is whole.
        const int h = geometry_.line_height();
        const int gap = h - 2 * h / 3;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int top = rows[i].top - row_base_;
            const int end = (i + 1 < rows.size() ? rows[i + 1].top : layout_.height()) - row_base_ - gap;
            tops.push_back(top);
            for (int y = top + h; y < end; y += h) tops.push_back(y);
        }
        return tops;
    }
    const std::size_t k = static_cast<std::size_t>(s);
    const int f = geometry_.font_size;
    const int h = geometry_.line_height();
    mtext::TextMetrics metrics(canvas);
    mtext::LayoutParams p;
    p.size = f;
    p.width = std::max(print::pane_width(page_width, geometry_.column_width / 3), 60);
    p.indent = 0;
    texts_[k].clear();
    tops_[k].clear();
    int y = 0;
    for (const std::string& e : entries(s)) {
        auto t = std::make_unique<mtext::MText>(e);
        t->layout(metrics, p);
        tops_[k].push_back(y);
        y += t->height() + h / 3;
        texts_[k].push_back(std::move(t));
    }
    // Pages break between text lines: one top for each line an entry
    // wraps into, so that a long last entry is not cut to its first line.
    for (std::size_t i = 0; i < texts_[k].size(); ++i) {
        const int lines = std::max(static_cast<int>(texts_[k][i]->lines().size()), 1);
        for (int j = 0; j < lines; ++j) tops.push_back(tops_[k][i] + j * p.effective_line_height());
    }
    // A blank line closes the pane: the next section's heading (the
    // table's captions rise above their line with their markers) stays
    // clear of its last line.
    if (!tops.empty()) tops.push_back(std::max(y, tops.back() + 1));
    return tops;
}

void TablePrintContent::draw_heading(gfx::Canvas& canvas, int s, int page_width) {
    const int h = geometry_.line_height();
    if (s == print::TableRows) {
        layout_.paint_captions(canvas, model_, h * 3.0 / 4.0, 0);
        canvas.set_pen(gfx::Pen{});
        canvas.move_to({0, h - 1.0});
        canvas.line_to({static_cast<double>(page_width), h - 1.0});
        return;
    }
    if (s < 0 || s > 3) return;
    mtext::draw_markup_line(canvas, kPaneTitle[s], 5, h * 3.0 / 4.0, std::max(h * 5 / 6, 1));
}

void TablePrintContent::paint_section(gfx::Canvas& canvas, int s, const gfx::Rect& window) {
    if (s == print::TableRows) {
        if (layout_.rows().empty()) return;
        layout_.paint(canvas, model_, window, 0, row_base_);
        return;
    }
    if (s < 0 || s > 3) return;
    const std::size_t k = static_cast<std::size_t>(s);
    const int h = geometry_.line_height();
    for (std::size_t i = 0; i < texts_[k].size(); ++i) {
        const int top = tops_[k][i];
        if (top >= window.bottom) break;
        if (top + texts_[k][i]->height() + h < window.top) continue;
        texts_[k][i]->draw(canvas, 5, top + 2 * h / 3);
    }
}

}  // namespace kestrova::table
