/*
 * Checks that table geometry (font size, column width and comment column width) is read from a
 * settings directory with defaults and clamping. It also checks that values written back through
 * write_font_size and write_column_widths are read unchanged by a second Settings object over the
 * same directory.
 */
#include "table/keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "../shell/shell_test_support.hpp"

namespace kestrova::table {
namespace {

using shell::test::TempDir;
namespace key = common::key;

TEST(TableKeys, GeometryReadFromTheSettingsFile) {
    struct Case {
        const char* font;  // nullptr: absent
        const char* width;
        const char* comment;
        int expected_font, expected_width, expected_comment;
    };
    // Each field is clamped on its own. An out-of-range font size ("29" or "0") falls back to 13,
    // while widths are pulled into range: 0 becomes 1, 500 becomes 200, 99 becomes 100 and 5000
    // becomes 1000. Text that is not a number ("x", "", "abc") reads as 0 and clamps like 0 does.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 13, 105, 300},  // the defaults
        {"20", "150", "640", 20, 150, 640},
        {"29", "0", "99", 13, 1, 100},  // size out of range: default; widths clamped
        {"0", "500", "5000", 13, 200, 1000},
        {"x", "", "abc", 13, 1, 100},  // no number reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font ? c.font : "-") + " " + (c.width ? c.width : "-"));
        TempDir dir;
        common::Settings s(dir.str());
        if (c.font) s.set(key::TableFontSize, c.font);
        if (c.width) s.set(key::TableColumnWidth, c.width);
        if (c.comment) s.set(key::TableCommentColumnWidth, c.comment);
        const TableGeometry g = geometry_from_settings(s);
        EXPECT_EQ(g.font_size, c.expected_font);
        EXPECT_EQ(g.column_width, c.expected_width);
        EXPECT_EQ(g.comment_width, c.expected_comment);
        // A geometry read from settings starts fitted, whatever values were stored.
        EXPECT_TRUE(g.fitted);
    }
}

TEST(TableKeys, WrittenValuesComeBackInTheNextView) {
    TempDir dir;
    common::Settings s(dir.str());
    TableGeometry g;
    ASSERT_TRUE(g.set_font_size(17));
    g.set_widths(500, 50);  // clamped to 200 and 100 before they are written
    ASSERT_TRUE(write_font_size(s, g));
    ASSERT_TRUE(write_column_widths(s, g));
    EXPECT_EQ(s.get(key::TableFontSize), "17");
    EXPECT_EQ(s.get(key::TableColumnWidth), "200");
    EXPECT_EQ(s.get(key::TableCommentColumnWidth), "100");

    // A fresh Settings over the same directory reads only what was written, so this checks the
    // values outlive the object that wrote them.
    common::Settings again(dir.str());
    const TableGeometry next = geometry_from_settings(again);
    EXPECT_EQ(next.font_size, 17);
    EXPECT_EQ(next.column_width, 200);
    EXPECT_EQ(next.comment_width, 100);
}

}  // namespace
}  // namespace kestrova::table
