/*
 * Models and draws a plot of level series. Each series is the selected levels of one band, or all
 * selected levels when no bands are chosen, turned into x and y values for the chosen quantities.
 * UpdateBand gathers the levels, Calculate converts them and sets any automatic axis range, and
 * lay_out derives the pixel scales, ticks, title boxes, screen points and hit regions. paint draws
 * axes, ticks, titles, an optional reference line, the series and a legend. Each change ends in
 * changed(), which clears laid_out_, so the next paint lays out again; hit answers only once a
 * layout exists.
 */
#include "plot/band_plot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "ensdf/selection.hpp"
#include "mtext/mtext.hpp"

namespace kestrova::plot {

namespace {

// Min sits above max, so the first point sets both ends through min and max.
constexpr double kAutoMin = 1e30;  // an automatic range starts empty
constexpr double kAutoMax = -1e30;
constexpr double kScreenLimit = 1e7;  // screen positions are held to this

// trunc(v), held to +-kScreenLimit (a point far outside never overflows).
double screen_trunc(double v) {
    // A NaN or infinite position lands at 0.
    if (!std::isfinite(v)) return 0;
    // Truncation is toward zero: 2.7 gives 2 and -2.7 gives -2.
    return std::trunc(std::clamp(v, -kScreenLimit, kScreenLimit));
}

// Tick labels are numbers in the serif text face: in the symbol face the
// "e" of "1.00e+03" would show as epsilon.
gfx::Font axis_font() { return gfx::Font{std::string(gfx::kTextFace), kAxisFontSize}; }
gfx::Font x_title_font() { return gfx::Font{std::string(gfx::kSymbolFace), kTitleFontSize}; }
gfx::Font y_title_font() { return gfx::Font{std::string(gfx::kTextFace), kTitleFontSize}; }
constexpr int kLegendFontSize = 13;

// Ray casting: whether p lies inside the closed polygon.
bool inside(const std::array<gfx::Point, 4>& poly, gfx::Point p) {
    bool in = false;
    // Each edge from poly[j] to poly[i] that straddles p's height and crosses to the right of p
    // flips the result, so an odd number of crossings means inside; the division runs only for
    // edges whose ends differ in y.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const gfx::Point a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// A legend entry: the band's flag and the first sentence of its title.
std::string legend_text(const Series& s) {
    std::string t = s.name;
    // The first sentence: a point and a blank before anything but a
    // lower-case letter ("g.s. band" goes on).
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        // The sentence ends at ". " followed by anything but a lower-case letter: "g.s. band.
        // Other" is cut before ". Other", giving "g.s. band".
        if (t[i] == '.' && t[i + 1] == ' ' && !(t[i + 2] >= 'a' && t[i + 2] <= 'z')) {
            t.resize(i);
            break;
        }
    }
    constexpr std::size_t kMax = 50;
    if (t.size() > kMax) {
        std::size_t cut = t.rfind(' ', kMax);
        // Text over 50 characters is cut at the last blank at or before position 50; when that
        // blank is missing or before position 20 it is cut at 50 instead, and "..." is added.
        t.resize(cut == std::string::npos || cut < 20 ? kMax : cut);
        t += "...";
    }
    if (!t.empty() && t.back() == '.') t.pop_back();
    // A set band flag leads: flag 'A' with the title "Yrast" gives "A: Yrast".
    if (s.band != 0) t = std::string(1, s.band) + ": " + t;
    return t;
}

void sanitize(double& v) {
    if (!std::isfinite(v)) v = 0;
}

}  // namespace

gfx::Color band_colour(char flag) {
    const int c = static_cast<unsigned char>(flag);
    // Each channel is a multiple of the flag's byte value modulo 256: 'A' (65) gives 455%256 =
    // 199, 325%256 = 69 and 845%256 = 77, so a flag always has the same colour.
    return gfx::rgb((7 * c) % 256, (5 * c) % 256, (13 * c) % 256);
}

// ---------------------------------------------------------------------------
// Ticks.

TickPlan tick_plan(double min, double max) {
    const double d = std::fabs(max - min);
    TickPlan plan;  // step 1, every tick labelled, "%10.2e"
    // An empty, zero or non-finite span keeps the default plan.
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(d) || d == 0) return plan;
    const double lg = std::log10(d);
    // For d = 250 this gives e = 2, p = 100 and r = 2.5; for d = 0.05, lg is about -1.30, trunc
    // gives -1 and the negative case makes e = -2.
    const int e = static_cast<int>(std::trunc(lg)) - (lg < 0 ? 1 : 0);
    const double p = std::pow(10.0, e);
    const double r = d / p;
    TickPlan t;
    // Continuing d = 250: r < 3 gives step 10, a label every 5th tick and decimals 1-2 = -1, so
    // ticks fall every 10 and labels every 50 without decimals.
    if (r < 3) {
        t.step = p / 10;
        t.label_every = 5;
        t.decimals = 1 - e;
    } else if (r < 7) {
        t.step = p / 5;
        t.label_every = 5;
        t.decimals = -e;
    } else {
        t.step = p;
        t.label_every = 2;
        t.decimals = -e;
    }
    // A step that underflows to zero or overflows also keeps the default plan.
    if (!(t.step > 0) || !std::isfinite(t.step)) return plan;
    // More than four decimals either way switches to exponent labels; otherwise zero or fewer
    // decimals are marked -1 for tick_label.
    t.exponent = t.decimals < -4 || t.decimals > 4;
    if (t.exponent)
        t.decimals = 0;
    else if (t.decimals <= 0)
        t.decimals = -1;
    return t;
}

std::string tick_label(double value, const TickPlan& plan) {
    // Adding 0.0 turns -0.0 into +0.0.
    value += 0.0;  // no "-0"
    char buf[512];
    if (plan.exponent) {
        std::snprintf(buf, sizeof buf, "%10.2e", value);
    } else {
        std::snprintf(buf, sizeof buf, "%15.6f", value);
        // The fixed form has six decimals; with decimals of 0 or less the text is cut at the
        // point, and with 1 to 5 it is cut after that many digits, so 12.5 with one decimal gives
        // "12.5" from "12.500000".
        char* point = std::strchr(buf, '.');
        if (point) {
            if (plan.decimals <= 0)
                *point = '\0';
            else if (plan.decimals < 6)
                point[1 + plan.decimals] = '\0';
        }
    }
    std::string s(buf);
    // The width padding of both formats is removed from the front.
    s.erase(0, s.find_first_not_of(' '));
    // The test matches texts made only of '-', '0' and '.', such as "-0.00" from -0.001 with two
    // decimals.
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) {
        // A value that rounds to zero shows as zero without a sign.
        if (!s.empty() && s.front() == '-') s.erase(0, 1);
    }
    return s;
}

std::vector<Tick> axis_ticks(const Axis& axis, const TickPlan& plan) {
    std::vector<Tick> ticks;
    const double min = axis.min, max = axis.max, step = plan.step;
    if (!std::isfinite(min) || !std::isfinite(max) || !(step > 0) || min > max) return ticks;
    // k0 is the index of the first multiple of step at or above min: a positive min rounds up (min
    // 12, step 10 gives 2), and for other values truncation toward zero already rounds up (min -12
    // gives -1).
    const double k0 = min > 0 ? std::trunc(min / step + 0.999999) : std::trunc(min / step);
    if (!std::isfinite(k0)) return ticks;
    // A tolerance of a billionth of a step keeps end values that rounding moved slightly out of
    // range.
    const double tolerance = step * 1e-9;
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < kMaxTicks; ++i) {
        const double k = k0 + i;
        // When the range lies so far from zero that k+1 equals k in double precision, the loop
        // stops rather than repeat the same tick.
        if (k == previous) break;  // beyond the precision of the range
        previous = k;
        const double v = k * step + 0.0;
        if (v > max + tolerance) break;
        if (v < min - tolerance) continue;
        Tick t;
        t.value = v;
        // Offsets are pixels from the axis start: value 20 with min 0 and 2.5 pixels per unit
        // gives 50.
        t.offset = static_cast<int>(screen_trunc((v - min) * axis.ppu + 0.5));
        // Ticks whose index is a multiple of label_every are labelled, so with step 10 and every 5
        // the labels fall on 0, 50 and 100.
        t.labelled = std::fmod(k, static_cast<double>(plan.label_every)) == 0;
        if (t.labelled) t.label = tick_label(v, plan);
        ticks.push_back(std::move(t));
    }
    return ticks;
}

// ---------------------------------------------------------------------------
// The model.

BandPlot::BandPlot(std::string_view x_name, std::string_view y_name) : x_(x_quantity(x_name)), y_(y_quantity(y_name)) {}

// Both quantity names come through the given reader, with their defaults.
BandPlot BandPlot::from_settings(const SettingsReader& read) {
    return BandPlot(read(kSettingsSection, kXQuantityKey, kXQuantityDefault),
                    read(kSettingsSection, kYQuantityKey, kYQuantityDefault));
}

void BandPlot::set_creation_text(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    // Words are split at blanks and tabs; runs of them give no empty words.
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t b = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > b) words.push_back(text.substr(b, i - b));
    }
    auto number = [](std::string_view w) {
        // from_chars does not take a leading '+', so it is removed first; an unreadable or
        // infinite number counts as 0.
        if (!w.empty() && w.front() == '+') w.remove_prefix(1);
        float v = 0;
        const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        (void)p;
        return ec == std::errc() && std::isfinite(v) ? static_cast<double>(v) : 0.0;
    };
    // The words are, in order, the x quantity, the y quantity, the intercept and the slope;
    // missing words leave the current values.
    if (words.size() > 0) x_ = x_quantity(words[0]);
    if (words.size() > 1) y_ = y_quantity(words[1]);
    if (words.size() > 2) intercept_ = number(words[2]);
    if (words.size() > 3) slope_ = number(words[3]);
    // The named quantities are checked against the band state before recalculating.
    if (!bands_) fall_back_without_bands();
    Calculate();
}

void BandPlot::set_line(double intercept, double slope) {
    // Non-finite numbers become 0; only the layout is invalidated, since the axis ranges do not
    // include the line.
    intercept_ = std::isfinite(intercept) ? intercept : 0;
    slope_ = std::isfinite(slope) ? slope : 0;
    changed();
}

void BandPlot::fall_back_without_bands() {
    // Without bands, an x quantity after SpinSquared in enum order falls back to Spin, and y is
    // always Energy.
    if (static_cast<int>(x_) > static_cast<int>(XQuantity::SpinSquared)) x_ = XQuantity::Spin;
    y_ = YQuantity::Energy;
}

void BandPlot::UpdateBand(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter) {
    if (!data) {
        // Without data the selection is empty and every series is cleared.
        UpdateBand(static_cast<const ensdf::Ensdf*>(nullptr), filter, ensdf::LevelSelection{});
        return;
    }
    // The selection is taken before SetFileInfo, and the const overload does the rest with it.
    const ensdf::LevelSelection sel = data->SelectLevels(&filter);
    data->SetFileInfo(&filter);
    UpdateBand(static_cast<const ensdf::Ensdf*>(data), filter, sel);
}

void BandPlot::UpdateBand(const ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter,
                          const ensdf::LevelSelection& selection) {
    data_ = data;
    // Bands count only when the filter selects bands and its band list does not start with a
    // blank.
    bands_ =
        filter.Flag == ensdf::FilterKind::SelectBands && !filter.selbands.empty() && filter.selbands.front() != ' ';
    if (!bands_) fall_back_without_bands();
    series_.clear();
    level_data_.clear();
    title_.clear();
    if (data_) {
        title_ = data_->file_info() + std::string(kTitleSuffix);
        const auto& levels = data_->levels();
        const int n = data_->nLevel();
        // A level is used only when its mark says selected; indexes past the marks never are.
        auto selected = [&](int i) {
            return static_cast<std::size_t>(i) < selection.level_marks.size() &&
                   selection.level_marks[static_cast<std::size_t>(i)] == ensdf::kLevelSelected;
        };
        // add stores each selected level the predicate accepts: its index in the series, and its
        // energy and J text in level_data_, so series_ and level_data_ stay parallel.
        auto add = [&](Series s, auto&& belongs) {
            std::vector<std::pair<double, std::string>> values;
            for (int i = 0; i < n; ++i) {
                const ensdf::Level& l = levels[static_cast<std::size_t>(i)];
                if (!selected(i) || !belongs(l)) continue;
                s.levels.push_back(i);
                values.emplace_back(l.energy, l.J);
            }
            series_.push_back(std::move(s));
            level_data_.push_back(std::move(values));
        };
        if (bands_) {
            std::string seen;
            for (const char c : filter.selbands) {
                // Each flag gives one series in the filter's order; blanks, NULs and repeats are
                // skipped, so "AB A" yields A, then B.
                if (c == ' ' || c == '\0' || seen.find(c) != std::string::npos) continue;
                seen.push_back(c);
                Series s;
                s.band = c;
                const int b = ensdf::band_by_flag(*data_, c);
                // A flag without a band (an index of 0 or less) leaves the series unnamed.
                if (b > 0) s.name = ensdf::band_title(*data_->bands()[static_cast<std::size_t>(b)]);
                s.colour = band_colour(c);
                add(std::move(s), [c](const ensdf::Level& l) { return l.flag == c; });
            }
        } else {
            Series s;
            // Without bands, one black series named by the dataset's dsid holds all selected
            // levels.
            s.name = data_->dsid();
            s.colour = gfx::kBlack;
            add(std::move(s), [](const ensdf::Level&) { return true; });
        }
    }
    Calculate();
}

void BandPlot::Calculate() {
    // Relative spins: the reference starts at 0 and carries from one series
    // to the next.
    SpinReader spins;
    // One SpinReader reads every series in turn, so the order of series_ affects the spins read.
    std::vector<std::vector<BandLevel>> bands(series_.size());
    for (std::size_t s = 0; s < series_.size(); ++s)
        for (const auto& [E, J] : level_data_[s]) bands[s].push_back({E, spins.read(J)});

    const int lag_y = lag(y_);
    double xmin = kAutoMin, xmax = kAutoMax, ymin = kAutoMin, ymax = kAutoMax;
    for (std::size_t s = 0; s < series_.size(); ++s) {
        Series& S = series_[s];
        S.y = y_values(y_, bands[s]);
        // The x values depend on the y quantity's lag as well as on the band's levels.
        S.x = x_values(x_, lag_y, bands[s]);
        for (std::size_t k = 0; k < S.points(); ++k) {
            // Points lacking an x or y value leave the range alone.
            if (!S.x[k] || !S.y[k]) continue;
            xmin = std::min(xmin, *S.x[k]);
            xmax = std::max(xmax, *S.x[k]);
            ymin = std::min(ymin, *S.y[k]);
            ymax = std::max(ymax, *S.y[k]);
        }
    }
    if (xmin > xmax) xmin = xmax = 0;  // nothing to scale to: an empty axis
    if (ymin > ymax) ymin = ymax = 0;
    // Only an automatic axis takes the data range; a fixed range survives recalculation.
    if (xa_.automatic) {
        xa_.min = xmin;
        xa_.max = xmax;
    }
    if (ya_.automatic) {
        ya_.min = ymin;
        ya_.max = ymax;
    }
    changed();
}

void BandPlot::changed() { laid_out_ = false; }

bool BandPlot::set_x(XQuantity q) {
    // A quantity that needs bands is refused while none are selected, and the plot stays
    // unchanged.
    if (needs_bands(q) && !bands_) return false;
    x_ = q;
    Calculate();
    return true;
}

bool BandPlot::set_y(YQuantity q) {
    if (needs_bands(q) && !bands_) return false;
    y_ = q;
    Calculate();
    return true;
}

std::vector<std::string_view> BandPlot::x_menu() const {
    std::vector<std::string_view> m;
    // The menus list only the quantities usable now, in table order.
    for (const XQuantity q : kXQuantities)
        if (bands_ || !needs_bands(q)) m.push_back(name(q));
    return m;
}

std::vector<std::string_view> BandPlot::y_menu() const {
    std::vector<std::string_view> m;
    for (const YQuantity q : kYQuantities)
        if (bands_ || !needs_bands(q)) m.push_back(name(q));
    return m;
}

AxisDialogFields BandPlot::axis_fields(bool vertical) const {
    const Axis& a = vertical ? ya_ : xa_;
    AxisDialogFields f;
    f.autoscale = a.automatic;
    if (a.automatic) {
        // An automatic axis shows "AUTO" in both fields.
        f.max = f.min = "AUTO";
        return f;
    }
    char buf[64];
    // %f writes six decimals: 250 becomes "250.000000".
    std::snprintf(buf, sizeof buf, "%f", a.max);
    f.max = buf;
    std::snprintf(buf, sizeof buf, "%f", a.min);
    f.min = buf;
    return f;
}

void BandPlot::apply_axis_fields(bool vertical, const AxisDialogFields& f) {
    Axis& a = vertical ? ya_ : xa_;
    if (f.autoscale) {
        a.automatic = true;
    } else {
        // A field dialog_number cannot read leaves that end unchanged, and non-finite ends become
        // 0.
        if (const auto v = ensdf::dialog_number(f.max)) a.max = *v;
        if (const auto v = ensdf::dialog_number(f.min)) a.min = *v;
        sanitize(a.max);
        sanitize(a.min);
        a.automatic = false;
    }
    Calculate();
}

void BandPlot::set_range(bool vertical, double min, double max) {
    Axis& a = vertical ? ya_ : xa_;
    // A non-finite end collapses the axis to 0..0.
    if (!std::isfinite(min) || !std::isfinite(max)) min = max = 0;
    a.min = min;
    a.max = max;
    a.automatic = false;
    Calculate();
}

// ---------------------------------------------------------------------------
// Layout.

void BandPlot::set_client_size(int w, int h) {
    // Sizes are held to at least 1 pixel.
    w_ = std::max(w, 1);
    h_ = std::max(h, 1);
    changed();
}

gfx::Point BandPlot::to_screen(double x, double y) const {
    // x grows rightward from kMarginX; y is flipped so that the axis minimum sits kMarginY above
    // the bottom.
    return {screen_trunc((x - xa_.min) * xa_.ppu + 0.5) + kMarginX,
            h_ - screen_trunc((y - ya_.min) * ya_.ppu + 0.5 + kMarginY)};
}

void BandPlot::lay_out(const gfx::Canvas& canvas) {
    // The plot keeps a full margin on the origin side and half a margin on the far side of each
    // axis.
    plot_w_ = std::max(1, w_ - (kMarginX + kMarginX / 2));
    plot_h_ = std::max(1, h_ - (kMarginY + kMarginY / 2));
    auto pixels = [](const Axis& a, int size) {
        const double d = a.max - a.min;
        // A zero or non-finite range gets one pixel per unit, so a single value still draws.
        if (d == 0 || !std::isfinite(d)) return 1.0;
        // A plot width of 500 over the range 0..250 gives 2 pixels per unit.
        const double p = size / d;
        return std::isfinite(p) ? p : 1.0;
    };
    xa_.ppu = pixels(xa_, plot_w_);
    ya_.ppu = pixels(ya_, plot_h_);
    x_ticks_ = axis_ticks(xa_, tick_plan(xa_.min, xa_.max));
    y_ticks_ = axis_ticks(ya_, tick_plan(ya_.min, ya_.max));

    const gfx::Point o = origin();
    const gfx::Font af = axis_font();
    const gfx::FontMetrics am = canvas.font_metrics(af);
    y_label_width_ = 0;
    // The widest labelled y tick decides how far left the y title must go.
    for (const Tick& t : y_ticks_)
        if (t.labelled) y_label_width_ = std::max(y_label_width_, canvas.text_width(t.label, af));

    // Titles: x centred under the axis below the tick labels, y left of the
    // axis beyond its labels at mid-height; each box is the text plus 10
    // pixels around.
    {
        const gfx::Font f = x_title_font();
        const std::string_view text = axis_label(x_);
        const double tw = canvas.text_width(text, f);
        const gfx::FontMetrics m = canvas.font_metrics(f);
        const double left = o.x + plot_w_ / 2.0 - tw / 2;
        // The x title starts 6 pixels below the axis, then one line of tick labels, then 6 more.
        const double top = o.y + 6 + am.height() + 6;
        x_title_box_ = {left - 10, top - 10, left + tw + 10, top + m.height() + 10};
    }
    {
        const gfx::Font f = y_title_font();
        const std::string_view text = axis_label(y_);
        const double tw = canvas.text_width(text, f);
        const gfx::FontMetrics m = canvas.font_metrics(f);
        // The y title ends 10 pixels left of the widest label, which ends 10 pixels left of the
        // axis, and its left edge never goes below x 4.
        const double right = o.x - 10 - y_label_width_ - 10;
        const double left = std::max(4.0, right - tw);
        const double top = o.y - plot_h_ / 2.0 - m.height() / 2;
        y_title_box_ = {left - 10, top - 10, left + tw + 10, top + m.height() + 10};
    }

    // Points on screen and the hit regions around the lines joining them.
    for (Series& s : series_) {
        // screen stays parallel to x and y, and points outside the axis ranges keep no screen
        // position.
        s.screen.assign(s.points(), std::nullopt);
        s.region.clear();
        std::optional<gfx::Point> prev;
        bool first = true;
        for (std::size_t k = 0; k < s.points(); ++k) {
            if (!s.x[k] || !s.y[k]) {
                prev.reset();  // a point without value breaks the line
                continue;
            }
            const double x = *s.x[k], y = *s.y[k];
            // A point outside the ranges is skipped without breaking the line, so the next visible
            // point joins the last visible one.
            if (x < xa_.min || x > xa_.max || y < ya_.min || y > ya_.max) continue;
            const gfx::Point p = to_screen(x, y);
            s.screen[k] = p;
            // Only bands get hit regions.
            if (!bands_) continue;
            if (first) {
                // The first visible point gets a 6-by-6 square, so a band of one point can still
                // be hit.
                s.region.push_back({gfx::Point{p.x - 3, p.y - 3}, gfx::Point{p.x + 3, p.y - 3},
                                    gfx::Point{p.x + 3, p.y + 3}, gfx::Point{p.x - 3, p.y + 3}});
                first = false;
            }
            if (prev) {
                const gfx::Point a = *prev;
                // Each segment gets a strip 3 pixels to either side: offsets in y for flat
                // segments, in x for steep ones, so the strip never thins to nothing.
                if (std::fabs(p.x - a.x) >= std::fabs(p.y - a.y))
                    s.region.push_back({gfx::Point{a.x, a.y - 3}, gfx::Point{p.x, p.y - 3}, gfx::Point{p.x, p.y + 3},
                                        gfx::Point{a.x, a.y + 3}});
                else
                    s.region.push_back({gfx::Point{a.x - 3, a.y}, gfx::Point{p.x - 3, p.y}, gfx::Point{p.x + 3, p.y},
                                        gfx::Point{a.x + 3, a.y}});
            }
            prev = p;
        }
    }
    laid_out_ = true;
}

PlotHit BandPlot::hit(gfx::Point p) const {
    PlotHit h;
    // Nothing is hit before a layout exists or without data.
    if (!laid_out_ || !data_) return h;
    // Titles are tested before the axes and the series, y before x, so a title overlapping them
    // wins.
    if (y_title_box_.contains(p)) {
        h.kind = PlotHit::Kind::YTitle;
        return h;
    }
    if (x_title_box_.contains(p)) {
        h.kind = PlotHit::Kind::XTitle;
        return h;
    }
    const gfx::Point o = origin();
    // The axis strips reach 5 pixels around each axis line, arrow included.
    const gfx::Rect x_strip{o.x - 5, o.y - 5, o.x + plot_w_ + 10 + 5, o.y + 5 + 1};
    const gfx::Rect y_strip{o.x - 5, o.y - plot_h_ - 10 - 5, o.x + 5 + 1, o.y + 5};
    if (x_strip.contains(p) || y_strip.contains(p)) {
        h.kind = PlotHit::Kind::Axis;
        return h;
    }
    // Series can be hit only when bands are shown, and the first series whose region holds p wins.
    if (!bands_) return h;
    for (std::size_t s = 0; s < series_.size(); ++s)
        for (const auto& quad : series_[s].region)
            if (inside(quad, p)) {
                h.kind = PlotHit::Kind::Series;
                h.series = static_cast<int>(s);
                return h;
            }
    return h;
}

// ---------------------------------------------------------------------------
// Drawing.

void BandPlot::paint(gfx::Canvas& c) {
    const gfx::Font af = axis_font();
    // Without data only the no-data text is drawn, at the top left.
    if (!data_) {
        const gfx::Font f{std::string(gfx::kTextFace), kAxisFontSize};
        c.set_text_color(gfx::kBlack);
        c.draw_text({10, 10 + c.font_metrics(f).ascent}, kNoDataText, f);
        return;
    }
    // The layout is redone here whenever a change has cleared laid_out_.
    if (!laid_out_) lay_out(c);
    const gfx::Point o = origin();
    const gfx::FontMetrics am = c.font_metrics(af);
    c.set_text_color(gfx::kBlack);
    c.set_pen(gfx::Pen{gfx::kBlack, 1});

    // Axes with arrow heads.
    const double xe = o.x + plot_w_ + 10, ye = o.y - plot_h_ - 10;
    c.move_to(o);
    c.line_to({xe, o.y});
    c.move_to({xe - 5, o.y - 2});
    c.line_to({xe, o.y});
    c.line_to({xe - 5, o.y + 2});
    c.move_to(o);
    c.line_to({o.x, ye});
    c.move_to({o.x - 2, ye + 5});
    c.line_to({o.x, ye});
    c.line_to({o.x + 2, ye + 5});

    // Ticks, pointing into the plot, with their labels.
    for (const Tick& t : x_ticks_) {
        const double x = o.x + t.offset;
        c.move_to({x, o.y});
        // Labelled ticks are 8 pixels long and the others 4.
        c.line_to({x, o.y - (t.labelled ? 8 : 4)});
        if (t.labelled) gfx::draw_text_aligned(c, {x, o.y + 6 + am.ascent}, t.label, af, gfx::HAlign::Centre);
    }
    for (const Tick& t : y_ticks_) {
        const double y = o.y - t.offset;
        c.move_to({o.x, y});
        c.line_to({o.x + (t.labelled ? 8 : 4), y});
        if (t.labelled)
            gfx::draw_text_aligned(c, {o.x - 10, y + (am.ascent - am.descent) / 2}, t.label, af, gfx::HAlign::Right);
    }

    // Titles.
    {
        const gfx::Font f = x_title_font();
        c.draw_text({x_title_box_.left + 10, x_title_box_.top + 10 + c.font_metrics(f).ascent}, axis_label(x_), f);
        const gfx::Font g = y_title_font();
        c.draw_text({y_title_box_.left + 10, y_title_box_.top + 10 + c.font_metrics(g).ascent}, axis_label(y_), g);
    }

    const gfx::Rect plot_rect{o.x, o.y - plot_h_ - 1, o.x + plot_w_ + 1, o.y + 1};

    // The reference line E = intercept + slope * I(I+1).
    if ((intercept_ != 0 || slope_ != 0) && y_ == YQuantity::Energy && x_ == XQuantity::SpinSquared &&
        !series_.empty()) {
        std::optional<double> last;
        // This is the last point that has an x value, not the largest one.
        for (const Value& v : series_.front().x)
            if (v) last = *v;
        if (last) {
            c.set_clip(plot_rect);
            c.set_pen(gfx::Pen{gfx::kBlack, 1, gfx::LineStyle::Dashed});
            c.move_to(to_screen(xa_.min, intercept_));
            c.line_to(to_screen(*last, intercept_ + slope_ * *last));
            c.reset_clip();
        }
    }

    // The series: crosses, joined per band.
    for (const Series& s : series_) {
        c.set_pen(gfx::Pen{s.colour, 1});
        std::optional<gfx::Point> prev;
        for (std::size_t k = 0; k < s.screen.size(); ++k) {
            if (!s.x[k] || !s.y[k]) {
                prev.reset();
                continue;
            }
            // A point out of range draws nothing but keeps prev, so lines join across it as the
            // hit regions do.
            if (!s.screen[k]) continue;
            const gfx::Point p = *s.screen[k];
            // Each point is drawn as a 4-by-4 cross.
            c.move_to({p.x - 2, p.y - 2});
            c.line_to({p.x + 2, p.y + 2});
            c.move_to({p.x - 2, p.y + 2});
            c.line_to({p.x + 2, p.y - 2});
            if (bands_ && prev) {
                c.move_to(*prev);
                c.line_to(p);
            }
            prev = p;
        }
    }

    // The legend of the series names, in the corner of the plot that hides
    // the fewest points and lines.
    if (series_.empty()) return;
    const gfx::Font lf{std::string(gfx::kTextFace), kLegendFontSize};
    const double row = kLegendFontSize + 5;
    // Rows are held to what fits in the plot height: at 18 pixels a row, a plot 200 high holds
    // (200-8)/18 = 10 rows, and later series get no legend entry.
    const std::size_t rows = std::min(series_.size(), static_cast<std::size_t>(std::max(1.0, (plot_h_ - 8) / row)));
    std::vector<std::string> texts;
    double width = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        texts.push_back(legend_text(series_[i]));
        width = std::max(width, c.text_width(texts.back(), lf));
    }
    // 26 pixels for the sample line and cross, plus 10 of padding.
    width += 26 + 10;
    const double height = rows * row + 8;
    // The candidates are top left, top right, bottom right and bottom left, each 10 pixels inside
    // the axes or at the plot's top.
    const gfx::Point corners[] = {{o.x + 10, o.y - plot_h_},
                                  {o.x + plot_w_ - width, o.y - plot_h_},
                                  {o.x + plot_w_ - width, o.y - height - 10},
                                  {o.x + 10, o.y - height - 10}};
    auto covered = [&](gfx::Point at) {
        const gfx::Rect box{at.x, at.y, at.x + width, at.y + height};
        int n = 0;
        for (const Series& s : series_) {
            std::optional<gfx::Point> prev;
            for (std::size_t k = 0; k < s.screen.size(); ++k) {
                if (!s.screen[k]) {
                    if (!s.x[k] || !s.y[k]) prev.reset();
                    continue;
                }
                const gfx::Point p = *s.screen[k];
                // A point inside the box weighs 4, and each of a segment's seven inner points
                // weighs 1.
                if (box.contains(p)) n += 4;
                if (bands_ && prev)
                    for (int t = 1; t < 8; ++t)
                        if (box.contains({prev->x + (p.x - prev->x) * t / 8, prev->y + (p.y - prev->y) * t / 8})) ++n;
                prev = p;
            }
        }
        return n;
    };
    gfx::Point at = corners[0];
    int best = covered(at);
    // The first corner with the lowest count wins, and the search stops once a corner covers
    // nothing.
    for (std::size_t i = 1; i < std::size(corners) && best > 0; ++i) {
        const int n = covered(corners[i]);
        if (n < best) {
            best = n;
            at = corners[i];
        }
    }
    // Each row's baseline is one row lower, so the first sits one row plus 4 pixels below the box
    // top.
    double y = at.y + 4;
    for (std::size_t i = 0; i < rows; ++i) {
        const Series& s = series_[i];
        y += row;
        const double x = at.x + 4;
        c.set_pen(gfx::Pen{s.colour, 1});
        // Bands get a line sample under the cross, since their points are joined.
        if (bands_) {
            c.move_to({x, y - 4});
            c.line_to({x + 20, y - 4});
        }
        c.move_to({x + 8, y - 6});
        c.line_to({x + 12, y - 2});
        c.move_to({x + 8, y - 2});
        c.line_to({x + 12, y - 6});
        c.set_text_color(s.colour);
        // The text starts 26 pixels to the right, after the sample.
        mtext::draw_markup_line(c, texts[i], x + 26, y, kLegendFontSize);
    }
    // The text colour goes back to black for later painting.
    c.set_text_color(gfx::kBlack);
}

}  // namespace kestrova::plot
