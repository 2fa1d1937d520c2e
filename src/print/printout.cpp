/*
 * Turns a view's content into printer pages and draws them. set_print_params must run first: it
 * derives scales and window-unit page sizes from the device resolution and the margins. By print
 * kind it then tiles a level scheme over a grid of overlapping pages, centres a one-page kind,
 * scales the small chart to the sheet, or breaks table and reference text into pages between
 * lines, and stores all of it in the printout's members. print_page reads that stored layout to
 * draw one page's furniture and content, asking the PrintContent to paint. A file-wide flag set by
 * begin_printing and cleared by end_printing tells views that printing is under way.
 */
#include "print/printout.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "mtext/mtext.hpp"
#include "print/mapped_canvas.hpp"

namespace kestrova::print {

namespace {

// Shared by every printout and read through printing(); atomic, so a read from another thread sees
// a whole value.
std::atomic<bool> g_printing{false};

// The number of pages of `step` window units each after the first one of
// `page` units needed to cover `content` units: the count the loop
// "a = page; while a < content: a += step" makes, without the loop.
int tiles(int content, int page, int step, int& covered) {
    // Content no taller than one page takes a single page, covering exactly the page size.
    if (content <= page) {
        covered = page;
        return 1;
    }
    // Ceiling of the overflow over the step, done in 64 bits so content near the int limit cannot
    // overflow. For example, content 1000, page 400 and step 280 give extra = 879 / 280 = 3,
    // covered 1240 and 4 pages, as the loop 400, 680, 960, 1240 does. The step must be positive.
    const long long extra = (static_cast<long long>(content) - page + step - 1) / step;
    // Both results are clamped to stay within int.
    covered = static_cast<int>(std::min<long long>(page + extra * step, 2'000'000'000LL));
    return static_cast<int>(std::min<long long>(1 + extra, 1'000'000'000LL));
}

gfx::Font furniture_font(int height) {
    gfx::Font f;
    // A zero or negative height still gives a one-pixel font.
    f.pixel_height = std::max(height, 1);
    return f;
}

}  // namespace

std::string_view kind_name(PrintKind k) {
    switch (k) {
    case PrintKind::LevelView: return "PrintLevelView";
    case PrintKind::TableView: return "PrintTableView";
    case PrintKind::PlotView: return "PrintPlotView";
    case PrintKind::NSR: return "PrintNSR";
    case PrintKind::Chart: return "PrintChart";
    case PrintKind::SmallChart: return "PrintSmallChart";
    case PrintKind::Others: return "PrintOthers";
    }
    // Reached only for a value outside the enumeration.
    return "PrintOthers";
}

bool is_paginated(PrintKind k) { return k == PrintKind::TableView || k == PrintKind::NSR; }

std::string file_line_text(std::string_view path, std::string_view dataset_id) {
    std::string s(path);
    s += "; ";
    s += dataset_id;
    return s;
}

int table_comment_width(int page_width, int comment_x, int first_x, int left_margin) {
    // For example, page 750, comment at 300, first column at 20 and margin 10 give 750 − 280 − 30
    // = 440. The result is never below 200, even on a narrow page.
    return std::max(page_width - (comment_x - first_x) - 3 * left_margin, 200);
}
int pane_width(int page_width, int left_margin) { return page_width - 2 * left_margin; }
int references_width(int page_width, int font_height) { return page_width - 2 * font_height - 5; }

bool printing() { return g_printing.load(); }

std::string date_time_text(std::time_t t, bool utc) {
    std::tm tm{};
    // Returns empty text when the time cannot be converted.
    if (!(utc ? gmtime_r(&t, &tm) : localtime_r(&t, &tm))) return {};
    // English names whatever the user's locale, as the C library's own
    // date line has them.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Guards the table lookups below against out-of-range fields.
    if (tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 || tm.tm_mon > 11) return {};
    char b[64];
    // The fields are in the C library's date-line order, with no trailing newline.
    std::snprintf(b, sizeof b, "%s %s %02d %02d:%02d:%02d %d", kDays[tm.tm_wday], kMonths[tm.tm_mon], tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return b;
}

WindowPrintout::WindowPrintout(PrintContent& view, PrintKind kind, std::string title)
    : view_(view), kind_(kind), title_(std::move(title)) {}

void WindowPrintout::begin_printing() { g_printing = true; }

void WindowPrintout::end_printing() {
    g_printing = false;
    // Only the paginated kinds lay the view out for the printer, so only they are told to restore
    // its screen layout.
    if (is_paginated(kind_)) view_.end_printing();
}

int WindowPrintout::set_print_params(gfx::Canvas& canvas, const Device& device, const PageParams& params,
                                     DiagnosticSink* sink) {
    // Clears the previous layout first, so any early return leaves zero pages and no page starts.
    pages_ = 0;
    starts_.clear();
    start_ys_.clear();
    tops_.clear();
    cols_ = rows_ = 0;
    fit_ = 1.0;
    dev_ = device;
    // Zero or negative resolutions would divide by zero in the scales below.
    if (device.horzres <= 0 || device.vertres <= 0 || device.logpixelsx <= 0 || device.logpixelsy <= 0) {
        if (sink) sink->report(std::string(kPrinterErrorCaption), std::string(kPageTooSmallText));
        return 0;
    }
    // Sheet size in inches, against which the margins are checked.
    const double paper_w = static_cast<double>(device.horzres) / device.logpixelsx;
    const double paper_h = static_cast<double>(device.vertres) / device.logpixelsy;
    PageParams p = params;
    // A missing window resolution defaults to 100 units per inch.
    if (p.win_dpi < 1) p.win_dpi = 100;
    // Negative margins are refused, and so are NaN or infinite ones, which are caught through
    // their sum.
    const bool valid = p.margins.top >= 0 && p.margins.bottom >= 0 && p.margins.left >= 0 && p.margins.right >= 0 &&
                       std::isfinite(p.margins.top + p.margins.bottom + p.margins.left + p.margins.right);
    if (!valid || !margins_fit(p.margins, paper_w, paper_h)) {
        if (sink) sink->report(std::string(kPrinterErrorCaption), std::string(kBadMarginsText), Severity::Warning);
        // Keeps the margins of the previous call (or the defaults) with only a warning, and layout
        // goes on.
        p.margins = params_.margins;
    }
    params_ = p;
    const int dpi = p.win_dpi;
    // Device pixels per window unit; for example, a 600 dpi printer at 100 units per inch gives 6.
    sx_ = static_cast<double>(device.logpixelsx) / dpi;
    sy_ = static_cast<double>(device.logpixelsy) / dpi;
    // top_ and bottom_ are device pixels from the sheet's top. For example, 11 in at 600 dpi
    // (vertres 6600) with half-inch margins gives 300 and 6300, so P_ = 6000 / 6 = 1000 window
    // units.
    top_ = device.logpixelsy * p.margins.top;
    bottom_ = device.vertres - device.logpixelsy * p.margins.bottom;
    P_ = static_cast<int>(std::lround((bottom_ - top_) / sy_));

    // Measures at the printer's scale, with no offset.
    MappedCanvas window(canvas, {0, 0}, {0, 0}, sx_, sy_);
    // At least 1, so the checks and heights below never work with zero.
    line_h_ = std::max(view_.line_height(window), 1);
    title_h_ = line_h_ + 2;
    // Sheet width in window units less both margins: for example, 5100 / 6 − 100 = 750.
    W_ = static_cast<int>(std::floor(device.horzres / sx_ - (p.margins.left + p.margins.right) * dpi));
    // The title band sits above the tiled content; 20 units leave room for
    // the usual one, a larger level font takes what its title needs.
    H_ = static_cast<int>(std::floor(device.vertres / sy_ - (p.margins.top + p.margins.bottom) * dpi)) -
         std::max(20, title_h_);

    auto too_small = [&] {
        if (sink) sink->report(std::string(kPrinterErrorCaption), std::string(kPageTooSmallText));
        pages_ = 0;
        return 0;
    };

    switch (kind_) {
    case PrintKind::LevelView: {
        if (W_ < line_h_ || H_ < line_h_) return too_small();
        content_ = view_.content_size(window);
        fit_ = 1.0;
        // A drawing a little wider than the page that fits it whole when
        // scaled to the page's width prints on one page, scaled.
        if (content_.width > W_ && content_.height > 0) {
            // For example, W_ 750 and a drawing 1000 wide give f = 0.75; a drawing 400 high then
            // takes 300 of H_ and prints on one page.
            const double f = static_cast<double>(W_) / content_.width;
            if (f >= kLeastFitScale && content_.height * f <= H_) {
                fit_ = f;
                cols_ = rows_ = 1;
                step_x_ = W_;
                step_y_ = H_;
                x_excess_ = 0;
                // The unscaled window height of the page less the drawing's height. window_start
                // begins the window this far above 0, so the drawing meets the page's bottom.
                y_offset_ = static_cast<int>(std::lround(H_ / f)) - content_.height;
                pages_ = 1;
                break;
            }
        }
        // The overlap only where it leaves a step forward.
        step_x_ = W_ > kOverlapX ? W_ - kOverlapX : W_;
        step_y_ = H_ > kOverlapY ? H_ - kOverlapY : H_;
        int a = 0, b = 0;
        // tiles also returns the window extent its grid covers; the surplus over the content
        // becomes x_excess_ and y_offset_.
        cols_ = tiles(content_.width, W_, step_x_, a);
        rows_ = tiles(content_.height, H_, step_y_, b);
        x_excess_ = a - content_.width;
        y_offset_ = b - content_.height;
        const long long n = static_cast<long long>(cols_) * rows_;
        // Clamped before the kMaxPages check, so a huge grid cannot overflow the count.
        pages_ = static_cast<int>(std::min<long long>(n, 1'000'000));
        break;
    }
    case PrintKind::PlotView:
    case PrintKind::Chart:
    case PrintKind::Others: {
        if (W_ < line_h_ || H_ < line_h_) return too_small();
        content_ = view_.content_size(window);
        cols_ = rows_ = 1;
        // Negative when the content is larger than the page; print_fitted uses half of each to
        // centre it, cropping both sides equally.
        x_excess_ = W_ - content_.width;
        y_offset_ = H_ - content_.height;
        pages_ = 1;
        break;
    }
    case PrintKind::SmallChart: {
        content_ = view_.content_size(window);
        // Measured in device pixels between the margins; this kind prints no title band, so the
        // whole area is used.
        const double avail_w = device.horzres - (p.margins.left + p.margins.right) * device.logpixelsx;
        const double avail_h = bottom_ - top_;
        if (avail_w < line_h_ * sx_ || avail_h < line_h_ * sy_ || content_.width <= 0 || content_.height <= 0)
            return too_small();
        // The shown window is widened in whichever direction the page has more room, so one scale
        // serves both axes. For example, a page of 4500 × 6000 (r 0.75) with content 400 × 300
        // gives fit_w_ 400 and fit_h_ = lround(400 / 0.75) = 533.
        const double r = avail_w / avail_h;
        if (r >= static_cast<double>(content_.width) / content_.height) {
            fit_h_ = content_.height;
            fit_w_ = static_cast<int>(std::lround(r * content_.height));
        } else {
            fit_w_ = content_.width;
            fit_h_ = static_cast<int>(std::lround(content_.width / r));
        }
        cols_ = rows_ = 1;
        pages_ = 1;
        break;
    }
    case PrintKind::TableView:
    case PrintKind::NSR: {
        // Needs room for the title band, a section heading and at least one line.
        if (W_ < line_h_ || P_ - title_h_ < 2 * line_h_) return too_small();
        paginate(window);
        // paginate records one start per page.
        pages_ = static_cast<int>(starts_.size());
        break;
    }
    }
    // Applies to every kind; the page starts are cleared too, so no stale layout remains.
    if (pages_ > kMaxPages) {
        if (sink) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "The printout would take %d pages, more than the %d allowed: choose wider margins", pages_,
                          kMaxPages);
            sink->report(std::string(kPrinterErrorCaption), text);
        }
        pages_ = 0;
        starts_.clear();
        start_ys_.clear();
    }
    return pages_;
}

// Walks the sections in order, filling pages that are `page` units high, with `used` counting what
// the current page already holds. Each break is stored as a PageStart plus a start_ys_ entry,
// which print_paginated replays.
void WindowPrintout::paginate(gfx::Canvas& canvas) {
    const int lh = line_h_;
    const int page = P_ - title_h_;  // below the title band
    // The NSR kind has a single section, index 0.
    sections_ = kind_ == PrintKind::NSR ? std::vector<int>{0} : view_.sections();
    // Keeps section numbers within 0..255, which bounds tops_, indexed by them.
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(), [](int s) { return s < 0 || s > 255; }),
                    sections_.end());
    // Page 1 always starts at the beginning, whatever the first section is.
    starts_.push_back({0, 0, 0});
    start_ys_.push_back(0);
    int used = 0;
    for (const int s : sections_) {
        if (static_cast<std::size_t>(s) >= tops_.size()) tops_.resize(static_cast<std::size_t>(s) + 1);
        std::vector<int>& tops = tops_[static_cast<std::size_t>(s)];
        tops = view_.line_tops(canvas, s, W_);
        // The break search below needs increasing tops.
        if (!std::is_sorted(tops.begin(), tops.end())) std::sort(tops.begin(), tops.end());
        // With under two lines left (a heading plus one line), the section starts a new page
        // rather than leave its heading alone at the bottom.
        if (page - used < 2 * lh) {
            starts_.push_back({s, 0, 0});
            start_ys_.push_back(0);
            used = 0;
        }
        int start_y = 0;
        // A section without lines takes its heading line only.
        if (tops.empty()) {
            used += lh;
            continue;
        }
        // A line ends where the next one starts (the last: one line height
        // below its top).
        auto bottom = [&](std::size_t i) { return i + 1 < tops.size() ? tops[i + 1] : tops[i] + lh; };
        std::size_t first = 0;  // first line of the current page
        for (;;) {
            used += lh;  // the heading repeated on the page
            const int end = start_y + page - used;
            // Pages break between lines: the next page starts with the first
            // line that does not end on this one.
            std::size_t i = first;
            while (i < tops.size() && bottom(i) <= end) ++i;
            // The rest of the section fits, so the next section continues on this page.
            if (i == tops.size()) break;
            // Either some lines fitted or the page begins above line i, so the break goes just
            // before that line.
            if (i > first || tops[i] > start_y) {
                starts_.push_back({s, static_cast<int>(i), 0});
                start_y = tops[i];
            } else {
                // One line taller than the page: it goes on after what fits.
                const int cut = std::max(end, start_y + 1);
                starts_.push_back({s, static_cast<int>(i), cut - tops[i]});
                start_y = cut;
            }
            first = i;
            start_ys_.push_back(start_y);
            used = 0;
        }
        // Adds what the section's last page holds, from start_y to the end of its last line; the
        // heading was already counted.
        used += tops.back() + lh - start_y;
    }
}

gfx::Rect WindowPrintout::content_rect() const {
    const double left = dev_.logpixelsx * params_.margins.left;
    // The rectangle is shifted down past the title band, and its W_ × H_ window units are scaled
    // to device pixels.
    const double top = top_ + title_h_ * sy_;
    return {left, top, left + W_ * sx_, top + H_ * sy_};
}

gfx::Point WindowPrintout::window_start(int n) const {
    if (!has_page(n) || rows_ < 1) return {};
    // Pages run column by column. Within a column, the first page shows the bottom of the drawing
    // and each later one moves up by step_y_, so the grid's surplus height lies above the
    // drawing's top.
    const int col = (n - 1) / rows_;
    const int row = (n - 1) % rows_;
    const double y = static_cast<double>(step_y_) * (rows_ - row - 1) - y_offset_;
    // Scaled to one page: the window starts y_offset_ above 0, so the drawing meets the page's
    // bottom.
    if (fit_ != 1.0) return {0, static_cast<double>(-y_offset_)};
    // A single column centres the drawing by half the horizontal surplus. Several columns step
    // from x 0, leaving the surplus to the right of the last one.
    const double x = cols_ == 1 ? -x_excess_ / 2.0 : static_cast<double>(col) * step_x_;
    return {x, y};
}

void WindowPrintout::print_page(gfx::Canvas& canvas, int n) {
    if (!has_page(n)) return;
    // Every page starts unclipped: a paint device that starts a new page
    // with the last page's clip (the print preview's) would otherwise hide
    // the furniture outside the content.
    canvas.set_clip({0, 0, static_cast<double>(dev_.horzres), static_cast<double>(dev_.vertres)});
    canvas.reset_clip();
    // Furniture comes first, then the content, which clips itself to its own rectangle.
    draw_furniture(canvas, n);
    switch (kind_) {
    case PrintKind::LevelView: print_tiled(canvas, n); break;
    case PrintKind::PlotView:
    case PrintKind::Chart:
    case PrintKind::Others:
    case PrintKind::SmallChart: print_fitted(canvas); break;
    case PrintKind::TableView:
    case PrintKind::NSR: print_paginated(canvas, n); break;
    }
    canvas.reset_clip();
}

void WindowPrintout::draw_title(gfx::Canvas& canvas, int n, const std::string& title) {
    // Window units measured from the left margin at the top boundary.
    MappedCanvas band(canvas, {dev_.logpixelsx * params_.margins.left, top_}, {0, 0}, sx_, sy_);
    // Text two thirds of the band high, with the baseline at 80 % of it.
    const int size = std::max(title_h_ * 2 / 3, 1);
    const double baseline = title_h_ * 0.8;
    band.set_text_color(gfx::kBlack);
    // A title longer than the page is cut at the right margin.
    band.set_clip({0, 0, static_cast<double>(W_), static_cast<double>(title_h_)});
    // draw_markup_line returns where the text ended, so the continuation marker follows the title
    // directly on later pages.
    const double end = mtext::draw_markup_line(band, "{B" + title + "}", 5, baseline, size);
    if (n > 1) mtext::draw_markup_line(band, kContinued, end + 5, baseline, size);
    band.reset_clip();
}

void WindowPrintout::draw_furniture(gfx::Canvas& canvas, int n) {
    // Whole-sheet coordinates in window units; the furniture sits in the margins.
    MappedCanvas paper(canvas, {0, 0}, {0, 0}, sx_, sy_);
    const double dpi = params_.win_dpi;
    const double pw = dev_.horzres / sx_, ph = dev_.vertres / sy_;
    // Right-aligned items end 0.2 inch plus 5 units before the sheet's right edge.
    const double right_limit = pw - 0.2 * dpi - 5;
    paper.set_text_color(gfx::kBlack);
    if (params_.include_filename && kind_ != PrintKind::NSR) {
        const std::string line = view_.file_line();
        if (!line.empty()) {
            const gfx::Font f = furniture_font(static_cast<int>(0.15 * dpi));
            // Font and top offset are both 0.15 inch, which is 15 units at 100 units per inch; the
            // ascent turns the offset into a baseline.
            const double baseline = 0.15 * dpi + paper.font_metrics(f).ascent;
            gfx::draw_text_aligned(paper, {right_limit, baseline}, line, f, gfx::HAlign::Right);
        }
    }
    if (params_.include_page_number && (n > 1 || params_.include_page_number_on_first_page)) {
        const gfx::Font f = furniture_font(line_h_ * 4 / 3);
        char b[32];
        std::snprintf(b, sizeof b, "- %d -", n);
        // Centred between the margins rather than on the sheet, 0.25 inch below the bottom
        // boundary.
        const double centre = (params_.margins.left * dpi + pw - params_.margins.right * dpi) / 2;
        const double baseline = bottom_ / sy_ + 0.25 * dpi + paper.font_metrics(f).ascent;
        gfx::draw_text_aligned(paper, {centre, baseline}, b, f, gfx::HAlign::Centre);
    }
    const gfx::Font small = furniture_font(static_cast<int>(0.16 * dpi));
    if (params_.include_date_time) {
        // A date text set with set_date_text takes precedence over the time of printing.
        std::string date = date_.empty() ? date_time_text(std::time(nullptr)) : date_;
        // Only the first line is printed.
        if (const auto cut = date.find_first_of("\r\n"); cut != std::string::npos) date.resize(cut);
        gfx::draw_text_aligned(paper, {right_limit, ph - 0.25 * dpi}, date, small, gfx::HAlign::Right);
    }
    // Centred on the sheet, 0.15 inch above its bottom edge, on every page.
    gfx::draw_text_aligned(paper, {pw / 2, ph - 0.15 * dpi}, kProducerLine, small, gfx::HAlign::Centre);
}

void WindowPrintout::print_tiled(gfx::Canvas& canvas, int n) {
    draw_title(canvas, n, title_);
    const gfx::Rect device = content_rect();
    const gfx::Point start = window_start(n);
    // fit_ shrinks the window-to-device scale, so the page shows W_ / fit_ by H_ / fit_ window
    // units.
    MappedCanvas window(canvas, {device.left, device.top}, start, sx_ * fit_, sy_ * fit_);
    const gfx::Rect shown{start.x, start.y, start.x + W_ / fit_, start.y + H_ / fit_};
    window.set_clip(shown);
    // Nothing lies left of or above the content's origin.
    view_.paint(window, {std::max(shown.left, 0.0), std::max(shown.top, 0.0), shown.right, shown.bottom});
    canvas.reset_clip();
}

void WindowPrintout::print_fitted(gfx::Canvas& canvas) {
    // The small chart fills the area between the margins with no title. The scales (right − left)
    // / fit_w_ and (bottom − top) / fit_h_ agree because of how set_print_params chose fit_w_ and
    // fit_h_.
    if (kind_ == PrintKind::SmallChart) {
        const double left = dev_.logpixelsx * params_.margins.left;
        const double right = dev_.horzres - dev_.logpixelsx * params_.margins.right;
        MappedCanvas window(canvas, {left, top_}, {0, 0}, (right - left) / fit_w_, (bottom_ - top_) / fit_h_);
        window.set_clip({0, 0, static_cast<double>(fit_w_), static_cast<double>(fit_h_)});
        view_.paint(window, {0, 0, static_cast<double>(content_.width), static_cast<double>(content_.height)});
        canvas.reset_clip();
        return;
    }
    // The Others kind prints no title but keeps the band's space.
    if (kind_ != PrintKind::Others) draw_title(canvas, 1, title_);
    const gfx::Rect device = content_rect();
    // Centres the content, or crops it evenly when it is larger, from the surpluses
    // set_print_params stored.
    const gfx::Point start{-x_excess_ / 2.0, -y_offset_ / 2.0};
    MappedCanvas window(canvas, {device.left, device.top}, start, sx_, sy_);
    const gfx::Rect shown{start.x, start.y, start.x + W_, start.y + H_};
    window.set_clip(shown);
    view_.paint(window, {std::max(shown.left, 0.0), std::max(shown.top, 0.0), shown.right, shown.bottom});
    canvas.reset_clip();
}

// Replays the breaks paginate recorded. From this page's start to the next page's, each section
// gets its heading line and then its slice of lines, while y tracks the window units used below
// the top boundary.
void WindowPrintout::print_paginated(gfx::Canvas& canvas, int n) {
    draw_title(canvas, n, kind_ == PrintKind::NSR ? std::string("NSR References") : title_);
    const std::size_t k = static_cast<std::size_t>(n - 1);
    const PageStart entry = starts_[k];
    // On the last page, every remaining section runs to its end.
    const bool last = k + 1 >= starts_.size();
    const PageStart next = last ? PageStart{} : starts_[k + 1];
    const int next_y = last ? 0 : start_ys_[k + 1];
    const double left = dev_.logpixelsx * params_.margins.left;
    const int lh = line_h_;
    const double page_bottom = P_;  // window units below the top boundary
    int y = title_h_;
    for (const int s : sections_) {
        if (s < entry.section) continue;
        const std::vector<int>& tops = tops_[static_cast<std::size_t>(s)];
        const bool first = s == entry.section;
        // Only the page's first section resumes part of the way through.
        const int from = first ? start_ys_[k] : 0;
        const bool ends_here = !last && next.section == s;
        const int to = ends_here ? next_y : (tops.empty() ? 0 : tops.back() + lh);
        // The section begins on the next page.
        if (ends_here && !first && next.line == 0 && next.offset == 0 && next_y == 0) break;
        MappedCanvas heading(canvas, {left, top_ + y * sy_}, {0, 0}, sx_, sy_);
        heading.set_clip({0, 0, static_cast<double>(W_), static_cast<double>(lh)});
        view_.draw_heading(heading, s, W_);
        canvas.reset_clip();
        if (to > from) {
            MappedCanvas lines(canvas, {left, top_ + (y + lh) * sy_}, {0, static_cast<double>(from)}, sx_, sy_);
            // Stops at the bottom boundary: the room left on the page below the heading.
            const double bottom = std::min<double>(to, from + page_bottom - (y + lh));
            lines.set_clip({0, static_cast<double>(from), static_cast<double>(W_), bottom});
            view_.paint_section(lines, s, {0, static_cast<double>(from), static_cast<double>(W_), bottom});
            canvas.reset_clip();
        }
        // The next section goes below this one's heading and lines.
        y += lh + std::max(to - from, 0);
        if (ends_here) break;
    }
}

}  // namespace kestrova::print
