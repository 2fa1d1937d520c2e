#pragma once
// The commands a table view carries out itself: table modes, sort keys,
// comment panes, column widths, font size and Save As. The shell looks them
// up here by id; the selection commands stay with the frame that embeds the
// view.

#include "common/command_registry.hpp"

namespace kestrova::table::qt {

class TableView;

void install_table_commands(CommandRegistry<TableView>& registry);

// The registry with the table view's commands installed, made once.
const CommandRegistry<TableView>& table_commands();

}  // namespace kestrova::table::qt
