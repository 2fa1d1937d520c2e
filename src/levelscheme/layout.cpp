/*
 * Computes the geometry of a level scheme: column x positions, level heights scaled from energies,
 * de-crowded placed heights, arrow x positions grouped into layers in level mode, and band columns
 * with their gamma segments in band mode. set_dataset resets the per-dataset arrays, set_columns
 * and set_fonts fix the columns and spacing, and auto_scale picks the scale that update_ie then
 * reads when it derives ideal and placed heights. cal_ymax turns the placed heights into the
 * scroll range and baseline y0 while keeping the same part of the scheme in view. In band mode,
 * build_bands groups levels into one column per band character, may reorder the columns by their
 * gamma links, and then sets neighbours, lane counts and x positions; update_ie afterwards fills
 * gdata, which hit testing reads. Heights are ints counted upward and clamped to ±1e8.
 */
#include "levelscheme/layout.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <numeric>

#include "ensdf/selection.hpp"
#include "ensdf/values.hpp"
#include "levelscheme/style.hpp"
#include "levelscheme/width_cache.hpp"

namespace kestrova::levelscheme {

namespace {

// This bound keeps heights inside int range even after large energies are scaled.
constexpr double kHeightLimit = 1e8;

int clamp_to_int(double v) {
    // A NaN height, for example from a NaN energy, maps to 0 instead of going through an undefined
    // float-to-int cast.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -kHeightLimit, kHeightLimit));
}

// The first line of a band's comment: its title.
std::string first_line(const std::string& text) {
    // Without a newline, find gives npos and the whole text is kept. Trailing spaces and carriage
    // returns are then trimmed.
    std::string t = text.substr(0, text.find('\n'));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.pop_back();
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Columns.

Columns columns_for(int decay_mode, const StoredColumns& s) {
    // Only x1, x2, x4 and x6 are stored, and x3 and x5 lie 30 right of x2 and x4. With the default
    // 29,110,662,759 this gives x3 = 140 and x5 = 692, and with no decay x8 = 819.
    Columns c;
    c.x1 = s[0];
    c.x2 = s[1];
    c.x4 = s[2];
    c.x6 = s[3];
    c.x3 = c.x2 + 30;
    c.x5 = c.x4 + 30;
    // x7 and x8 depend on the decay mode. For beta decay x7 lies 180 left of x1, so it can be
    // negative, which measure_extent answers with a left margin.
    switch (decay_mode) {
    case AlphaDecay:
        c.x7 = c.x6 + 10;
        c.x8 = c.x7 + 180;
        break;
    case BetaDecay:
        c.x7 = c.x1 - 180;
        c.x8 = c.x6 + 60;
        break;
    case ECDecay:
        c.x7 = c.x6 + 10;
        c.x8 = c.x7 + 300;
        break;
    default:  // no decay, and the other decays
        c.x7 = 0;
        c.x8 = c.x6 + 60;
        break;
    }
    return c;
}

StoredColumns stored_columns_for(int decay_mode, const StoredColumns& level_key, const StoredColumns& decay_key) {
    // Beta decay uses the decay key's columns, EC decay the fixed kECColumns, and every other mode
    // the level key's columns.
    if (decay_mode == BetaDecay) return decay_key;
    if (decay_mode == ECDecay) return kECColumns;
    return level_key;
}

int energy_height(float e, float eMin, float scale) {
    // Example: e 1500, eMin 500 and scale 0.2 give 200. The product is truncated toward zero
    // before clamping.
    return clamp_to_int(std::trunc(static_cast<double>(e - eMin) * static_cast<double>(scale)));
}

// ---------------------------------------------------------------------------
// Level placement.

namespace {

// The de-crowding of one set of levels; `shown[i]` says which take part.
void place(const std::vector<int>& ideal, const std::vector<char>& shown, std::vector<int>& placed, int spacing,
           int threshold) {
    const std::size_t n = ideal.size();
    // Levels that do not take part keep a placed height of -1.
    placed.assign(n, -1);
    std::vector<std::size_t> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (shown[i]) order.push_back(i);
    if (order.empty()) return;

    // Upward: each line at least the spacing above the one below.
    placed[order[0]] = std::max(ideal[order[0]], 0);
    for (std::size_t k = 1; k < order.size(); ++k)
        placed[order[k]] = std::max(ideal[order[k]], placed[order[k - 1]] + spacing);

    // Relaxation: every group after the first comes down by half its push
    // where there is room below it.
    std::size_t group_start = 0;
    std::size_t prev_top = SIZE_MAX;  // top level of the previous group
    // A group is a run of levels whose successive ideal heights differ by at most threshold. The
    // first group never moves. Each later group moves down by min(half its top level's push, the
    // room above the previous group's top plus spacing). Example with spacing 16 and threshold 24:
    // previous top at 100, group ideals 140, 145 and 150 placed at 140, 156 and 172; push 22 and
    // room 24 give d = 11, so they end at 129, 145 and 161.
    for (std::size_t k = 1; k <= order.size(); ++k) {
        const bool ends =
            k == order.size() || static_cast<long long>(ideal[order[k]]) - ideal[order[k - 1]] > threshold;
        if (!ends) continue;
        const std::size_t bottom = order[group_start];
        const std::size_t top = order[k - 1];
        if (prev_top != SIZE_MAX) {
            const int push = placed[top] - ideal[top];
            // placed[prev_top] already includes the previous group's shift, so groups settle from
            // the bottom up.
            const int room = placed[bottom] - (placed[prev_top] + spacing);
            if (push > 0 && room > 0) {
                const int d = std::min(push / 2, room);
                for (std::size_t g = group_start; g < k; ++g) placed[order[g]] -= d;
            }
        }
        prev_top = top;
        group_start = k;
    }
}

}  // namespace

void place_levels(const std::vector<int>& ideal, std::vector<int>& placed, int spacing, int threshold) {
    std::vector<char> shown(ideal.size());
    // An ideal height of -1 marks a hidden level, which takes no part.
    for (std::size_t i = 0; i < ideal.size(); ++i) shown[i] = ideal[i] != -1;
    place(ideal, shown, placed, spacing, threshold);
}

// ---------------------------------------------------------------------------
// Band columns.

int BandColumn::index_of(int level) const {
    // lower_bound needs levels in ascending order. build_bands pushes level indices in increasing
    // order, so the order holds.
    const auto it = std::lower_bound(levels.begin(), levels.end(), level);
    return it != levels.end() && *it == level ? static_cast<int>(it - levels.begin()) : -1;
}

void BandColumn::update_x(int start, int gap, int lanes_width) {
    // From left to right, the column holds the J labels (x0_1 wide), a gap, the lane area, a gap,
    // and the energy labels (x4_5 wide). Given no width, the lane area takes 8 per lane plus 8, so
    // x2_3 = 3 gives 32.
    const int W = lanes_width == 0 ? (x2_3 + 1) * 8 : lanes_width;
    x0 = start;
    x1 = x0 + x0_1;
    x2 = x1 + gap;
    x3 = x2 + W;
    x4 = x3 + gap;
    x5 = x4 + x4_5;
}

GammaSegment make_segment(int gamma, int x1, int h1, int x2, int h2) {
    GammaSegment s;
    s.gamma = gamma;
    s.x1 = x1;
    s.h1 = h1;
    s.x2 = x2;
    s.h2 = h2;
    // The segment is stored in line form: a unit normal (nx, ny), the line's offset along that
    // normal, and mid, the position of the midpoint along the line's direction.
    const double dx = x2 - x1, dh = h2 - h1;
    const double len = std::hypot(dx, dh);
    if (len > 0) {
        s.nx = -dh / len;
        s.ny = dx / len;
        s.mid = ((x1 + x2) / 2.0 * dx + (h1 + h2) / 2.0 * dh) / len;
    } else {
        // A zero-length segment gets normal (0, 1), a half length of 0 and a mid of 0.
        s.nx = 0;
        s.ny = 1;
        s.mid = 0;
    }
    // Every point p on the line has normal·p equal to this offset.
    s.offset = s.nx * x1 + s.ny * h1;
    s.half_length = len / 2;
    return s;
}

bool GammaSegment::hits(double x, double height) const {
    // This first test bounds the perpendicular distance; the second bounds the distance along the
    // line from the midpoint.
    if (std::abs(nx * x + ny * height - offset) > tolerance) return false;
    // Direction (ny, -nx) is perpendicular to the normal.
    const double along = x * ny - height * nx;
    return std::abs(along - mid) <= half_length + tolerance;
}

// The matrix is taken by value because it is rewritten in place. Columns are ordered greedily into
// chains so that bands with many gammas between them sit side by side. Fewer than three bands keep
// their order.
std::vector<int> band_order(BandMatrix s) {
    const int n = static_cast<int>(s.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (n < 3) return order;
    // Short rows are padded to n. The matrix is then made symmetric, each pair holding the gammas
    // in both directions.
    for (auto& row : s) row.resize(static_cast<std::size_t>(n), 0);
    auto at = [&](int i, int j) -> int& { return s[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; };
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) at(i, j) = at(j, i) = at(i, j) + at(j, i);

    std::vector<char> placed(static_cast<std::size_t>(n), 0);
    int n_placed = 0;
    auto place = [&](int b) {
        for (int p = 0; p < n; ++p)
            if (placed[static_cast<std::size_t>(p)] && p != b) at(b, p) = at(p, b) = -1;
        placed[static_cast<std::size_t>(b)] = 1;
        ++n_placed;
    };
    // The strongest pair: per row its largest entry (first on ties), over
    // the rows the first that is strictly larger than the best so far.
    auto strongest = [&](int& bi, int& bj) {
        int best = INT_MIN;
        bi = bj = -1;
        for (int i = 0; i < n; ++i) {
            int mj = -1, mv = INT_MIN;
            for (int j = 0; j < n; ++j)
                if (j != i && at(i, j) > mv) {
                    mv = at(i, j);
                    mj = j;
                }
            if (mj >= 0 && mv > best) {
                best = mv;
                bi = i;
                bj = mj;
            }
        }
        return best;
    };
    // The best unplaced partner of band b (first on ties).
    auto partner = [&](int b, int& value) {
        int best = -1;
        value = INT_MIN;
        for (int k = 0; k < n; ++k)
            if (!placed[static_cast<std::size_t>(k)] && k != b && at(b, k) > value) {
                value = at(b, k);
                best = k;
            }
        return best;
    };

    std::vector<int> result;
    result.reserve(static_cast<std::size_t>(n));
    while (n_placed < n) {
        int i = -1, j = -1;
        // Chains stop once no positive link remains. Bands still unplaced are appended in index
        // order at the end.
        if (strongest(i, j) <= 0) break;
        // The chosen pair is consumed. If both its bands were already placed, the chain is empty
        // and the next strongest pair is tried.
        at(i, j) = at(j, i) = -1;
        std::deque<int> chain;
        for (const int b : {i, j})
            if (!placed[static_cast<std::size_t>(b)]) {
                place(b);
                chain.push_back(b);
            }
        if (chain.empty()) continue;
        while (n_placed < n) {
            int vl = 0, vr = 0;
            const int pl = partner(chain.front(), vl);
            const int pr = partner(chain.back(), vr);
            if ((pl < 0 || vl <= 0) && (pr < 0 || vr <= 0)) break;
            // The chain grows at the end with the stronger partner, and ties go to the back. A
            // missing partner has the value INT_MIN. Example with links 0–1:5, 0–3:4 and 1–2:3:
            // the chain [0,1] becomes [3,0,1] and then [3,0,1,2].
            if (vr < vl) {
                place(pl);
                chain.push_front(pl);
            } else {
                place(pr);
                chain.push_back(pr);
            }
        }
        result.insert(result.end(), chain.begin(), chain.end());
    }
    for (int b = 0; b < n; ++b)
        if (!placed[static_cast<std::size_t>(b)]) result.push_back(b);
    return result;
}

// ---------------------------------------------------------------------------
// The layout.

void SchemeLayout::set_dataset(const ensdf::Ensdf* e) {
    ds = e;
    // The decay type is held to 0..4. With no dataset the mode is GammaDecay.
    decay_mode = e ? std::clamp(e->decay_type(), 0, 4) : GammaDecay;
    // The height, layer and position arrays keep at least one entry even for an empty dataset. The
    // flag arrays match the counts exactly.
    const auto nl = static_cast<std::size_t>(std::max(nLevel(), 1));
    const auto ng = static_cast<std::size_t>(std::max(nGamma(), 1));
    level_flags.assign(static_cast<std::size_t>(nLevel()), 0);
    gamma_flags.assign(static_cast<std::size_t>(nGamma()), 0);
    ideal.assign(nl, -1);
    placed.assign(nl, -1);
    layer.assign(nl, 0);
    ix.assign(ng, 0);
    iLayer = 1;
    nLayer = 0;
    bands.clear();
    nband = 0;
    gdata.clear();
}

void SchemeLayout::set_columns(const StoredColumns& level_key, const StoredColumns& decay_key) {
    col = columns_for(decay_mode, stored_columns_for(decay_mode, level_key, decay_key));
}

void SchemeLayout::set_fonts(const FontSizes& f) {
    fonts = f;
    // Example: a level font of 13 gives a spacing of 16 and a group threshold of 24.
    level_spacing = f.level + 3;
    group_threshold = level_spacing * 3 / 2;
}

int SchemeLayout::first_gamma(int level) const {
    if (!ds) return 0;
    const int n = nLevel();
    const int g = ds->levels()[static_cast<std::size_t>(std::clamp(level, 0, n))].first_gamma;
    // The gamma index is held to [0, nGamma], so it can be used directly as a loop bound.
    return std::clamp(g, 0, nGamma());
}

int SchemeLayout::counting_gammas(int level) const {
    int cnt = 0;
    const int end = end_gamma(level);
    for (int g = first_gamma(level); g < end; ++g)
        if (static_cast<std::size_t>(g) < gamma_flags.size() && gamma_counts(gamma_flags[static_cast<std::size_t>(g)]))
            ++cnt;
    return cnt;
}

int SchemeLayout::ideal_of(int level) const {
    // An out-of-range index reads as -1, the same value a hidden level has.
    return level >= 0 && static_cast<std::size_t>(level) < ideal.size() ? ideal[static_cast<std::size_t>(level)] : -1;
}

int SchemeLayout::placed_of(int level) const {
    return level >= 0 && static_cast<std::size_t>(level) < placed.size() ? placed[static_cast<std::size_t>(level)] : -1;
}

int SchemeLayout::reach_of(int gamma) const {
    if (!ds || gamma < 0 || gamma >= nGamma()) return -1;
    const ensdf::Gamma& g = ds->gammas()[static_cast<std::size_t>(gamma)];
    // Without a final level, the search runs down from the level below the initial one. It returns
    // the first level whose energy is at or under the initial energy minus the gamma's. Example:
    // initial 1200 and gamma 700 give an end of 500; with levels at 800 and 450 below, the 450
    // level is returned.
    if (g.final >= 0) return g.final;
    const int i = std::clamp(g.initial, 0, std::max(nLevel() - 1, 0));
    if (nLevel() == 0) return -1;
    const float end = ds->levels()[static_cast<std::size_t>(i)].energy - g.energy;
    for (int k = i - 1; k >= 0; --k)
        if (ds->levels()[static_cast<std::size_t>(k)].energy <= end) return k;
    return -1;
}

void SchemeLayout::auto_scale() {
    const float dE = eMax - eMin;
    // A zero, negative, NaN or infinite energy spread falls back to a fixed scale of 0.2.
    if (!(dE > 0) || !std::isfinite(dE)) {
        scale = 0.2f;
        return;
    }
    // The margins take 115 plus top_room. Example: h 600, top_room 0 and a spread of 2000 give a
    // scale of 485 / 2000 = 0.2425. Band mode instead reserves 125 plus the tallest title.
    int room = h - 115 - top_room;
    if (band_mode) {
        int T = 0;
        for (int k = 0; k < nband; ++k) T = std::max(T, bands[static_cast<std::size_t>(k)].title_height());
        room = h - 125 - T;
    }
    scale = static_cast<float>(room) / dE;
    // A client lower than the margins gets a small scale rather than a
    // negative one, which would turn the scheme upside down.
    if (!(scale > 0)) scale = 1e-4f;
}

void SchemeLayout::update_ie() {
    if (band_mode) {
        // Band mode recomputes every column's heights, then rebuilds all segments in column order.
        // set_gamma reads the lane counts and x positions left by position_bands.
        for (auto& b : bands) column_heights(b);
        gdata.clear();
        for (int k = 0; k < nband; ++k) set_gamma(k);
        return;
    }
    const int n = nLevel();
    const auto size = static_cast<std::size_t>(std::max(n, 1));
    ideal.assign(size, -1);
    std::vector<char> shown(size, 0);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (k >= level_flags.size() || !level_displayed(level_flags[k])) continue;
        shown[k] = 1;
        // Only displayed levels get an ideal height. The others stay at -1 and take no part in
        // placement.
        ideal[k] = energy_height(ds->levels()[k].energy, eMin, scale);
    }
    place(ideal, shown, placed, level_spacing, group_threshold);
}

void SchemeLayout::column_heights(BandColumn& b) {
    const std::size_t n = b.levels.size();
    b.ideal.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k)
        b.ideal[k] = energy_height(ds->levels()[static_cast<std::size_t>(b.levels[k])].energy, eMin, scale);
    // Every level of a column takes part in its placement.
    place(b.ideal, std::vector<char>(n, 1), b.placed, level_spacing, group_threshold);
}

void SchemeLayout::cal_ymax() {
    if (!ds) return;
    // c is the view centre's distance below the baseline. It is used further down to choose a
    // scroll_y that keeps the same part in view after ymax and y0 change. It is 0 when there is no
    // earlier layout.
    const int c = y0 < -50 ? 0 : y0 - scroll_y - h / 2;
    layout_scale = scale;
    if (band_mode) {
        int top = 0;
        for (int k = 0; k < nband; ++k) {
            const BandColumn& b = bands[static_cast<std::size_t>(k)];
            top = std::max(top, b.top_placed() + b.title_height());
        }
        ymax = 120 + top;
    } else {
        const int n = nLevel();
        int top = std::max(n - 1, 0);
        // The height is the placed spread between the highest and lowest displayed levels, plus
        // 120.
        while (top > 0 && !(static_cast<std::size_t>(top) < level_flags.size() &&
                            level_displayed(level_flags[static_cast<std::size_t>(top)])))
            --top;
        int bottom = 0;
        while (bottom < top && !(static_cast<std::size_t>(bottom) < level_flags.size() &&
                                 level_displayed(level_flags[static_cast<std::size_t>(bottom)])))
            ++bottom;
        const int pt = std::max(placed_of(top), 0), pb = std::max(placed_of(bottom), 0);
        ymax = pt - pb + 120;
    }
    ymax += top_room;
    content_height = ymax;
    // Scrolling moves in yR steps of yU each. Content shorter than the client does not scroll.
    // Otherwise there are 50 steps: for ymax 2600 and h 600, yU = 41, and ymax becomes 2650 with
    // y0 = 2580.
    if (ymax < h) {
        yR = 0;
        yU = std::max(h, 1);
    } else {
        yR = 50;
        yU = (ymax - h) / 50 + 1;
    }
    ymax = yR * yU + h;
    // The baseline sits 70 above the bottom of the document.
    y0 = ymax - 70;

    const int width = content_width();
    if (width < w) {
        xR = 0;
        xU = std::max(w, 1);
    } else {
        xR = 50;
        xU = (width - w) / 50 + 1;
    }
    // The earlier centre offset is restored, rounded to the nearest step and held to [0, yR].
    const long long steps = (static_cast<long long>(y0) - h / 2 - c + yU / 2) / yU;
    scroll_y = static_cast<int>(std::clamp<long long>(steps, 0, yR)) * yU;
    // Horizontal scroll keeps its position, held to the new range.
    scroll_x = std::clamp(scroll_x, 0, xR * xU);
}

void SchemeLayout::reset_ix() {
    if (band_mode || !ds) return;
    const int n = nLevel();
    const int area = col.x4 - col.x3;
    // This is how many arrows fit in one layer. Example: area 522 (662 - 140) and gamma font 11
    // give 522 / 15.4 - 1, truncated to 32.
    pLayer = static_cast<int>(std::trunc(area / (fonts.gamma * 1.4) - 1));
    nLayer = 0;
    layer.assign(static_cast<std::size_t>(std::max(n, 1)), 0);
    // The loop below starts at level 1, so level 0 gets its layer here, and only when it is in
    // band.
    if (n > 0 && !level_flags.empty() && (level_flags[0] & kLevelInBand)) layer[0] = 1;

    // Positions of the gammas of levels [first, end) in one layer of acc.
    auto close = [&](int first, int end, int acc) {
        ++nLayer;
        // Spacing is at most 30, and x steps leftward from a start that centres the group.
        // Example: area 522 and 4 arrows give spacing 30 and x = 662 - 216 = 446, so the arrows
        // sit at 446, 416, 386 and 356 around the centre 401.
        const int spacing = std::min(area / (acc + 1), 30);
        int x = acc < 2 ? (col.x3 + col.x4) / 2 : col.x4 - (area - (acc - 1) * spacing) / 2;
        const int g_end = first_gamma(end);
        for (int g = first_gamma(first); g < g_end; ++g) {
            const int f =
                static_cast<std::size_t>(g) < gamma_flags.size() ? gamma_flags[static_cast<std::size_t>(g)] : 0;
            // Gammas not in the data keep their old position. In-data gammas that do not count get
            // 0, which hit_gamma skips.
            if (!(f & kGammaInData)) continue;
            if (gamma_counts(f)) {
                ix[static_cast<std::size_t>(g)] = x;
                x -= spacing;
            } else {
                ix[static_cast<std::size_t>(g)] = 0;
            }
        }
        // gamma_spacing ends up holding the spacing of the last layer closed.
        gamma_spacing = spacing;
    };

    int acc = 0, first = 1;
    for (int i = 1; i < n; ++i) {
        const bool normal = static_cast<std::size_t>(i) < level_flags.size() &&
                            (level_flags[static_cast<std::size_t>(i)] & kLevelInBand);
        // Out-of-band levels are skipped, except the last level, whose gammas are still counted.
        if (!normal && i != n - 1) continue;
        const int cnt = counting_gammas(i);
        // If the level's arrows do not fit, levels [first, i) are closed as a layer and a new
        // layer starts at i. The level's layer number is taken after any close, so it names the
        // layer that will hold it.
        if (acc + cnt > pLayer) {
            close(first, i, acc);
            first = i;
            acc = cnt;
        } else {
            acc += cnt;
        }
        if (normal) layer[static_cast<std::size_t>(i)] = nLayer + 1;
    }
    // The last open layer runs to the end of the levels. With no counted arrows, no layer is
    // closed.
    if (acc > 0) close(first, n, acc);
    // The layer shown stays the user's choice (none, all, or one), held to
    // the layers there are; with no layers a chosen layer is kept (nothing
    // is drawn), so it is not mistaken for "none" once gammas are back.
    if (nLayer > 0) iLayer = std::min(iLayer, nLayer);
}

// ---------------------------------------------------------------------------
// Band mode.

int SchemeLayout::band_column(char c) const {
    for (int k = 0; k < nband; ++k)
        if (bands[static_cast<std::size_t>(k)].c == c) return k;
    return -1;
}

void SchemeLayout::build_bands(gfx::Canvas& canvas, bool reorder) {
    // Laid out again in the same order (a font change): the room the user
    // added between columns and the title boxes' offsets stay.
    struct Look {
        int extra_gap, title_left, title_right;
    };
    std::vector<std::pair<char, Look>> looks;
    // When not reordering, the column gaps and title offsets are saved by band character, to be
    // restored into the rebuilt columns.
    if (!reorder)
        for (int k = 0; k < nband && static_cast<std::size_t>(k) < bands.size(); ++k) {
            const BandColumn& b = bands[static_cast<std::size_t>(k)];
            looks.push_back({b.c, Look{b.extra_gap, b.title_left, b.title_right}});
        }
    bands.clear();
    gdata.clear();
    nband = 0;
    if (!ds) return;
    // One column per band character (a character given twice makes one).
    std::string order;
    // Building columns in first-seen order makes the order in selbands the column order.
    for (const char c : selbands)
        if (order.find(c) == std::string::npos) order.push_back(c);

    const int n = nLevel();
    const gfx::Font font = text_font(fonts.level);
    WidthCache widths(canvas);
    mtext::TextMetrics metrics(canvas);
    auto measure = [&](BandColumn& b) {
        int wj = 0, we = 0;
        for (const int i : b.levels) {
            const ensdf::Level& l = ds->levels()[static_cast<std::size_t>(i)];
            wj = std::max(wj, static_cast<int>(std::ceil(widths.width(l.J, font))));
            we = std::max(we, static_cast<int>(std::ceil(widths.width(l.E, font))));
        }
        // Label widths are rounded up and padded by 4.
        b.x0_1 = wj + 4;
        b.x4_5 = we + 4;
    };
    for (const char c : order) {
        BandColumn b;
        b.c = c;
        for (int i = 0; i < n; ++i)
            if (static_cast<std::size_t>(i) < level_flags.size() &&
                (level_flags[static_cast<std::size_t>(i)] & kLevelInBand) &&
                ds->levels()[static_cast<std::size_t>(i)].flag == c)
                b.levels.push_back(i);
        measure(b);
        for (const auto& [flag, look] : looks)
            if (flag == c) {
                b.extra_gap = look.extra_gap;
                b.title_left = look.title_left;
                b.title_right = look.title_right;
            }
        const int band = ensdf::band_by_flag(*ds, c);
        if (band >= 0) {
            // The title is first laid out 160 wide. layout_band_titles later lays it out again at
            // its column's width.
            b.title.emplace(first_line(ds->bands()[static_cast<std::size_t>(band)]->ctext));
            b.title->layout(metrics, mtext::LayoutParams{fonts.level, 160, 0, 20});
        }
        bands.push_back(std::move(b));
    }
    nband = static_cast<int>(bands.size());
    // The extra column holds the out-of-band levels. It always stays last in bands and is not
    // counted in nband.
    BandColumn extra;
    for (int i = 0; i < n; ++i)
        if (static_cast<std::size_t>(i) < level_flags.size() &&
            (level_flags[static_cast<std::size_t>(i)] & kLevelOutOfBand))
            extra.levels.push_back(i);
    measure(extra);
    bands.push_back(std::move(extra));

    // Strongly connected bands side by side.
    if (nband >= 3 && reorder) {
        // s[i][j] counts the gammas from column i's levels to levels of column j, indexed by
        // column position before any reordering.
        BandMatrix s(static_cast<std::size_t>(nband), std::vector<int>(static_cast<std::size_t>(nband), 0));
        for (int i = 0; i < nband; ++i)
            for (const int lv : bands[static_cast<std::size_t>(i)].levels) {
                const int end = end_gamma(lv);
                for (int g = first_gamma(lv); g < end; ++g) {
                    const int f = ds->gammas()[static_cast<std::size_t>(g)].final;
                    if (f < 0 || f >= n) continue;
                    const int j = band_column(ds->levels()[static_cast<std::size_t>(f)].flag);
                    if (j >= 0 && j != i) ++s[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
                }
            }
        const std::vector<int> perm = band_order(std::move(s));
        std::vector<BandColumn> reordered;
        reordered.reserve(bands.size());
        for (const int k : perm) reordered.push_back(std::move(bands[static_cast<std::size_t>(k)]));
        // The extra column stays last after the reorder.
        reordered.push_back(std::move(bands.back()));
        bands = std::move(reordered);
    }
    relink_bands(metrics);
}

void SchemeLayout::relink_bands(gfx::Canvas& canvas) {
    mtext::TextMetrics metrics(canvas);
    relink_bands(metrics);
}

void SchemeLayout::relink_bands(mtext::TextMetrics& metrics) {
    // selbands is rewritten from the column order, so a later build without reordering keeps that
    // order.
    selbands.clear();
    for (int k = 0; k < nband; ++k) selbands.push_back(bands[static_cast<std::size_t>(k)].c);
    for (int k = 0; k < nband; ++k) {
        BandColumn& b = bands[static_cast<std::size_t>(k)];
        b.left = k > 0 ? k - 1 : -1;
        b.right = k + 1 < nband ? k + 1 : -1;
    }
    position_bands(metrics);
}

void SchemeLayout::position_bands(mtext::TextMetrics& metrics) {
    BandColumn& extra = bands.back();
    // Columns start to the right of the extra column's J labels plus 20. Each next column starts
    // 30 past the previous x5, plus any gap the user added.
    int a = extra.x0_1 + 20;
    for (int k = 0; k < nband; ++k) {
        BandColumn& b = bands[static_cast<std::size_t>(k)];
        find_m(k);
        b.update_x(a + b.extra_gap, 15, 0);
        a = b.x5 + 30;
    }
    const int W = nband > 0 ? bands[static_cast<std::size_t>(nband - 1)].x5 - bands[0].x0 : 0;
    // The extra column starts at 5, and its lane area spans from the first band column to the
    // last.
    extra.update_x(5, 15, W);
    col.x8 = extra.x5 + 30;
    layout_band_titles(metrics);
}

void SchemeLayout::layout_band_titles(mtext::TextMetrics& metrics) {
    // Titles take the width of their column, the width they are drawn in,
    // so the height the layout reserves is the height they take.
    for (int k = 0; k < nband; ++k) {
        BandColumn& b = bands[static_cast<std::size_t>(k)];
        if (!b.title) continue;
        // The title width is the column's x0..x5 span adjusted by its title offsets, and at least
        // 1.
        const int width = std::max(b.x5 + b.title_right - b.x0 - b.title_left, 1);
        b.title->layout(metrics, mtext::LayoutParams{fonts.level, width, 0, 20});
    }
}

void SchemeLayout::find_m(int k) {
    BandColumn& b = bands[static_cast<std::size_t>(k)];
    const std::size_t L = b.levels.size();
    b.m.assign(L, 0);
    const char lc = b.left >= 0 ? bands[static_cast<std::size_t>(b.left)].c : 0;
    const char rc = b.right >= 0 ? bands[static_cast<std::size_t>(b.right)].c : 0;
    for (std::size_t kk = 0; kk < L; ++kk) {
        const int lv = b.levels[kk];
        const int begin = first_gamma(lv), end = end_gamma(lv);
        // m[kk] is the number of lanes needed at level kk: its own gammas minus those into a
        // neighbouring column, plus the lanes that gammas from higher levels take while passing
        // it.
        b.m[kk] += end - begin;
        for (int g = begin; g < end; ++g) {
            const int f = ds->gammas()[static_cast<std::size_t>(g)].final;
            if (f >= 0 && f < nLevel()) {
                const char fb = ds->levels()[static_cast<std::size_t>(f)].flag;
                if ((b.left >= 0 && fb == lc) || (b.right >= 0 && fb == rc)) {
                    --b.m[kk];
                    continue;
                }
            }
            const int reach = reach_of(g);
            // Example: a gamma from level 7 reaching level 2, in a column with levels 1, 3, 5 and
            // 7, adds a lane at levels 3 and 5 but not at 1.
            for (std::size_t k2 = 0; k2 < kk; ++k2)
                if (b.levels[k2] > reach) ++b.m[k2];
        }
    }
    b.x2_3 = L ? *std::max_element(b.m.begin(), b.m.end()) : 0;
}

void SchemeLayout::set_gamma(int k) {
    const BandColumn& b = bands[static_cast<std::size_t>(k)];
    const std::size_t L = b.levels.size();
    // There is at least one lane. taken marks which lanes are in use at each level of the column.
    const std::size_t lanes = static_cast<std::size_t>(std::max(b.x2_3, 1));
    std::vector<char> taken(L * lanes, 0);
    const BandColumn* left = b.left >= 0 ? &bands[static_cast<std::size_t>(b.left)] : nullptr;
    const BandColumn* right = b.right >= 0 ? &bands[static_cast<std::size_t>(b.right)] : nullptr;
    const int centre = (b.x2 + b.x3) / 2;

    // Levels are walked from the highest down, so gammas from higher levels claim their lanes
    // first and block them at the levels they pass.
    for (std::size_t kk = L; kk-- > 0;) {
        const int lv = b.levels[kk];
        const int begin = first_gamma(lv), end = end_gamma(lv);
        // Gammas into a neighbouring column run between the columns.
        std::vector<char> across(static_cast<std::size_t>(end - begin), 0);
        for (int g = begin; g < end; ++g) {
            const int f = ds->gammas()[static_cast<std::size_t>(g)].final;
            if (f < 0 || f >= nLevel()) continue;
            const char fb = ds->levels()[static_cast<std::size_t>(f)].flag;
            if (left && fb == left->c) {
                const int p = left->index_of(f);
                if (p < 0) continue;
                // Gammas into a neighbour run from this column's edge to the neighbour's facing
                // edge, between placed heights. Lane gammas below use ideal heights.
                gdata.push_back(
                    make_segment(g, b.x0, b.placed[kk], left->x5, left->placed[static_cast<std::size_t>(p)]));
                across[static_cast<std::size_t>(g - begin)] = 1;
            } else if (right && fb == right->c) {
                const int p = right->index_of(f);
                if (p < 0) continue;
                gdata.push_back(
                    make_segment(g, b.x5, b.placed[kk], right->x0, right->placed[static_cast<std::size_t>(p)]));
                across[static_cast<std::size_t>(g - begin)] = 1;
            }
        }
        // The others take lanes.
        std::size_t next = 0;
        for (int g = begin; g < end; ++g) {
            if (across[static_cast<std::size_t>(g - begin)]) continue;
            std::size_t j = next;
            while (j < lanes && taken[kk * lanes + j]) ++j;
            // The search starts at the lane after this level's previous gamma. When every lane is
            // taken, the last lane is shared.
            if (j >= lanes) j = lanes - 1;
            const int reach = reach_of(g);
            for (std::size_t k2 = 0; k2 < kk; ++k2)
                if (b.levels[k2] > reach) taken[k2 * lanes + j] = 1;
            const int step = static_cast<int>((j + 1) / 2) * 8;
            // Lanes alternate around the centre: lane 0 at the centre, lane 1 at +8, lane 2 at -8,
            // lane 3 at +16. With a centre of 100, lane 3 sits at 116.
            const int x = j % 2 ? centre + step : centre - step;
            const float eg = ds->gammas()[static_cast<std::size_t>(g)].energy;
            // A lane gamma is a vertical segment from its level's ideal height down by energy ×
            // scale.
            const int h2 = clamp_to_int(std::trunc(b.ideal[kk] - static_cast<double>(eg) * scale));
            gdata.push_back(make_segment(g, x, b.ideal[kk], x, h2));
            next = j + 1;
        }
    }
}

void SchemeLayout::measure_extent(gfx::Canvas& canvas) {
    // These are the defaults. Band mode and a missing dataset keep them, so only col.x8 bounds the
    // width.
    left_margin = 0;
    right_extent = col.x8;
    if (!ds || band_mode) return;
    const int n = nLevel();
    WidthCache widths(canvas);
    const gfx::Font df = decay_font(fonts), mf = micro_font(fonts);
    double widest = 0;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (k >= level_flags.size() || !level_displayed(level_flags[k])) continue;
        const ensdf::Level& l = ds->levels()[k];
        if (l.T.empty()) continue;
        const ensdf::PlainHalfLife t = ensdf::plain_half_life(l.T, l.DT);
        double wt = widths.width(t.label, df);
        // When t.micro is set, the width of an "m" in the micro font and an "s" in the decay font
        // is added to the label's width.
        if (t.micro) wt += widths.width("m", mf) + widths.width("s", df);
        widest = std::max(widest, wt);
    }
    const int wide = static_cast<int>(std::ceil(widest));
    switch (decay_mode) {
    case AlphaDecay:
    case ECDecay:
    case DPDecay:
        // Half-lives end 3 left of x1.
        left_margin = std::max(0, wide + 3 - col.x1 + 4);
        break;
    default:
        // Half-lives start 3 right of x6.
        right_extent = std::max(right_extent, col.x6 + 3 + wide + 4);
        break;
    }
    // This keeps x7 - 5 at least 2 from the left edge. With x7 = x1 - 180 = -151, the margin is
    // 158.
    if (decay_mode == BetaDecay) left_margin = std::max(left_margin, 2 - (col.x7 - 5));
    if (decay_mode == ECDecay) right_extent = std::max(right_extent, col.x7 + 240 + 100);  // the last legend column
    if ((decay_mode == AlphaDecay || decay_mode == ECDecay) && !ds->parents().empty())
        right_extent = std::max(right_extent, col.x4 + 302);  // the parent box
}

}  // namespace kestrova::levelscheme
