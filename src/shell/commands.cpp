/*
 * Holds the static table of every command, sorted by id, and the tool-bar layouts as arrays of ids
 * in which 0 stands for a separator. find_command binary-searches the table, and a compile-time
 * check keeps the table sorted. toolbar_layout joins three pieces for the focused view kind: the
 * common head, that kind's buttons and that kind's tail. view_switch and view_name_matches supply
 * the prefixes used when a View command looks for an existing view or a template.
 */
#include "shell/commands.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrova::shell {

namespace {

using namespace std::string_view_literals;

// Each entry holds the id, the menu text, the status-bar hint and the tool-bar label. An empty
// label means the command gets no button. Entries must stay in ascending id order because
// find_command uses lower_bound on this array. Recent1 is the single entry that stands for all the
// recent-file commands.
constexpr std::array kCommands = std::to_array<Command>({
    {cmd::ZoomIn, "Zoom &In", "Zoom in", "Zoom+"},
    {cmd::ZoomOut, "Zoom &Out", "Zoom out", "Zoom-"},
    {cmd::FitScale, "&Fit scale", "Fit the drawing to the window", "Fit"},
    {cmd::HideAllGammas, "&Hide all gammas", "Hide all gammas", "Hide"},
    {cmd::ShowAllGammas, "&Show all gammas", "Show all gammas", "Show"},
    {cmd::LowerGammaLayer, "&Lower gamma layer", "Show the next lower layer of gammas", "Lower"},
    {cmd::HigherGammaLayer, "&Higher gamma layer", "Show the next higher layer of gammas", "Higher"},
    {cmd::Legends, "&Legends", "Show or hide the legends", "Legend"},
    {cmd::GetReference, "Get Reference...", "Nuclear Science References lookup", "NSR"},
    {cmd::SelectNucleus, "Select &Nucleus...", "Select nucleus and open the corresponding file in the data base",
     "Nucleus"},
    {cmd::OpenChart, "Open chart...", "Open a chart of the nuclides", "Chart"},
    {cmd::Help, "&Help", "Help on Kestrova", "Help"},
    {cmd::TableColumnWidth, "Set table &column width...", "Set the width of the columns in the table view", ""},
    {cmd::TableFontSize, "Set &table fontsize...", "Set the font size of the table view", ""},
    {cmd::DecayFontSize, "Set &decay fontsize...", "Set the font size of the decay labels", ""},
    {cmd::GammaFontSize, "Set &gamma fontsize...", "Set the font size of the gamma labels", ""},
    {cmd::LevelFontSize, "Set &level fontsize...", "Set the font size of the level labels", ""},
    {cmd::Information, "&About Kestrova...", "Open an information dialog box", "Info"},
    {cmd::HandCursor, "&Hand cursor", "Change cursor to hand mode", "Hand"},
    {cmd::ArrowCursor, "&Arrow cursor", "Change cursor to arrow mode", "Arrow"},
    {cmd::Recent1, "", "Open this file", ""},
    {cmd::DebugMode, "Debug &Mode", "If checked a file called LOG will be created in the application directory", ""},
    {cmd::InternetDatabase, "&Internet database", "Use internet Kestrova server for database", ""},
    {cmd::LocalDatabase, "&Local database",
     "Use local Kestrova database by opening catalog.log at Database top directory", ""},
    {cmd::InternetReferences, "&Internet database", "Use internet Kestrova server for NSR searches", ""},
    {cmd::LocalReferences, "&Local database", "Use local database for References", ""},
    {cmd::ParentNuclei, "&Parent nuclei", "Show or hide the parent nuclei", "Parent"},
    {cmd::NewChart, "New chart...", "Create a new chart of the nuclides using the Chart Wizard", ""},
    {cmd::IncludeOnPage, "&Include on Page...", "Choose what is printed around each page", ""},
    {cmd::SelectDataSet, "Select &DataSet ...", "Select the data set shown in this window", "DataSet"},
    {cmd::SelectBands, " Select &Band(s)...", "Select the bands shown in this window", "Bands"},
    {cmd::TableLevels, "&Level", "Show the levels as a table", ""},
    {cmd::TableGammas, "&Gamma", "Show the gammas as a table", ""},
    {cmd::AddWindow, "Add a new &window", "Adds a new window", "New"},
    {cmd::SelectLevels, " Select &Levels ...", "Select the levels shown in this window", "Levels"},
    {cmd::ResetSelection, " &Reset selection to all levels", "Show every level of the data set", ""},
    {cmd::SaveViewSize, "&Save the size of the current view",
     "Saves the size of the current view, so that the next time you open a similar view the size will be the "
     "same",
     ""},
    {cmd::ResetSettings, "&Reset to default settings", "Resets the factory settings", ""},
    {cmd::TableEC, "&EC", "Show the electron captures as a table", ""},
    {cmd::TableAlphas, "&Alpha", "Show the alpha decays as a table", ""},
    {cmd::TableBetas, "&Beta", "Show the beta decays as a table", ""},
    {cmd::AlwaysNewWindow, "", "Always add a new window when selecting new data set or band", ""},
    {cmd::Coincidences, "&Coincidences", "Displays coincidences", "Coin"},
    {cmd::LevelUndo, "&Undo", "Undo last operation", "Undo"},
    {cmd::Footnotes, "&Footnotes", "Show the footnotes", "Notes"},
    {cmd::GeneralComments, "&General comments", "Show the general comments", "Comm"},
    {cmd::CrossReferences, "&Cross-references", "Show the cross-references", "XRef"},
    {cmd::ColumnWidthMode, "Column &width mode", "Change the width of the columns", "Width"},
    {cmd::ViewTable, "&View Table", "Show this data set as a table", "Table"},
    {cmd::ViewPlot, "View Plot", "Show this data set as a band plot", "Plot"},
    {cmd::ViewLevel, "View Level", "Show this data set as a level scheme", "Level"},
    {cmd::ReportBug, "Report &Bug...", "Write a bug report and open it in the editor", ""},
    {cmd::GetNews, "Get &News", "Ask the news server for news and show them in the editor", ""},
    {cmd::SendBugReport, "&Send bug report", "Send this bug report", "Send"},
    {cmd::BuildChart, "&Build chart", "Build the chart of the nuclides", "Build"},
    {cmd::SetScale, "&Set scale...", "Set the size of the boxes", "Scale"},
    {cmd::FileSave, "&Save", "Save this document", ""},
    {cmd::SelectField, "Select &field...", "Select the quantity the chart is coloured by", "Field"},
    {cmd::ColourScheme, "Select &color scheme...", "Select the colour scheme of the chart", "Colours"},
    {cmd::NavigationWindow, "Display &navgation window", "Show or close the navigation window", "Navi"},
    {cmd::CancelBuild, "C&ancel building chart", "Stop building the chart after the current mass chain", ""},
    {cmd::OpenEditor, "Open &editor", "Open the chart file in the text editor", ""},
    {cmd::AddView, "Add &View", "Add another view of this chart", ""},
    {cmd::IdFontSize, "S&et nuclide ID font size", "Set the font size of the nuclide names in the boxes", ""},
    {cmd::TitleFontSize, "Set title font size", "Set the font size of the chart's title", ""},
    {cmd::DataFontSize, "Set data font size", "Set the font size of the data lines in the boxes", ""},
    {cmd::LegendTitleFontSize, "Set legend title font size", "Set the font size of the legend's title", ""},
    {cmd::LegendFontSize, "Set legend font size", "Set the font size of the legend's entries", ""},
    {cmd::DecayChain, "Display Decay Chain", "Display decay chains", "Chain"},
    {cmd::HideData, "Hide data in nuclide box.", "Show only the nuclide names in the boxes", ""},
    {cmd::PreviewNavigation, "P&review Navigation Window...", "Preview the printed navigation window", ""},
    {cmd::PrintNavigation, "&Navigation Window...", "Print the navigation window", ""},
    {cmd::ImportEnsdf, "&Import ENSDF files...",
     "Build the local database from ENSDF files (files or a folder) and use it", ""},
    {cmd::StartPage, "&Start page", "Show the start page: the sample database, an import, a database folder", ""},
    {cmd::OpenSample, "Open the s&ample database", "Import the bundled sample of real ENSDF data once and use it", ""},
    {cmd::Exit, "E&xit", "Quit the application, prompting to save documents", ""},
    {cmd::EditUndo, "&Undo", "Undo the last edit", "Undo"},
    {cmd::EditCut, "Cu&t", "Cut the selection to the clipboard", "Cut"},
    {cmd::EditCopy, "&Copy", "Copy the selection to the clipboard", "Copy"},
    {cmd::EditPaste, "&Paste", "Insert the clipboard", "Paste"},
    {cmd::EditDelete, "&Delete", "Delete the selection", ""},
    {cmd::EditClear, "C&lear All", "Delete the whole text", ""},
    {cmd::FileOpen, "&Open local file ...", "Open a local data file", ""},
    {cmd::FileSaveAs, "Save &As...", "Save this document with a new name", ""},
    {cmd::Print, "&Print...", "Print this document", "Print"},
    {cmd::PageSetup, "P&age Setup...", "Set the page margins", ""},
    {cmd::FileClose, "&Close", "Close this document", ""},
    {cmd::PrintPreview, "Print Pre&view", "Displays preview window", "Preview"},
    {cmd::EditFind, "&Find...", "Find a text", "Find"},
    {cmd::EditReplace, "&Replace...", "Replace a text", "Replace"},
    {cmd::EditFindNext, "Find &Next", "Find the next occurrence", "Next"},
});

// Checked at compile time, so adding an entry out of id order stops the build. Equal ids would
// still pass the check, and lower_bound would then return the first of them.
static_assert(std::is_sorted(kCommands.begin(), kCommands.end(),
                             [](const Command& a, const Command& b) { return a.id < b.id; }));

// Short alias for kSeparator (0), so the layout arrays below read as rows of ids with gaps.
constexpr int S = kSeparator;
// Seven entries with two separators, placed first on every bar by toolbar_layout.
constexpr std::array kHead{cmd::OpenChart, cmd::SelectNucleus, cmd::GetReference, S, cmd::Print, cmd::PrintPreview, S};
// Buttons shown while a level scheme has the focus, grouped by separators and ending with one, so
// the tail stays visually apart.
constexpr std::array kLevelButtons{cmd::LevelUndo,
                                   S,
                                   cmd::HideAllGammas,
                                   cmd::ShowAllGammas,
                                   cmd::HigherGammaLayer,
                                   cmd::LowerGammaLayer,
                                   S,
                                   cmd::FitScale,
                                   cmd::ZoomIn,
                                   cmd::ZoomOut,
                                   S,
                                   cmd::ArrowCursor,
                                   cmd::HandCursor,
                                   S,
                                   cmd::ParentNuclei,
                                   cmd::Legends,
                                   S,
                                   cmd::Coincidences,
                                   S};
// Table-view buttons; toolbar_layout appends kTableTail after these instead of kTail.
constexpr std::array kTableButtons{
    cmd::GeneralComments, cmd::CrossReferences, cmd::Footnotes, S, cmd::ColumnWidthMode, S};
// Editor buttons. SendBugReport sits here, so the send button is always on the editor's bar,
// whatever file is open.
constexpr std::array kEditorButtons{cmd::EditUndo,
                                    cmd::EditCut,
                                    cmd::EditCopy,
                                    cmd::EditPaste,
                                    S,
                                    cmd::EditFind,
                                    cmd::EditFindNext,
                                    cmd::EditReplace,
                                    S,
                                    cmd::SendBugReport,
                                    S};
// Chart-view buttons; ZoomIn and ZoomOut also appear in the level-scheme set.
constexpr std::array kChartButtons{cmd::BuildChart,       S, cmd::SetScale,     cmd::ZoomIn, cmd::ZoomOut,    S,
                                   cmd::SelectField,      S, cmd::ColourScheme, S,           cmd::DecayChain, S,
                                   cmd::NavigationWindow, S};
// Information before help for every kind except tables.
constexpr std::array kTail{cmd::Information, cmd::Help};
constexpr std::array kTableTail{cmd::Help, cmd::Information};

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const Command> command_table() { return kCommands; }

std::optional<Command> find_command(int id) {
    // Any recent-file id after Recent1, up to Recent6, is folded onto Recent1 because only that
    // one entry exists. The returned Command therefore carries Recent1 as its id, not the id that
    // was asked for.
    if (id > cmd::Recent1 && id <= cmd::Recent6) id = cmd::Recent1;
    const auto it =
        std::lower_bound(kCommands.begin(), kCommands.end(), id, [](const Command& c, int v) { return c.id < v; });
    // lower_bound returns the first entry whose id is not less than id. If that entry is missing
    // or has a different id, the id is unknown.
    if (it == kCommands.end() || it->id != id) return std::nullopt;
    return *it;
}

std::span<const int> toolbar_head() { return kHead; }

// Band plots get an empty span. The final return covers a ViewKind value outside the listed
// enumerators.
std::span<const int> toolbar_view_buttons(ViewKind kind) {
    switch (kind) {
    case ViewKind::LevelScheme: return kLevelButtons;
    case ViewKind::Table: return kTableButtons;
    case ViewKind::Editor: return kEditorButtons;
    case ViewKind::Chart: return kChartButtons;
    case ViewKind::Plot: return {};
    }
    return {};
}

// Tables get help before information; every other kind gets the reverse order.
std::span<const int> toolbar_tail(ViewKind kind) {
    if (kind == ViewKind::Table) return kTableTail;
    return kTail;
}

std::vector<int> toolbar_layout(std::optional<ViewKind> kind) {
    // Without a focused view, the Plot layout is used, which has no view buttons. The bar is then
    // the 7 head entries plus the 2 tail entries. A table gives 7 + 6 + 2 = 15 entries.
    const ViewKind k = kind.value_or(ViewKind::Plot);
    std::vector<int> out(kHead.begin(), kHead.end());
    const auto view = toolbar_view_buttons(k);
    out.insert(out.end(), view.begin(), view.end());
    const auto tail = toolbar_tail(k);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Only the three View commands yield a switch; any other id gives nothing.
std::optional<ViewSwitch> view_switch(int command) {
    switch (command) {
    case cmd::ViewLevel: return ViewSwitch{"Leve", "Drawing"};
    case cmd::ViewTable: return ViewSwitch{"Tabl", "Table"};
    case cmd::ViewPlot: return ViewSwitch{"Plot", "Plot"};
    default: return std::nullopt;
    }
}

// Compares the first prefix.size() characters after lower-casing both. The cast to unsigned char
// keeps tolower defined for bytes above 127. "LevelScheme" matches "Leve". An empty prefix matches
// every name, and a name shorter than the prefix never matches.
bool view_name_matches(std::string_view view_name, std::string_view prefix) {
    if (view_name.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(view_name[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string_view save_view_size_text(std::optional<ViewKind> kind) {
    // Comparing the optional with an enumerator is false when there is no kind, so no view falls
    // through to the table text.
    if (kind == ViewKind::LevelScheme) return "Save the sizes of the current &level view";
    if (kind == ViewKind::Chart) return "Save the sizes of the current &chart view";
    // The table holds a SaveViewSize entry, so this lookup finds it and the dereference has a
    // value.
    return find_command(cmd::SaveViewSize)->text;
}

}  // namespace kestrova::shell
