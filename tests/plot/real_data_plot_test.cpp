// Band quantities on real bands, checked against values computed here from
// the bands' level energies and spin texts, and every band of the whole
// distribution in every combination of quantities. Skipped when the shared
// data are absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../levelscheme/scheme_test_support.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "plot/band_plot.hpp"

namespace kestrova::plot {
namespace {

using levelscheme::test::distribution_file;
using levelscheme::test::load_dataset;

// Energy and spin of a band's levels read straight from the cards: E as
// written, the spin from the digits of "12+" or "(56+)".
struct Ref {
    double E, I;
};

std::vector<Ref> band_levels(const ensdf::Ensdf& e, char flag, double spin_base = 0) {
    std::vector<Ref> out;
    // "711.1+W": the number before the offset letter plus the offset, the
    // energy the reader gives the level "W" itself.
    double W = 0;
    for (const ensdf::Level& l : e.levels())
        if (l.flag == flag && l.E == "W") W = l.energy;
    for (int i = 0; i < e.nLevel(); ++i) {
        const ensdf::Level& l = e.levels()[static_cast<std::size_t>(i)];
        if (l.flag != flag) continue;
        const bool digit = !l.E.empty() && l.E[0] >= '0' && l.E[0] <= '9';
        const double E = (digit ? std::stod(l.E) : 0.0) + (l.E.find('W') != std::string::npos ? W : 0.0);
        std::string digits;
        const std::size_t plus = l.J.find('+');
        const bool relative = l.J.rfind("J1", 0) == 0;
        const std::string from = relative ? (plus == std::string::npos ? "" : l.J.substr(plus + 1)) : l.J;
        for (const char c : from)
            if (c >= '0' && c <= '9')
                digits += c;
            else if (!digits.empty())
                break;
        const double I = (relative ? spin_base : 0) + (digits.empty() ? 0 : std::stod(digits));
        out.push_back({E, I});
    }
    return out;
}

void expect_close(const std::vector<Value>& got, const std::vector<double>& want, double rel, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
        ASSERT_TRUE(got[k]) << what << " point " << k;
        EXPECT_NEAR(*got[k], want[k], rel * std::max(1.0, std::fabs(want[k]))) << what << " point " << k;
    }
}

// Everything the independent computation gives, for one band.
struct Expected {
    std::vector<double> E, spin, spin2, omega0, omega1, omega2, moi1, moi2, mid1, spin_lag2;
};

Expected expected(const std::vector<Ref>& L) {
    Expected x;
    const std::size_t n = L.size();
    std::vector<double> w(n, 0);  // keV per unit spin, w[j] for j >= 1
    for (std::size_t j = 0; j < n; ++j) {
        x.E.push_back(L[j].E);
        x.spin.push_back(L[j].I);
        x.spin2.push_back(L[j].I * (L[j].I + 1));
        if (j >= 1) w[j] = (L[j].E - L[j - 1].E) / (L[j].I - L[j - 1].I);
        x.omega0.push_back(j == 0 ? 0 : w[j] / 1000);
    }
    for (std::size_t j = 1; j < n; ++j) {
        x.omega1.push_back(w[j] / 1000);
        const double a = std::sqrt(L[j].I * (L[j].I + 1)), b = std::sqrt(L[j - 1].I * (L[j - 1].I + 1));
        x.moi1.push_back(((a + b) / 2) / ((L[j].E - L[j - 1].E) / 1000 / (a - b)));
        x.mid1.push_back((L[j].I + L[j - 1].I) / 2);
    }
    for (std::size_t j = 2; j < n; ++j) {
        x.omega2.push_back((w[j] + w[j - 1]) / 2000);
        x.moi2.push_back(1000 / ((w[j] - w[j - 1]) / ((L[j].I - L[j - 2].I) / 2)));
        x.spin_lag2.push_back(L[j - 1].I);
    }
    return x;
}

// A plot of one band laid out on the recording surface.
BandPlot plot_of(ensdf::Ensdf& e, char flag) {
    BandPlot p;
    p.UpdateBand(&e, ensdf::band_filter(std::string(1, flag)));
    return p;
}

// `tolerance` scales the relative tolerances (energies far from 0 keep
// fewer digits in single precision).
void check_band(ensdf::Ensdf& e, char flag, double spin_base, std::size_t levels, double tolerance) {
    const std::vector<Ref> L = band_levels(e, flag, spin_base);
    ASSERT_EQ(L.size(), levels);
    const Expected x = expected(L);
    BandPlot p = plot_of(e, flag);
    const Series& s = p.series().at(0);
    ASSERT_EQ(s.levels.size(), levels);
    expect_close(s.y, x.E, 1e-6 * tolerance, "Energy");
    expect_close(s.x, x.spin, 0, "Spin");
    p.set_x(XQuantity::SpinSquared);
    expect_close(p.series()[0].x, x.spin2, 0, "I(I+1)");
    p.set_x(XQuantity::Omega);
    expect_close(p.series()[0].x, x.omega0, 1e-5 * tolerance, "Omega, lag 0");
    p.set_y(YQuantity::MoI1);
    expect_close(p.series()[0].y, x.moi1, 1e-5 * tolerance, "MoI1");
    expect_close(p.series()[0].x, x.omega1, 1e-5 * tolerance, "Omega, lag 1");
    p.set_x(XQuantity::Spin);
    expect_close(p.series()[0].x, x.mid1, 0, "Spin, lag 1");
    p.set_y(YQuantity::MoI12);
    std::vector<double> twice;
    for (double v : x.moi1) twice.push_back(2 * v);
    expect_close(p.series()[0].y, twice, 1e-5 * tolerance, "MoI12");
    p.set_y(YQuantity::MoI2);
    expect_close(p.series()[0].y, x.moi2, 1e-3 * tolerance, "MoI2");
    expect_close(p.series()[0].x, x.spin_lag2, 0, "Spin, lag 2");
    p.set_x(XQuantity::Omega);
    expect_close(p.series()[0].x, x.omega2, 1e-5 * tolerance, "Omega, lag 2");
    p.set_x(XQuantity::OmegaSquared);
    std::vector<double> sq;
    for (double v : x.omega2) sq.push_back(v * v);
    expect_close(p.series()[0].x, sq, 1e-5 * tolerance, "Omega^2, lag 2");
}

TEST(PlotRealData, GroundBandOf156Dy) {
    auto d = load_dataset("ensdf.156", "ADOPTED LEVELS, GAMMAS", "156DY");
    if (!d) GTEST_SKIP() << "shared data absent";
    check_band(*d->ensdf, 'A', 0, 32, 1);  // 0+ to (62+)
}

TEST(PlotRealData, RelativeSpinBandOf150Gd) {
    // Band r: "J1 AP (28+)" at W, then J1+2 ... J1+36.
    auto d = load_dataset("ensdf.150", "ADOPTED LEVELS, GAMMAS", "150GD");
    if (!d) GTEST_SKIP() << "shared data absent";
    check_band(*d->ensdf, 'r', 28, 19, 30);
}

// Band A of 78Kr Coulomb excitation: 4105 and 5217 keV lie 1112 keV above
// the level before them, both two units of spin up, so the last MoI2 has a
// zero denominator; the points stay paired.
TEST(PlotRealData, ZeroDenominatorIn78KrCoulombExcitation) {
    auto d = load_dataset("ensdf.078", "COULOMB EXCITATION", "78KR");
    if (!d) GTEST_SKIP() << "shared data absent";
    BandPlot p = plot_of(*d->ensdf, 'A');
    ASSERT_TRUE(p.set_y(YQuantity::MoI2));
    const Series& s = p.series()[0];
    ASSERT_EQ(s.levels.size(), 7u);  // 0, 455, 1120, 1978, 2993, 4105, 5217
    ASSERT_EQ(s.points(), 5u);
    EXPECT_FALSE(s.y[4]);
    EXPECT_DOUBLE_EQ(*s.x[4], 10);
    // Before it: omega 507.5 and 556 keV per spin over spins 6 to 10.
    ASSERT_TRUE(s.y[3]);
    EXPECT_DOUBLE_EQ(*s.x[3], 8);
    EXPECT_NEAR(*s.y[3], 1000 / (48.5 / 2), 1e-3);
    // The autoscaled range holds only real values.
    EXPECT_TRUE(std::isfinite(p.y_axis().max));
    EXPECT_NEAR(p.x_axis().max, 8, 1e-12);
}

// Band D of 159Eu: two levels of one energy give MoI1 no value there.
TEST(PlotRealData, SharedEnergyIn159Eu) {
    auto d = load_dataset("ensdf.159", "ADOPTED LEVELS, GAMMAS", "159EU");
    if (!d) GTEST_SKIP() << "shared data absent";
    BandPlot p = plot_of(*d->ensdf, 'D');
    ASSERT_TRUE(p.set_y(YQuantity::MoI1));
    const Series& s = p.series()[0];
    int none = 0;
    for (std::size_t k = 0; k < s.points(); ++k) {
        if (!s.y[k]) {
            ++none;
            const auto& L = d->ensdf->levels();
            EXPECT_EQ(L[static_cast<std::size_t>(s.levels[k])].energy,
                      L[static_cast<std::size_t>(s.levels[k + 1])].energy);
        }
    }
    EXPECT_GE(none, 1);
}

bool finite_point(gfx::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Every band of every data set of the distribution, in every combination
// of quantities: values are numbers or no value, never infinite or NaN;
// ranges, ticks, screen points and whatever is drawn are finite.
TEST(PlotRealData, WholeDistributionEveryCombination) {
    const auto dir = distribution_file("ensdf.001").parent_path();
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "shared data absent";
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().filename().string().rfind("ensdf.", 0) == 0) files.push_back(f.path());
    std::sort(files.begin(), files.end());
    constexpr std::size_t kEvery = kestrova::test::kSanitized ? 25 : 1;  // a sample under the sanitizers
    long datasets = 0, plots = 0, no_value[3] = {0, 0, 0};
    gfx::RecordingCanvas canvas;
    for (std::size_t fi = 0; fi < files.size(); fi += kEvery) {
        std::string text, error;
        ASSERT_TRUE(ensdf::read_file(files[fi].string(), text, error)) << error;
        const auto index = ensdf::scan_datasets(text);
        for (std::size_t i = 0; i < index.size(); ++i) {
            auto e = ensdf::parse_dataset(text, index, i, true, nullptr);
            if (!e) continue;
            ++datasets;
            std::vector<int> all;
            for (int b = 1; b < e->nBand(); ++b) all.push_back(b);
            std::vector<ensdf::SelectLevelFilter> filters{ensdf::SelectLevelFilter{}};
            if (auto f = ensdf::band_dialog_ok(*e, {}, all)) filters.push_back(*f);
            for (const auto& filter : filters) {
                BandPlot p;
                p.set_client_size(640, 420);
                p.UpdateBand(e.get(), filter);
                for (const XQuantity xq : kXQuantities) {
                    for (const YQuantity yq : kYQuantities) {
                        if (!p.set_x(xq) || !p.set_y(yq)) continue;
                        p.lay_out(canvas);
                        ++plots;
                        const std::string where = files[fi].filename().string() + " " + e->dsid() + " " +
                                                  std::string(name(xq)) + "/" + std::string(name(yq));
                        for (const Axis* a : {&p.x_axis(), &p.y_axis()})
                            ASSERT_TRUE(std::isfinite(a->min) && std::isfinite(a->max) && std::isfinite(a->ppu))
                                << where;
                        ASSERT_LE(p.x_ticks().size(), static_cast<std::size_t>(kMaxTicks));
                        ASSERT_LE(p.y_ticks().size(), static_cast<std::size_t>(kMaxTicks));
                        for (const Series& s : p.series()) {
                            ASSERT_EQ(s.x.size(), s.y.size()) << where;
                            for (std::size_t k = 0; k < s.points(); ++k) {
                                ASSERT_TRUE(!s.x[k] || std::isfinite(*s.x[k])) << where;
                                ASSERT_TRUE(!s.y[k] || std::isfinite(*s.y[k])) << where;
                                if (s.screen[k]) {
                                    ASSERT_TRUE(finite_point(*s.screen[k])) << where;
                                }
                            }
                            if (xq == XQuantity::Spin && p.has_bands()) {
                                const int slot = yq == YQuantity::MoI1 ? 0 : yq == YQuantity::MoI2 ? 1 : -1;
                                for (const Value& v : s.y)
                                    if (slot >= 0 && !v) ++no_value[slot];
                            }
                            if (xq == XQuantity::Omega && yq == YQuantity::Energy)
                                for (const Value& v : s.x)
                                    if (!v) ++no_value[2];
                        }
                    }
                }
                // One drawing per selection: every coordinate drawn is finite.
                canvas.clear();
                p.paint(canvas);
                for (const auto& r : canvas.records()) {
                    ASSERT_TRUE(finite_point(r.p) && finite_point(r.from)) << e->dsid();
                    for (const auto& q : r.points) ASSERT_TRUE(finite_point(q));
                }
            }
        }
    }
    std::printf("plots of %ld data sets: %ld; points without value: MoI1 %ld, MoI2 %ld, Omega %ld\n", datasets, plots,
                no_value[0], no_value[1], no_value[2]);
    EXPECT_GT(datasets, 0);
}

}  // namespace
}  // namespace kestrova::plot
