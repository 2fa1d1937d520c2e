#pragma once
// Decay chains over a chart: from a clicked nuclide, the nuclides reached
// through the alpha, beta and electron-capture links of the decay database
// in the directions chosen. Each nuclide's marks say which links it was left
// by, whether it started the chain and whether a direction ended there.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "chart/chart.hpp"

namespace kestrova::chart {

inline constexpr std::uint8_t kAlphaDaughter = 0x01;
inline constexpr std::uint8_t kBetaDaughter = 0x02;
inline constexpr std::uint8_t kEcDaughter = 0x04;
inline constexpr std::uint8_t kAlphaParent = 0x08;
inline constexpr std::uint8_t kBetaParent = 0x10;
inline constexpr std::uint8_t kEcParent = 0x20;
inline constexpr std::uint8_t kChainStart = 0x40;
inline constexpr std::uint8_t kChainEnd = 0x80;
inline constexpr std::uint8_t kDaughters = kAlphaDaughter | kBetaDaughter | kEcDaughter;
inline constexpr std::uint8_t kParents = kAlphaParent | kBetaParent | kEcParent;

// The link a direction bit follows (A*1000 + Z, 0 for none).
int DecayLink(const ChartNuclide& n, std::uint8_t direction);

class DecayChains {
public:
    std::uint8_t mask = kDaughters;  // direction bits followed
    bool reset = true;               // clear earlier chains before a new one

    // A click on nuclide (a, z): a new chain from it. False when the chart
    // has no such nuclide.
    bool Click(const Chart& chart, int a, int z);
    // Marks the chain from `n` in one direction. Every (nuclide, direction)
    // is followed once, so loops in the database end.
    void TraceChain(const Chart& chart, const ChartNuclide& n, std::uint8_t direction);
    void ClearChains() { marks_.clear(); }

    std::uint8_t marks(int a, int z) const;
    bool empty() const { return marks_.empty(); }
    // Every marked nuclide as (A, Z), heaviest first, lighter Z first within
    // a mass number.
    std::vector<std::pair<int, int>> Marked() const;

private:
    std::unordered_map<int, std::uint8_t> marks_;  // A*1000 + Z
};

}  // namespace kestrova::chart
