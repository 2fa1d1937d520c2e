// Level schemes of real data sets: decay data sets of each kind, a large
// adopted data set, a band data set in band mode, and every data set of two
// whole mass chains. Skipped when the shared data are absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"
#include "scheme_test_support.hpp"

namespace kestrova::levelscheme {
namespace {

using gfx::Point;
using gfx::RecordingCanvas;
using Kind = RecordingCanvas::Kind;
using test::load_dataset;

// Lays a scheme out for a client of the given size and draws the window.
struct Scheme {
    std::unique_ptr<test::RealDataSet> data;
    std::unique_ptr<LevelScheme> s;
    RecordingCanvas canvas;
};

std::unique_ptr<Scheme> open(const std::string& file, const std::string& dsid, const std::string& nucid,
                             const ensdf::SelectLevelFilter& filter = {}, int layer = 1) {
    auto r = std::make_unique<Scheme>();
    r->data = load_dataset(file, dsid, nucid);
    if (!r->data) return nullptr;
    r->s = std::make_unique<LevelScheme>(r->data->ensdf.get(), filter, nullptr);
    r->s->set_client_size(900, 700);
    r->s->prepare(r->canvas);
    r->s->set_layer(layer);
    r->canvas.clear();
    r->s->paint(r->canvas, {0, 0, 900, 700});
    return r;
}

// What every level-mode layout keeps to.
void check_level_mode(const LevelScheme& s) {
    const SchemeLayout& L = s.layout();
    const ensdf::Ensdf& e = *L.ds;
    const Columns& x = L.col;
    int prev = -1, shown = 0;
    int top = -1, bottom = -1;
    for (int i = 0; i < e.nLevel(); ++i) {
        if (!level_displayed(L.level_flags[static_cast<std::size_t>(i)])) continue;
        ++shown;
        if (bottom < 0) bottom = i;
        top = i;
        const int p = L.placed_of(i);
        // Labels never overlap: each line at least the spacing above the last.
        if (prev >= 0) {
            ASSERT_GE(p - prev, L.level_spacing) << "level " << i;
        }
        prev = p;
    }
    ASSERT_GT(shown, 0);
    EXPECT_EQ(L.content_height, L.placed_of(top) - L.placed_of(bottom) + 120);
    // Gammas stand in the gamma area, apart within a layer, layers rising.
    int last_layer = 0;
    for (int i = 0; i < e.nLevel(); ++i) {
        if (!(L.level_flags[static_cast<std::size_t>(i)] & kLevelInBand)) continue;
        const int layer = L.layer[static_cast<std::size_t>(i)];
        EXPECT_GE(layer, std::max(last_layer, 1)) << "level " << i;
        EXPECT_LE(layer, std::max(L.nLayer, 1));
        last_layer = layer;
    }
    std::map<int, std::set<int>> used;  // layer -> positions
    for (int i = 1; i < e.nLevel(); ++i) {
        if (!(L.level_flags[static_cast<std::size_t>(i)] & kLevelInBand)) continue;
        for (int g = L.first_gamma(i); g < L.end_gamma(i); ++g) {
            if (!gamma_counts(L.gamma_flags[static_cast<std::size_t>(g)])) continue;
            const int ix = L.ix[static_cast<std::size_t>(g)];
            EXPECT_GE(ix, x.x3) << "gamma " << g;
            EXPECT_LE(ix, x.x4) << "gamma " << g;
            EXPECT_TRUE(used[L.layer[static_cast<std::size_t>(i)]].insert(ix).second) << "gamma " << g;
        }
    }
}

// Every arrow of the shown layer runs from its initial level's row to its
// final level's row (or by its energy when it has none).
void check_arrows(const Scheme& r) {
    const SchemeLayout& L = r.s->layout();
    const ensdf::Ensdf& e = *L.ds;
    std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> lines;
    for (const auto& rec : r.canvas.records())
        if (rec.kind == Kind::LineTo) lines.insert({{rec.from.x, rec.from.y}, {rec.p.x, rec.p.y}});
    int arrows = 0;
    for (int i = 1; i < e.nLevel(); ++i) {
        if (!(L.level_flags[static_cast<std::size_t>(i)] & kLevelInBand)) continue;
        if (L.iLayer >= 0 && L.layer[static_cast<std::size_t>(i)] != L.iLayer) continue;
        for (int g = L.first_gamma(i); g < L.end_gamma(i); ++g) {
            if (!gamma_counts(L.gamma_flags[static_cast<std::size_t>(g)])) continue;
            const ensdf::Gamma& gm = e.gammas()[static_cast<std::size_t>(g)];
            const double ix = L.ix[static_cast<std::size_t>(g)];
            const double yS = L.y0 - L.ideal_of(i) - L.scroll_y;
            const double yE = gm.final >= 0 ? L.y0 - L.ideal_of(gm.final) - L.scroll_y
                                            : yS + std::trunc(static_cast<double>(gm.energy) * L.scale);
            if (yS > 700 + 20 || yE < -180) continue;  // outside the window
            const double wx = ix + L.left_margin - L.scroll_x;
            EXPECT_TRUE(lines.count({{wx, yS}, {wx, yE}})) << "gamma " << gm.E << " from level " << i;
            ++arrows;
        }
    }
    EXPECT_GT(arrows, 0);
}

// The values of each fed level's first decay record, at x7 + 60 k.
void check_decay_columns(const Scheme& r, int columns) {
    const SchemeLayout& L = r.s->layout();
    const ensdf::Ensdf& e = *L.ds;
    std::set<std::pair<double, double>> starts;
    for (const auto& t : r.canvas.texts()) starts.insert({t.p.x, t.p.y});
    int fed = 0;
    for (int i = 0; i < e.nLevel(); ++i) {
        const auto& lv = e.levels();
        if (lv[static_cast<std::size_t>(i)].first_decay == lv[static_cast<std::size_t>(i) + 1].first_decay) continue;
        const double y = L.y0 - L.placed_of(i) - L.scroll_y;
        if (y < 0 || y > 700) continue;
        const ensdf::Decay& d = e.decays()[static_cast<std::size_t>(lv[static_cast<std::size_t>(i)].first_decay)];
        const std::string* values[5] = {&d.E, &d.IB,
                                        L.decay_mode == AlphaDecay  ? &d.HF
                                        : L.decay_mode == BetaDecay ? &d.LOGFT
                                                                    : &d.IE,
                                        &d.LOGFT, &d.TI};
        for (int k = 0; k < columns; ++k) {
            if (values[k]->empty()) continue;
            const double x = L.col.x7 + 60 * k + L.left_margin - L.scroll_x;
            EXPECT_TRUE(starts.count({x, y + 3})) << "level " << lv[static_cast<std::size_t>(i)].E << " column " << k;
        }
        ++fed;
    }
    EXPECT_GT(fed, 0);
}

TEST(LevelSchemeRealData, DecayDataSetsOfEachKind) {
    struct Case {
        const char* file;
        const char* dsid;
        const char* nucid;
        int mode;
        Columns columns;
        int value_columns;
    };
    const std::vector<Case> cases = {
        {"ensdf.060", "60CO B- DECAY (1925.28 D)", "60NI", BetaDecay, {189, 262, 292, 661, 691, 786, 9, 846}, 3},
        {"ensdf.152", "152EU EC DECAY (13.517 Y)", "152SM", ECDecay, {69, 142, 172, 541, 571, 666, 676, 976}, 5},
        {"ensdf.237", "241AM A DECAY", "237NP", AlphaDecay, {29, 110, 140, 662, 692, 759, 769, 949}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsid);
        auto r = open(c.file, c.dsid, c.nucid);
        if (!r) GTEST_SKIP() << "shared data absent: " << c.file;
        const SchemeLayout& L = r->s->layout();
        EXPECT_EQ(L.decay_mode, c.mode);
        EXPECT_EQ(L.col, c.columns);
        check_level_mode(*r->s);
        check_arrows(*r);
        // Scrolled to the bottom: the ground level shows, the decay values
        // of the levels in view stand in their columns.
        EXPECT_EQ(r->s->scroll_y(), r->s->scroll_range_y());
        check_decay_columns(*r, c.value_columns);
        // Half-lives left of x1 fit in the picture.
        for (const auto& t : r->canvas.texts()) EXPECT_GE(t.p.x, 0) << t.shown;
    }
}

TEST(LevelSchemeRealData, SixtyCobaltInDetail) {
    auto r = open("ensdf.060", "60CO B- DECAY (1925.28 D)", "60NI");
    if (!r) GTEST_SKIP() << "shared data absent";
    const SchemeLayout& L = r->s->layout();
    // 0, 1332.5, 2158.6, 2505.7 keV; six gammas in one layer.
    EXPECT_EQ(L.nLevel(), 4);
    EXPECT_EQ(L.nLayer, 1);
    EXPECT_EQ(L.gamma_spacing, 30);
    EXPECT_FLOAT_EQ(L.scale, (700 - 115) / 2505.748f);
    EXPECT_EQ(L.ideal, L.placed);  // nothing crowded
    // Three fed levels with feeding arrows at x1.
    int arrows = 0;
    for (const auto& rec : r->canvas.records())
        if (rec.kind == Kind::LineTo && rec.p.x == L.col.x1 && rec.from.x == L.col.x1 - 4) ++arrows;
    EXPECT_EQ(arrows, 3);
}

TEST(LevelSchemeRealData, LargeAdoptedDataSet) {
    auto r = open("ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR", {}, -1);
    if (!r) GTEST_SKIP() << "shared data absent";
    const SchemeLayout& L = r->s->layout();
    EXPECT_EQ(L.nLevel(), 677);
    EXPECT_EQ(L.nGamma(), 1938);
    EXPECT_EQ(L.decay_mode, GammaDecay);
    check_level_mode(*r->s);
    check_arrows(*r);
    EXPECT_GT(L.nLayer, 10);
    // Crowded labels make the drawing taller than the window: it scrolls.
    EXPECT_EQ(L.yR, 50);
    EXPECT_GE(L.content_height, 676 * L.level_spacing);
}

TEST(LevelSchemeRealData, BandDataSetInBandMode) {
    auto probe = load_dataset("ensdf.156", "(HI,XNG)", "156DY");
    if (!probe) GTEST_SKIP() << "shared data absent";
    std::vector<int> chosen;
    for (const char c : std::string("ABCDE")) chosen.push_back(ensdf::band_by_flag(*probe->ensdf, c));
    const auto filter = ensdf::band_dialog_ok(*probe->ensdf, {}, chosen);
    ASSERT_TRUE(filter);
    auto r = open("ensdf.156", "(HI,XNG)", "156DY", *filter);
    ASSERT_TRUE(r);
    const SchemeLayout& L = r->s->layout();
    const ensdf::Ensdf& e = *L.ds;
    ASSERT_TRUE(L.band_mode);
    ASSERT_EQ(L.nband, 5);
    // The order is a permutation of the chosen bands, written back.
    std::string sorted = L.selbands;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, "ABCDE");
    EXPECT_EQ(r->s->filter().selbands, L.selbands);
    EXPECT_NE(L.selbands, "ABCDE");  // these bands are reordered
    for (int k = 0; k < L.nband; ++k) {
        const BandColumn& b = L.bands[static_cast<std::size_t>(k)];
        SCOPED_TRACE(b.c);
        // Exactly the band's levels, labels de-crowded.
        std::vector<int> levels;
        for (int i = 0; i < e.nLevel(); ++i)
            if (e.levels()[static_cast<std::size_t>(i)].flag == b.c) levels.push_back(i);
        EXPECT_EQ(b.levels, levels);
        for (std::size_t j = 1; j < b.placed.size(); ++j) EXPECT_GE(b.placed[j] - b.placed[j - 1], L.level_spacing);
        // Columns side by side, 30 apart, positions in order.
        EXPECT_TRUE(b.x0 < b.x1 && b.x1 < b.x2 && b.x2 < b.x3 && b.x3 < b.x4 && b.x4 < b.x5);
        if (k > 0) {
            EXPECT_EQ(b.x0, L.bands[static_cast<std::size_t>(k - 1)].x5 + 30);
        }
        EXPECT_TRUE(b.title);
    }
    // Segments: lanes inside their column, or from edge to edge between
    // neighbours, each drawn with a head.
    ASSERT_FALSE(L.gdata.empty());
    for (const GammaSegment& g : L.gdata) {
        const ensdf::Gamma& gm = e.gammas()[static_cast<std::size_t>(g.gamma)];
        const int from = L.band_column(e.levels()[static_cast<std::size_t>(gm.initial)].flag);
        ASSERT_GE(from, 0);
        const BandColumn& b = L.bands[static_cast<std::size_t>(from)];
        if (g.x1 == g.x2) {
            EXPECT_GE(g.x1, b.x2);
            EXPECT_LE(g.x1, b.x3);
        } else {
            EXPECT_TRUE(g.x1 == b.x0 || g.x1 == b.x5) << gm.E;
        }
    }
    // Titles above every column, and the drawing as tall as its top band.
    int top = 0;
    for (int k = 0; k < L.nband; ++k)
        top = std::max(top, L.bands[static_cast<std::size_t>(k)].top_placed() +
                                L.bands[static_cast<std::size_t>(k)].title_height());
    EXPECT_EQ(L.content_height, 120 + top);
}

TEST(LevelSchemeRealData, FontChangeKeepsTheBandOrder) {
    // With every band chosen, the automatic order run twice gives another
    // order for these; a new level font only measures again.
    struct Case {
        const char *file, *dsid, *nucid;
    };
    for (const Case c :
         {Case{"ensdf.150", "ADOPTED LEVELS, GAMMAS", "150CE"}, Case{"ensdf.156", "(HI,XNG)", "156DY"}}) {
        SCOPED_TRACE(c.nucid);
        auto probe = load_dataset(c.file, c.dsid, c.nucid);
        if (!probe) GTEST_SKIP() << "shared data absent";
        std::vector<int> chosen;
        for (int b = 1; b < probe->ensdf->nBand(); ++b) chosen.push_back(b);
        ASSERT_GE(chosen.size(), 3u);
        const auto filter = ensdf::band_dialog_ok(*probe->ensdf, {}, chosen);
        ASSERT_TRUE(filter);
        auto r = open(c.file, c.dsid, c.nucid, *filter);
        ASSERT_TRUE(r);
        const std::string order = r->s->layout().selbands;
        for (const int size : {20, 9, 13}) {
            ASSERT_TRUE(r->s->set_font_size(FontKind::Level, size));
            EXPECT_TRUE(r->s->prepare(r->canvas));
            EXPECT_EQ(r->s->layout().selbands, order) << size;
            EXPECT_EQ(r->s->filter().selbands, order) << size;
        }
    }
}

// Every data set of two whole mass chains, in level mode and with all its
// bands in band mode: a drawing every time, never a stray index.
TEST(LevelSchemeRealData, EveryDataSetOfTwoChains) {
    for (const char* file : {"ensdf.156", "ensdf.152"}) {
        const auto path = test::distribution_file(file);
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "shared data absent";
        std::string text, error;
        ASSERT_TRUE(ensdf::read_file(path.string(), text, error));
        const auto index = ensdf::scan_datasets(text);
        for (std::size_t i = 0; i < index.size(); ++i) {
            SCOPED_TRACE(std::string(file) + " " + std::to_string(i) + " " + index[i].dsid);
            auto e = ensdf::parse_dataset(text, index, i, true, nullptr);
            ASSERT_TRUE(e);
            std::vector<ensdf::SelectLevelFilter> filters{{}};
            std::vector<int> all;
            for (int b = 1; b < e->nBand(); ++b) all.push_back(b);
            if (auto f = ensdf::band_dialog_ok(*e, {}, all)) filters.push_back(*f);
            for (const auto& filter : filters) {
                LevelScheme s(e.get(), filter, nullptr);
                RecordingCanvas canvas;
                s.set_client_size(800, 600);
                s.prepare(canvas);
                s.show_all_gammas();
                s.paint(canvas, {0, 0, 800, 600});
                EXPECT_FALSE(canvas.texts().empty());
                if (s.layout().ds && !s.layout().band_mode && e->nLevel() > 0) check_level_mode(s);
            }
        }
    }
}

}  // namespace
}  // namespace kestrova::levelscheme
