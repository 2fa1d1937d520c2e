/*
 * Derives the level window's status texts from a laid-out SchemeLayout. The layer text gives the
 * energy span of the levels assigned to the current gamma layer. For a crowded scheme, the
 * lowest-levels check finds how many of the shown levels have labels that fit in one window
 * height. It then builds their filter through the level dialog's own input path.
 */
#include "levelscheme/view_status.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kestrova::levelscheme {

namespace {

// An energy in keV as MeV with at most three significant digits.
std::string mev(float kev) {
    char b[32];
    // "%.3g" keeps three significant digits: 1090 keV gives "1.09" and 2300 keV gives "2.3".
    std::snprintf(b, sizeof b, "%.3g", static_cast<double>(kev) / 1000.0);
    return b;
}

bool shown_level(const SchemeLayout& L, int i) {
    const auto k = static_cast<std::size_t>(i);
    // An index beyond the flags counts as a level not shown.
    return k < L.level_flags.size() && level_displayed(L.level_flags[k]);
}

}  // namespace

std::string layer_status_text(const SchemeLayout& L) {
    // There is no text without data, in band mode, with a single layer, or when the current layer
    // lies outside 1..nLayer.
    if (!L.ds || L.band_mode || L.nLayer < 2 || L.iLayer < 1 || L.iLayer > L.nLayer) return {};
    bool any = false;
    float lo = 0, hi = 0;
    const int n = L.nLevel();
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (k >= L.layer.size() || L.layer[k] != L.iLayer) continue;
        const float e = L.ds->levels()[k].energy;
        lo = any ? std::min(lo, e) : e;
        hi = any ? std::max(hi, e) : e;
        any = true;
    }
    std::string text = "gamma layer " + std::to_string(L.iLayer) + " of " + std::to_string(L.nLayer);
    // Equal lowest and highest energies are written once; otherwise the range uses an en dash.
    if (any) text += ", levels " + (lo == hi ? mev(lo) : mev(lo) + "\u2013" + mev(hi)) + " MeV";
    return text;
}

std::optional<LowestLevels> lowest_levels_that_fit(const SchemeLayout& L) {
    // This needs a finished layout (y0 not below -50) and a positive window height.
    if (!L.ds || L.band_mode || L.y0 < -50 || L.h <= 0) return std::nullopt;
    // With h = 300, narrowing is considered only when the labels need more than 900 rows, and the
    // room is then 300 rows.
    if (L.content_height <= static_cast<long>(L.h) * kCrowdedHeights) return std::nullopt;
    const long room = static_cast<long>(L.h) * kNarrowedHeights;
    std::vector<int> shown;
    const int n = L.nLevel();
    for (int i = 0; i < n; ++i)
        if (shown_level(L, i)) shown.push_back(i);
    if (shown.size() < 2) return std::nullopt;
    // The drawing is 120 rows taller than the span of the placed labels.
    const int base = std::max(L.placed_of(shown.front()), 0);
    std::size_t fit = 0;
    while (fit < shown.size() && std::max(L.placed_of(shown[fit]), 0) - base + 120 <= room) ++fit;
    // At least the lowest level is kept, even when its labels alone overflow the room.
    fit = std::max<std::size_t>(fit, 1);
    // When every shown level fits, narrowing would change nothing.
    if (fit >= shown.size()) return std::nullopt;
    const float emax = L.ds->levels()[static_cast<std::size_t>(shown[fit - 1])].energy;
    // The dialog's own path, so that the selection reads as if typed there.
    ensdf::LevelDialogInput in;
    char b[32];
    // Nine significant digits are enough to write any float so that it reads back as the same
    // value.
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(emax));
    in.energy_max = b;
    LowestLevels out;
    out.filter = ensdf::level_dialog_ok(in).filter;
    out.total = static_cast<int>(shown.size());
    for (int i : shown)
        if (L.ds->levels()[static_cast<std::size_t>(i)].energy <= emax) ++out.shown;
    return out;
}

std::string lowest_levels_text(const LowestLevels& l) {
    return "showing the lowest " + std::to_string(l.shown) + " of " + std::to_string(l.total) +
           " levels \u2014 Selection \u203a Reset shows all";
}

}  // namespace kestrova::levelscheme
