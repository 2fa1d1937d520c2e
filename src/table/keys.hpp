#pragma once
// The table views' keys of the settings file ("Table View"): font size,
// column width and comment column width. The keys themselves stay in
// common/settings.hpp, because the level view reads the table font size
// too; here the table reads and writes them.

#include "common/settings.hpp"
#include "table/table_layout.hpp"

namespace kestrova::table {

// The geometry a new table view starts with: the font size (the default 13
// when the file holds no size of 1..28) and both column widths, clamped as
// the column width command clamps them. Widths fitted to the content.
TableGeometry geometry_from_settings(const common::Settings& s);

// After the font size command, and after the column width command or a
// border drag: "FontSize", and "ColumnWidth" with "CommentColumnWidth".
bool write_font_size(const common::Settings& s, const TableGeometry& g);
bool write_column_widths(const common::Settings& s, const TableGeometry& g);

}  // namespace kestrova::table
