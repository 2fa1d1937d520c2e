/*
 * Reads and writes the table view's geometry in the settings file: geometry_from_settings builds a
 * TableGeometry from the three keys, and the two write functions store the font size or both
 * widths after the commands change them.
 */
#include "table/keys.hpp"

#include <algorithm>
#include <string>

namespace kestrova::table {

namespace key = common::key;

TableGeometry geometry_from_settings(const common::Settings& s) {
    TableGeometry g;
    // A stored size that set_font_size refuses leaves 13.
    if (!g.set_font_size(s.get_int(key::TableFontSize))) g.font_size = 13;
    // Stored widths out of range are held, e.g. a column width of 0 becomes 1 and a comment width
    // of 50 becomes 100.
    g.column_width = std::clamp(s.get_int(key::TableColumnWidth), 1, 200);
    g.comment_width = std::clamp(s.get_int(key::TableCommentColumnWidth), 100, 1000);
    g.fitted = true;
    return g;
}

bool write_font_size(const common::Settings& s, const TableGeometry& g) {
    return s.set(key::TableFontSize, std::to_string(g.font_size));
}

bool write_column_widths(const common::Settings& s, const TableGeometry& g) {
    const bool width = s.set(key::TableColumnWidth, std::to_string(g.column_width));
    const bool comment = s.set(key::TableCommentColumnWidth, std::to_string(g.comment_width));
    // Both keys are written even when the first write fails; true only when both succeeded.
    return width && comment;
}

}  // namespace kestrova::table
