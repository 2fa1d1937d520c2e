#pragma once
// The command table of the main frame and the views: every command's id,
// menu text, status-bar hint and tool-bar label, the tool-bar layout of each
// kind of view, and the targets of the view switches.
//
// The window program builds its menus and tool bar from this table; a
// command it has no handler for yet shows disabled.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/command_ids.hpp"
#include "shell/templates.hpp"

namespace kestrova::shell {

namespace cmd = kestrova::cmd;

struct Command {
    int id = 0;
    std::string_view text;    // menu text, "&" before the mnemonic; empty for tool-bar-only commands
    std::string_view hint;    // status-bar hint
    std::string_view button;  // short tool-bar label
};

// Every command, ordered by id.
std::span<const Command> command_table();

// The command with this id; the recent-files commands 38..43 share one
// entry's hint. Nothing for an unknown id.
std::optional<Command> find_command(int id);

// The menu text of "save the size of the current view" (169) while a view
// of `kind` has the focus (none: the command table's text).
std::string_view save_view_size_text(std::optional<ViewKind> kind);

// A separator in a tool-bar layout.
inline constexpr int kSeparator = 0;

// The buttons every tool bar begins with: open chart, select nucleus,
// references, separator, print, print preview, separator.
std::span<const int> toolbar_head();

// The buttons of a kind of view, inserted after the head while a view of
// that kind has the focus (none for band plots).
std::span<const int> toolbar_view_buttons(ViewKind kind);

// The buttons that end the bar: information and help, help first for tables.
std::span<const int> toolbar_tail(ViewKind kind);

// The whole bar while a view of `kind` has the focus; without a view, the
// head and the tail of a band plot.
std::vector<int> toolbar_layout(std::optional<ViewKind> kind);

// View Level / View Table / View Plot (242, 240, 241): a view whose name
// begins with `view_prefix` is focused when the document has one, otherwise
// a view is made from the first template whose description begins with
// `template_prefix`.
struct ViewSwitch {
    std::string_view view_prefix;      // "Leve", "Tabl", "Plot"
    std::string_view template_prefix;  // "Drawing", "Table", "Plot"
};
std::optional<ViewSwitch> view_switch(int command);

// Whether a view name begins with a prefix (without regard to case).
bool view_name_matches(std::string_view view_name, std::string_view prefix);

}  // namespace kestrova::shell
