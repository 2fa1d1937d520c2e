#pragma once
// The commands a view offers, as the main window holds them: what
// `kestrova --list-commands` prints and what the command walk checks.

#include <QJsonArray>
#include <QString>

#include <optional>
#include <string>

namespace kestrova::shell::qt {

class MainWindow;

// The kinds of view a listing is asked for.
enum class ListedView { Level, Band, Table, Plot, Chart, Refs };
std::optional<ListedView> listed_view(std::string_view name);

// Opens `file` in `window` as a view of `kind`: an ENSDF file on its data
// set `ds` (default: its first adopted one), the level scheme in band mode
// with every band of the data set; a chart file (default: the bundled
// half-life chart) in the chart window; the reference window for Refs.
// False with `error` set when it cannot be opened so.
bool open_for_listing(MainWindow& window, ListedView kind, const std::string& file, std::optional<int> ds,
                      QString& error);

// Every command of the menu bar and tool bar (or the reference window's
// own) as JSON: [{"id", "text", "shortcut", "enabled", "checked", "handled"}]
// ("checked" null for what is no switch).
QJsonArray command_listing(MainWindow& window, ListedView kind);

}  // namespace kestrova::shell::qt
