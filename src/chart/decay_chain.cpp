/*
 * Traces decay chains outward from a clicked nuclide and records, per nuclide, bit marks keyed by
 * a*1000+z. Click can clear earlier marks, marks the start, and traces each direction enabled in
 * mask. TraceChain follows the chart's links with a work list. Marked lists every marked nuclide
 * in sorted order.
 */
#include "chart/decay_chain.hpp"

#include <algorithm>

namespace kestrova::chart {

namespace {

// For example, A=238, Z=92 gives 238092. Decoding uses /1000 and %1000, so z must stay below 1000.
int key_of(int a, int z) { return a * 1000 + z; }

}  // namespace

int DecayLink(const ChartNuclide& n, std::uint8_t direction) {
    switch (direction) {
    case kAlphaDaughter: return n.adau;
    case kBetaDaughter: return n.bdau;
    case kEcDaughter: return n.edau;
    case kAlphaParent: return n.apar;
    case kBetaParent: return n.bpar;
    case kEcParent: return n.epar;
    default: return 0;
    }
}

bool DecayChains::Click(const Chart& chart, int a, int z) {
    const ChartNuclide* n = chart.FindNuclide(a, z);
    if (!n) return false;
    if (reset) ClearChains();
    marks_[key_of(a, z)] = kChainStart;
    for (std::uint8_t d = kAlphaDaughter; d <= kEcParent; d = static_cast<std::uint8_t>(d << 1))
        if (mask & d) TraceChain(chart, *n, d);
    return true;
}

void DecayChains::TraceChain(const Chart& chart, const ChartNuclide& first, std::uint8_t first_direction) {
    // A work list instead of recursion: a long chain cannot exhaust the stack.
    std::vector<std::pair<const ChartNuclide*, std::uint8_t>> todo{{&first, first_direction}};
    while (!todo.empty()) {
        const auto [n, d] = todo.back();
        todo.pop_back();
        std::uint8_t& m = marks_[key_of(n->a, n->z)];
        // A direction already traced from this nuclide is skipped, which also stops cycles.
        if (m & d) continue;
        const int link = DecayLink(*n, d);
        // A zero or negative link ends the chain in this direction.
        if (link <= 0) {
            m |= kChainEnd;
            continue;
        }
        m |= d;
        const ChartNuclide* next = chart.FindNuclide(link / 1000, link % 1000);
        // A link to a nuclide absent from the chart is dropped without a mark.
        if (!next) continue;
        // Every enabled direction is queued from the next nuclide, so chains branch. Queuing them
        // in reverse makes the pops follow Click's order.
        for (std::uint8_t e = kEcParent; e >= kAlphaDaughter; e = static_cast<std::uint8_t>(e >> 1))
            if (mask & e) todo.emplace_back(next, e);
    }
}

std::uint8_t DecayChains::marks(int a, int z) const {
    const auto it = marks_.find(key_of(a, z));
    // Unmarked nuclides report 0.
    return it == marks_.end() ? 0 : it->second;
}

std::vector<std::pair<int, int>> DecayChains::Marked() const {
    std::vector<std::pair<int, int>> out;
    out.reserve(marks_.size());
    for (const auto& [k, m] : marks_)
        if (m) out.emplace_back(k / 1000, k % 1000);
    // Descending A, then ascending Z.
    std::sort(out.begin(), out.end(), [](const auto& l, const auto& r) {
        return l.first != r.first ? l.first > r.first : l.second < r.second;
    });
    return out;
}

}  // namespace kestrova::chart
