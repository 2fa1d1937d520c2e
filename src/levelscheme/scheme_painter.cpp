/*
 * Paints a laid-out level scheme onto a gfx canvas. draw_scheme builds a Painter over the layout,
 * the options and the visible region, then calls paint once. In band mode paint draws the band
 * columns, their titles and the gamma segments. Otherwise it draws the levels, the decay rows, the
 * on-screen handles, the gamma arrows and, for decay data sets, the legend and the parent box. The
 * nuclide label comes last in both modes. Every row is y0 minus a height, and each part skips what
 * falls outside the region's rows plus its margins.
 */
#include "levelscheme/scheme_painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ensdf/elements.hpp"
#include "ensdf/values.hpp"
#include "levelscheme/text_runs.hpp"
#include "levelscheme/width_cache.hpp"

namespace kestrova::levelscheme {

namespace {

using gfx::LineStyle;
using gfx::Pen;
using gfx::Point;

// Rows beyond the region within which something of a level may still show:
// labels stand above the line, half-lives and decay values below it.
constexpr int kBelowMargin = 20;
constexpr int kAboveMargin = 40;
// Gamma arrows are looked at within these rows around the region.
constexpr int kGammaAbove = 180;
constexpr int kGammaBelow = 20;

// Formats in decimal; 16 bytes hold any 32-bit int with its sign and terminator.
std::string number(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%d", v);
    return b;
}

// Strips spaces only, not tabs or other whitespace; all-space input gives an empty string.
std::string trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Lives for a single paint call. It keeps references to the canvas, layout and options, and
// resolves its four fonts once from layout.fonts when it is built.
class Painter {
public:
    // Only the region's top and bottom are kept: culling is by rows alone, never by columns.
    Painter(gfx::Canvas& canvas, SchemeLayout& layout, const PaintOptions& options, const gfx::Rect& region)
        : c_(canvas),
          L_(layout),
          o_(options),
          top_(region.top),
          bottom_(region.bottom),
          widths_(canvas),
          level_font_(level_font(layout.fonts)),
          decay_font_(decay_font(layout.fonts)),
          micro_font_(micro_font(layout.fonts)),
          gamma_font_(gamma_font(layout.fonts)) {}

    void paint();

private:
    // Dereferences L_.ds unchecked, so it is usable only after paint has returned early on a null
    // data set.
    const ensdf::Ensdf& ds() const { return *L_.ds; }
    // A flag index past the end of the array, or a negative one (which wraps to a huge size_t),
    // reads as 0: no flags set. gflag works the same way.
    int lflag(int i) const {
        return static_cast<std::size_t>(i) < L_.level_flags.size() ? L_.level_flags[static_cast<std::size_t>(i)] : 0;
    }
    int gflag(int g) const {
        return static_cast<std::size_t>(g) < L_.gamma_flags.size() ? L_.gamma_flags[static_cast<std::size_t>(g)] : 0;
    }
    void pen(gfx::Color colour, double width = 1, LineStyle style = LineStyle::Solid) {
        c_.set_pen(Pen{colour, width, style});
    }
    void line(double x1, double y1, double x2, double y2) {
        c_.move_to({x1, y1});
        c_.line_to({x2, y2});
    }
    // Empty text draws nothing. The shown text is shown_text(t), and text_right measures t with
    // the width cache to put its right edge at x.
    void text_left(double x, double y, std::string_view t, const gfx::Font& f) {
        if (!t.empty()) c_.draw_text({x, y}, shown_text(t), f);
    }
    void text_right(double x, double y, std::string_view t, const gfx::Font& f) {
        if (!t.empty()) c_.draw_text({x - widths_.width(t, f), y}, shown_text(t), f);
    }
    // A message with the top left of its text at (x, y).
    void message(double x, double y, std::string_view t) {
        // Adds the font's ascent so the given y is the text's top rather than its baseline.
        c_.draw_text({x, y + c_.font_metrics(level_font_).ascent}, std::string(t), level_font_);
    }
    // An outlined head pointing down at (x, y), from the current point.
    void head(double x, double y) {
        // Starts from the current point, which the callers set to the tip. For a tip at (100, 50)
        // it goes to (96, 46), then (104, 46), then back to (100, 50): a closed triangle 4 rows
        // tall.
        c_.line_to({x - 4, y - 4});
        c_.line_to({x + 4, y - 4});
        c_.line_to({x, y});
    }
    // Feeding arrows arriving from the upper right (A) and upper left (B).
    void arrow(double x, double y, bool from_right) {
        // s mirrors the shape: the shaft starts 4 columns right (or left) and 13 rows above the
        // tip, then a 5-row stem and a barb return to the tip.
        const double s = from_right ? 1 : -1;
        c_.move_to({x + 4 * s, y - 13});
        c_.line_to({x, y});
        c_.line_to({x, y - 5});
        c_.line_to({x + 3 * s, y - 4});
        c_.line_to({x, y});
    }

    void levels();
    void decay_data();
    void handles();
    void gammas();
    void legend();
    void parent_box();
    void bands();
    void nuclide();

    gfx::Canvas& c_;
    SchemeLayout& L_;
    const PaintOptions& o_;
    double top_, bottom_;
    WidthCache widths_;
    gfx::Font level_font_, decay_font_, micro_font_, gamma_font_;
};

void Painter::paint() {
    // With no data set only the message shows; the nuclide label is skipped as well.
    if (!L_.ds) {
        c_.set_text_color(o_.colours.level_text);
        message(10, 10, kNoDataText);
        return;
    }
    if (L_.band_mode) {
        bands();
    } else {
        levels();
        // Decay rows need a mode from AlphaDecay to ECDecay. The legend and parent box test the
        // wider range up to DPDecay, and parent_box repeats the narrower check itself.
        const bool decay = L_.decay_mode >= AlphaDecay && L_.decay_mode <= ECDecay;
        if (decay) decay_data();
        // Handles are an on-screen aid and never go to a printer.
        if (o_.show_handles && !c_.is_printer()) handles();
        gammas();
        if (L_.decay_mode >= AlphaDecay && L_.decay_mode <= DPDecay) {
            if (o_.show_legend) legend();
            if (o_.show_parent && !ds().parents().empty()) parent_box();
        }
    }
    nuclide();
}

void Painter::levels() {
    const int n = L_.nLevel();
    const SchemeColours& k = o_.colours;
    const Columns& x = L_.col;
    if (n == 0) {
        c_.set_text_color(k.level_text);
        message(20, 20, kNoLevelsText);
        return;
    }
    // For these modes half-lives sit right-aligned left of x1; otherwise they sit left-aligned
    // right of x6. The last argument of draw_half_life picks that side.
    const bool left_half_lives = L_.decay_mode == AlphaDecay || L_.decay_mode == ECDecay || L_.decay_mode == DPDecay;
    for (int i = 0; i < n; ++i) {
        const int f = lflag(i);
        if (!level_displayed(f)) continue;
        // Each level has a placed row (where its line and labels sit) and an ideal row (its true
        // height). Between x2 and x5 the line slants from one row to the other.
        const double y = L_.y0 - L_.placed_of(i);
        const double yI = L_.y0 - L_.ideal_of(i);
        // A level is dropped only when both its rows lie past the same margin, so a level whose
        // ideal row alone is in view still draws its slants.
        if (y > bottom_ + kBelowMargin && yI > bottom_ + kBelowMargin) continue;
        if (y < top_ - kAboveMargin && yI < top_ - kAboveMargin) continue;
        const ensdf::Level& l = ds().levels()[static_cast<std::size_t>(i)];
        const bool lit = (f & kLevelHighlighted) != 0;
        // Highlighting wins over band membership. This colour is used for the texts and the ideal
        // segment, which is dashed for a 'Q' level.
        const gfx::Color colour = lit ? k.level_selected : (f & kLevelInBand) ? k.level : k.out_band_level;
        c_.set_text_color(colour);
        text_right(x.x6 - 3, y - 3, l.E, level_font_);
        text_left(x.x1 + 3, y - 3, l.J, level_font_);
        pen(colour, 1, l.q == 'Q' ? LineStyle::Dashed : LineStyle::Solid);
        line(x.x3, yI, x.x4, yI);
        // The outline never takes the out-of-band colour: only the selected or normal level
        // colour.
        pen(lit ? k.level_selected : k.level);
        c_.move_to({static_cast<double>(x.x1), y});
        c_.line_to({static_cast<double>(x.x2), y});
        c_.line_to({static_cast<double>(x.x3), yI});
        c_.move_to({static_cast<double>(x.x4), yI});
        c_.line_to({static_cast<double>(x.x5), y});
        c_.line_to({static_cast<double>(x.x6), y});
        if (!l.T.empty()) {
            const ensdf::PlainHalfLife t = ensdf::plain_half_life(l.T, l.DT);
            if (left_half_lives)
                draw_half_life(c_, widths_, x.x1 - 3, y + 3, t.label, t.micro, decay_font_, micro_font_, true);
            else
                draw_half_life(c_, widths_, x.x6 + 3, y + 3, t.label, t.micro, decay_font_, micro_font_, false);
        }
    }
}

void Painter::decay_data() {
    const int n = L_.nLevel();
    const SchemeColours& k = o_.colours;
    const Columns& x = L_.col;
    const auto& decays = ds().decays();
    const int nd = static_cast<int>(decays.size());
    for (int i = 0; i < n; ++i) {
        const int f = lflag(i);
        if (!level_displayed(f)) continue;
        // A level's decays run from its first_decay to the next level's, clamped to [0, nd]; only
        // the first decay of that range is drawn.
        const int d = std::clamp(ds().levels()[static_cast<std::size_t>(i)].first_decay, 0, nd);
        const int d_end = std::clamp(ds().levels()[static_cast<std::size_t>(i) + 1].first_decay, 0, nd);
        if (d >= d_end) continue;
        const double y = L_.y0 - L_.placed_of(i);
        // Culled by the placed row alone, where the arrow and values stand.
        if (y > bottom_ + kBelowMargin || y < top_ - kAboveMargin) continue;
        const ensdf::Decay& r = decays[static_cast<std::size_t>(d)];
        const bool normal = (f & kLevelInBand) != 0;
        c_.set_text_color(normal ? k.level_text : k.out_band_level);
        pen(normal ? k.level : k.out_band_level);
        // Beta feeding arrives from the upper left at x1; every other mode arrives from the upper
        // right at x6.
        if (L_.decay_mode == BetaDecay)
            arrow(x.x1, y, false);
        else
            arrow(x.x6, y, true);
        // Values go in 60-column steps from x7, matching the legend headings: energy, intensity,
        // then HF for alpha, log ft for beta, or IE, log ft and TI for EC. Other modes get only
        // the first two.
        const double row = y + 3;
        const double x7 = x.x7;
        text_left(x7, row, r.E, level_font_);
        text_left(x7 + 60, row, r.IB, level_font_);
        switch (L_.decay_mode) {
        case AlphaDecay: text_left(x7 + 120, row, r.HF, level_font_); break;
        case BetaDecay: text_left(x7 + 120, row, r.LOGFT, level_font_); break;
        case ECDecay:
            text_left(x7 + 120, row, r.IE, level_font_);
            text_left(x7 + 180, row, r.LOGFT, level_font_);
            text_left(x7 + 240, row, r.TI, level_font_);
            break;
        default: break;
        }
    }
}

void Painter::handles() {
    pen(o_.colours.level);
    // Markers stand 20 rows below y0. For y0 = 500 the tip is at row 514 and the stem runs from
    // 514 to 525, at each of x2, x4 and x6.
    const double r = L_.y0 + 20;
    for (const int xi : {L_.col.x2, L_.col.x4, L_.col.x6}) {
        const double xx = xi;
        c_.move_to({xx - 2, r});
        c_.line_to({xx, r - 6});
        c_.line_to({xx + 2, r});
        line(xx, r - 6, xx, r + 5);
    }
}

void Painter::gammas() {
    // iLayer 0 hides every gamma. A negative iLayer shows all layers, and a positive one shows
    // that layer only.
    if (L_.iLayer == 0) return;
    const int n = L_.nLevel();
    const int ng = L_.nGamma();
    if (n == 0 || ng == 0) return;
    const SchemeColours& k = o_.colours;
    const double top = top_ - kGammaAbove;
    // A gamma with no column (ix of 0) is never drawn. drawn, below, is the same test.
    auto drawn_gamma = [&](int g) { return gamma_counts(gflag(g)) && L_.ix[static_cast<std::size_t>(g)] != 0; };
    // A label rises at 45 degrees from its gamma's start: a gamma starting
    // below the strip still draws into it as far as its longest label reaches.
    double rise = 0;
    for (int g = 0; g < ng; ++g)
        if (drawn_gamma(g))
            rise = std::max(rise, widths_.width(ds().gammas()[static_cast<std::size_t>(g)].E, gamma_font_));
    // 0.7072 is close to sin 45°, the vertical reach of a 45° label. A 50-wide label in a 12-pixel
    // font gives (50 + 12) × 0.7072 + 4 ≈ 47.8, so the strip's bottom extends by 47.8 instead of
    // kGammaBelow's 20.
    rise = (rise + gamma_font_.pixel_height) * 0.7072 + 4;
    const double bottom = bottom_ + std::max<double>(kGammaBelow, rise);
    // State 1 uses the gamma colour, 2 the selection colour, and any other value the third colour.
    auto state_colour = [&](int s) { return s == 1 ? k.gamma : s == 2 ? k.level_selected : kGammaState3Colour; };
    auto shown_layer = [&](int i) { return L_.iLayer < 0 || L_.layer[static_cast<std::size_t>(i)] == L_.iLayer; };
    // Rows where a gamma starts and ends.
    auto rows = [&](int i, int g, double& yS, double& yE) {
        const ensdf::Gamma& gm = ds().gammas()[static_cast<std::size_t>(g)];
        yS = L_.y0 - L_.ideal_of(i);
        const bool ends_on_level = gm.final >= 0 && gm.final < n && level_displayed(lflag(gm.final));
        // When the final level is missing or not displayed, the arrow still gets a length. It is
        // energy × scale below its start, truncated; for example, 200 keV at scale 0.5 gives 100
        // rows.
        yE = ends_on_level ? L_.y0 - L_.ideal_of(gm.final) : yS + std::trunc(static_cast<double>(gm.energy) * L_.scale);
    };
    auto drawn = [&](int g) {
        const int f = gflag(g);
        return gamma_counts(f) && L_.ix[static_cast<std::size_t>(g)] != 0;
    };

    // 1. Gammas of the other layers: a small head under their level.
    if (L_.iLayer > 0) {
        for (int i = 0; i < n; ++i) {
            // Only in-band levels off the shown layer get these closed heads, 4 rows under their
            // ideal row, and only if that row lies within the widened strip.
            if (!(lflag(i) & kLevelInBand) || shown_layer(i)) continue;
            const double yI = L_.y0 - L_.ideal_of(i);
            if (yI < top || yI > bottom) continue;
            for (int g = L_.first_gamma(i); g < L_.end_gamma(i); ++g) {
                if (!drawn(g)) continue;
                const double xg = L_.ix[static_cast<std::size_t>(g)];
                pen(state_colour(gflag(g) & kGammaStateMask));
                c_.move_to({xg, yI + 4});
                head(xg, yI + 4);
            }
        }
    }
    // 2. A white stroke clears the level lines behind each arrow; 3. the
    // arrows with their labels.
    for (int pass = 2; pass <= 3; ++pass) {
        // Every clearing stroke is drawn before any arrow, so one gamma's 7-wide white stroke
        // cannot erase another gamma's arrow. It sits one column right and ends 3 rows early,
        // which leaves the head and the final level's line intact.
        if (pass == 2) pen(kClearColour, 7);
        for (int i = 0; i < n; ++i) {
            if (!(lflag(i) & kLevelInBand) || !shown_layer(i)) continue;
            const double yI = L_.y0 - L_.ideal_of(i);
            if (yI > bottom) continue;
            for (int g = L_.first_gamma(i); g < L_.end_gamma(i); ++g) {
                if (!drawn(g)) continue;
                double yS = 0, yE = 0;
                rows(i, g, yS, yE);
                // Skips a gamma that starts below the strip or ends above it.
                if (yS > bottom || yE - 3 < top) continue;
                const double xg = L_.ix[static_cast<std::size_t>(g)];
                if (pass == 2) {
                    line(xg + 1, yS, xg + 1, yE - 3);
                    continue;
                }
                if (yE < top) continue;
                const ensdf::Gamma& gm = ds().gammas()[static_cast<std::size_t>(g)];
                pen(state_colour(gflag(g) & kGammaStateMask), 1, gm.q == 'Q' ? LineStyle::Dashed : LineStyle::Solid);
                c_.set_text_color(k.gamma_text);
                text_left(xg, yS - 3, gm.E, gamma_font_);
                // The start bar is gamma_spacing wide and drawn on two rows. The shaft then runs
                // to the end row, where head closes it.
                const int half = L_.gamma_spacing / 2;
                line(xg - half, yS, xg + half, yS);
                line(xg - half, yS + 1, xg + half, yS + 1);
                line(xg, yS, xg, yE);
                head(xg, yE);
            }
        }
    }
}

void Painter::legend() {
    // Pinned 30 rows above the window's bottom (scroll_y + h), so the legend stays in view while
    // scrolling. Headings start 5 columns left of the decay values at the same 60-column steps.
    const double row = L_.scroll_y + L_.h - 30;
    const double x7 = L_.col.x7;
    const gfx::Font text = box_font(), sym = box_symbol_font(), small = legend_small_font();
    c_.set_text_color(kLegendTextColour);
    RunWriter w(c_, widths_, sym, L_.fonts.table);
    switch (L_.decay_mode) {
    case AlphaDecay:
        w.draw(x7 - 5, row, {{"E", &text}, {"a", &sym, 0, 4}, {"(keV)", &text}});
        w.draw(x7 + 60, row, {{"%I", &text}, {"a", &sym, 0, 4}});
        w.draw(x7 + 120, row, {{"HF", &text}});
        break;
    case BetaDecay:
        w.draw(x7 - 5, row, {{"E", &text}, {"b", &sym, 0, 4}, {"-", &sym, 1, 2}, {"(keV)", &text}});
        w.draw(x7 + 60, row, {{"%I", &text}, {"b", &sym, 0, 4}, {"-", &sym, 1, 2}});
        w.draw(x7 + 120, row, {{"log ft", &text}});
        break;
    case ECDecay:
        w.draw(x7 - 5, row, {{"E", &text}, {"EC", &small, 0, 4}, {"(keV)", &text}});
        w.draw(x7 + 60, row, {{"%I", &text}, {"b", &sym, 0, 4}, {"+", &sym, 1, 2}});
        w.draw(x7 + 120, row, {{"%I", &text}, {"EC", &small, 0, 4}});
        w.draw(x7 + 180, row, {{"log ft", &text}});
        w.draw(x7 + 240, row,
               {{"%I", &text}, {"b", &sym, 0, 4}, {"+", &sym, 1, 2}, {"+%I", &text}, {"EC", &small, 1, 4}});
        break;
    default: break;
    }
}

void Painter::parent_box() {
    const ensdf::PRec& p = ds().parents().front();
    const int mode = L_.decay_mode;
    if (mode < AlphaDecay || mode > ECDecay) return;
    // In the room kept above the scheme the box scrolls with the scheme;
    // without it the box stays at the top of the window.
    const double t = L_.top_room > 0 ? L_.ymax - L_.content_height : L_.scroll_y;
    double left, right, P1, P2, Q;
    // The box is always 300 × 150. For beta it is at the far left with the parent bar from P1 = 91
    // to P2 = 211. For other modes it starts at x4 and the bar is mirrored, with P1 right of P2.
    if (mode == BetaDecay) {
        left = 1;
        right = 301;
        P1 = 91;
        P2 = 211;
        Q = 226;
    } else {
        left = L_.col.x4;
        right = left + 300;
        P1 = right - 90;
        P2 = right - 210;
        Q = right - 225;
    }
    // Lines.
    pen(kParentLineColour);
    // The thick bar at t + 30 is the parent level. A slanted line runs from P2 down to Q at t + 80
    // and ends in a feeding arrow.
    c_.draw_rect({left, t, right, t + 150});
    line(P2, t + 30, Q, t + 80);
    arrow(Q, t + 80, mode != BetaDecay);
    pen(kParentLineColour, 3);
    line(P1, t + 30, P2, t + 30);

    // Texts.
    const gfx::Font text = box_font(), sym = box_symbol_font();
    c_.set_text_color(kParentTextColour);
    RunWriter w(c_, widths_, sym, L_.fonts.table);
    // lo and hi order the bar's ends for either direction: J is left-justified at one end and E
    // right-aligned at the other.
    const double lo = std::min(P1, P2), hi = std::max(P1, P2);
    w.draw(lo + 2, t + 25, {{p.J, &text}});
    w.draw(hi - 2 - w.width({{p.E, &text}}), t + 25, {{p.E, &text}});

    if (!p.T.empty()) {
        const ensdf::PlainHalfLife hl = ensdf::plain_half_life(p.T, p.DT);
        const Run label{hl.label, &text};
        const Run mu{"m", &sym, 3, 0};
        const Run s{"s", &text};
        if (mode == BetaDecay) {
            // For beta the half-life ends 4 columns left of P1. Otherwise it starts right of P1, 4
            // columns for alpha and 6 for EC.
            const double wt = hl.micro ? w.width({label, mu, s}) : w.width({label});
            if (hl.micro)
                w.draw(P1 - 4 - wt, t + 35, {label, mu, s});
            else
                w.draw(P1 - 4 - wt, t + 35, {label});
        } else {
            const double x = mode == AlphaDecay ? P1 + 4 : P1 + 6;
            if (hl.micro)
                w.draw(x, t + 35, {label, mu, s});
            else
                w.draw(x, t + 35, {label});
        }
    }

    // Branching.
    const ensdf::NRec* nr = ds().nrec();
    // With no NRec the branching value is empty; with an NRec whose BRpc is empty it shows "?".
    const std::string br = nr ? (nr->BRpc.empty() ? std::string("?") : nr->BRpc) : std::string();
    const Run value{br, &text};
    switch (mode) {
    case AlphaDecay: w.draw(Q - 10, t + 100, {{"%", &text}, {"a", &sym}, {" = ", &text}, value}); break;
    case BetaDecay:
        w.draw(Q - 30, t + 100, {{"%", &text}, {"b", &sym}, {"-", &sym, 0, -4}, {" = ", &text}, value});
        break;
    default: w.draw(Q - 8, t + 100, {{"%EC+%", &text}, {"b", &sym}, {"+", &sym, 0, -4}, {" = ", &text}, value}); break;
    }
    // Q-value.
    const Run q{p.QP, &text};
    switch (mode) {
    case AlphaDecay: w.draw(P2 + 35, t + 125, {{"Q", &text}, {"a", &sym, 0, 4}, {" = ", &text}, q}); break;
    case BetaDecay: w.draw(P1 + 5, t + 125, {{"Q", &text}, {"b", &sym, 0, 4}, {"- = ", &text}, q}); break;
    default: w.draw(P2 + 35, t + 125, {{"Q", &text}, {"EC", &text, 0, 4}, {" = ", &text}, q}); break;
    }

    // The parent nuclide.
    const gfx::Font big = parent_symbol_font();
    c_.set_text_color(kParentNuclideColour);
    const double xs = lo + 45, row = t + 57;
    text_right(xs, row - 8, number(p.A), big);
    if (p.Z >= 0) text_right(xs, row + 8, number(p.Z), big);
    // The element is what follows the leading digits and spaces of the parent's nucid, trimmed. It
    // is empty when nothing else is there.
    const std::size_t first_letter = p.nucid.find_first_not_of(" 0123456789");
    const std::string element = first_letter == std::string::npos ? std::string() : trim(p.nucid.substr(first_letter));
    text_left(xs, row, element, big);
    // The neutron number A − Z follows the element on the lower row, only when Z is known.
    if (p.Z >= 0) text_left(xs + widths_.width(element, big) + 1, row + 8, number(p.A - p.Z), big);
}

void Painter::bands() {
    const SchemeColours& k = o_.colours;
    const int nb = L_.nband;
    const int n = L_.nLevel();
    c_.set_text_color(k.level_text);
    bool any = false;
    for (const BandColumn& b : L_.bands) any = any || !b.levels.empty();
    // The single message appears only when there are no band columns and no column, the extra one
    // included, has levels.
    if (nb == 0 && !any) {
        message(20, 20, kNoLevelsText);
        return;
    }
    // extra marks the column of levels outside every band. It is drawn in the out-of-band colour
    // with a 2-wide dotted pen for 'Q' levels, with no message and no connectors.
    auto column = [&](const BandColumn& b, bool extra) {
        if (b.levels.empty()) {
            if (!extra) {
                c_.set_text_color(k.level_text);
                message(b.x0, 20, kNoLevelsText);
            }
            return;
        }
        const gfx::Color colour = extra ? k.out_band_level : k.level;
        const Pen solid{colour, 1, LineStyle::Solid};
        const Pen dotted{colour, extra ? 2.0 : 1.0, LineStyle::Dotted};
        c_.set_text_color(k.level_text);
        // Connectors to bands further away, at the final level's row there.
        if (!extra) {
            pen(k.out_band_level);
            // The column's index comes from its address in L_.bands, which holds only for columns
            // of that vector.
            const int self = static_cast<int>(&b - L_.bands.data());
            for (const int lv : b.levels) {
                for (int g = L_.first_gamma(lv); g < L_.end_gamma(lv); ++g) {
                    const int f = ds().gammas()[static_cast<std::size_t>(g)].final;
                    if (f < 0 || f >= n) continue;
                    const int t = L_.band_column(ds().levels()[static_cast<std::size_t>(f)].flag);
                    // No connector goes to the column itself or to its left or right neighbour, or
                    // for a final level in no band.
                    if (t < 0 || t == self || t == b.left || t == b.right) continue;
                    const BandColumn& target = L_.bands[static_cast<std::size_t>(t)];
                    const int p = target.index_of(f);
                    if (p < 0) continue;
                    const int hi = target.ideal[static_cast<std::size_t>(p)];
                    // The connector ends at the target's outer edge (x0 or x5) when the final
                    // level's ideal and placed heights agree. Otherwise it stops at x2 or x3,
                    // where that level's ideal segment begins.
                    const bool flat = hi == target.placed[static_cast<std::size_t>(p)];
                    const double row = L_.y0 - hi;
                    if (t > self)
                        line(b.x2, row, flat ? target.x0 : target.x2, row);
                    else
                        line(b.x3, row, flat ? target.x5 : target.x3, row);
                }
            }
        }
        // Each level draws one polyline: outer segments on the placed row and an inner segment
        // from x2 to x3 on the ideal row, joined by slants.
        for (std::size_t kk = 0; kk < b.levels.size(); ++kk) {
            const ensdf::Level& l = ds().levels()[static_cast<std::size_t>(b.levels[kk])];
            const double y = L_.y0 - b.placed[kk];
            const double yI = L_.y0 - b.ideal[kk];
            c_.set_pen(l.q == 'Q' ? dotted : solid);
            text_right(b.x5 - 3, y - 3, l.E, level_font_);
            text_left(b.x0 + 3, y - 3, l.J, level_font_);
            c_.move_to({static_cast<double>(b.x0), y});
            c_.line_to({static_cast<double>(b.x1), y});
            c_.line_to({static_cast<double>(b.x2), yI});
            c_.line_to({static_cast<double>(b.x3), yI});
            c_.line_to({static_cast<double>(b.x4), y});
            c_.line_to({static_cast<double>(b.x5), y});
        }
    };
    // The extra column, bands.back(), is drawn first so the real columns 0..nb−1 paint over it.
    column(L_.bands.back(), true);
    for (int i = 0; i < nb; ++i) column(L_.bands[static_cast<std::size_t>(i)], false);

    // Titles.
    c_.set_text_color(k.level_text);
    for (int i = 0; i < nb; ++i) {
        BandColumn& b = L_.bands[static_cast<std::size_t>(i)];
        if (!b.title) continue;
        // Centred at x0 + title_left, 50 rows above the column's highest placed level.
        b.title->draw(c_, b.x0 + b.title_left, L_.y0 - b.top_placed() - 50, mtext::Align::Centre);
    }

    // Gamma segments.
    for (const GammaSegment& s : L_.gdata) {
        // Each segment runs from (x1, h1) to (x2, h2), and its head is built from the unit
        // direction.
        const ensdf::Gamma& gm = ds().gammas()[static_cast<std::size_t>(s.gamma)];
        pen(k.gamma, 1, gm.q == 'Q' ? LineStyle::Dotted : LineStyle::Solid);
        const double X1 = s.x1, Y1 = L_.y0 - s.h1, X2 = s.x2, Y2 = L_.y0 - s.h2;
        line(X1, Y1, X2, Y2);
        double ux = X2 - X1, uy = Y2 - Y1;
        double len = std::hypot(ux, uy);
        // A zero-length segment gets length 1, so the division is safe and the head collapses onto
        // the end point.
        if (len == 0) len = 1;
        ux /= len;
        uy /= len;
        // The head's two corners lie 5.5 back along the segment and 2.4 to either side, truncated.
        // For a segment pointing straight down they are (X2 + 2, Y2 − 5) and (X2 − 2, Y2 − 5).
        c_.line_to({X2 - std::trunc(5.5 * ux - 2.4 * uy), Y2 - std::trunc(5.5 * uy + 2.4 * ux)});
        c_.line_to({X2 - std::trunc(5.5 * ux + 2.4 * uy), Y2 - std::trunc(5.5 * uy - 2.4 * ux)});
        c_.line_to({X2, Y2});
    }
}

void Painter::nuclide() {
    const std::string& id = ds().nucid();
    // The mass number comes from the nucid's first three characters and the element from the next
    // two. A known Z replaces the raw symbol with its canonical form.
    const int A = ensdf::mass_number(std::string_view(id).substr(0, std::min<std::size_t>(3, id.size())));
    const std::string sym = id.size() > 3 ? id.substr(3, 2) : std::string();
    const int Z = ensdf::element_z(sym, A);
    std::string element = Z >= 0 ? ensdf::element_symbol(Z) : std::string();
    if (element.empty()) element = trim(sym);
    const int lf = L_.fonts.level;
    // Rows lie below y0. With a level font of 12 and y0 = 400, r = 429: A at 417, Z at 429 and the
    // element at 423 (lf / 2 is integer division). All are centred horizontally on x8 / 2.
    const double r = 2.0 * lf + L_.y0 + 5;
    const double c = L_.col.x8 / 2;
    c_.set_text_color(o_.colours.level_text);
    const gfx::Font num = nuclide_number_font(L_.fonts);
    if (A > 0) text_right(c, r - lf, number(A), num);
    if (Z >= 0) text_right(c, r, number(Z), num);
    text_left(c, r - lf / 2, element, nuclide_element_font(L_.fonts));
}

}  // namespace

void draw_scheme(gfx::Canvas& canvas, SchemeLayout& layout, const PaintOptions& options, const gfx::Rect& region) {
    // The layout is taken by non-const reference because bands() draws titles through mutable band
    // columns.
    Painter(canvas, layout, options, region).paint();
}

}  // namespace kestrova::levelscheme
