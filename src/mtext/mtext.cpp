/*
 * Turns a marked-up string into elements, resolves their styles into font width keys, places each
 * element and breaks lines. It then draws the placed elements as batched text runs and records
 * where markers and regions landed. MText keeps each stage's result and redoes only what a change
 * invalidates: parsing when the text or the plain/markup mode changes, style resolution when the
 * size changes, and layout after an append. Drawing needs a layout, and draw makes one when none
 * exists. Single-line drawing reuses one thread-local scratch set, and MTextArray lays its items
 * out with shared parameters.
 */
#include "mtext/mtext.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <ostream>
#include <utility>

#include "gfx/charmap.hpp"

namespace kestrova::mtext {
namespace {

using detail::FontKeys;
using detail::Placement;

// Text held for an empty input; null_ marks it so that the next non-empty append replaces it
// instead of extending it.
constexpr std::string_view kNullText = "(null)";

// Stored texts are C strings: a NUL ends them.
std::string_view up_to_nul(std::string_view s) { return s.substr(0, s.find('\0')); }

// `symbol` is passed apart from the style so that one style yields both its text font and its
// symbol font.
FontSpec spec_of(const Style& st, bool symbol) {
    return FontSpec{st.height, st.weight, st.italic, st.underline, st.strike_out, symbol};
}

// For each style, precomputes the width key of its own font and of the same style forced into the
// symbol face, so layout looks up widths without building FontSpecs; keys stays index-aligned with
// styles.
void make_keys(const std::vector<Style>& styles, std::vector<FontKeys>& keys) {
    keys.resize(styles.size());
    for (std::size_t k = 0; k < styles.size(); ++k) {
        keys[k].text = spec_of(styles[k], styles[k].symbol).width_key();
        keys[k].symbol = spec_of(styles[k], true).width_key();
    }
}

// A glyph uses the symbol face when its style resolves to it or when the element itself carries
// kSymbolFont.
bool symbol_glyph(const Element& e, const Style& st) { return st.symbol || (e.flags & kSymbolFont) != 0; }

// What one layout or drawing pass works with.
struct Pass {
    // Borrowed references: a Pass must not outlive the parsed text, styles and keys it points to.
    const Parsed& parsed;
    const std::vector<Style>& styles;
    const std::vector<FontKeys>& keys;
};

// Width of element e; `line_start`: x is not beyond the line's indent.
double element_width(const Pass& p, TextMetrics& m, const Element& e, double gap, bool line_start) {
    // A marker is the gap plus one or two characters in the style's text font, never the symbol
    // face. A Gap is just the gap, and breaks, stack codes and region bounds take no width.
    switch (e.kind) {
    case ElementKind::Glyph: {
        if ((e.flags & kBlank) && line_start) return 0;
        const FontKeys& k = p.keys[e.style];
        return m.char_width(symbol_glyph(e, p.styles[e.style]) ? k.symbol : k.text, e.code);
    }
    case ElementKind::Marker: {
        const std::uint64_t key = p.keys[e.style].text;
        double w = gap + m.char_width(key, e.code);
        if (e.code2) w += m.char_width(key, e.code2);
        return w;
    }
    case ElementKind::Gap: return gap;
    default: return 0;
    }
}

// Places every element and breaks the lines (when `wrap`). Returns the
// height.
int lay_out(const Pass& p, TextMetrics& m, const LayoutParams& params, bool wrap, std::vector<Placement>& placed,
            std::vector<Line>& lines) {
    const std::vector<Element>& el = p.parsed.elements;
    const std::size_t n = el.size();
    const int lh = params.effective_line_height();
    const double width = params.width;
    // One eighth of the base size, put before every marker and used as the plain-text gap; size 16
    // gives 2.0.
    const double gap = params.size / 8.0;
    placed.resize(n);
    lines.clear();

    double x = 0;
    // Remembered x of the last 0x01. For "a 0x01 b 0x02 c", c starts where b started, stacking the
    // two, and a second 0x02 would return to the end of b.
    double stack_x = 0;
    double line_indent = 0;
    std::size_t line_start = 0;
    bool ink = false;  // something with width stands on the line
    // Latest place where the current line could end: extent is the line's x there, and next is the
    // element that would start the following line.
    struct Candidate {
        bool valid = false;
        double extent = 0;     // x where the line would end
        std::size_t next = 0;  // first element of the next line
    } cand;
    int y_advance = 0;

    // Records a line that ends just before element end_element; end maps that element back to its
    // text position, or to the text size when the line runs to the end.
    auto store = [&](double extent, std::size_t end_element) {
        Line line;
        line.extent = extent;
        line.indent = line_indent;
        line.end_element = static_cast<std::uint32_t>(end_element);
        line.end = end_element < n ? el[end_element].pos : p.parsed.text_size;
        lines.push_back(line);
    };
    // Resets per-line state, so that a candidate from the previous line is never reused.
    auto start_line = [&](std::size_t first, double indent) {
        line_start = first;
        line_indent = indent;
        x = indent;
        ink = false;
        cand.valid = false;
    };

    std::size_t i = 0;
    while (i < n) {
        const Element& e = el[i];
        switch (e.kind) {
        case ElementKind::Break:
            placed[i] = Placement{x, 0};
            ++i;
            // Without wrapping, a break only gets a position, so single lines ignore forced
            // breaks.
            if (!wrap) continue;
            // A break that is the first element of its line stores nothing and adds no height, so
            // leading or repeated "\n" make no empty lines; the break joins the next stored line's
            // elements.
            if (i - 1 > line_start) {  // an empty line is not stored
                store(x, i);
                y_advance += lh;
            }
            start_line(i, 0);
            continue;
        case ElementKind::StackStart:
            placed[i] = Placement{x, 0};
            stack_x = x;
            ++i;
            continue;
        case ElementKind::StackSwap:
            placed[i] = Placement{x, 0};
            std::swap(x, stack_x);
            ++i;
            continue;
        case ElementKind::RegionStart:
        case ElementKind::RegionEnd:
            placed[i] = Placement{x, 0};
            ++i;
            continue;
        default: break;
        }

        const double before = x;
        // A blank whose start is not beyond the indent measures 0, so blanks that open a line take
        // no room.
        const double w = element_width(p, m, e, gap, x <= line_indent);
        // A blank after visible content offers a candidate that ends the line before it; the blank
        // then starts the next line, where it measures 0. Because this is set before the overflow
        // test, an overflowing blank breaks right before itself.
        if ((e.flags & kBlank) && ink) cand = Candidate{true, before, i};
        x += w;
        placed[i] = Placement{before, w};
        // A line always keeps at least one character: without this, an
        // indent plus one character wider than the line would store empty
        // lines for ever. Every line takes at least one element, so there
        // are never more lines than elements; the count is checked all the
        // same, so that no text can keep the loop going.
        if (wrap && x > width && ink && lines.size() < n) {
            // With no candidate, the overflowing element starts the next line; with one,
            // everything from cand.next onward is placed again there.
            std::size_t next = i;
            if (cand.valid) {
                store(cand.extent, cand.next);
                next = cand.next;
            } else {
                store(before, i);
            }
            y_advance += lh;
            // What was measured after the break moves to the new line; it is
            // measured again there, so that it may break once more.
            start_line(next, params.indent);
            i = next;
            continue;
        }
        // Only content with width counts, so zero-width leading blanks never let a line break
        // before its first visible character.
        if (w > 0) ink = true;
        // A break-after character offers a candidate that keeps it on the current line, ending the
        // line at x after it.
        if (e.flags & kBreakAfter) cand = Candidate{true, x, i + 1};
        ++i;
    }
    // The last line is always stored, even when empty, so every layout has at least one line.
    store(x, n);
    // Two thirds of a line height for the first line plus one line height per stored break: with
    // lh 17 (size 13), one line gives 11 and three lines give 45.
    return lh * 2 / 3 + y_advance;
}

// Draws placed elements line by line. `dx` is added to every x, the first
// line's baseline is `baseline`; marks go to `marks` when given.
void emit(gfx::Canvas& canvas, const Pass& p, const std::vector<Placement>& placed, const std::vector<Line>& lines,
          double dx, double baseline, int size, int lh, std::vector<Mark>* marks) {
    const std::vector<Element>& el = p.parsed.elements;
    const std::size_t n = el.size();
    const double gap = size / 8.0;
    const bool printer = canvas.is_printer();

    // thread_local keeps the buffer's capacity across calls on the same thread; it is cleared on
    // entry so that nothing from an earlier call is drawn.
    thread_local std::string run;
    run.clear();
    std::uint32_t run_style = 0;
    bool run_symbol = false;
    double run_x = 0, run_end = 0, y = baseline;

    // Draws the pending run in its style's font at the run's start, with the baseline shifted by
    // the style's offset (positive moves it down).
    auto flush = [&] {
        if (run.empty()) return;
        const Style& st = p.styles[run_style];
        canvas.draw_text(gfx::Point{dx + run_x, y + st.offset}, run, spec_of(st, run_symbol).font());
        run.clear();
    };

    bool region_open = false;
    Mark region;
    // Ends an open region at `at` and reports it only when a mark list was given.
    auto close_region = [&](double at) {
        if (!region_open) return;
        region.x1 = dx + at;
        if (marks) marks->push_back(region);
        region_open = false;
    };

    std::size_t start = 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        // Stored lines are lh apart, and lines that were never stored take no height here either,
        // which matches lay_out.
        y = baseline + static_cast<double>(li) * lh;
        // The region resumes at this line's indent and baseline.
        if (region_open) {  // a region carried over from the line before
            region.x0 = dx + line.indent;
            region.y = y;
        }
        // Elements run from the previous line's end_element to this line's; the clamp keeps the
        // index within the elements.
        const std::size_t end = std::min<std::size_t>(line.end_element, n);
        for (std::size_t i = start; i < end; ++i) {
            const Element& e = el[i];
            const Placement& pl = placed[i];
            switch (e.kind) {
            case ElementKind::Glyph: {
                // A blank placed at a line start has width 0 and is not drawn, but it still ends
                // the current run.
                if ((e.flags & kBlank) && pl.w == 0) {
                    flush();
                    break;
                }
                const bool symbol = symbol_glyph(e, p.styles[e.style]);
                // A run continues only while the style, the face and the position stay contiguous;
                // after a stack swap, pl.x differs from run_end and a new run starts.
                if (!run.empty() && (e.style != run_style || symbol != run_symbol || pl.x != run_end)) flush();
                if (run.empty()) {
                    run_style = e.style;
                    run_symbol = symbol;
                    run_x = pl.x;
                }
                // The symbol face takes the byte itself; text-face bytes are converted from
                // Windows-1252, the same way TextMetrics measured them.
                if (symbol)
                    run += static_cast<char>(e.code);
                else
                    run += gfx::latin_char_utf8(e.code);
                run_end = pl.x + pl.w;
                break;
            }
            case ElementKind::Marker: {
                flush();
                const Style& st = p.styles[e.style];
                std::string text(gfx::latin_char_utf8(e.code));
                if (e.code2) text += gfx::latin_char_utf8(e.code2);
                const double gx = pl.x + gap;
                // Raised markers (0x04) move up by a fifth of the line height; lh 20 lifts one by
                // 4.
                const double my = y + st.offset - ((e.flags & kRaised) ? lh / 5.0 : 0.0);
                // The canvas text colour is restored afterwards, so later runs keep the caller's
                // colour.
                const gfx::Color saved = canvas.text_color();
                canvas.set_text_color(printer ? gfx::kBlack : kMarkerColor);
                canvas.draw_text(gfx::Point{dx + gx, my}, text, spec_of(st, false).font());
                canvas.set_text_color(saved);
                // The mark spans only the marker's glyphs, from after the gap to the element's
                // end.
                if (marks) marks->push_back(Mark{dx + gx, dx + pl.x + pl.w, y, e.code, e.code2, e.key});
                break;
            }
            case ElementKind::RegionStart:
                flush();
                // Regions do not nest: a new start first closes any open region at this x.
                close_region(pl.x);
                region = Mark{dx + pl.x, 0, y, 0, 0, e.key};
                region_open = true;
                break;
            case ElementKind::RegionEnd:
                flush();
                close_region(pl.x);
                break;
            default: flush(); break;
            }
        }
        flush();
        // A region still open at the end of a line that has a next line is reported up to this
        // line's extent and stays open for the next line.
        if (region_open && li + 1 < lines.size()) {
            region.x1 = dx + line.extent;
            if (marks) marks->push_back(region);
        }
        start = end;
    }
    // A region with no end is closed at the last line's extent.
    if (region_open) close_region(lines.empty() ? 0 : lines.back().extent);
}

// Scratch for single-line drawing, reused from call to call.
struct LineScratch {
    Parsed parsed;
    std::vector<Style> styles;
    std::vector<FontKeys> keys;
    std::vector<Placement> placed;
    std::vector<Line> lines;
};

// Parses, resolves and lays out one unwrapped line into a thread-local scratch set. The returned
// reference holds only until the next call on the same thread, so callers use it at once.
LineScratch& line_scratch(std::string_view text, TextMetrics& m, int size) {
    thread_local LineScratch s;
    parse_markup(up_to_nul(text), s.parsed);
    resolve_styles(s.parsed, size, s.styles);
    make_keys(s.styles, s.keys);
    LayoutParams params;
    params.size = size;
    // With wrap false, nothing is stored until the end, so the whole text becomes one line whose
    // extent is its width.
    lay_out(Pass{s.parsed, s.styles, s.keys}, m, params, false, s.placed, s.lines);
    return s;
}

// Writes control bytes and DEL as \xNN so that debug output stays on one line; byte 0x01 becomes
// \x01.
std::string printable(std::string_view s) {
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// MText

MText::MText(std::string_view text, const LayoutParams& params) : params_(params) {
    text = up_to_nul(text);
    // After the cut at the first NUL, an empty result keeps null_ true, so the first non-empty
    // append replaces "(null)".
    if (text.empty()) {
        text_ = kNullText;
    } else {
        text_ = text;
        null_ = false;
    }
}

void MText::append(std::string_view text) {
    text = up_to_nul(text);
    // An empty append changes nothing and keeps the layout valid.
    if (text.empty()) return;
    if (null_) {
        text_ = text;
        null_ = false;
    } else {
        text_ += text;
    }
    // Both the parse and the layout are now stale; the reparse in prepare also forces the styles
    // to be resolved again.
    parsed_valid_ = false;
    laid_out_ = false;
}

void MText::append(std::string_view a, std::string_view b) {
    append(a);
    append(b);
}

void MText::prepare(bool plain, int size) {
    // Reparses when the text changed or the mode switched, because plain and markup parsing give
    // different elements and style tables.
    if (!parsed_valid_ || plain != plain_) {
        if (plain)
            parse_plain(text_, parsed_);
        else
            parse_markup(text_, parsed_);
        parsed_valid_ = true;
        plain_ = plain;
        // Zero never equals a size that has been raised to at least 1, so every reparse also
        // resolves the styles again.
        resolved_size_ = 0;
    }
    if (resolved_size_ != size) {
        resolve_styles(parsed_, size, styles_);
        make_keys(styles_, keys_);
        resolved_size_ = size;
    }
}

void MText::run_layout(TextMetrics& metrics, const LayoutParams& params, bool plain) {
    // Sizes below 1 are resolved as 1, while params_ keeps the value as given.
    prepare(plain, std::max(1, params.size));
    params_ = params;
    height_ = lay_out(Pass{parsed_, styles_, keys_}, metrics, params, true, placed_, lines_);
    // Reserves room for every marker and region that draw may record.
    if (parsed_.marks > 0) marks_.reserve(static_cast<std::size_t>(parsed_.marks));
    laid_out_ = true;
}

void MText::layout(TextMetrics& metrics, const LayoutParams& params) { run_layout(metrics, params, false); }

void MText::layout(gfx::Canvas& canvas, const LayoutParams& params) {
    TextMetrics metrics(canvas);
    run_layout(metrics, params, false);
}

void MText::layout_plain(TextMetrics& metrics, const LayoutParams& params) { run_layout(metrics, params, true); }

void MText::layout_plain(gfx::Canvas& canvas, const LayoutParams& params) {
    TextMetrics metrics(canvas);
    run_layout(metrics, params, true);
}

void MText::ensure_layout(TextMetrics& metrics) {
    // Uses markup mode and the stored params, even when the last layout was plain.
    if (!laid_out_) run_layout(metrics, params_, false);
}

double MText::max_width() const {
    double w = 0;
    for (const Line& l : lines_) w = std::max(w, l.extent);
    return w;
}

void MText::draw(gfx::Canvas& canvas, double x, double y, Align align) {
    // A text with no layout uses its stored params and its last mode, with a metrics cache that
    // lives only for this call.
    if (!laid_out_) {
        TextMetrics metrics(canvas);
        run_layout(metrics, params_, plain_);
    }
    // marks_ describes only the latest drawing, so it is emptied first; it stays empty when there
    // are no lines.
    marks_.clear();
    if (lines_.empty()) return;
    const int lh = params_.effective_line_height();
    double dx = x;
    // Alignment moves only single-line text: with width 600 and extent 200, Right adds 400 and
    // Centre adds 200, while multi-line text starts at x.
    if (lines_.size() == 1) {
        const double free = params_.width - lines_.front().extent;
        if (align == Align::Right)
            dx = x + free;
        else if (align == Align::Centre)
            dx = x + free / 2;
    }
    // Centred text puts its last baseline at y: lh 17 with two lines gives height 28, so the first
    // baseline is y - 17 and the second is y.
    const double baseline = align == Align::Centre ? lh * 2 / 3 + y - height_ : y;
    emit(canvas, Pass{parsed_, styles_, keys_}, placed_, lines_, dx, baseline, std::max(1, params_.size), lh, &marks_);
}

void MText::print_marks(std::ostream& out) const {
    for (std::size_t k = 0; k < marks_.size(); ++k) {
        const Mark& m = marks_[k];
        char buf[120];
        // A zero marker character prints as a blank, so regions show two spaces.
        std::snprintf(buf, sizeof buf, "mark %zu: x %g-%g y %g marker '%c%c' key %03x\n", k, m.x0, m.x1, m.y,
                      m.c1 ? m.c1 : ' ', m.c2 ? m.c2 : ' ', static_cast<unsigned>(m.key));
        out << buf;
    }
}

void MText::debug_print(std::ostream& out) const {
    out << "MText \"" << printable(text_) << "\" height " << height_ << ", " << lines_.size() << " line(s), "
        << parsed_.marks << " mark(s)\n";
    std::uint32_t from = 0;
    for (const Line& l : lines_) {
        // Each line's text runs from the previous line's end position to its own, clamped to the
        // text size; an inverted span prints as empty.
        const std::uint32_t to = std::min<std::uint32_t>(l.end, static_cast<std::uint32_t>(text_.size()));
        out << "  [" << l.indent << ", " << l.extent << "] \""
            << printable(std::string_view(text_).substr(from, to > from ? to - from : 0)) << "\"\n";
        from = to;
    }
    print_marks(out);
}

// ---------------------------------------------------------------------------
// Single lines

double markup_line_width(TextMetrics& metrics, std::string_view text, int size) {
    // The width is the extent of the scratch layout's single line.
    const LineScratch& s = line_scratch(text, metrics, std::max(1, size));
    return s.lines.empty() ? 0 : s.lines.front().extent;
}

double draw_markup_line(TextMetrics& metrics, std::string_view text, double x, double y, int size, Align align) {
    size = std::max(1, size);
    const LineScratch& s = line_scratch(text, metrics, size);
    const double w = s.lines.empty() ? 0 : s.lines.front().extent;
    double start = x;
    if (align == Align::Right)
        start = x - w;
    else if (align == Align::Centre)
        start = x - w / 2;
    // With no mark list, single lines record no marks; a raised marker is lifted by a fifth of
    // size x 4/3.
    emit(metrics.canvas(), Pass{s.parsed, s.styles, s.keys}, s.placed, s.lines, start, y, size, size * 4 / 3, nullptr);
    // Returns the right end: Centre at x 100 with width 40 starts at 80 and returns 120.
    return start + w;
}

double draw_markup_line(gfx::Canvas& canvas, std::string_view text, double x, double y, int size, Align align) {
    TextMetrics metrics(canvas);
    return draw_markup_line(metrics, text, x, y, size, align);
}

// ---------------------------------------------------------------------------
// MTextArray

MTextArray::MTextArray(std::string name, int size, int line_height, int indent, int width) : name_(std::move(name)) {
    // A non-positive size falls back to 13, and a non-positive line height falls back to size x
    // 4/3 (17 for 13).
    params_.size = size > 0 ? size : 13;
    params_.line_height = line_height > 0 ? line_height : params_.size * 4 / 3;
    params_.indent = indent;
    params_.width = width;
}

void MTextArray::add(std::string_view text) {
    text = up_to_nul(text);
    if (text.empty())
        items_.emplace_back();
    else
        items_.push_back(std::make_unique<MText>(text, params_));
}

void MTextArray::add(std::string_view a, std::string_view b) {
    a = up_to_nul(a);
    b = up_to_nul(b);
    // Only two empty texts give an empty slot; when only a is empty, the item starts as "(null)"
    // and b replaces it.
    if (a.empty() && b.empty()) {
        items_.emplace_back();
        return;
    }
    auto t = std::make_unique<MText>(a, params_);
    t->append(b);
    items_.push_back(std::move(t));
}

bool MTextArray::append(std::string_view text) {
    if (items_.empty()) {
        add(text);
        return true;
    }
    return append(items_.size() - 1, text);
}

bool MTextArray::append(std::size_t i, std::string_view text) {
    if (i >= items_.size()) return false;
    if (!items_[i]) {
        // For empty text, an empty slot stays empty, yet the call still succeeds.
        if (up_to_nul(text).empty()) return true;
        items_[i] = std::make_unique<MText>(text, params_);
    } else {
        items_[i]->append(text);
    }
    return true;
}

bool MTextArray::set_param(gfx::Canvas& canvas, int index, int width, int size, int line_height, int indent) {
    LayoutParams p = params_;
    if (width != 0) p.width = width;
    if (size != 0) {
        p.size = size;
        if (line_height == 0) p.line_height = size * 4 / 3;
    }
    if (line_height != 0) p.line_height = line_height;
    if (indent != 0) p.indent = indent;
    // The canvas is compared by address, so a different surface counts as a change even with equal
    // parameters, because widths are measured per surface.
    const bool changed = !(p == params_) || &canvas != last_canvas_;
    params_ = p;
    last_canvas_ = &canvas;

    // One metrics cache serves every item laid out in this call.
    TextMetrics metrics(canvas);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        MText* t = items_[i].get();
        if (!t) continue;
        const bool selected = index < 0 || static_cast<std::size_t>(index) == i;
        // An item outside the selection is laid out again only when it has no layout or was laid
        // out with other parameters, so `index` limits only the forced relayout.
        if ((changed && selected) || !t->laid_out() || !(t->params() == params_)) t->layout(metrics, params_);
    }
    return changed;
}

void MTextArray::draw(gfx::Canvas& canvas, std::size_t i, double x, double y, Align align) {
    MText* t = item(i);
    if (!t) return;
    // This layout uses a fresh metrics cache for each call and always uses markup mode.
    if (!t->laid_out() || !(t->params() == params_)) t->layout(canvas, params_);
    t->draw(canvas, x, y, align);
}

}  // namespace kestrova::mtext
