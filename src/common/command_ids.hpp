#pragma once
// The ids of the program's commands. The shell's command table
// (shell/commands.hpp) gives each its menu text, hint and tool-bar label;
// the views install what they do with them (common/command_registry.hpp).

namespace kestrova::cmd {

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
// Table modes: level, gamma, EC, alpha and beta tables.
inline constexpr int TableLevels = 137;
inline constexpr int TableGammas = 138;
inline constexpr int AddWindow = 139;
inline constexpr int SelectLevels = 140;
inline constexpr int ResetSelection = 141;
inline constexpr int SaveViewSize = 169;
inline constexpr int ResetSettings = 170;
inline constexpr int TableEC = 175;
inline constexpr int TableAlphas = 176;
inline constexpr int TableBetas = 177;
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
inline constexpr int GetNews = 349;
inline constexpr int SendBugReport = 350;
inline constexpr int BuildChart = 371;
inline constexpr int SetScale = 373;
inline constexpr int FileSave = 375;
inline constexpr int SelectField = 376;
inline constexpr int ColourScheme = 381;
inline constexpr int NavigationWindow = 382;
inline constexpr int CancelBuild = 383;
inline constexpr int OpenEditor = 384;
inline constexpr int AddView = 386;
// The chart's font sizes: nuclide ids, title, data, legend title, legend.
inline constexpr int IdFontSize = 387;
inline constexpr int TitleFontSize = 388;
inline constexpr int DataFontSize = 389;
inline constexpr int LegendTitleFontSize = 390;
inline constexpr int LegendFontSize = 391;
inline constexpr int DecayChain = 392;
inline constexpr int HideData = 406;
// The navigation window printed: preview and print.
inline constexpr int PreviewNavigation = 407;
inline constexpr int PrintNavigation = 408;
// Leading a new user to data: an import from the viewer, the start page.
inline constexpr int ImportEnsdf = 410;
inline constexpr int StartPage = 411;
inline constexpr int OpenSample = 412;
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

}  // namespace kestrova::cmd
