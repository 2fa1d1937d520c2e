#pragma once
// Charts for tests: a few nuclides made by hand, and the bundled half-life
// chart with lines taken from its own database's values ("LogT=..."), so
// that its boxes have colours without a build from ENSDF data.

#include <cstdio>
#include <filesystem>
#include <string>

#include "chart/chart.hpp"
#include "common/diagnostics.hpp"

namespace kestrova::test {

inline std::filesystem::path bundled_charts() { return std::filesystem::path(KESTROVA_SOURCE_DIR) / "data" / "chart"; }

// The half-life chart, opened with its database, each nuclide given the
// line "LogT=%g" of its database value (none when it has no half-life).
inline bool open_half_life_with_values(chart::Chart& c) {
    CollectingSink sink;
    const auto dir = bundled_charts();
    if (!chart::OpenChart((dir / "half-life.chr").string(), dir.string(), c, sink)) return false;
    for (auto& chain : c.chains)
        for (auto& n : chain) {
            const auto vars = c.LoadRecord(n);
            const chart::Value v = chart::FindVariable(vars, "LogT");
            n.lines.clear();
            if (!v.undefined && v.value < chart::kUndefined) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "LogT=%g", v.value);
                n.lines.push_back(buf);
            }
        }
    c.built = true;
    c.ComputeValues();
    c.ComputeBins();
    return true;
}

}  // namespace kestrova::test
