/*
 * Draws the legend's and parent box's text runs with their sign and exponent substitutions, and
 * half-life labels with a micro sign. One walk both draws and measures: with drawing off, it only
 * advances x through the WidthCache. RunWriter::walk hands each run to run. run batches
 * consecutive plain characters of the run's font into one draw call, and flushes the batch before
 * any symbol-face glyph and before an exponent's raise.
 */
#include "levelscheme/text_runs.hpp"

#include "common/ascii.hpp"

#include <string>

namespace kestrova::levelscheme {

using ascii::is_digit;

namespace {

constexpr char kSymbolTimes = static_cast<char>(180);
constexpr char kSymbolGreaterEqual = static_cast<char>(179);
constexpr char kSymbolLessEqual = static_cast<char>(163);

}  // namespace

double RunWriter::walk(double x, double y, std::initializer_list<Run> runs, bool draw) {
    // Subtracting dx puts the next run where an unshifted run would have ended. For example, a run
    // at x = 10 with dx = 3 starts at 13. If it is 7 wide it ends at 20, and the next run starts
    // at 17. y is passed anew for each run, so dy never carries over.
    for (const Run& r : runs) x = run(x + r.dx, y + r.dy, r, draw) - r.dx;
    return x;
}

double RunWriter::run(double x, double y, const Run& r, bool draw) {
    // A run without a font is set in the symbol face.
    const gfx::Font& font = r.font ? *r.font : symbol_;
    const std::string_view t = r.text;
    std::string pending;  // ordinary characters not yet drawn
    double pending_x = x;
    auto flush = [&] {
        if (!pending.empty() && draw) canvas_.draw_text({pending_x, y}, shown_text(pending), font);
        pending.clear();
    };
    auto put = [&](std::string_view s, const gfx::Font& f) {
        // Only characters in the run's own font are batched, and the font is compared by address,
        // so callers must pass `font` itself. Symbol-face runs are drawn character by character.
        if (&f == &font && !font.is_symbol()) {
            if (pending.empty()) pending_x = x;
            pending.append(s);
            x += widths_.width(s, f);
            return;
        }
        flush();
        // Symbol-face bytes go to the surface unconverted; other text passes through shown_text.
        if (draw) canvas_.draw_text({x, y}, f.is_symbol() ? std::string(s) : shown_text(s), f);
        x += widths_.width(s, f);
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const char next = i + 1 < t.size() ? t[i + 1] : '\0';
        const char after = i + 2 < t.size() ? t[i + 2] : '\0';
        if (c == '-') {
            put("-", symbol_);
            continue;
        }
        // In "1.2E-3" the E follows a digit and precedes '-'. It becomes the times sign and "10",
        // and the '-' and "3" are then handled as usual but raised. In "1.2E+3" the '+' is
        // skipped.
        if ((c == 'e' || c == 'E') && i > 0 && (is_digit(t[i - 1]) || t[i - 1] == '.') &&
            (is_digit(next) || next == '+' || next == '-')) {
            put(std::string_view(&kSymbolTimes, 1), symbol_);
            put("10", font);
            // Flushing here draws the pending "10" on the old baseline before y moves.
            flush();
            // y grows downward, so subtracting raises the text. The raise lasts to the end of this
            // run only.
            y -= raise_;
            if (next == '+') ++i;
            continue;
        }
        // A two-letter code counts only when a blank follows it. Only the second letter is
        // skipped, so the blank is drawn on the next pass.
        if (after == ' ') {
            const char* sign = nullptr;
            bool symbol = false;
            if (c == 'G' && next == 'E') {
                sign = &kSymbolGreaterEqual;
                symbol = true;
            } else if (c == 'L' && next == 'E') {
                sign = &kSymbolLessEqual;
                symbol = true;
            } else if (c == 'G' && next == 'T') {
                sign = ">";
            } else if (c == 'L' && next == 'T') {
                sign = "<";
            } else if (c == 'A' && next == 'P') {
                sign = "~";
            }
            if (sign) {
                put(std::string_view(sign, 1), symbol ? symbol_ : font);
                ++i;
                continue;
            }
        }
        put(std::string_view(&t[i], 1), font);
    }
    // Draws whatever plain characters are still batched at the end of the run.
    flush();
    return x;
}

double draw_half_life(gfx::Canvas& canvas, WidthCache& widths, double x, double y, std::string_view label, bool micro,
                      const gfx::Font& font, const gfx::Font& micro_font, bool right_aligned) {
    const std::string text = shown_text(label);
    // Widths are measured on the raw bytes; the cache measures high bytes in their converted form.
    const double wt = widths.width(label, font);
    const double wm = micro ? widths.width("m", micro_font) : 0;
    const double ws = micro ? widths.width("s", font) : 0;
    // For right alignment the label starts its full width (label, micro sign and "s") to the left
    // of x.
    double start = right_aligned ? x - (wt + wm + ws) : x;
    // An empty label draws nothing, but the micro sign and "s" still follow it.
    if (!text.empty()) canvas.draw_text({start, y}, text, font);
    start += wt;
    if (micro) {
        canvas.draw_text({start, y}, "m", micro_font);
        canvas.draw_text({start + wm, y}, "s", font);
        start += wm + ws;
    }
    return start;
}

}  // namespace kestrova::levelscheme
