#pragma once
// What the views of the window program compute without windows: where a new
// view's size and state are kept and what they are, which data set a new
// view starts with, the summary a view shows of its data set, and the text
// the editor saves.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/selection.hpp"
#include "ensdf/store.hpp"
#include "shell/templates.hpp"

namespace kestrova::shell {

// ---- framing of new views ----

// The settings section of a kind of view: "Table View", "Level View",
// "Chart", and "Plot View" for the band plot and the editor alike.
std::string_view view_section(ViewKind kind);
// The key of its size: "HeightWidth" for charts, else "ViewHeightWidth".
std::string_view view_size_key(ViewKind kind);

struct ViewFrame {
    int height = 0;
    int width = 0;
    bool maximized = false;
};

// The size a new view takes when its section holds none: three quarters of
// the main window's height plus one, and five sixths (tables) or seven
// eighths (the others) of its width plus one.
ViewFrame default_view_frame(ViewKind kind, int main_height, int main_width);

// A new view's size ("height,width"; a missing number from the default) and
// whether it starts maximized ("Maximized" of its section, first letter "y";
// absent means not).
ViewFrame frame_new_view(const Settings& s, ViewKind kind, int main_height, int main_width);

// Command 169: the view's size as "%d,%d" ("HeightWidth" for charts).
void save_view_size(const Settings& s, ViewKind kind, int height, int width);
// A view's frame closes: "yes" or "no" to its section's "Maximized".
void save_view_maximized(const Settings& s, ViewKind kind, bool maximized);

// ---- binding a view to a data set ----

// The data set a new view shows: with a data-set name handed over, or with
// no index handed over, the first data set whose identification begins with
// the name (0 when none or for an empty name); otherwise the index handed
// over (0 when it is out of range). -1 for a document without data sets.
int initial_dataset(std::optional<int> handed_index, std::optional<std::string_view> dsname,
                    const std::vector<ensdf::DS>& index);

// ---- what a view shows until it draws its own picture ----

// Lines describing a data set and the current selection: counts of levels,
// gammas, decays, comments and bands, the selection, the parents, the Q
// record and the NSR keynumbers.
std::vector<std::string> dataset_summary(const ensdf::Ensdf& e, const ensdf::LevelSelection& selection);

// One line per level shown (marked), lowest first: energy with its
// uncertainty, spin and parity, half-life, and the energies of the gammas
// it emits; a level shown only as a final level is marked with "*".
std::vector<std::string> level_lines(const ensdf::Ensdf& e, const ensdf::LevelSelection& selection);

// The first lines of a text (at most `max_lines`, each cut to 100
// characters, trailing blanks and carriage returns dropped).
std::vector<std::string> first_lines(std::string_view text, std::size_t max_lines);

// ---- the nuclide selection window ----

// The first mass number whose catalog record of database `kind` lists an
// available nuclide, or 1.
int first_listed_mass(const ensdf::Catalog& catalog, int kind);

// ---- the editor ----

// The text the send command saves: every line of the editor followed by
// "\r\n".
std::string bug_report_file_text(std::string_view editor_text);

// A font size from the settings file held to what its dialog takes (1 to
// 28); anything else gives `fallback`.
int held_font_size(int size, int fallback);

// The main window's rectangle from the settings file held to the screens
// there are (their available rectangles): no larger than the largest, and
// moved onto the first one when it would not show on any (a position far
// off, a monitor unplugged since).
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};
ScreenRect hold_to_screens(ScreenRect r, const std::vector<ScreenRect>& screens);

// Files the editor opens are 8-bit text (Windows-1252) with their own line
// ends. The editor shows them as UTF-8 with line feeds and writes back the
// same bytes: each character in its 8-bit code (one it cannot hold as "?"),
// each line end as the file had it ("\r\n" when its first line ended so).
struct EditorText {
    std::string utf8;   // the text with "\n" line ends
    bool crlf = false;  // the file's lines end in "\r\n"
};
EditorText editor_text_of_file(std::string_view bytes);
std::string file_bytes_of_editor_text(std::string_view utf8, bool crlf);

// The keynumber list window of command 16: its height (one text line per
// keynumber plus one, at most 400 pixels).
int keynumber_window_height(int keynumbers, int line_height);

}  // namespace kestrova::shell
