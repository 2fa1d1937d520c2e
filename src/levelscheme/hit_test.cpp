/*
 * Finds the level, gamma arrow or band segment that a document point lies over, reading only a
 * SchemeLayout that the layout code has already filled in. height_of turns a document y into a
 * height measured upward from the baseline y0, the same units as the ideal and placed heights.
 * hit_level, hit_gamma and hit_band_gamma each give -1 when no dataset is set, when the mode does
 * not match, or when y0 is below -50. gamma_under picks the query for the current mode, and
 * gamma_hover_text formats a gamma from the dataset alone.
 */
#include "levelscheme/hit_test.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "levelscheme/gating.hpp"

namespace kestrova::levelscheme {

namespace {

// Height grows upward: a point on y0 has height 0, and one 20 units above it (a smaller y) has
// height 20.
double height_of(const SchemeLayout& L, gfx::Point doc) { return L.y0 - doc.y; }

// An index outside level_flags reads as flags 0, so a flag array shorter than the level count
// needs no check from callers.
int lflag(const SchemeLayout& L, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < L.level_flags.size() ? L.level_flags[static_cast<std::size_t>(i)]
                                                                        : 0;
}

}  // namespace

int hit_level(const SchemeLayout& L, gfx::Point doc) {
    // This is the same y0 < -50 test that cal_ymax uses. A layout in that state answers no hits.
    if (!L.ds || L.band_mode || L.y0 < -50) return -1;
    const double x = doc.x;
    const bool in_labels = (x > L.col.x1 && x < L.col.x2) || (x > L.col.x5 && x < L.col.x6);
    if (!in_labels) return -1;
    const double h = height_of(L, doc);
    for (int i = 0; i < L.nLevel(); ++i) {
        if (!level_displayed(lflag(L, i))) continue;
        const int p = L.placed_of(i);
        if (p < 0) continue;
        // The band is half-open. With a placed height of 100 and a level font of 13, heights 100
        // to 112 hit and 113 does not. Levels are tried in index order and the first match wins.
        if (p <= h && h < p + L.fonts.level) return i;
    }
    return -1;
}

int gamma_end_height(const SchemeLayout& L, int level, int g) {
    const ensdf::Gamma& gm = L.ds->gammas()[static_cast<std::size_t>(g)];
    const bool on_level = gm.final >= 0 && gm.final < L.nLevel() && level_displayed(lflag(L, gm.final));
    if (on_level) return L.ideal_of(gm.final);
    // Example: ideal 400, energy 1000, scale 0.2 gives an end of 400 - 200 = 200. The clamp keeps
    // a huge energy or scale inside int range.
    const double end = L.ideal_of(level) - std::trunc(static_cast<double>(gm.energy) * L.scale);
    return static_cast<int>(std::clamp(end, -1e8, 1e8));
}

int hit_gamma(const SchemeLayout& L, gfx::Point doc) {
    // iLayer 0 shows no layer, so there are no arrows to hit. A negative iLayer passes the layer
    // test below for every level.
    if (!L.ds || L.band_mode || L.y0 < -50 || L.iLayer == 0) return -1;
    const double x = doc.x;
    if (!(x > L.col.x3 && x < L.col.x4)) return -1;
    const double h = height_of(L, doc);
    const int n = L.nLevel();
    for (int i = 0; i < n; ++i) {
        if (!(lflag(L, i) & kLevelInBand)) continue;
        if (L.iLayer > 0 && static_cast<std::size_t>(i) < L.layer.size() &&
            L.layer[static_cast<std::size_t>(i)] != L.iLayer)
            continue;
        // Arrows start at their level's ideal height and run down, so a level below the point
        // cannot cover it.
        if (L.ideal_of(i) < h) continue;
        const int end = L.end_gamma(i);
        for (int g = L.first_gamma(i); g < end; ++g) {
            // This stops the walk where the flag or position arrays end before the level's gamma
            // range does.
            if (static_cast<std::size_t>(g) >= L.gamma_flags.size() || static_cast<std::size_t>(g) >= L.ix.size())
                break;
            const int f = L.gamma_flags[static_cast<std::size_t>(g)];
            if (!(f & kGammaShownBit) || !(f & kGammaInData)) continue;
            const int ix = L.ix[static_cast<std::size_t>(g)];
            // reset_ix writes 0 for gammas that take no position, so those have no arrow to hit.
            if (ix == 0) continue;
            // The point must be at or above the arrow's end, and x must lie less than 3 from the
            // arrow's integer x.
            if (gamma_end_height(L, i, g) <= h && std::abs(x - ix) < 3) return g;
        }
    }
    return -1;
}

int hit_band_gamma(const SchemeLayout& L, gfx::Point doc) {
    if (!L.ds || !L.band_mode || L.y0 < -50) return -1;
    const double h = height_of(L, doc);
    // set_gamma fills gdata column by column, and the first segment in that order wins.
    for (const GammaSegment& s : L.gdata)
        if (s.hits(doc.x, h)) return s.gamma;
    return -1;
}

int gamma_under(const SchemeLayout& L, gfx::Point doc) {
    return L.band_mode ? hit_band_gamma(L, doc) : hit_gamma(L, doc);
}

std::string gamma_hover_text(const ensdf::Ensdf& ds, int g) {
    // An out-of-range gamma gives an empty string.
    if (g < 0 || g >= ds.nGamma()) return {};
    const ensdf::Gamma& gm = ds.gammas()[static_cast<std::size_t>(g)];
    auto level_text = [&](int i) {
        // A negative or out-of-range level index, such as a gamma with no final level, prints as
        // "[unplaced]".
        if (i < 0 || i >= ds.nLevel()) return std::string("[unplaced]");
        const ensdf::Level& l = ds.levels()[static_cast<std::size_t>(i)];
        return "[" + l.E + " " + l.J + "]";
    };
    std::string out = gm.E + " from " + level_text(gm.initial) + " to " + level_text(gm.final);
    // Each optional field is appended only when its text is non-empty.
    if (!gm.RI.empty()) out += " RI=" + gm.RI;
    if (!gm.M.empty()) out += " M=" + gm.M;
    if (!gm.MR.empty()) out += " MR=" + gm.MR;
    return out;
}

}  // namespace kestrova::levelscheme
