#pragma once
// Rotational quantities of bands: what a band plot puts on its axes.
//
// A band is a run of levels L0, L1, ... with energies Ej (keV) and spins Ij.
// The y quantity decides how many consecutive levels one value needs (its
// lag); the x quantity then takes the level (or the pair of levels) that
// value belongs to, so point k pairs x value k with y value k.
//
// A value that would need a division by zero (two levels of the same
// energy, two successive levels of the same spin, two equal successive
// transition slopes) is "no value": the point keeps its place in the series
// so later points stay paired, and it is left out of scaling and drawing.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::plot {

enum class XQuantity { Spin = 0, SpinSquared = 1, Omega = 2, OmegaSquared = 3 };
enum class YQuantity { Energy = 0, MoI1 = 1, MoI2 = 2, MoI12 = 3, MoI22 = 4 };

inline constexpr std::array<XQuantity, 4> kXQuantities{XQuantity::Spin, XQuantity::SpinSquared, XQuantity::Omega,
                                                       XQuantity::OmegaSquared};
inline constexpr std::array<YQuantity, 5> kYQuantities{YQuantity::Energy, YQuantity::MoI1, YQuantity::MoI2,
                                                       YQuantity::MoI12, YQuantity::MoI22};

// Names (settings values and menu texts): "Spin", "I(I+1)", "Omega", "Omega^2";
// "Energy", "MoI1", "MoI2", "MoI12", "MoI22".
std::string_view name(XQuantity q);
std::string_view name(YQuantity q);
// Axis titles: "I", "I(I+1)", "w", "w*w" (drawn in the symbol face, so "w"
// shows as omega); "E", "MoI1", "MoI2", "MoI1*2", "MoI2*2".
std::string_view axis_label(XQuantity q);
std::string_view axis_label(YQuantity q);
// Whether the quantity is defined only for bands.
bool needs_bands(XQuantity q);
bool needs_bands(YQuantity q);
// Consecutive levels behind one y value, minus one: 0, 1, 2, 1, 2.
int lag(YQuantity q);

// The quantity of a name, compared exactly; an unrecognised name gives the
// first (Spin, Energy).
XQuantity x_quantity(std::string_view name);
YQuantity y_quantity(std::string_view name);

// A value of a series, or none.
using Value = std::optional<double>;

struct BandLevel {
    double E = 0;  // keV
    double I = 0;  // spin
};

// The y values of a band: levels - lag values (none below zero).
std::vector<Value> y_values(YQuantity q, const std::vector<BandLevel>& levels);
// The x values of a band for the lag of the y quantity: levels - lag values.
std::vector<Value> x_values(XQuantity q, int lag, const std::vector<BandLevel>& levels);

// Spins of levels as a band plot reads them: the first number of the J
// text, halved before "/2"; 0 for an empty text or one without a digit. A
// text "J~x" or "J AP x" (also "J1 AP x") sets the reference spin to x and
// counts as x; any other text starting with J counts as its number plus the
// reference spin. The reader keeps the reference spin from level to level.
class SpinReader {
public:
    double read(std::string_view J);
    double reference() const { return reference_; }
    void reset() { reference_ = 0; }

private:
    double reference_ = 0;
};

}  // namespace kestrova::plot
