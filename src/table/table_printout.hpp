#pragma once
// A table view as a printout's content: the general comments, the
// footnotes, the table and the cross references, each a section printed
// line by line. While it prints, the table's comment column and the panes
// are laid out for the page width; a hidden pane is no section.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "mtext/mtext.hpp"
#include "print/printout.hpp"
#include "table/table_layout.hpp"
#include "table/table_model.hpp"

namespace kestrova::table {

class TablePrintContent final : public print::PrintContent {
public:
    // Panes shown, by section (GeneralComments, Footnotes, CrossReferences;
    // the TableRows entry is ignored). `path`: the document's path for the
    // file line.
    TablePrintContent(const TableModel& model, const TableGeometry& geometry, std::string path,
                      std::array<bool, 4> shown);
    // Every pane that has entries for the model's mode is shown.
    static std::array<bool, 4> available_panes(const TableModel& model);

    std::string file_line() const override;
    int line_height(gfx::Canvas& canvas) override;
    std::vector<int> sections() const override;
    std::vector<int> line_tops(gfx::Canvas& canvas, int s, int page_width) override;
    void draw_heading(gfx::Canvas& canvas, int s, int page_width) override;
    void paint_section(gfx::Canvas& canvas, int s, const gfx::Rect& window) override;

    // The comment column width the last layout used (0: no comment column).
    int printed_comment_width() const { return comment_width_; }

private:
    const std::vector<std::string>& entries(int s) const;

    const TableModel& model_;
    TableGeometry geometry_;
    std::string path_;
    std::array<bool, 4> shown_;
    TableLayout layout_;
    int row_base_ = 0;  // table y of the first row
    int comment_width_ = 0;
    // Comment sections as laid out: the entries and their tops.
    std::array<std::vector<std::unique_ptr<mtext::MText>>, 4> texts_;
    std::array<std::vector<int>, 4> tops_;
};

}  // namespace kestrova::table
