// What lies under the mouse in a laid-out level scheme.
#include "levelscheme/hit_test.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/gating.hpp"
#include "levelscheme/level_scheme.hpp"
#include "scheme_test_support.hpp"

namespace kestrova::levelscheme {
namespace {

using test::DataSet;

struct Laid {
    std::unique_ptr<ensdf::Ensdf> e;
    std::unique_ptr<LevelScheme> s;
    gfx::RecordingCanvas canvas;
    explicit Laid(std::unique_ptr<ensdf::Ensdf> data) : e(std::move(data)) {
        s = std::make_unique<LevelScheme>(e.get(), ensdf::SelectLevelFilter{}, nullptr);
        s->set_client_size(900, 700);
        s->prepare(canvas);
    }
    const SchemeLayout& L() const { return s->layout(); }
    gfx::Point at(double x, double height) const { return {x, L().y0 - height}; }
};

// 1000 -> 600 -> 300 -> 100 -> 0, and a 777 keV gamma of the top level
// with no final level: its arrow ends at 223 keV, between 100 and 300.
std::unique_ptr<ensdf::Ensdf> cascade() {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+", "STABLE").level("100", "2+").gamma("100", false).level("300", "4+").gamma("200");
    d.level("600", "6+").gamma("300").level("1000", "8+").gamma("400").gamma("777");
    return d.build();
}

TEST(HitTest, GammaArrowsIncludingOneWithNoFinalLevel) {
    Laid t(cascade());
    const SchemeLayout& L = t.L();
    ASSERT_EQ(t.e->gammas()[4].final, -1);
    for (int g = 0; g < t.e->nGamma(); ++g) {
        SCOPED_TRACE(g);
        const int i = t.e->gammas()[static_cast<std::size_t>(g)].initial;
        const int top = L.ideal_of(i), end = gamma_end_height(L, i, g);
        ASSERT_LT(end, top);
        const double x = L.ix[static_cast<std::size_t>(g)];
        ASSERT_GT(x, L.col.x3);
        EXPECT_EQ(hit_gamma(L, t.at(x, (top + end) / 2.0)), g);
        EXPECT_EQ(hit_gamma(L, t.at(x + 2, (top + end) / 2.0)), g);
        EXPECT_EQ(hit_gamma(L, t.at(x + 3, (top + end) / 2.0)), -1);
        EXPECT_EQ(hit_gamma(L, t.at(x, top + 2)), -1);
    }
    // Below the drawn end of the unplaced arrow there is nothing, though
    // no final level stops the search.
    const int top = L.ideal_of(4), end = gamma_end_height(L, 4, 4);
    EXPECT_EQ(end, top - static_cast<int>(std::trunc(777 * L.scale)));
    EXPECT_EQ(hit_gamma(L, t.at(L.ix[4], end - 3)), -1);
    // Hover text of that arrow.
    const int g = hit_gamma(L, t.at(L.ix[4], end + 3));
    ASSERT_EQ(g, 4);
    EXPECT_EQ(gamma_hover_text(*t.e, g), "777 from [1000 8+] to [unplaced]");
}

TEST(HitTest, OnlyShownGammasAnswer) {
    Laid t(cascade());
    SchemeLayout& L = t.s->layout();
    Gating G;
    G.attach(&L);
    const int i = 2, g = 1;  // the 200 keV gamma of the 300 keV level
    const double x = L.ix[static_cast<std::size_t>(g)];
    const double h = (L.ideal_of(i) + L.ideal_of(1)) / 2.0;
    ASSERT_EQ(hit_gamma(L, t.at(x, h)), g);
    G.toggle_gamma(g);  // shown and marked: still there
    EXPECT_EQ(hit_gamma(L, t.at(x, h)), g);
    G.set_state(g, 0, 2);  // marked only
    EXPECT_EQ(hit_gamma(L, t.at(x, h)), -1);
}

TEST(HitTest, LevelLabelBands) {
    Laid t(cascade());
    const SchemeLayout& L = t.L();
    const double xl = (L.col.x1 + L.col.x2) / 2.0, xr = (L.col.x5 + L.col.x6) / 2.0;
    for (int i = 0; i < t.e->nLevel(); ++i) {
        const int p = L.placed_of(i);
        EXPECT_EQ(hit_level(L, t.at(xl, p)), i);
        EXPECT_EQ(hit_level(L, t.at(xr, p + L.fonts.level - 1)), i);
        EXPECT_NE(hit_level(L, t.at(xl, p + L.fonts.level)), i);
        EXPECT_EQ(hit_level(L, t.at(L.col.x1, p + 1)), -1);  // strictly inside
        EXPECT_EQ(hit_level(L, t.at((L.col.x3 + L.col.x4) / 2.0, p + 1)), -1);
    }
    EXPECT_EQ(hit_level(L, t.at(xl, -50)), -1);
}

}  // namespace
}  // namespace kestrova::levelscheme
