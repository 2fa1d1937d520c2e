#pragma once
// The colour scheme of a chart: bins with their limits, central values and
// colours, the rule that derives bin limits from a value range, and the
// colour ramp. Read from and written to the "INIT:" section.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::chart {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// HSL on the 0..240 scale to a colour.
Rgb HslToRgb(int h, int s, int l);

class ChartColor {
public:
    static constexpr int kCapacity = 16;

    ChartColor();

    std::string quantity;  // "ColorAccordingTo" of INIT
    bool equal_ranges = true;
    bool show_central = true;
    bool keep_user_limits = false;
    bool hide_out_of_range = false;
    bool recolour = false;
    int undefined_count = 0;
    int hue_from = 20, hue_to = 180;
    int sat_from = 120, sat_to = 120;
    int lum_from = 150, lum_to = 40;
    int nbin = 15;
    float unit = 0;
    std::array<Rgb, kCapacity> colour{};
    std::array<float, kCapacity> lower{}, upper{}, central{};
    // A bin's own name ("stable", "α"): its legend label in place of the
    // numbers, for bins of categories. Empty: the numbers.
    std::array<std::string, kCapacity> name{};
    // The legend's title; empty: the colouring quantity's name.
    std::string legend_title;

    // Ramp colours; `at_construction` chooses the divisor rule.
    void ApplyRamp(bool at_construction = false);
    // Bin limits for [lo, hi]; `values` (all defined nuclide values) are
    // needed for equal populations.
    void AutoChartColor(double lo, double hi, const std::vector<double>& values);
    int BinOf(double v) const;
    // After a central value was edited: every limit halfway between
    // neighbouring centrals, the outer ones as far out as the next half step.
    void LimitsFromCentrals();
    double Round(double x) const;
    int Mode() const;  // the "ColorSheme" number
    void SetMode(int v);
};

}  // namespace kestrova::chart
