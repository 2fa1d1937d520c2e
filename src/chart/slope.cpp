#include "chart/slope.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova::chart {

double SlopeThreshold(double max_x) {
    const double j = std::sqrt(std::max(max_x, 0.0) + 0.25) - 0.5;
    if (j < 10) return -std::numeric_limits<double>::infinity();
    return (j - 9) * (j - 10) - 1;
}

std::optional<SlopeFit> Slope(std::span<const double> x, std::span<const double> y, std::span<const double> w) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0) return std::nullopt;
    const double threshold = SlopeThreshold(*std::max_element(x.begin(), x.begin() + static_cast<long>(n)));
    // Sums about the first point used, so that large x do not cancel.
    double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, x0 = 0, y0 = 0;
    int used = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(x[i] >= threshold) || !std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        if (used == 0) {
            x0 = x[i];
            y0 = y[i];
        }
        const double wi = (i < w.size() && w[i] != 0) ? 1.0 / (w[i] * w[i]) : 1.0;
        const double dx = x[i] - x0, dy = y[i] - y0;
        s += wi;
        sx += wi * dx;
        sy += wi * dy;
        sxx += wi * dx * dx;
        sxy += wi * dx * dy;
        ++used;
    }
    const double det = s * sxx - sx * sx;
    // Zero up to rounding: all points at one x.
    if (used < 2 || !(det > 1e-12 * s * sxx)) return std::nullopt;
    SlopeFit f;
    f.slope = (s * sxy - sx * sy) / det;
    const double b = (sxx * sy - sx * sxy) / det;  // intercept in shifted coordinates
    f.intercept = y0 + b - f.slope * x0;
    // The intercept's uncertainty belongs to x = 0, not to the shifted origin.
    const double sxx0 = sxx + 2 * x0 * sx + x0 * x0 * s;
    f.intercept_unc = std::sqrt(std::max(sxx0 / det, 0.0));
    f.slope_unc = std::sqrt(s / det);
    f.used = used;
    return f;
}

void ReportSingularFit(DiagnosticSink& sink) { sink.report(kSingularFitCaption, kSingularFitText, Severity::Warning); }

}  // namespace kestrova::chart
