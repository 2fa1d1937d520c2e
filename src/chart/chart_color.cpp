/*
 * Turns nuclide values into colour bins. AutoChartColor derives each bin's lower, upper and
 * central values, either from equal widths of a value range or from equal shares of the sorted
 * values. BinOf then maps a value to the first bin whose closed range holds it. ApplyRamp gives
 * each bin a colour by stepping hue, saturation and luminance linearly and converting them with
 * HslToRgb. nbin is kept below kCapacity so that colour[nbin] can hold the grey used for values
 * that fall in no bin.
 */
#include "chart/chart_color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart/text_rules.hpp"

namespace kestrova::chart {

namespace {

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Rounds to the nearest level but sends anything below 0.51 to 0, and caps the result at 255.
std::uint8_t channel(double v) {
    const long c = static_cast<long>(std::trunc(v + 0.49));
    if (c < 1) return 0;
    if (c >= 255) return 255;
    return static_cast<std::uint8_t>(c);
}

}  // namespace

// Luminance sets the grey base (240 gives 255). Saturation scales a swing that is largest at mid
// luminance. Each channel's hue term is clamped to ±20. Example h=0, s=240, l=120: base 127.5, amp
// 6.375, tr=20, tg=20, tb=20, giving (255, 0, 0).
Rgb HslToRgb(int h, int s, int l) {
    h = clampi(h, 0, 240);
    s = clampi(s, 0, 240);
    l = clampi(l, 0, 240);
    const double base = l * 1.0625;
    const double amp = (120 - std::abs(l - 120)) * s * 0.85 / 3840.0;
    const int tr = clampi(std::abs(h - 120) - 60, -20, 20);
    const int tg = clampi(std::abs(h - 80) - 60, -20, 20);
    const int tb = clampi(std::abs(h - 160) - 60, -20, 20);
    return Rgb{channel(base + tr * amp), channel(base - tg * amp), channel(base - tb * amp)};
}

ChartColor::ChartColor() {
    lower.fill(0);
    upper.fill(0);
    central.fill(0);
    ApplyRamp(true);
}

// Clamping nbin keeps colour[nbin] inside the array. Steps use integer division by nbin-1 (at
// least 1), so the last bin reaches the *_to values. With the defaults (hue 20 to 180, 15 bins),
// bin 7 gets hue 160*7/14+20 = 100. The slot after the last bin is the grey that BinOf's "no bin"
// index points at.
void ChartColor::ApplyRamp(bool at_construction) {
    nbin = clampi(nbin, 0, kCapacity - 1);
    const int d = at_construction ? std::max(nbin - 1, 1) : std::max(nbin - 1, 1);
    for (int i = 0; i < nbin; ++i) {
        const int h = (hue_to - hue_from) * i / d + hue_from;
        const int s = (sat_to - sat_from) * i / d + sat_from;
        const int l = (lum_to - lum_from) * i / d + lum_from;
        colour[i] = HslToRgb(h, s, l);
    }
    colour[nbin] = Rgb{242, 242, 242};
}

double ChartColor::Round(double x) const {
    // "+ 0.0": a value rounded to zero from below is 0, never -0.
    if (unit > 0) return unit * std::ceil(x / unit - 0.5) + 0.0;
    return x;
}

// Each flag that differs from its default adds a bit to 1, so the result runs from 1 (equal
// ranges, centrals shown, automatic limits) to 8. SetMode reads it back: values below 1 give the
// defaults, and values above 8 wrap through the & 7.
int ChartColor::Mode() const {
    return 1 + (equal_ranges ? 0 : 1) + (show_central ? 0 : 2) + (keep_user_limits ? 4 : 0);
}

void ChartColor::SetMode(int v) {
    const int b = v >= 1 ? (v - 1) & 7 : 0;
    equal_ranges = (b & 1) == 0;
    show_central = (b & 2) == 0;
    keep_user_limits = (b & 4) != 0;
}

// keep_user_limits leaves every limit as the user set it; only a pending recolour is applied. With
// no defined value inside [lo, hi], equal populations falls back to equal ranges.
void ChartColor::AutoChartColor(double lo, double hi, const std::vector<double>& values) {
    if (nbin <= 0) return;
    nbin = std::min(nbin, kCapacity - 1);
    const int last = nbin - 1;
    if (!keep_user_limits) {
        std::vector<double> sorted;
        if (!equal_ranges) {
            for (double v : values)
                if (v >= lo && v <= hi && v < kUndefined) sorted.push_back(v);
            std::sort(sorted.begin(), sorted.end());
        }
        // Equal populations with nothing in the range falls back to equal ranges.
        if (equal_ranges || sorted.empty()) {
            double base, step;
            if (nbin > 1) {
                base = lo;
                step = (hi - lo) / (nbin - 1);
            } else {
                base = (lo + hi) / 2;
                step = hi - lo;
            }
            // Example lo=0, hi=10, 3 bins: the step is 5. Limits are -2.5/2.5, 2.5/7.5 and
            // 7.5/12.5, then the outer ones are pinned to 0 and 10. Each central is taken before
            // that pinning, so bin 0 keeps central 0.
            if (!show_central) {
                for (int i = 0; i < nbin; ++i) {
                    lower[i] = static_cast<float>(Round((i - 0.5) * step + base));
                    upper[i] = static_cast<float>(Round((i + 0.5) * step + base));
                    central[i] = (lower[i] + upper[i]) / 2;
                }
                lower[0] = static_cast<float>(Round(lo));
                upper[last] = static_cast<float>(Round(hi));
            } else {
                // Here the centrals lie on the steps (0, 5, 10 in the example above), and each
                // inner limit sits halfway between two neighbouring centrals.
                for (int i = 0; i < nbin; ++i) central[i] = static_cast<float>(Round(i * step + base));
                lower[0] = static_cast<float>(lo);
                upper[last] = static_cast<float>(hi);
                for (int i = 1; i < nbin; ++i) upper[i - 1] = lower[i] = (central[i - 1] + central[i]) / 2;
            }
        } else {
            const long n = static_cast<long>(sorted.size());
            // Each bin takes up to ceil(n/nbin) sorted values. Example: 10 values in 3 bins gives
            // 4 per bin, so the uppers are sorted[3], sorted[7] and sorted[9]. A later bin starts
            // at the previous upper's index and moves past values equal to it, so a run of
            // duplicates stays in one bin.
            const long per = (n + nbin - 1) / nbin;
            for (int i = 0; i < nbin; ++i) {
                long k = 0;
                if (i > 0) {
                    const long t = i * per;
                    k = t >= n ? n : std::max(t, 1L);
                    k -= 1;
                    while (k < n - 1 && static_cast<float>(sorted[k]) == upper[i - 1]) ++k;
                }
                lower[i] = static_cast<float>(sorted[k]);
                const long t = std::min((i + 1) * per, n);
                upper[i] = static_cast<float>(sorted[std::max(t - 1, 0L)]);
                if (lower[i] > upper[i]) lower[i] = upper[i];
            }
            if (!show_central) {
                // The outer limits move out by half a unit. The inner limits are rounded and
                // shared between neighbours, so the bins stay contiguous.
                lower[0] = static_cast<float>(Round(lower[0] - unit / 2));
                for (int i = 1; i < nbin; ++i) upper[i - 1] = lower[i] = static_cast<float>(Round(lower[i]));
                upper[last] = static_cast<float>(Round(unit / 2 + upper[last]));
                for (int i = 0; i < nbin; ++i) central[i] = (lower[i] + upper[i]) / 2;
            } else {
                for (int i = 0; i < nbin; ++i) central[i] = static_cast<float>(Round((lower[i] + upper[i]) / 2.0));
            }
        }
    }
    if (recolour) {
        ApplyRamp(false);
        recolour = false;
    }
}

// Example centrals 0 and 5: the shared limit is 2.5 and the outer limits are -2.5 and 7.5. A
// single bin collapses to its central.
void ChartColor::LimitsFromCentrals() {
    if (nbin <= 0) return;
    const int last = nbin - 1;
    if (nbin == 1) {
        lower[0] = upper[0] = central[0];
        return;
    }
    lower[0] = (3 * central[0] - central[1]) / 2;
    upper[last] = (3 * central[last] - central[last - 1]) / 2;
    for (int i = 1; i < nbin; ++i) upper[i - 1] = lower[i] = (central[i - 1] + central[i]) / 2;
}

// Undefined and non-finite values, and values outside every bin, get index nbin, the grey slot. A
// value on a shared limit goes to the lower bin.
int ChartColor::BinOf(double v) const {
    if (!(v < kUndefined) || !std::isfinite(v)) return nbin;
    const float f = static_cast<float>(v);
    for (int i = 0; i < nbin; ++i)
        if (lower[i] <= f && f <= upper[i]) return i;
    return nbin;
}

}  // namespace kestrova::chart
