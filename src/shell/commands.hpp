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

#include "shell/templates.hpp"

namespace kestrova::shell {

namespace cmd {
// Zoom and view commands shared by several views.
inline constexpr int ZoomIn = 4;
inline constexpr int ZoomOut = 5;
inline constexpr int FitScale = 6;
inline constexpr int HideAllGammas = 7;
inline constexpr int ShowAllGammas = 8;
inline constexpr int LowerGammaLayer = 9;
inline constexpr int HigherGammaLayer = 10;
inline constexpr int Legends = 13;
inline constexpr int GetReference = 16;
inline constexpr int SelectNucleus = 17;
inline constexpr int OpenChart = 19;
inline constexpr int Help = 23;
inline constexpr int TableColumnWidth = 24;
inline constexpr int TableFontSize = 25;
inline constexpr int DecayFontSize = 26;
inline constexpr int GammaFontSize = 27;
inline constexpr int LevelFontSize = 28;
inline constexpr int Information = 29;
inline constexpr int HandCursor = 33;
inline constexpr int ArrowCursor = 34;
inline constexpr int Recent1 = 38;  // .. 43
inline constexpr int Recent6 = 43;
inline constexpr int DebugMode = 46;
inline constexpr int InternetDatabase = 49;
inline constexpr int LocalDatabase = 50;
inline constexpr int InternetReferences = 51;
inline constexpr int LocalReferences = 52;
inline constexpr int ParentNuclei = 55;
inline constexpr int NewChart = 57;
inline constexpr int IncludeOnPage = 58;
inline constexpr int SelectDataSet = 135;
inline constexpr int SelectBands = 136;
inline constexpr int AddWindow = 139;
inline constexpr int SelectLevels = 140;
inline constexpr int ResetSelection = 141;
inline constexpr int SaveViewSize = 169;
inline constexpr int ResetSettings = 170;
inline constexpr int AlwaysNewWindow = 187;  // a hint only
inline constexpr int Coincidences = 188;
inline constexpr int LevelUndo = 193;
inline constexpr int Footnotes = 230;
inline constexpr int GeneralComments = 231;
inline constexpr int CrossReferences = 232;
inline constexpr int ColumnWidthMode = 233;
inline constexpr int ViewTable = 240;
inline constexpr int ViewPlot = 241;
inline constexpr int ViewLevel = 242;
inline constexpr int ReportBug = 348;
inline constexpr int SendBugReport = 350;
inline constexpr int BuildChart = 371;
inline constexpr int SetScale = 373;
inline constexpr int SelectField = 376;
inline constexpr int ColourScheme = 381;
inline constexpr int NavigationWindow = 382;
inline constexpr int DecayChain = 392;
inline constexpr int Exit = 24310;
inline constexpr int EditUndo = 24321;
inline constexpr int EditCut = 24322;
inline constexpr int EditCopy = 24323;
inline constexpr int EditPaste = 24324;
inline constexpr int EditDelete = 24325;
inline constexpr int EditClear = 24326;
inline constexpr int FileOpen = 24332;
inline constexpr int FileSaveAs = 24334;
inline constexpr int Print = 24337;
inline constexpr int PageSetup = 24338;
inline constexpr int FileClose = 24339;
inline constexpr int PrintPreview = 24340;
inline constexpr int EditFind = 24351;
inline constexpr int EditReplace = 24352;
inline constexpr int EditFindNext = 24353;
}  // namespace cmd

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
