#pragma once
// What the level window tells about the picture it shows: the gamma layer
// in view, and for a data set too crowded to read at a glance the lowest
// levels it opens with.

#include <optional>
#include <string>

#include "ensdf/selection.hpp"
#include "levelscheme/layout.hpp"

namespace kestrova::levelscheme {

// "gamma layer 2 of 5, levels 1.09–2.3 MeV" while one layer of several is
// shown (level mode); "" otherwise.
std::string layer_status_text(const SchemeLayout& L);

// Level labels may need this many window heights before the view opens on
// the lowest levels only; it then keeps the levels whose labels fit in the
// window, so that each label stands beside its level.
inline constexpr int kCrowdedHeights = 3;
inline constexpr int kNarrowedHeights = 1;

struct LowestLevels {
    ensdf::SelectLevelFilter filter;  // the levels up to an energy
    int shown = 0;                    // levels the filter keeps
    int total = 0;                    // levels shown without it
};

// For a laid-out level scheme of a whole data set (level mode) whose labels
// need more than kCrowdedHeights window heights: the filter on the lowest
// levels whose labels fit in kNarrowedHeights; nothing when the labels fit or
// when narrowing would not help.
std::optional<LowestLevels> lowest_levels_that_fit(const SchemeLayout& L);

// "showing the lowest 120 of 374 levels — Selection › Reset shows all"
std::string lowest_levels_text(const LowestLevels& l);

}  // namespace kestrova::levelscheme
