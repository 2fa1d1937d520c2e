#pragma once
// The straight line through level energies against J(J+1): a least-squares
// fit over the upper part of the spin range.

#include <optional>
#include <span>

#include "common/diagnostics.hpp"

namespace kestrova::chart {

struct SlopeFit {
    double intercept = 0;
    double slope = 0;
    double intercept_unc = 0;  // sqrt(Sxx / det)
    double slope_unc = 0;      // sqrt(S / det)
    int used = 0;              // points that entered the fit
};

// The lowest x = J(J+1) that enters a fit whose largest x is `max_x`: with J
// the largest spin, the top ten units of spin, (J - 9)(J - 10) - 1, once J
// reaches 10; below that every point counts.
double SlopeThreshold(double max_x);

// Least squares y = intercept + slope * x over the points at or above the
// threshold, each with weight 1 / w^2 (1 when `w` is empty or w = 0).
// Nothing when the fit is singular (fewer than two distinct x among the
// points used) or there are no points.
std::optional<SlopeFit> Slope(std::span<const double> x, std::span<const double> y, std::span<const double> w = {});

// The message of a singular fit, for interactive use ("Kestrova -- Math
// error"); a build only records it.
inline constexpr const char* kSingularFitCaption = "Kestrova -- Math error";
inline constexpr const char* kSingularFitText = "Determinant = 0 when doing regression";
void ReportSingularFit(DiagnosticSink& sink);

}  // namespace kestrova::chart
