// The level scheme view without its window: settings it reads and writes,
// its commands, the checks before each drawing, and bad input.
#include "levelscheme/level_scheme.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../shell/shell_test_support.hpp"
#include "ensdf/selection.hpp"
#include "gfx/recording_canvas.hpp"
#include "scheme_test_support.hpp"

namespace kestrova::levelscheme {
namespace {

using shell::test::TempDir;
using test::DataSet;
namespace key = shell::key;

// Builds three levels at 0, 100 and 300 with a gamma of 100 after the second and 200 after the
// third, so each gamma's energy equals the gap down to the level below; the dsid picks the mode
// under test.
DataSet small_set(const std::string& dsid = "ADOPTED LEVELS, GAMMAS") {
    DataSet d(dsid);
    d.level("0", "0+", "STABLE").level("100", "2+", "1 PS").gamma("100").level("300", "4+").gamma("200");
    return d;
}

TEST(LevelSchemeView, ColumnsComeFromTheSettingsOfTheMode) {
    struct Case {
        const char* dsid;
        std::string level_key, decay_key;
        Columns expected;
    };
    // In the gamma and alpha rows the four stored numbers become x1, x2, x4 and x6, with x3 and x5
    // thirty past x2 and x4 and x8 sixty past x6: for example, 10,100,500,600 gives 130, 530 and
    // 660. Only the key of the mode is read, so the adopted and IT rows ignore an empty decay key.
    const std::vector<Case> cases = {
        {"ADOPTED LEVELS, GAMMAS", "10,100,500,600", "", {10, 100, 130, 500, 530, 600, 0, 660}},
        {"60CO B- DECAY", "", "200,300,600,700", {200, 300, 330, 600, 630, 700, 20, 760}},
        {"152EU EC DECAY", "10,100,500,600", "200,300,600,700", {69, 142, 172, 541, 571, 666, 676, 976}},
        {"241AM A DECAY", "10,100,500,600", "", {10, 100, 130, 500, 530, 600, 610, 790}},
        {"60CO IT DECAY", "10,100,500,600", "", {10, 100, 130, 500, 530, 600, 0, 660}},
        // A value that does not give four numbers leaves the columns alone.
        {"ADOPTED LEVELS, GAMMAS", "10,100,x", "", {29, 110, 140, 662, 692, 759, 0, 819}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsid);
        TempDir dir;
        shell::Settings settings(dir.str());
        // An empty key is left unset rather than written empty, so the view sees no stored value
        // at all for that mode.
        if (!c.level_key.empty()) settings.set(key::LevelColumns, c.level_key);
        if (!c.decay_key.empty()) settings.set(key::DecayColumns, c.decay_key);
        auto e = small_set(c.dsid).build();
        // No filter and a real settings store: the constructor alone must read the columns, since
        // no prepare is called before the check.
        LevelScheme s(e.get(), {}, &settings);
        EXPECT_EQ(s.layout().col, c.expected);
    }
}

// One bad value does not spoil the others: each setting is checked and falls back on its own.
TEST(LevelSchemeView, FontSizesAndColoursFromTheSettings) {
    TempDir dir;
    shell::Settings settings(dir.str());
    settings.set(key::LevelFontSize, "16");
    settings.set(key::GammaFontSize, "40");  // out of range: the default
    settings.set(key::DecayFontSize, "9");
    settings.set(key::GammaColor, "nonsense");
    settings.set(key::LevelColor, "1,2,3");
    // The stored view size is height first, then width, as the client_height and client_width
    // checks show.
    settings.set(key::LevelViewSize, "420,640");
    auto e = small_set().build();
    LevelScheme s(e.get(), {}, &settings);
    EXPECT_EQ(s.layout().fonts, (FontSizes{16, 11, 9, 13}));
    // The level spacing follows the level font, 16 giving 19 here and 20 giving 23 in a later
    // test, three more in each case.
    EXPECT_EQ(s.layout().level_spacing, 19);
    EXPECT_EQ(s.layout().group_threshold, 28);
    EXPECT_EQ(s.settings().colours.gamma, (gfx::Color{150, 0, 0}));
    EXPECT_EQ(s.settings().colours.level, (gfx::Color{1, 2, 3}));
    EXPECT_EQ(s.client_height(), 420);
    EXPECT_EQ(s.client_width(), 640);
}

TEST(LevelSchemeView, SavingAndResettingTheColumns) {
    struct Case {
        const char* dsid;
        const shell::Key* written;
    };
    for (const Case c :
         {Case{"ADOPTED LEVELS, GAMMAS", &key::LevelColumns}, Case{"60CO B- DECAY", &key::DecayColumns}}) {
        SCOPED_TRACE(c.dsid);
        TempDir dir;
        shell::Settings settings(dir.str());
        auto e = small_set(c.dsid).build();
        LevelScheme s(e.get(), {}, &settings);
        // Width 640 and height 420 are written back as "420,640", matching the order the
        // constructor reads.
        s.set_client_size(640, 420);
        // Moving x2 by hand proves the saved columns come from the live layout, not from the
        // stored key or the defaults.
        s.layout().col.x2 += 7;
        // save_view_size writes the view size and the column key of the current mode only, which
        // the loop checks for both modes.
        s.save_view_size();
        EXPECT_EQ(settings.get(key::LevelViewSize), "420,640");
        const Columns& x = s.layout().col;
        EXPECT_EQ(settings.get(*c.written), std::to_string(x.x1) + "," + std::to_string(x.x2) + "," +
                                                std::to_string(x.x4) + "," + std::to_string(x.x6));
        // A reset writes the defaults to both keys whatever the mode, and rebuilds the live
        // columns from those defaults.
        s.reset_columns();
        EXPECT_EQ(settings.get(key::LevelColumns), "29,110,662,759");
        EXPECT_EQ(settings.get(key::DecayColumns), "189,262,661,786");
        EXPECT_EQ(s.layout().col,
                  columns_for(s.layout().decay_mode,
                              stored_columns_for(s.layout().decay_mode, kDefaultLevelColumns, kDefaultDecayColumns)));
    }
}

TEST(LevelSchemeView, FontSizeCommandsTakeOneToTwentyEight) {
    TempDir dir;
    shell::Settings settings(dir.str());
    auto e = small_set().build();
    LevelScheme s(e.get(), {}, &settings);
    struct Case {
        FontKind kind;
        int size;
        bool taken;
        const shell::Key* key;
    };
    const std::vector<Case> cases = {
        {FontKind::Level, 20, true, &key::LevelFontSize},  {FontKind::Gamma, 1, true, &key::GammaFontSize},
        {FontKind::Decay, 28, true, &key::DecayFontSize},  {FontKind::Level, 0, false, &key::LevelFontSize},
        {FontKind::Gamma, 29, false, &key::GammaFontSize},
    };
    // All cases share one view, so "before" is the size left by the previous case; a refused size
    // must leave it untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const int before = s.font_size(c.kind);
        EXPECT_EQ(s.set_font_size(c.kind, c.size), c.taken);
        EXPECT_EQ(s.font_size(c.kind), c.taken ? c.size : before);
        if (c.taken) {
            // Only accepted sizes are checked in the settings, since a refused one writes nothing
            // that the test relies on.
            EXPECT_EQ(settings.get(*c.key), std::to_string(c.size));
        }
    }
    EXPECT_EQ(font_dialog_title(FontKind::Gamma), "Gamma Fontsize");
    EXPECT_EQ(layer_prompt(3), "gamm layer id to plot <1 to 3> 0 noplot -1 plot all:");
}

TEST(LevelSchemeView, FontSizeChangesAreTakenAtTheNextDrawing) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0");
    // Twenty-nine levels ten apart, each with a gamma of 10, give enough gammas to need more than
    // one layer.
    for (int i = 1; i < 30; ++i) d.level(std::to_string(i * 10)).gamma("10");
    auto e = d.build();
    LevelScheme s(e.get(), {}, nullptr);
    gfx::RecordingCanvas canvas;
    // The first prepare always lays out; its result is ignored, and the second call must report
    // that nothing changed.
    s.prepare(canvas);
    EXPECT_FALSE(s.prepare(canvas));  // nothing changed
    const int layers = s.layout().nLayer;
    // A larger gamma font: fewer gammas per layer.
    s.set_font_size(FontKind::Gamma, 28);
    EXPECT_TRUE(s.prepare(canvas));
    EXPECT_GT(s.layout().nLayer, layers);
    // A larger level font: more room between the lines.
    const int height = s.layout().content_height;
    s.set_font_size(FontKind::Level, 20);
    EXPECT_TRUE(s.prepare(canvas));
    EXPECT_EQ(s.layout().level_spacing, 23);
    EXPECT_GT(s.layout().content_height, height);
    // Once the new font is laid out, a further prepare reports no change again.
    EXPECT_FALSE(s.prepare(canvas));
}

TEST(LevelSchemeView, LevelFontChangeRebuildsBandColumns) {
    DataSet d("(HI,XNG)");
    d.band('A', "Ground band").level("0", "0+", "", 'A').level("100", "2+", "", 'A').gamma("100");
    auto e = d.build();
    LevelScheme s(e.get(), ensdf::band_filter("A"), nullptr);
    gfx::RecordingCanvas canvas;
    s.prepare(canvas);
    // The offset is the label's two characters times half the font, truncated, plus 4: 2 × 6 + 4 =
    // 16 at size 13, and 2 × 10 + 4 = 24 at size 20.
    EXPECT_EQ(s.layout().bands[0].x0_1, 2 * 6 + 4);  // "0+" at width 13 / 2
    s.set_font_size(FontKind::Level, 20);
    EXPECT_TRUE(s.prepare(canvas));
    EXPECT_EQ(s.layout().bands[0].x0_1, 2 * 10 + 4);
    // In band mode x8 sits thirty past the right edge of the last band, and a column reset must
    // keep that rule.
    EXPECT_EQ(s.layout().col.x8, s.layout().bands.back().x5 + 30);
    s.reset_columns();
    EXPECT_EQ(s.layout().col.x8, s.layout().bands.back().x5 + 30);
}

TEST(LevelSchemeView, ScaleCommands) {
    auto e = small_set().build();
    LevelScheme s(e.get(), {}, nullptr);
    gfx::RecordingCanvas canvas;
    s.set_client_size(500, 415);
    s.prepare(canvas);
    EXPECT_FLOAT_EQ(s.layout().scale, 1.0f);  // (415 - 115) / 300
    EXPECT_EQ(s.scale_entry(), 100);
    // One step up multiplies the scale by 1.5 here, and prepare then reports a change.
    s.increase_scale();
    EXPECT_FLOAT_EQ(s.layout().scale, 1.5f);
    EXPECT_TRUE(s.prepare(canvas));
    s.decrease_scale();
    EXPECT_FLOAT_EQ(s.layout().scale, 1.0f);
    struct Case {
        int entry;
        bool taken;
        float scale;
    };
    // The entry is the scale in hundredths: 250 gives 2.5 and 1 gives 0.01. Entries above 1000 or
    // below zero are refused and the scale stays as it was. Entry 0 is taken and here returns the
    // scale to 1.0.
    for (const Case c : {Case{250, true, 2.5f}, Case{1001, false, 2.5f}, Case{-3, false, 2.5f}, Case{1, true, 0.01f},
                         Case{0, true, 1.0f}, Case{1000, true, 10.0f}}) {
        EXPECT_EQ(s.set_scale_entry(c.entry), c.taken) << c.entry;
        EXPECT_FLOAT_EQ(s.layout().scale, c.scale) << c.entry;
    }
    // After a manual step down, auto_scale brings the scale back to the 1.0 this window size gave
    // at the first prepare.
    s.decrease_scale();
    s.auto_scale();
    EXPECT_FLOAT_EQ(s.layout().scale, 1.0f);
}

TEST(LevelSchemeView, LegendAndParentBoxOnlyWhereTheyExist) {
    struct Case {
        const char* dsid;
        bool parent_record;
        bool band_mode;
        bool legend, parent;
    };
    const std::vector<Case> cases = {
        {"ADOPTED LEVELS, GAMMAS", false, false, false, false},
        {"60CO B- DECAY", false, false, false, false},
        {"60CO B- DECAY", true, false, true, true},
        {"60CO B- DECAY", true, true, false, false},
    };
    for (const Case& c : cases) {
        // The trace names the dsid plus the parent and band flags, since the same dsid appears in
        // three cases.
        SCOPED_TRACE(std::string(c.dsid) + (c.parent_record ? " parent" : "") + (c.band_mode ? " bands" : ""));
        DataSet d(c.dsid);
        // The record is given as column offsets and field texts, which add a parent line of the
        // form the data set reader expects.
        if (c.parent_record) d.record({{1, " 60CO"}, {8, "P"}, {10, "0"}, {22, "5+"}, {40, "5.27 Y"}});
        d.band('A', "Band").level("0", "0+", "", 'A').level("100", "2+", "", 'A').gamma("100");
        auto e = d.build();
        LevelScheme s(e.get(), c.band_mode ? ensdf::band_filter("A") : ensdf::SelectLevelFilter{}, nullptr);
        s.toggle_legend();
        s.toggle_parent();
        EXPECT_EQ(s.legend_shown(), c.legend);
        EXPECT_EQ(s.parent_shown(), c.parent);
        // A new data set switches both off.
        s.set_dataset(e.get());
        EXPECT_FALSE(s.legend_shown());
        EXPECT_FALSE(s.parent_shown());
    }
}

TEST(LevelSchemeView, NewSelectionScalesAgainAndKeepsTheLayerChoice) {
    auto e = small_set().build();
    LevelScheme s(e.get(), {}, nullptr);
    gfx::RecordingCanvas canvas;
    s.prepare(canvas);
    s.show_all_gammas();
    s.increase_scale();
    // A new filter clears h, sets the scale to 0.2 until the next prepare measures again, and
    // keeps the "all gammas" layer choice as -1.
    s.set_filter(ensdf::yrast_filter());
    EXPECT_EQ(s.layout().h, 0);
    EXPECT_FLOAT_EQ(s.layout().scale, 0.2f);
    EXPECT_EQ(s.layout().iLayer, -1);
    EXPECT_TRUE(s.prepare(canvas));
    EXPECT_NE(s.layout().scale, 0.2f);
    // The yrast title shows the filter applied on the next prepare.
    EXPECT_EQ(s.title(), " 60NI:Yrast for all spin");
}

TEST(LevelSchemeView, LayerComesBackAfterASelectionWithoutGammas) {
    // A selection with no gammas has no layers; the next one with gammas
    // shows layer 1 again, not "none". The user's "none" and "all" stay.
    auto e = small_set().build();
    gfx::RecordingCanvas canvas;
    // With spin and parity classes left at their defaults, the energy limit of 50 leaves only the
    // ground level of the three, so no gamma has a layer.
    ensdf::SelectLevelFilter ground;  // the ground level only
    ground.Flag = ensdf::FilterKind::SelectLevels;
    ground.bits = ensdf::SelectLevelFilter::kSpinClasses | ensdf::SelectLevelFilter::kParities |
                  ensdf::SelectLevelFilter::kEnergyMax;
    ground.emax = 50;
    struct Case {
        std::function<void(LevelScheme&)> choose;
        int layer;
    };
    const Case cases[] = {{[](LevelScheme&) {}, 1},
                          {[](LevelScheme& s) { s.hide_gammas(); }, 0},
                          {[](LevelScheme& s) { s.show_all_gammas(); }, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        LevelScheme s(e.get(), {}, nullptr);
        s.prepare(canvas);
        c.choose(s);
        // A selection with no layers must not overwrite a layer choice of 0 or -1 made by the
        // user; only the default of 1 is restored once gammas return.
        s.set_filter(ground);
        s.prepare(canvas);
        ASSERT_EQ(s.layout().nLayer, 0);
        s.set_filter({});
        s.prepare(canvas);
        EXPECT_GT(s.layout().nLayer, 0);
        EXPECT_EQ(s.layout().iLayer, c.layer);
    }
}

TEST(LevelSchemeView, ZoomingStaysInARangeEveryUseHolds) {
    auto e = small_set().build();
    LevelScheme s(e.get(), {}, nullptr);
    gfx::RecordingCanvas canvas;
    s.prepare(canvas);
    // Two hundred steps up would overflow any unbounded scale; the entry must stay within 1 to
    // 10000 and the layout must still have height.
    for (int i = 0; i < 200; ++i) s.increase_scale();
    EXPECT_GT(s.scale_entry(), 0);
    EXPECT_LE(s.scale_entry(), 10000);
    s.prepare(canvas);
    EXPECT_GT(s.layout().content_height, 0);
    // Four hundred steps down must keep the scale above zero, so the content still has a positive
    // height.
    for (int i = 0; i < 400; ++i) s.decrease_scale();
    EXPECT_GT(s.layout().scale, 0.0f);
    EXPECT_GE(s.scale_entry(), 0);
    s.prepare(canvas);
    EXPECT_GT(s.layout().content_height, 0);
}

TEST(LevelSchemeView, ScrollingStaysInRange) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0");
    // Ninety-nine levels 1 keV apart, each with a gamma of 1, crowd the labels so the drawing is
    // taller than a 300-pixel window.
    for (int i = 1; i < 100; ++i) d.level(std::to_string(i)).gamma("1");
    auto e = d.build();
    LevelScheme s(e.get(), {}, nullptr);
    gfx::RecordingCanvas canvas;
    s.set_client_size(300, 300);
    s.prepare(canvas);
    // A new drawing starts scrolled to the bottom, where the ground level is.
    EXPECT_EQ(s.scroll_y(), s.scroll_range_y());
    // Both coordinates are clamped separately: -5 becomes 0 and a huge y becomes the range.
    s.scroll_to(-5, 1 << 30);
    EXPECT_EQ(s.scroll_x(), 0);
    EXPECT_EQ(s.scroll_y(), s.scroll_range_y());
    s.scroll_to(1 << 30, 40);
    EXPECT_EQ(s.scroll_x(), s.scroll_range_x());
    // A window point maps to the document by adding the scroll offsets: y 10 at scroll 40 gives
    // 50.
    EXPECT_EQ(s.to_document({10, 10}), (gfx::Point{10.0 + s.scroll_x(), 50}));
    // A lower window keeps the height at its new centre row.
    s.set_client_size(300, 200);
    // The height at the centre row is measured with the new half height of 100 before prepare;
    // after prepare it may move by at most one unit yU.
    const int centre = s.layout().y0 - s.scroll_y() - 100;
    EXPECT_TRUE(s.prepare(canvas));
    EXPECT_NEAR(s.layout().y0 - s.scroll_y() - 100, centre, s.layout().yU);
}

// ---------------------------------------------------------------------------
// Bad input: always a drawing or the message, never a crash or a hang.

TEST(LevelSchemeView, BadInputStillDraws) {
    struct Case {
        const char* what;
        std::function<DataSet()> make;
        ensdf::SelectLevelFilter filter;
    };
    // Each case is input that reading alone does not reject: no records, gammas without levels,
    // gamma energies that match no level gap, an empty band choice, levels out of order, negative
    // or huge, and a single level.
    const std::vector<Case> cases = {
        {"no records", [] { return DataSet("ADOPTED LEVELS"); }, {}},
        {"gammas only",
         [] {
             DataSet d("ADOPTED LEVELS, GAMMAS");
             d.gamma("100").gamma("200");
             return d;
         },
         {}},
        {"unplaced gammas everywhere",
         [] {
             DataSet d("ADOPTED LEVELS, GAMMAS");
             d.gamma("5");
             d.level("0").gamma("17").level("1000").gamma("3").gamma("999999").level("1001").gamma("0");
             return d;
         },
         {}},
        {"unplaced gammas in band mode",
         [] {
             DataSet d("(HI,XNG)");
             d.band('A', "A").band('B', "B").band('C', "C");
             d.level("0", "0+", "", 'A').gamma("44");
             d.level("100", "2+", "", 'B').gamma("33").gamma("100");
             d.level("250", "4+", "", 'C').gamma("71").gamma("150").gamma("250");
             return d;
         },
         ensdf::band_filter("ABC")},
        {"an empty band selection", [] { return small_set(); }, ensdf::band_filter("")},
        {"levels out of order and negative",
         [] {
             DataSet d("ADOPTED LEVELS, GAMMAS");
             d.level("500").level("-20").gamma("5").level("100").level("1E40");
             return d;
         },
         {}},
        {"one level", [] { return DataSet("ADOPTED LEVELS").level("0"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = c.make().build();
        // Layer 7 lies beyond every layer count in these cases, and 0 and -1 are the "none" and
        // "all" choices.
        for (const int layer : {1, -1, 0, 7}) {
            LevelScheme s(e.get(), c.filter, nullptr);
            gfx::RecordingCanvas canvas;
            s.set_client_size(400, 300);
            s.prepare(canvas);
            s.set_layer(layer);
            s.toggle_legend();
            s.paint(canvas, {0, 0, 400, 300});
            // Some text must be drawn in every case, either the scheme or the message shown in its
            // place.
            EXPECT_FALSE(canvas.texts().empty());
            s.increase_scale();
            // After zooming, a window smaller than the margins is laid out and painted again and
            // must not crash or hang.
            s.set_client_size(50, 20);
            s.prepare(canvas);
            s.paint(canvas, {0, 0, 50, 20});
        }
    }
}

// Five thousand levels 2 keV apart, each with a gamma of 2, test the layout and painting at size.
TEST(LevelSchemeView, ThousandsOfLevels) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0");
    for (int i = 1; i < 5000; ++i) {
        d.level(std::to_string(i * 2)).gamma("2");
        // Every third level also gets a gamma equal to its own index, and every seventh one whose
        // energy fits no level gap.
        if (i % 3 == 0) d.gamma(std::to_string(i));
        if (i % 7 == 0) d.gamma("0.3");  // unplaced
    }
    auto e = d.build();
    ASSERT_EQ(e->nLevel(), 5000);
    gfx::RecordingCanvas canvas;
    // The yrast filter is run on the same data too, so a large data set is also laid out under a
    // selection.
    for (const auto& filter : {ensdf::SelectLevelFilter{}, ensdf::yrast_filter()}) {
        LevelScheme s(e.get(), filter, nullptr);
        s.set_client_size(800, 600);
        s.prepare(canvas);
        s.show_all_gammas();
        s.paint(canvas, {0, 0, 800, 600});
        EXPECT_FALSE(canvas.texts().empty());
        // The content height is checked to be at least 120 for both the full scheme and the yrast
        // selection.
        EXPECT_GE(s.layout().content_height, 120);
    }
}

}  // namespace
}  // namespace kestrova::levelscheme
