/*
 * Computes the x and y series that a band plot draws from a band's level energies and spins, and
 * maps each quantity enum to its name, axis label and lag through tables indexed by the enum
 * value. y_values decides how many values a band yields (levels minus lag), and x_values must be
 * given that same lag so the two series have equal length and pair by index. Every arithmetic
 * result passes through finite or divide, so a zero divisor or a non-finite result becomes an
 * empty Value that still keeps its slot. SpinReader keeps a reference spin from one read call to
 * the next, so a band's levels must be read in order.
 */
#include "plot/quantities.hpp"

#include <cmath>
#include <cstddef>

#include "ensdf/values.hpp"

namespace kestrova::plot {

namespace {

// These tables are indexed by the enum's integer value, so each must list its entries in
// enumerator order, 0 upward; kYLag gives the number of extra levels each y quantity consumes.
constexpr std::array<std::string_view, 4> kXNames{"Spin", "I(I+1)", "Omega", "Omega^2"};
constexpr std::array<std::string_view, 4> kXLabels{"I", "I(I+1)", "w", "w*w"};
constexpr std::array<std::string_view, 5> kYNames{"Energy", "MoI1", "MoI2", "MoI12", "MoI22"};
constexpr std::array<std::string_view, 5> kYLabels{"E", "MoI1", "MoI2", "MoI1*2", "MoI2*2"};
constexpr std::array<int, 5> kYLag{0, 1, 2, 1, 2};

std::size_t index(XQuantity q) { return static_cast<std::size_t>(q); }
std::size_t index(YQuantity q) { return static_cast<std::size_t>(q); }

// A finite result, or no value.
Value finite(double v) { return std::isfinite(v) ? Value(v) : std::nullopt; }

// a / b, no value when b is zero (or either is missing or not finite).
Value divide(Value a, Value b) {
    // Equal successive spins or equal slopes end here as no value, not as an infinity.
    if (!a || !b || *b == 0.0) return std::nullopt;
    return finite(*a / *b);
}

// Slopes (Ej - Ej-1) / (Ij - Ij-1) for j >= 1 (index j - 1), keV per unit spin.
std::vector<Value> slopes(const std::vector<BandLevel>& L) {
    std::vector<Value> w;
    // A band of n levels gives n - 1 slopes, and none for zero or one level; levels (0 keV, I=0)
    // and (100 keV, I=2) give 100 / 2 = 50 keV per unit spin.
    for (std::size_t j = 1; j < L.size(); ++j) w.push_back(divide(L[j].E - L[j - 1].E, L[j].I - L[j - 1].I));
    return w;
}

}  // namespace

std::string_view name(XQuantity q) { return kXNames[index(q)]; }
std::string_view name(YQuantity q) { return kYNames[index(q)]; }
std::string_view axis_label(XQuantity q) { return kXLabels[index(q)]; }
std::string_view axis_label(YQuantity q) { return kYLabels[index(q)]; }
bool needs_bands(XQuantity q) { return q == XQuantity::Omega || q == XQuantity::OmegaSquared; }
bool needs_bands(YQuantity q) { return q != YQuantity::Energy; }
int lag(YQuantity q) { return kYLag[index(q)]; }

// A linear search by exact name; with no match the first quantity is the fallback.
XQuantity x_quantity(std::string_view n) {
    for (const XQuantity q : kXQuantities)
        if (name(q) == n) return q;
    return XQuantity::Spin;
}

YQuantity y_quantity(std::string_view n) {
    for (const YQuantity q : kYQuantities)
        if (name(q) == n) return q;
    return YQuantity::Energy;
}

std::vector<Value> y_values(YQuantity q, const std::vector<BandLevel>& L) {
    std::vector<Value> y;
    switch (q) {
    case YQuantity::Energy:
        for (const BandLevel& l : L) y.push_back(finite(l.E));
        break;
    case YQuantity::MoI1:
    case YQuantity::MoI12: {
        // Kinematic moment of inertia from e = E / 1000 (MeV) and X = sqrt(I(I+1)).
        const double factor = q == YQuantity::MoI12 ? 2.0 : 1.0;
        // For I = 2, X = sqrt(6), about 2.449; for I = 0, X = 0.
        auto X = [](double I) { return finite(std::sqrt(I * (I + 1))); };
        for (std::size_t j = 1; j < L.size(); ++j) {
            const Value Xj = X(L[j].I), Xi = X(L[j - 1].I);
            // w is the energy step in MeV over the step in X, and the value is the mean X over w.
            // For (0 keV, I=0) and (100 keV, I=2): w = 0.1 / 2.449, about 0.0408; mean X is about
            // 1.2247; the value is 30.0, and 60.0 for MoI12.
            const Value w = Xj && Xi ? divide(L[j].E / 1000 - L[j - 1].E / 1000, *Xj - *Xi) : std::nullopt;
            const Value v = Xj && Xi ? divide((*Xj + *Xi) / 2, w) : std::nullopt;
            y.push_back(v ? finite(*v * factor) : std::nullopt);
        }
        break;
    }
    case YQuantity::MoI2:
    case YQuantity::MoI22: {
        // Dynamic moment of inertia from the change of successive slopes.
        const double factor = q == YQuantity::MoI22 ? 2.0 : 1.0;
        const std::vector<Value> w = slopes(L);
        // The first value needs two slopes, so it starts at the third level; a band of fewer than
        // three levels gives an empty series.
        for (std::size_t j = 2; j < L.size(); ++j) {
            const Value wj = w[j - 1], wi = w[j - 2];
            // The slope change is divided by half the spin span of the three levels, and 1000 over
            // that is the value. For spins 0, 2, 4 and energies 0, 100, 300: slopes 50 and 100, dw
            // = 50 / 2 = 25, value 1000 / 25 = 40.
            const Value dw = wj && wi ? divide(*wj - *wi, (L[j].I - L[j - 2].I) / 2) : std::nullopt;
            const Value v = divide(1000.0, dw);
            y.push_back(v ? finite(*v * factor) : std::nullopt);
        }
        break;
    }
    }
    return y;
}

std::vector<Value> x_values(XQuantity q, int lag, const std::vector<BandLevel>& L) {
    std::vector<Value> x;
    // A negative lag is treated as lag 0.
    const std::size_t from = static_cast<std::size_t>(lag < 0 ? 0 : lag);
    switch (q) {
    case XQuantity::Spin:
    case XQuantity::SpinSquared:
        for (std::size_t j = from; j < L.size(); ++j) {
            // Lag 0 takes the level's own spin, lag 1 the mean spin of the pair, lag 2 the spin of
            // the middle level of the three. Lag 1 with spins 2 and 4 gives 3, and 12 for I(I+1).
            const double v = lag == 0 ? L[j].I : lag == 1 ? (L[j - 1].I + L[j].I) / 2 : L[j - 1].I;
            x.push_back(finite(q == XQuantity::Spin ? v : v * (v + 1)));
        }
        break;
    case XQuantity::Omega:
    case XQuantity::OmegaSquared: {
        // Rotational frequency in MeV; index j - 1 holds omega_j.
        std::vector<Value> w = slopes(L);
        // Slopes in keV per unit spin become MeV.
        for (Value& v : w)
            if (v) v = finite(*v / 1000);
        auto value = [&](std::size_t j) -> Value {
            // Only lag 0 starts at j = 0, and that first level has no slope below it.
            if (j == 0) return 0.0;  // the first level of a lag-0 series
            // Lags 0 and 1 take the slope between levels j - 1 and j; lag 2 takes the mean of the
            // two slopes on either side of level j - 1.
            if (lag < 2) return w[j - 1];
            const Value a = w[j - 2], b = w[j - 1];
            return a && b ? finite((*a + *b) / 2) : std::nullopt;
        };
        for (std::size_t j = from; j < L.size(); ++j) {
            const Value v = value(j);
            // Squared only when there is a value; no value stays no value.
            x.push_back(v && q == XQuantity::OmegaSquared ? finite(*v * *v) : v);
        }
        break;
    }
    }
    return x;
}

double SpinReader::read(std::string_view J) {
    const ensdf::SpinReading r = ensdf::spin_with_flags(J);
    // A text that defines the reference both stores it for later levels and counts as it.
    if (r.defines_reference) {
        reference_ = r.reference;
        return r.reference;
    }
    // A relative spin adds the reference kept from the latest defining text, 0 after reset or
    // before any.
    if (r.relative) return r.spin + reference_;
    return r.spin;
}

}  // namespace kestrova::plot
