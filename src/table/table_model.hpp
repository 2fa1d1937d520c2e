#pragma once
// The content of a table view: one data set shown as a table of levels,
// gammas or decay branches. Modes and their column masks, the available
// columns of a mode, rows, cell texts (marked-up), footnote markers in
// headers and cells, the comments column in its two styles, the three
// comment panes, every sort key, the sorting menu, header hints and the
// tab-separated text export. No window here: table/table_layout.hpp lays the
// cells out and paints them on a gfx::Canvas.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "ensdf/ensdf.hpp"
#include "ensdf/selection.hpp"

namespace kestrova::table {

enum class Mode : int { Level = 0, Gamma = 1, Beta = 2, Alpha = 3, EC = 4 };
inline constexpr int kModeCount = 5;

// Trace name ("LevelTable", ...), record type letter, command number and
// text, title format, column dialog caption and dialog resource.
struct ModeInfo {
    std::string_view trace_name;
    char rtype;
    int command;
    std::string_view command_text;
    std::string_view title_format;
    std::string_view dialog_caption;
    int dialog_resource;
};
const ModeInfo& mode_info(Mode m);
// "levels", "gammas", "betas", "alphas", "ec" (the command line's names).
std::string_view mode_name(Mode m);
bool mode_from_name(std::string_view name, Mode& m);

// Bits of the column mask.
namespace bits {
inline constexpr std::uint32_t E = 0x1, dE = 0x2, Eg = 0x4, dEg = 0x8, T = 0x10, dT = 0x20, JPI = 0x40, JPIF = 0x80,
                               Ia = 0x100, dIa = 0x200, Ib = 0x400, dIb = 0x800, L = 0x1000, Band = 0x2000, S = 0x4000,
                               dS = 0x8000, MR = 0x10000, dMR = 0x20000, RI = 0x40000, dRI = 0x80000, Itot = 0x100000,
                               dItot = 0x200000, CC = 0x400000, dCC = 0x800000, Comment = 0x1000000, Xref = 0x2000000;
}  // namespace bits

// One check box of a mode's column dialog.
struct ColumnCheckBox {
    std::uint32_t bit;
    std::string_view text;
    int control;
};
// The check boxes of a mode's dialog, in bit order.
std::vector<ColumnCheckBox> column_check_boxes(Mode m);
// A click on a check box of mode `m`'s dialog: toggles the bit; unchecking
// a value unchecks its uncertainty, checking an uncertainty checks its
// value; a bit outside `available` (grey) cannot be selected. Only a value
// and its own uncertainty are coupled: L and the band flag, J(i) and J(f)
// are independent boxes.
std::uint32_t toggle_column_bit(Mode m, std::uint32_t selected, std::uint32_t available, std::uint32_t bit);
// The uncertainty bit of a value bit in mode `m` (0: none).
std::uint32_t uncertainty_bit(Mode m, std::uint32_t value_bit);

// What a column shows.
enum class ColumnKind : std::uint8_t {
    LevelE,
    Gammas,
    J,
    T,
    L,
    S,
    Band,
    Xref,
    Comments,  // level table (J, T, Comments shared)
    EG,
    JPII,
    JPIF,
    M,
    MR,
    RI,
    TI,
    CC,  // gamma table
    ED,
    IB,
    LOGFT,
    IA,
    HF,
    IE,  // decay tables
};

struct Column {
    ColumnKind kind;
    std::uint32_t bit;      // value bit
    std::uint32_t unc_bit;  // its uncertainty bit (0: none)
    int quantity;           // quantity the column shows (footnote target)
    std::string header;     // marked-up header text, markers included
    int sort_key;           // 0: does not sort
};

// The sort commands: key number 1..20 with command number and menu label.
struct SortCommand {
    int key;
    int command;
    std::string_view label;
};
const SortCommand* sort_command(int key);  // nullptr for an unknown key
// Whether the first run of sort key `key` (the positive signed key) puts
// the largest values first: RI, EC intensity, total intensity, half-life and
// hindrance factor. Every other key puts the smallest first.
bool key_sorts_largest_first(int key);
// The key of a sort command number (180 -> 1, ...); 0 when none.
int sort_key_of_command(int command);
// The mode of a mode command (137 level, 138 gamma, 177 beta, 176 alpha,
// 175 EC); -1 when none.
int mode_of_command(int command);
// Every sort command number and every mode command number, ascending.
std::vector<int> sort_command_ids();
std::vector<int> mode_command_ids();

struct MenuItem {
    int key;
    int command;
    std::string label;  // "By RI (increase)"
};

// A marker's destination. Codes are group x 4096 + index, so that the index
// of any comment of a data set fits.
struct Link {
    enum Group : int { Comment = 0, Band = 1, Xref = 2 };
    int group = Comment;
    int index = 0;  // comment index, band number or cross-reference position; -1 unknown
    int code() const { return group * 4096 + (index < 0 ? 4095 : index); }
};

// Export and script forms of a table: the "Save &As..." columns.
struct ExportColumn {
    std::string name;  // "E", "Eg", "JPI(I)", ...
    bool with_unc = false;
};
// Text of an export cell: the value, then a blank and the uncertainty when
// it is shown and not empty.
std::string export_cell(std::string_view value, std::string_view unc, bool with_unc);

struct ExportRow {
    int record = -1;                   // level, gamma or decay index
    std::vector<std::string> values;   // aligned with the export columns
    std::vector<std::string> uncs;     // uncertainty texts (empty when none)
    std::vector<std::string> symbols;  // footnote symbols of the cell's markers
    std::vector<std::string> more_gamma_values, more_gamma_uncs;
};

inline constexpr std::string_view kNoData = "This data set does not contain levels or gammas.";
inline constexpr std::string_view kUnknownComment = "Unable to find the comment.";
// The final spin-parity of a gamma under a level whose final level is not
// known.
inline constexpr std::string_view kUnknownFinal = "?";

class TableModel {
public:
    // `data` may be null (no data set). `selection` holds the marks of the
    // view's filter (null: everything selected); `restricting` says whether
    // the filter narrows the data set.
    TableModel(const ensdf::Ensdf* data, const ensdf::LevelSelection* selection, bool restricting);

    const ensdf::Ensdf* dataset() const { return data_; }
    bool has_data() const;

    // Whether the data set has the decay records of a decay mode.
    bool mode_available(Mode m) const;
    // The available column mask of a mode (0 without data set).
    std::uint32_t CheckEmptyFields(Mode m) const;

    // Chooses mode and columns: rebuilds panes, title, columns, rows and
    // cells, then sorts by level energy (gamma table: gamma energy).
    void select(Mode m, std::uint32_t selected);
    void select(Mode m) { select(m, CheckEmptyFields(m)); }
    // A new level or band selection: the available mask becomes the
    // selection, everything is rebuilt.
    void set_selection(const ensdf::LevelSelection* selection, bool restricting);

    Mode mode() const { return mode_; }
    // Whether a level or band selection narrows the table.
    bool restricting() const { return restricting_; }
    std::uint32_t available() const { return available_; }
    std::uint32_t selected() const { return selected_; }
    const std::string& title() const { return title_; }

    const std::vector<Column>& columns() const { return columns_; }
    std::size_t row_count() const { return rows_.size(); }
    // Record index of a row (data-set order).
    int record(std::size_t row) const { return rows_[row]; }
    const std::vector<int>& rows() const { return rows_; }
    // Display position -> row.
    const std::vector<int>& order() const { return order_; }
    // Cell of a row (not a display position) and column, marked-up.
    const std::string& cell(std::size_t row, std::size_t col) const { return cells_[col][row]; }

    // Comment style: 0 "NDS" (full texts), 1 "Shorten" (markers only).
    int comment_style() const { return comment_style_; }
    void CmCommSwitchMode();

    const std::vector<std::string>& general_comments() const { return general_; }
    const std::vector<std::string>& footnotes() const { return footnotes_; }
    const std::vector<std::string>& xreferences() const { return xrefs_; }
    // Footnotes pane entry of a comment index; -1 when none.
    int footnote_entry(int comment) const;

    // ---- Sorting ----
    // Runs sort command `key` (1..20): the same key again flips the
    // direction, another key sorts ascending (+key).
    void sort(int key);
    int current_sort() const { return sort_key_; }
    // Sorts by key `key` with its values increasing (smallest first) or
    // decreasing, whatever the key's own sign convention: "KEY" and "KEY-"
    // of the command line.
    void sort_by_value(int key, bool increasing);
    // Whether the current sort lists the values increasing (true also when
    // there is no current key).
    bool sorted_increasing() const;
    // Back to data-set order with no current key.
    void reset_order();
    // The "&Sorting" menu of the mode.
    std::vector<MenuItem> sort_menu() const;
    // Hint of a column header in the status bar.
    std::string_view header_hint(std::size_t col) const;

    // ---- Markers ----
    const std::vector<Link>& links() const { return links_; }
    // The link of a marker key found in a cell; nullptr when unknown.
    const Link* link(int key) const;
    // Status-bar text of a marker key: the comment text, the band's text,
    // the cross-referenced data set's name, or "Unable to find the comment.".
    std::string link_text(int key) const;

    // ---- Export ----
    std::vector<ExportColumn> export_columns() const;
    // Rows in display order.
    std::vector<ExportRow> export_rows() const;
    // The same rows one at a time, without keeping them: `take` may move
    // from its row; false from it stops (and is returned).
    bool for_each_export_row(const std::function<bool(ExportRow&)>& take) const;
    // Where a streamed export goes piece by piece; false stops it.
    using TextSink = std::function<bool(std::string_view)>;
    // export_text and export_csv streamed: false when `put` refused a piece.
    bool write_text(const TextSink& put) const;
    bool write_csv(const TextSink& put) const;
    // "Save &As..." text: the title, a header line and one line per row.
    std::string export_text() const;
    // The same rows as comma-separated values (RFC 4180): one header row,
    // value and uncertainty in separate columns ("E", "dE"), a level's
    // gammas in one field separated by line feeds; lines end in CR LF.
    std::string export_csv() const;

private:
    void build();
    void build_panes();
    void build_columns();
    void build_rows();
    void build_cells();
    void build_comment_cells();
    // The comments column of a record; `comments`: the indices of the
    // comments attached to it.
    std::string comment_cell(int record, const std::vector<int>& comments) const;
    void add_cell_markers(int record, std::vector<std::string>& cells) const;
    int add_link(int group, int index);
    bool level_selected(int level) const;
    bool level_shown(int level) const;
    bool gamma_selected(int gamma) const;
    char comment_symbol(int comment) const;
    const ensdf::Level* level_of_row(int record) const;
    // The level a gamma follows in the data set; -1 for a gamma given before
    // the first level (unplaced).
    int gamma_initial(int gamma) const;

    const ensdf::Ensdf* data_ = nullptr;
    const ensdf::LevelSelection* selection_ = nullptr;
    bool restricting_ = false;
    Mode mode_ = Mode::Level;
    std::uint32_t available_ = 0;
    std::uint32_t selected_ = 0;
    std::string title_;
    std::vector<Column> columns_;
    std::vector<int> rows_;
    std::vector<int> order_;
    std::vector<std::vector<std::string>> cells_;  // [column][row]
    int comment_style_ = 0;
    int sort_key_ = 0;
    std::vector<std::string> general_, footnotes_, xrefs_;
    std::vector<char> symbols_;        // footnote symbol per comment index (0: none)
    std::vector<int> footnote_entry_;  // footnotes pane entry per comment index
    std::vector<Link> links_;
    std::vector<int> link_of_comment_;  // link handle per comment index, -1 none
};

// Footnote symbols in order: dagger, double dagger, section sign (8-bit),
// "#", "@", "&", "a".."z", "A".."Z".
char footnote_symbol(int n);

// Writes the text export to `path` beside, then renames over it. False with
// the message "ERROR: Can't open file \r\n\"%s\" for SaveAs" in `error`;
// an existing file is then left untouched.
bool save_text(const std::string& path, std::string_view text, std::string& error);
// The same for a text written piece by piece by `write` (false: a piece
// could not be written).
bool save_with(const std::string& path, const std::function<bool(const TableModel::TextSink&)>& write,
               std::string& error);

}  // namespace kestrova::table
