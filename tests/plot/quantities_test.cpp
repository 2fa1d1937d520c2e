// Band quantities on small bands: values, lags, pairing of x with y, and
// no value where a division by zero would stand.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "plot/quantities.hpp"

namespace kestrova::plot {
namespace {

constexpr auto none = std::nullopt;

// 0+ at 0, 2+ at 100 and 4+ at 333.3 keV.
const std::vector<BandLevel> kThree{{0, 0}, {100, 2}, {333.3, 4}};

void expect_values(const std::vector<Value>& got, const std::vector<Value>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
        ASSERT_EQ(got[k].has_value(), want[k].has_value()) << what << " point " << k;
        if (want[k]) {
            EXPECT_NEAR(*got[k], *want[k], 1e-9 * std::max(1.0, std::fabs(*want[k]))) << what << " point " << k;
        }
    }
}

TEST(PlotQuantities, NamesLabelsLagsAndBands) {
    struct Y {
        YQuantity q;
        const char* name;
        const char* label;
        int lag;
        bool bands;
    };
    for (const Y& c : {Y{YQuantity::Energy, "Energy", "E", 0, false}, Y{YQuantity::MoI1, "MoI1", "MoI1", 1, true},
                       Y{YQuantity::MoI2, "MoI2", "MoI2", 2, true}, Y{YQuantity::MoI12, "MoI12", "MoI1*2", 1, true},
                       Y{YQuantity::MoI22, "MoI22", "MoI2*2", 2, true}}) {
        EXPECT_EQ(name(c.q), c.name);
        EXPECT_EQ(axis_label(c.q), c.label);
        EXPECT_EQ(lag(c.q), c.lag);
        EXPECT_EQ(needs_bands(c.q), c.bands);
        EXPECT_EQ(y_quantity(c.name), c.q);
    }
    struct X {
        XQuantity q;
        const char* name;
        const char* label;
        bool bands;
    };
    for (const X& c : {X{XQuantity::Spin, "Spin", "I", false}, X{XQuantity::SpinSquared, "I(I+1)", "I(I+1)", false},
                       X{XQuantity::Omega, "Omega", "w", true}, X{XQuantity::OmegaSquared, "Omega^2", "w*w", true}}) {
        EXPECT_EQ(name(c.q), c.name);
        EXPECT_EQ(axis_label(c.q), c.label);
        EXPECT_EQ(needs_bands(c.q), c.bands);
        EXPECT_EQ(x_quantity(c.name), c.q);
    }
    // Unrecognised names select the first quantity.
    EXPECT_EQ(x_quantity("omega"), XQuantity::Spin);
    EXPECT_EQ(y_quantity(""), YQuantity::Energy);
}

TEST(PlotQuantities, ThreeLevelBand) {
    // Omega against Energy: 0 for the first level, then the slopes in MeV.
    expect_values(x_values(XQuantity::Omega, 0, kThree), {0.0, 0.05, 0.11665}, "Omega lag 0");
    expect_values(y_values(YQuantity::Energy, kThree), {0.0, 100.0, 333.3}, "Energy");
    expect_values(x_values(XQuantity::OmegaSquared, 0, kThree), {0.0, 0.0025, 0.11665 * 0.11665}, "Omega^2");
    // MoI2: one value, 1000 / ((116.65 - 50) / 2), at spin 2.
    expect_values(y_values(YQuantity::MoI2, kThree), {1000 / (66.65 / 2)}, "MoI2");
    expect_values(y_values(YQuantity::MoI22, kThree), {2 * 1000 / (66.65 / 2)}, "MoI22");
    expect_values(x_values(XQuantity::Spin, 2, kThree), {2.0}, "Spin lag 2");
    expect_values(x_values(XQuantity::Omega, 2, kThree), {(0.05 + 0.11665) / 2}, "Omega lag 2");
    // MoI1 and the mid spins of lag 1.
    const double X0 = 0, X1 = std::sqrt(6.0), X2 = std::sqrt(20.0);
    expect_values(y_values(YQuantity::MoI1, kThree),
                  {((X1 + X0) / 2) / (0.1 / (X1 - X0)), ((X2 + X1) / 2) / (0.2333 / (X2 - X1))}, "MoI1");
    expect_values(y_values(YQuantity::MoI12, kThree), {(X1 + X0) / (0.1 / (X1 - X0)), (X2 + X1) / (0.2333 / (X2 - X1))},
                  "MoI12");
    expect_values(x_values(XQuantity::Spin, 1, kThree), {1.0, 3.0}, "Spin lag 1");
    expect_values(x_values(XQuantity::SpinSquared, 1, kThree), {2.0, 12.0}, "I(I+1) lag 1");
    expect_values(x_values(XQuantity::Omega, 1, kThree), {0.05, 0.11665}, "Omega lag 1");
}

TEST(PlotQuantities, ShortBandsGiveNoPoints) {
    const std::vector<BandLevel> one{{100, 2}};
    EXPECT_TRUE(y_values(YQuantity::MoI1, one).empty());
    EXPECT_TRUE(y_values(YQuantity::MoI2, one).empty());
    EXPECT_TRUE(x_values(XQuantity::Omega, 2, one).empty());
    EXPECT_TRUE(y_values(YQuantity::MoI2, {}).empty());
    expect_values(x_values(XQuantity::Omega, 0, one), {0.0}, "Omega of one level");
}

// A zero denominator gives no value, and the points after it stay paired.
TEST(PlotQuantities, ZeroDenominatorsGiveNoValue) {
    // Equal slopes in the middle: omega 50, 100, 100, 150 keV per spin.
    const std::vector<BandLevel> flat{{0, 0}, {100, 2}, {300, 4}, {500, 6}, {800, 8}};
    expect_values(y_values(YQuantity::MoI2, flat), {40.0, none, 40.0}, "MoI2 with equal slopes");
    expect_values(x_values(XQuantity::Spin, 2, flat), {2.0, 4.0, 6.0}, "its spins");
    expect_values(y_values(YQuantity::MoI22, flat), {80.0, none, 80.0}, "MoI22 with equal slopes");

    // Two levels of one energy: MoI1 has no value there.
    const std::vector<BandLevel> same_e{{0, 0}, {100, 2}, {100, 4}, {400, 6}};
    const auto moi1 = y_values(YQuantity::MoI1, same_e);
    ASSERT_EQ(moi1.size(), 3u);
    EXPECT_TRUE(moi1[0] && moi1[2]);
    EXPECT_FALSE(moi1[1]);

    // Two successive levels of one spin: no omega (not 100 MeV), no MoI1 or
    // MoI2 through that pair, no mid omega of lag 2 beside it.
    const std::vector<BandLevel> same_i{{0, 0}, {100, 2}, {150, 2}, {400, 4}};
    expect_values(x_values(XQuantity::Omega, 0, same_i), {0.0, 0.05, none, 0.125}, "Omega, equal spins");
    expect_values(x_values(XQuantity::Omega, 2, same_i), {none, none}, "Omega lag 2, equal spins");
    const auto m1 = y_values(YQuantity::MoI1, same_i);
    ASSERT_EQ(m1.size(), 3u);
    EXPECT_FALSE(m1[1]);
    expect_values(y_values(YQuantity::MoI2, same_i), {none, none}, "MoI2, equal spins");
    // Spins two apart that are equal: (Ij - Ij-2) / 2 is zero.
    const std::vector<BandLevel> back{{0, 2}, {100, 4}, {300, 2}};
    expect_values(y_values(YQuantity::MoI2, back), {none}, "MoI2, I(j) = I(j-2)");
}

TEST(PlotQuantities, SpinReading) {
    struct Case {
        const char* J;
        double spin;
        double reference_after;
    };
    SpinReader r;
    // In order: the reference spin carries from level to level.
    for (const Case& c :
         {Case{"", 0, 0}, Case{"(+)", 0, 0}, Case{"3/2-", 1.5, 0}, Case{"(5/2,7/2)+", 2.5, 0}, Case{"12+", 12, 0},
          Case{"J+2", 2, 0}, Case{"J~4", 4, 4}, Case{"J+2", 6, 4}, Case{"J1 AP (28+)", 28, 28}, Case{"J1+4", 32, 28},
          Case{"(J1+6)", 34, 28}, Case{"J AP 13/2", 6.5, 6.5}, Case{"J+1", 7.5, 6.5}, Case{"8+", 8, 6.5}}) {
        EXPECT_DOUBLE_EQ(r.read(c.J), c.spin) << c.J;
        EXPECT_DOUBLE_EQ(r.reference(), c.reference_after) << c.J;
    }
    r.reset();
    EXPECT_DOUBLE_EQ(r.read("J+2"), 2);
}

}  // namespace
}  // namespace kestrova::plot
