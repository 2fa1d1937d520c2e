#include "table/qt/table_commands.hpp"

#include "common/command_ids.hpp"
#include "table/qt/table_view.hpp"
#include "table/table_model.hpp"

namespace kestrova::table::qt {

void install_table_commands(CommandRegistry<TableView>& r) {
    const auto has_data = [](const TableView& v) { return v.model().has_data(); };

    // A mode is offered when the data set has what it lists.
    for (const int id : mode_command_ids()) {
        const int mode = mode_of_command(id);
        r.add(
            id, [mode](TableView& v) { v.choose_mode(mode); },
            [has_data, mode](const TableView& v) {
                return has_data(v) && v.model().mode_available(static_cast<Mode>(mode));
            },
            // checked while it is the table's mode
            [mode](const TableView& v) { return v.model().mode() == static_cast<Mode>(mode); });
    }
    // A sort key is offered when the current mode's sort menu holds it.
    for (const int id : sort_command_ids()) {
        const int key = sort_key_of_command(id);
        r.add(
            id, [key](TableView& v) { v.sort_by(key); },
            [has_data, key](const TableView& v) {
                if (!has_data(v)) return false;
                for (const MenuItem& item : v.model().sort_menu())
                    if (item.key == key) return true;
                return false;
            });
    }
    const auto add = [&](int id, void (TableView::*slot)()) {
        r.add(
            id, [slot](TableView& v) { (v.*slot)(); }, has_data);
    };
    add(cmd::TableColumnWidth, &TableView::set_column_widths);
    add(cmd::TableFontSize, &TableView::set_font_size);
    // Fitted widths: offered once the user has set widths of his own.
    r.add(
        cmd::ColumnWidthMode, [](TableView& v) { v.fit_column_widths(); },
        [has_data](const TableView& v) { return has_data(v) && !v.geometry().fitted; });
    add(cmd::FileSaveAs, &TableView::save_as);
    // A comment pane can be opened when the table has entries for it; its
    // command is checked while it is open.
    const auto add_pane = [&](int id, int pane, void (TableView::*slot)()) {
        r.add(
            id, [slot](TableView& v) { (v.*slot)(); },
            [has_data, pane](const TableView& v) { return has_data(v) && v.pane_available(pane); },
            [pane](const TableView& v) { return v.pane_open(pane); });
    };
    add_pane(cmd::GeneralComments, 0, &TableView::toggle_general_comments);
    add_pane(cmd::CrossReferences, 1, &TableView::toggle_xreferences);
    add_pane(cmd::Footnotes, 2, &TableView::toggle_footnotes);
}

const CommandRegistry<TableView>& table_commands() {
    static const CommandRegistry<TableView> registry = [] {
        CommandRegistry<TableView> r;
        install_table_commands(r);
        return r;
    }();
    return registry;
}

}  // namespace kestrova::table::qt
