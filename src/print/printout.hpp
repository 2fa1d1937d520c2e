#pragma once
// One printout of a view: divides the view's content into printer pages,
// draws the page furniture (title, file line, page number, date and time,
// producer line) and asks the view to draw the part of its content that
// falls on each page. It drives printing and the print preview alike and
// draws only through a surface, so it runs without a printer.
//
// Units: the view works in window units (`PageParams::win_dpi` per inch);
// the device in device pixels of the whole sheet, (0, 0) its top left
// corner.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "gfx/canvas.hpp"
#include "print/page_params.hpp"

namespace kestrova::print {

enum class PrintKind : int {
    LevelView = 0,   // level scheme, tiled over a grid of pages
    TableView = 1,   // table with its comment panes, paginated by text line
    PlotView = 2,    // band plot, one page
    NSR = 3,         // reference window text, paginated by text line
    Chart = 4,       // chart of the nuclides, one page
    SmallChart = 5,  // navigation chart, one page, scaled to fit
    Others = 6,      // anything else: one page
};

// "PrintLevelView", "PrintTableView", ... as trace lines name them.
std::string_view kind_name(PrintKind k);
bool is_paginated(PrintKind k);

// The sheet in device pixels and the device's pixels per inch.
struct Device {
    int horzres = 0, vertres = 0;
    int logpixelsx = 0, logpixelsy = 0;
};

struct ContentSize {
    int width = 0, height = 0;
};

// Sections of the paginated kinds, in their printing order.
enum Section : int { GeneralComments = 0, Footnotes = 1, TableRows = 2, CrossReferences = 3 };

// What a view gives its printout. Every coordinate is in window units; the
// surfaces handed in are already mapped from window units to the device.
class PrintContent {
public:
    virtual ~PrintContent() = default;

    // The text of the file line: "%s; %s" with the document's path and the
    // data set's identification (see file_line_text), or a chart's title;
    // empty for none.
    virtual std::string file_line() const { return {}; }
    // The view's text line height (the level scheme: its level font height).
    virtual int line_height(gfx::Canvas& canvas) = 0;

    // ---- Tiled and one-page kinds ----
    virtual ContentSize content_size(gfx::Canvas& /*canvas*/) { return {}; }
    // Draws the part `window` of the content; the caller clips.
    virtual void paint(gfx::Canvas& /*canvas*/, const gfx::Rect& /*window*/) {}

    // ---- Paginated kinds ----
    // The sections that print, in order (a hidden pane is left out).
    virtual std::vector<int> sections() const { return {}; }
    // Lays section `s` out for a page `page_width` wide and returns the top
    // y of each of its lines, increasing (empty: the section has no lines).
    virtual std::vector<int> line_tops(gfx::Canvas& /*canvas*/, int /*s*/, int /*page_width*/) { return {}; }
    // Draws the heading of section `s` (the table's column captions and
    // rule, a pane's title) in the line band [0, line height).
    virtual void draw_heading(gfx::Canvas& /*canvas*/, int /*s*/, int /*page_width*/) {}
    // Draws the lines of section `s` that fall in `window` (section
    // coordinates, as line_tops gave them); the caller clips.
    virtual void paint_section(gfx::Canvas& /*canvas*/, int /*s*/, const gfx::Rect& /*window*/) {}

    // Printing starts and ends: a view that laid itself out for the printer
    // lays itself out for the screen again and repaints.
    virtual void end_printing() {}
};

// "%s; %s".
std::string file_line_text(std::string_view path, std::string_view dataset_id);

// Layout widths of the paginated views for a page W window units wide: the
// table's comment column (W - (comment x - first column x) - 3 x left
// margin, at least 200), a comment pane (W - 2 x left margin) and the
// reference window (W - 2 x font height - 5).
int table_comment_width(int page_width, int comment_x, int first_x, int left_margin);
int pane_width(int page_width, int left_margin);
int references_width(int page_width, int font_height);

// The application-wide printing flag: set between begin_printing and
// end_printing; views use printer metrics while it is set.
bool printing();

// The producer line under every page.
inline constexpr std::string_view kProducerLine = "Produced by Kestrova (https://kestrova.example.org/)";
inline constexpr std::string_view kContinued = " - (continued)";

// A local date and time as one line ("Sat Dec 12 18:21:17 2026").
std::string date_time_text(std::time_t t, bool utc = false);

class WindowPrintout {
public:
    struct PageStart {
        int section = 0;
        int line = 0;
        int offset = 0;  // window units already printed of that line
        friend bool operator==(const PageStart&, const PageStart&) = default;
    };

    static constexpr int kOverlapX = 120;
    static constexpr int kOverlapY = 40;
    // A level scheme wider than the page prints on one page scaled to the
    // page's width when its height then fits and the scale is at least this.
    static constexpr double kLeastFitScale = 0.5;
    // The most pages one printout makes: more (margins that leave a sliver
    // of a page) are refused before anything is printed.
    static constexpr int kMaxPages = 2000;

    WindowPrintout(PrintContent& view, PrintKind kind, std::string title);

    PrintKind kind() const { return kind_; }
    const std::string& title() const { return title_; }

    // Takes the page parameters and the device, lays the content out and
    // counts the pages; `canvas` is a surface of the device to measure on.
    // Margins that do not fit the sheet are refused with a message (the
    // previous ones stay); a page too small for one line (for the
    // paginated kinds, two lines) is reported and gives no pages, and so is
    // a printout of more than kMaxPages pages. Returns the page count.
    int set_print_params(gfx::Canvas& canvas, const Device& device, const PageParams& params,
                         DiagnosticSink* sink = nullptr);
    // The date and time line; when not given, the time of printing.
    void set_date_text(std::string text) { date_ = std::move(text); }

    void begin_printing();
    void end_printing();

    int page_count() const { return pages_; }
    bool has_page(int n) const { return n >= 1 && n <= pages_; }
    // Draws the furniture, then the content of page n (from 1).
    void print_page(gfx::Canvas& canvas, int n);

    // ---- The computed layout ----
    const PageParams& params() const { return params_; }
    int page_width() const { return W_; }   // window units
    int page_height() const { return H_; }  // tiled kinds: window units
    // The tiled kind: the scale the drawing is printed at (1, or less for a
    // drawing scaled to the page's width onto one page).
    double fit_scale() const { return fit_; }
    int content_height() const { return P_; }  // between the margins, window units
    int columns() const { return cols_; }
    int rows() const { return rows_; }
    int step_x() const { return step_x_; }
    int step_y() const { return step_y_; }
    int x_excess() const { return x_excess_; }
    int y_offset() const { return y_offset_; }
    int title_height() const { return title_h_; }
    double x_scale() const { return sx_; }
    double y_scale() const { return sy_; }
    double top_boundary() const { return top_; }
    double bottom_boundary() const { return bottom_; }
    const std::vector<PageStart>& page_starts() const { return starts_; }
    // The device rectangle of the view's content on a page (below the
    // title band).
    gfx::Rect content_rect() const;
    // Tiled kind: the window point of the content shown at the content
    // rectangle's top left on page n.
    gfx::Point window_start(int n) const;

private:
    void paginate(gfx::Canvas& canvas);
    void draw_furniture(gfx::Canvas& canvas, int n);
    void draw_title(gfx::Canvas& canvas, int n, const std::string& title);
    void print_tiled(gfx::Canvas& canvas, int n);
    void print_fitted(gfx::Canvas& canvas);
    void print_paginated(gfx::Canvas& canvas, int n);

    PrintContent& view_;
    PrintKind kind_;
    std::string title_;
    std::string date_;
    PageParams params_;
    Device dev_;
    double sx_ = 1, sy_ = 1;
    double top_ = 0, bottom_ = 0;
    int line_h_ = 13, title_h_ = 15;
    int W_ = 0, H_ = 0, P_ = 0;
    int cols_ = 0, rows_ = 0, step_x_ = 0, step_y_ = 0;
    int x_excess_ = 0, y_offset_ = 0;
    ContentSize content_;
    int fit_w_ = 0, fit_h_ = 0;  // scaled-to-fit: the window size shown
    double fit_ = 1.0;           // tiled kind on one page scaled to its width
    int pages_ = 0;
    std::vector<PageStart> starts_;
    std::vector<int> start_ys_;           // per page: the section y its first line is drawn from
    std::vector<std::vector<int>> tops_;  // per section index, as laid out
    std::vector<int> sections_;
};

}  // namespace kestrova::print
