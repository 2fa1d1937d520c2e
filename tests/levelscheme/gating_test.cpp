// Gamma gating: memories and their operations, energy and level gates,
// descriptions, the coincidence walk on small cascades and on real decay
// schemes, and a walk over the whole distribution.
#include "levelscheme/gating.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"
#include "levelscheme/hit_test.hpp"
#include "scheme_test_support.hpp"

namespace kestrova::levelscheme {
namespace {

using test::DataSet;

// A data set with its layout flags as a new selection of everything sets
// them, and the gating attached.
struct Gated {
    std::unique_ptr<ensdf::Ensdf> e;
    SchemeLayout L;
    Gating G;

    // The order matters: the layout gets the data set, then the flags of a selection of
    // everything, and only then is the gating attached, so that it starts from those flags.
    explicit Gated(std::unique_ptr<ensdf::Ensdf> data) : e(std::move(data)) {
        L.set_dataset(e.get());
        ensdf::LevelSelection sel = e->SelectLevels(nullptr);
        L.level_flags = std::move(sel.level_marks);
        L.gamma_flags = std::move(sel.gamma_marks);
        G.attach(&L);
    }
    // Finds a gamma within 0.05 keV of the energy given. On no match it records a failure and
    // returns -1.
    int gamma(float energy) const {
        for (int g = 0; g < e->nGamma(); ++g)
            if (std::fabs(e->gammas()[static_cast<std::size_t>(g)].energy - energy) < 0.05f) return g;
        ADD_FAILURE() << "no gamma of " << energy << " keV";
        return -1;
    }
    int level(float energy) const {
        for (int i = 0; i < e->nLevel(); ++i)
            if (std::fabs(e->levels()[static_cast<std::size_t>(i)].energy - energy) < 0.05f) return i;
        ADD_FAILURE() << "no level at " << energy << " keV";
        return -1;
    }
    // One state per gamma: bit 1 means shown and bit 2 means marked as a gate.
    std::vector<int> states() const { return G.display_states(); }
};

// A cascade 1000 -> 600 (2 us) -> 300 (10 ns) -> 100 -> 0, and a gamma of
// the top level with no final level.
std::unique_ptr<ensdf::Ensdf> cascade() {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    // Gamma indexes follow declaration order: 0 = 100, 1 = 200, 2 = 300, 3 = 400, 4 = 777. The 777
    // keV gamma leaves the 1000 level with no final level.
    d.level("0", "0+", "STABLE")
        .level("100", "2+")
        .gamma("100")
        .level("300", "4+", "10 NS")
        .gamma("200")
        .level("600", "6+", "2 US")
        .gamma("300")
        .level("1000", "8+")
        .gamma("400")
        .gamma("777");
    return d.build();
}

// ---------------------------------------------------------------------------

TEST(HalfLife, TextsToSeconds) {
    struct Case {
        const char* T;
        double seconds;
    };
    const std::vector<Case> cases = {
        {"STABLE", 1e30},
        {"", 0},
        {"?", 0},
        {"10 NS", 10e-9},
        {"2.5 MS", 2.5e-3},
        {"3 M", 180},
        {"1.5 H", 5400},
        {"2 D", 172800},
        {"1 Y", 3.1536e7},
        {"0.7 PS", 0.7e-12},
        {"4 FS", 4e-15},
        {"5 AS", 5e-18},
        {"3 US", 3e-6},
        {"12 S", 12},
        {"2 EV", 4.562e-16 / 2},
        {"4 KEV", 4.562e-19 / 4},
        {"0.5 MEV", 4.562e-22 / 0.5},
        {"7", 0},
        {"<1 PS", 1e-12},
        {"1.2E+3 Y", 1.2e3 * 3.1536e7},
        {"0 EV", 1e30},
    };
    // The tolerance is relative, so the cases expecting 0 must come out exactly 0.
    for (const Case& c : cases) EXPECT_NEAR(half_life_seconds(c.T), c.seconds, std::fabs(c.seconds) * 1e-9) << c.T;
}

TEST(CoincidenceDescription, WindowForms) {
    struct Case {
        double delT;
        const char* expected;
    };
    // Windows up to 100 ns, and 0, add no suffix. Larger ones carry the value and a unit, such as
    // 5us or 1s, and 2000 s shows as "long".
    const std::vector<Case> cases = {
        {100e-9, "Coin(100g)"},       {1e-9, "Coin(100g)"}, {0, "Coin(100g)"},         {5e-6, "Coin(100g,5us)"},
        {2.5e-3, "Coin(100g,2.5ms)"}, {1, "Coin(100g,1s)"}, {2000, "Coin(100g,long)"},
    };
    for (const Case& c : cases) EXPECT_EQ(coincidence_description("Coin", "100g", c.delT), c.expected) << c.delT;
    const std::string many(200, 'x');
    // A 200-character list of gates is cut to the description limit.
    EXPECT_EQ(coincidence_description("AndCoin", many, 1e-9).size(), kDescriptionLimit);
}

TEST(TimeWindow, NumberAndUnit) {
    // A unit must follow the number, with or without a space. M means minutes (3M = 180 s), and a
    // negative value is refused.
    EXPECT_DOUBLE_EQ(*parse_time_window("100ns"), 100e-9);
    EXPECT_DOUBLE_EQ(*parse_time_window("1.5 us"), 1.5e-6);
    EXPECT_DOUBLE_EQ(*parse_time_window("2 Y"), 2 * 3.1536e7);
    EXPECT_DOUBLE_EQ(*parse_time_window("3M"), 180);
    EXPECT_FALSE(parse_time_window("100"));
    EXPECT_FALSE(parse_time_window("ns"));
    EXPECT_FALSE(parse_time_window("5 weeks"));
    EXPECT_FALSE(parse_time_window("-1 s"));
}

// ---------------------------------------------------------------------------
// Memories.

TEST(GatingMemory, StoreUndoAndCombine) {
    Gated t(cascade());
    ASSERT_EQ(t.e->nGamma(), 5);
    using S = std::vector<int>;
    // Attaching starts with every gamma shown and the description "all".
    EXPECT_EQ(t.states(), S({1, 1, 1, 1, 1}));
    EXPECT_EQ(t.G.description(0), "all");

    // The range 150 to 350 keeps the 200 and 300 keV gammas, indexes 1 and 2, and selected()
    // counts those two.
    t.G.set_energy_gate(150, 350);  // 200, 300
    EXPECT_EQ(t.states(), S({0, 1, 1, 0, 0}));
    EXPECT_EQ(t.G.description(0), "G1");
    EXPECT_EQ(t.G.selected(), 2);

    // Store into A, undo: A gets its old (empty) content back, the undo
    // slot holds what was stored; a second undo stores again.
    ASSERT_TRUE(t.G.store(1));
    EXPECT_EQ(t.G.op(), 0x21);
    EXPECT_EQ(t.G.description(1), "G1");
    // Undo swaps the last memory touched with the undo slot. Memory 1 gets back its old empty
    // content, and the slot now holds the stored gate, so undoing again stores it once more.
    t.G.undo();
    for (int g = 0; g < 5; ++g) EXPECT_EQ(t.G.state(g, 1), 0);
    EXPECT_EQ(t.G.description(1), "");
    EXPECT_EQ(t.G.state(1, kUndoSlot), 1);
    EXPECT_EQ(t.G.description(kUndoSlot), "G1");
    t.G.undo();
    EXPECT_EQ(t.G.state(1, 1), 1);
    EXPECT_EQ(t.G.description(1), "G1");

    t.G.set_normal();
    EXPECT_EQ(t.states(), S({1, 1, 1, 1, 1}));
    t.G.set_energy_gate(250, 800);  // 300, 400, 777
    EXPECT_EQ(t.states(), S({0, 0, 1, 1, 1}));

    // {0,0,1,1,1} And memory 1's {0,1,1,0,0} gives {0,0,1,0,0}, and the descriptions are nested.
    ASSERT_TRUE(t.G.op_and(1));
    EXPECT_EQ(t.states(), S({0, 0, 1, 0, 0}));
    EXPECT_EQ(t.G.description(0), "And(G1,G1)");
    // Undo exchanges: twice restores the And result.
    t.G.undo();
    EXPECT_EQ(t.states(), S({0, 0, 1, 1, 1}));
    t.G.undo();
    EXPECT_EQ(t.states(), S({0, 0, 1, 0, 0}));

    ASSERT_TRUE(t.G.op_or(1));
    // {0,0,1,0,0} Or {0,1,1,0,0} gives {0,1,1,0,0}.
    EXPECT_EQ(t.states(), S({0, 1, 1, 0, 0}));
    EXPECT_EQ(t.G.description(0), "Or(And(G1,G1),G1)");

    // Xor works on whole states and drops the marked bit: a marked-only
    // gamma against a shown one gives shown.
    t.G.toggle_gamma(0);  // 0 -> 2
    EXPECT_EQ(t.G.op(), 0xB0);
    // {2,1,1,0,0} Xor {0,1,1,0,0} gives {2,0,0,0,0}; keeping only bit 1 leaves nothing shown.
    ASSERT_TRUE(t.G.op_xor(1));  // {2,1,1,0,0} ^ {0,1,1,0,0}
    EXPECT_EQ(t.states(), S({0, 0, 0, 0, 0}));
    t.G.undo();
    EXPECT_EQ(t.states(), S({2, 1, 1, 0, 0}));
    // Puts state 1 for gamma 0 into memory 1, so that the next Xor gives 2 ^ 1 = 3, which masked
    // to bit 1 leaves 1.
    t.G.set_state(0, 1, 1);
    ASSERT_TRUE(t.G.op_xor(1));  // {2,1,1,0,0} ^ {1,1,1,0,0} = {3,0,0,..} & 1
    EXPECT_EQ(t.states(), S({1, 0, 0, 0, 0}));

    // Exchange with B, and back by undo.
    ASSERT_TRUE(t.G.exchange(2));
    EXPECT_EQ(t.states(), S({0, 0, 0, 0, 0}));
    EXPECT_EQ(t.G.state(0, 2), 1);
    t.G.undo();
    EXPECT_EQ(t.states(), S({1, 0, 0, 0, 0}));
    EXPECT_EQ(t.G.state(0, 2), 0);

    // Recall A.
    ASSERT_TRUE(t.G.recall(1));
    EXPECT_EQ(t.states(), S({1, 1, 1, 0, 0}));
    EXPECT_EQ(t.G.description(0), "G1");
}

TEST(GatingMemory, UndoOfResetSwapsBackAndChangesTheCode) {
    Gated t(cascade());
    t.G.set_energy_gate(350, 500);
    EXPECT_EQ(t.states(), std::vector<int>({0, 0, 0, 1, 0}));
    // Undo after a reset brings the gated display back, and a second undo returns to everything
    // shown.
    t.G.set_normal();
    t.G.undo();
    EXPECT_EQ(t.G.op(), 0xA0);
    EXPECT_EQ(t.states(), std::vector<int>({0, 0, 0, 1, 0}));
    EXPECT_EQ(t.G.description(0), "G1");
    t.G.undo();
    EXPECT_EQ(t.states(), std::vector<int>({1, 1, 1, 1, 1}));
    EXPECT_EQ(t.G.description(0), "all");
}

TEST(GatingMemory, NoMemoryTouchesNothingAndNewSelectionUndoesNothing) {
    Gated t(cascade());
    t.G.set_energy_gate(150, 350);
    const std::vector<int> before = t.L.gamma_flags;
    // Slot 0, which is the display, negative slots, and slots 5 to 7 are all refused by every
    // memory operation, leaving the flags unchanged.
    for (int ist : {-1, 0, 5, 6, 7}) {
        EXPECT_FALSE(t.G.store(ist));
        EXPECT_FALSE(t.G.recall(ist));
        EXPECT_FALSE(t.G.op_and(ist));
        EXPECT_FALSE(t.G.op_or(ist));
        EXPECT_FALSE(t.G.op_xor(ist));
        EXPECT_FALSE(t.G.exchange(ist));
    }
    EXPECT_EQ(t.L.gamma_flags, before);
    // A new selection: an undo exchanges the display with itself.
    t.G.attach(&t.L);
    EXPECT_EQ(t.G.op(), 0x70);
    t.G.undo();
    EXPECT_EQ(t.L.gamma_flags, before);
}

TEST(GatingMemory, CombinedDescriptionsAreCut) {
    Gated t(cascade());
    // Two 100-character descriptions combined by And are cut to the limit, keeping the start.
    t.G.set_description(0, std::string(100, 'd'));
    t.G.set_description(1, std::string(100, 'a'));
    t.G.op_and(1);
    EXPECT_EQ(t.G.description(0).size(), kDescriptionLimit);
    EXPECT_EQ(t.G.description(0).substr(0, 5), "And(d");
}

TEST(EnergyGate, BoundsAndCentreWidth) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+", "STABLE").level("3000", "1+");
    // All six gammas leave the 3000 level, with indexes in the order listed.
    for (const char* e : {"100.0", "200.0", "497.9", "498.0", "501.9", "502.0"}) d.gamma(e);
    Gated t(d.build());
    auto texts = t.G.gate_texts;
    // Gate 1 from 100 to 200 keeps 100.0 but not 200.0: the low bound is included and the high
    // bound is not.
    texts[0] = {"100", "200"};
    t.G.set_gate(1, texts);
    EXPECT_EQ(t.states(), std::vector<int>({1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(t.G.description(0), "G1");
    t.G.set_normal();
    // The fifth entry is read as a centre and a width: 500 ± 2 keeps 498.0 and 501.9 but not 497.9
    // or 502.0.
    texts[4] = {"500", "2"};
    t.G.set_gate(5, texts);
    EXPECT_EQ(t.states(), std::vector<int>({0, 0, 0, 1, 1, 0}));
    // A second gate narrows the first; the description nests.
    texts[1] = {"0", "500"};
    t.G.set_gate(2, texts);
    EXPECT_EQ(t.states(), std::vector<int>({0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(t.G.description(0), "Gate(G2,G5)");
    EXPECT_EQ(t.G.gate_choice, 2);
    // Fields that are no number keep nothing.
    t.G.set_normal();
    // Text that is not a number selects nothing.
    texts[2] = {"abc", "xyz"};
    t.G.set_gate(3, texts);
    EXPECT_EQ(t.G.selected(), 0);
    // No gate chosen: only the undo slot changes.
    t.G.set_normal();
    // Gate 0 means that no gate is chosen, so the display stays as it was.
    t.G.set_gate(0, texts);
    EXPECT_EQ(t.states(), std::vector<int>(6, 1));
}

TEST(LevelGate, GammasInAndOutOfTheLevel) {
    Gated t(cascade());
    const int l300 = t.level(300);
    // A level gate shows the gammas leaving the level (200, down to 100) and the gammas entering
    // it (300, from 600), and highlights the level.
    t.G.level_gate(l300);
    EXPECT_EQ(t.states(), std::vector<int>({0, 1, 1, 0, 0}));
    EXPECT_EQ(t.G.description(0), "300L");
    EXPECT_TRUE(t.G.highlighted(l300));
    EXPECT_EQ(t.G.op(), 0xC0);
    // Level indexes out of range are ignored and leave the display as it was.
    t.G.level_gate(-1);  // nothing
    t.G.level_gate(t.e->nLevel());
    EXPECT_EQ(t.states(), std::vector<int>({0, 1, 1, 0, 0}));
}

TEST(MarkedList, StopsAfterAHundredCharacters) {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+", "STABLE").level("9000", "1+");
    // Each entry "1000g," takes 6 characters, so once the list passes 100 characters it has
    // overrun by less than one entry. All 40 gammas remain selected.
    for (int k = 0; k < 40; ++k) d.gamma(std::to_string(1000 + k));
    Gated t(d.build());
    for (int g = 0; g < 40; ++g) t.G.toggle_gamma(g);
    t.G.keep_marked();
    const std::string& s = t.G.description(0);
    EXPECT_GT(s.size(), 100u);
    EXPECT_LT(s.size(), 100u + 7);
    EXPECT_EQ(s.substr(0, 12), "1000g,1001g,");
    EXPECT_EQ(t.G.selected(), 40);
    // The undo slot holds what was shown before.
    EXPECT_EQ(t.G.state(0, kUndoSlot), 1);
}

// ---------------------------------------------------------------------------
// Coincidences on the small cascade.

TEST(Coincidence, CascadeTable) {
    struct Case {
        const char* name;
        std::vector<float> gates;
        // Without a mode, one gate gives "Coin" and two gates combine by And.
        std::optional<int> mode;
        double window;
        bool highlight600 = false;
        std::vector<int> expected;  // states of 100, 200, 300, 400, 777
        const char* description;
    };
    // Gate 100 walks up from the 100 level. At 1 ns the 10 ns level at 300 stops the walk, so only
    // 200 is shown. At 100 ns the 300 gamma into that level is shown too, and the 2 us level at
    // 600 stops there. At 1 s the walk reaches 400. Highlighting the 600 level drops the 300 gamma
    // that leaves it. Gate 400 at 100 ns stops at once, because its final level at 600 lives 2 us.
    const std::vector<Case> cases = {
        {"single 1 ns", {100}, {}, 1e-9, false, {2, 1, 0, 0, 0}, "Coin(100g)"},
        {"single 100 ns", {100}, {}, 100e-9, false, {2, 1, 1, 0, 0}, "Coin(100g)"},
        {"single 1 s", {100}, {}, 1, false, {2, 1, 1, 1, 0}, "Coin(100g,1s)"},
        {"isomer highlighted", {100}, {}, 100e-9, true, {2, 1, 0, 0, 0}, "Coin(100g)"},
        {"from above 1 s", {400}, {}, 1, false, {1, 1, 1, 2, 0}, "Coin(400g,1s)"},
        {"from above, isomer below", {400}, {}, 100e-9, false, {0, 0, 0, 2, 0}, "Coin(400g)"},
        {"no final level", {777}, {}, 1, false, {0, 0, 0, 0, 2}, "Coin(777g,1s)"},
        {"And 100 ns", {100, 300}, {}, 100e-9, false, {2, 1, 2, 0, 0}, "AndCoin(100g,300g)"},
        {"And 1 s", {100, 300}, {}, 1, false, {2, 1, 2, 1, 0}, "AndCoin(100g,300g,1s)"},
        {"Or 100 ns", {100, 300}, CoinOr, 100e-9, false, {3, 1, 3, 0, 0}, "OrCoin(100g,300g)"},
        {"And, not coincident", {100, 777}, {}, 1, false, {2, 0, 0, 0, 2}, "AndCoin(100g,777g,1s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gated t(cascade());
        // Confirms that the 777 keV gamma has no final level, so the walk has nothing below it.
        ASSERT_EQ(t.e->gammas()[4].final, -1);
        if (c.highlight600) t.G.toggle_level_highlight(t.level(600));
        for (float e : c.gates) t.G.toggle_gamma(t.gamma(e));
        t.G.calc_coincidence(c.window, c.mode);
        EXPECT_EQ(t.states(), c.expected);
        EXPECT_EQ(t.G.description(0), c.description);
        EXPECT_EQ(t.G.op(), 0x80);
        // Undo brings the gates back.
        t.G.undo();
        for (float e : c.gates) EXPECT_EQ(t.G.state(t.gamma(e)), 3);
    }
}

TEST(Coincidence, AfterAnEnergyGateEveryShownGammaIsAnOrGate) {
    Gated u(cascade());
    // With gammas 100 and 200 shown, the preset turns both into gates combined by Or.
    u.G.set_energy_gate(90, 250);  // 100, 200
    const auto preset = u.G.coincidence_preset();
    EXPECT_EQ(preset.gates, 2);
    EXPECT_EQ(preset.mode, CoinOr);
    // Asking leaves everything as it was (a Cancel of the dialog).
    EXPECT_EQ(u.states(), std::vector<int>({1, 1, 0, 0, 0}));
    EXPECT_EQ(u.G.op(), 0x90);
    u.G.calc_coincidence(100e-9);
    EXPECT_EQ(u.G.coin_mode(), CoinOr);
    // 100: fed by 200 (prompt); 200: 100 below, 300 from the 2 us level above.
    EXPECT_EQ(u.states(), std::vector<int>({3, 3, 1, 0, 0}));
    EXPECT_EQ(u.G.description(0), "OrCoin(100g,200g)");
}

TEST(Coincidence, GammaHoverTextOfAGammaWithNoFinalLevel) {
    Gated t(cascade());
    // An index out of range gives an empty text.
    EXPECT_EQ(gamma_hover_text(*t.e, 4), "777 from [1000 8+] to [unplaced]");
    EXPECT_EQ(gamma_hover_text(*t.e, 0), "100 from [100 2+] to [0 0+]");
    EXPECT_EQ(gamma_hover_text(*t.e, 99), "");
}

// ---------------------------------------------------------------------------
// Real decay schemes. The expected gammas are worked out here from the
// levels and gammas by a fixed-point pass over all gammas.

struct Expected {
    // Gammas in prompt coincidence with gate g for window w: everything
    // above its initial level reached through prompt levels (and the
    // gammas out of long-lived levels into them), everything below its
    // final level through prompt levels.
    static std::set<int> of(const ensdf::Ensdf& e, int g, double w) {
        // Half-lives of all levels are computed once. up holds levels reached going up from the
        // gate's initial level, and down holds levels reached going down from its final level. A
        // seed counts only if the level lives no longer than the window.
        const int n = e.nLevel();
        std::vector<double> T(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            T[static_cast<std::size_t>(i)] = half_life_seconds(e.levels()[static_cast<std::size_t>(i)].T);
        const auto& G = e.gammas();
        std::set<int> shown;
        std::vector<char> up(static_cast<std::size_t>(n), 0), down(static_cast<std::size_t>(n), 0);
        const int a0 = G[static_cast<std::size_t>(g)].initial, b0 = G[static_cast<std::size_t>(g)].final;
        if (a0 >= 0 && a0 < n && T[static_cast<std::size_t>(a0)] <= w) up[static_cast<std::size_t>(a0)] = 1;
        if (b0 >= 0 && b0 < n && T[static_cast<std::size_t>(b0)] <= w) down[static_cast<std::size_t>(b0)] = 1;
        // The passes repeat until one changes nothing. The sets only grow and are bounded, so the
        // loop ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (int k = 0; k < e.nGamma(); ++k) {
                const int a = G[static_cast<std::size_t>(k)].initial, b = G[static_cast<std::size_t>(k)].final;
                // A gamma feeding a level reached going up is shown. Its initial level joins the
                // upward set only if it is prompt, which shows the gammas out of long-lived levels
                // without walking past them.
                if (b >= 0 && b < n && up[static_cast<std::size_t>(b)]) {
                    if (shown.insert(k).second) changed = true;
                    if (T[static_cast<std::size_t>(a)] <= w && !up[static_cast<std::size_t>(a)]) {
                        up[static_cast<std::size_t>(a)] = 1;
                        changed = true;
                    }
                }
                // A gamma leaving a level reached going down is shown. Its final level joins the
                // downward set only if it is prompt.
                if (down[static_cast<std::size_t>(a)]) {
                    if (shown.insert(k).second) changed = true;
                    if (b >= 0 && b < n && T[static_cast<std::size_t>(b)] <= w && !down[static_cast<std::size_t>(b)]) {
                        down[static_cast<std::size_t>(b)] = 1;
                        changed = true;
                    }
                }
            }
        }
        return shown;
    }
};

// Only bit 1 counts, so a gate in state 2 is left out and a gate in state 3 is included.
std::set<int> shown_gammas(const Gated& t) {
    std::set<int> out;
    const auto s = t.states();
    for (std::size_t g = 0; g < s.size(); ++g)
        if (s[g] & 1) out.insert(static_cast<int>(g));
    return out;
}

// Returns null when the data file is not there, so the caller can skip.
std::unique_ptr<Gated> real(const char* file, const char* dsid, const char* nucid = "") {
    auto r = test::load_dataset(file, dsid, nucid);
    if (!r) return nullptr;
    return std::make_unique<Gated>(std::move(r->ensdf));
}

TEST(CoincidenceReal, Cobalt60GammasGateEachOther) {
    auto t = real("ensdf.060", "60CO B- DECAY (1925.28 D)");
    if (!t) GTEST_SKIP() << "ensdf.060 not available";
    for (auto [gate, partner] : {std::pair{1173.2f, 1332.5f}, std::pair{1332.5f, 1173.2f}}) {
        SCOPED_TRACE(gate);
        // Resetting before each gate keeps the first run's result out of the second.
        t->G.set_normal();
        const int g = t->gamma(gate), p = t->gamma(partner);
        t->G.toggle_gamma(g);
        t->G.calc_coincidence(100e-9);
        EXPECT_EQ(t->G.state(g), 2);
        EXPECT_EQ(t->G.state(p), 1);
        EXPECT_EQ(shown_gammas(*t), Expected::of(*t->e, g, 100e-9));
    }
}

TEST(CoincidenceReal, Europium152TwoPlusGate) {
    auto t = real("ensdf.152", "152EU EC DECAY (13.517 Y)");
    if (!t) GTEST_SKIP() << "ensdf.152 not available";
    const int g = t->gamma(121.78f);
    // The gate is the gamma from the 122 keV level to the ground state, which is level 0.
    const int l122 = t->e->gammas()[static_cast<std::size_t>(g)].initial;
    ASSERT_EQ(t->e->gammas()[static_cast<std::size_t>(g)].final, 0);
    t->G.toggle_gamma(g);
    t->G.calc_coincidence(100e-9);
    const std::set<int> shown = shown_gammas(*t);
    EXPECT_EQ(shown, Expected::of(*t->e, g, 100e-9));
    // Every gamma feeding the 122-keV level is there, the 244.7 keV one
    // (4+ to 2+) among them.
    int feeding = 0;
    for (int k = 0; k < t->e->nGamma(); ++k)
        if (t->e->gammas()[static_cast<std::size_t>(k)].final == l122) {
            ++feeding;
            EXPECT_TRUE(shown.count(k)) << t->e->gammas()[static_cast<std::size_t>(k)].E;
        }
    EXPECT_GT(feeding, 5);
    EXPECT_TRUE(shown.count(t->gamma(244.70f)));
    // State 2 means the gate was not found in coincidence with any other gate.
    EXPECT_EQ(t->G.state(g), 2);  // the gate is in coincidence with no other gate

    // Or of two gates: the union of their walks.
    const int g2 = t->gamma(964.06f);
    // At 1 ps and at 100 ns alike, the Or result must equal the union of the two single-gate
    // walks.
    for (double w : {1e-12, 100e-9}) {
        t->G.set_normal();
        t->G.toggle_gamma(g);
        t->G.toggle_gamma(g2);
        t->G.calc_coincidence(w, CoinOr);
        std::set<int> both = Expected::of(*t->e, g, w);
        for (int k : Expected::of(*t->e, g2, w)) both.insert(k);
        EXPECT_EQ(shown_gammas(*t), both) << w;
    }
}

TEST(CoincidenceReal, Dysprosium156GroundBandAndTheTwoPlusIsomer) {
    auto t = real("ensdf.156", "ADOPTED LEVELS, GAMMAS", "156DY");
    if (!t) GTEST_SKIP() << "ensdf.156 not available";
    // The in-band transitions of the ground band, bottom up.
    const ensdf::Ensdf& e = *t->e;
    std::vector<int> band, inband;
    // These are the ground-band levels from 0+ upward. Each step must have exactly one gamma to
    // the level below.
    for (float E : {0.f, 137.77f, 404.19f, 770.44f, 1215.61f, 1725.02f, 2285.88f, 2887.82f, 3523.3f})
        band.push_back(t->level(E));
    for (std::size_t k = 1; k < band.size(); ++k)
        for (int g = 0; g < e.nGamma(); ++g)
            if (e.gammas()[static_cast<std::size_t>(g)].initial == band[k] &&
                e.gammas()[static_cast<std::size_t>(g)].final == band[k - 1])
                inband.push_back(g);
    ASSERT_EQ(inband.size(), band.size() - 1);
    const int gate = inband[3];  // 8+ to 6+
    // 100 ps: the 2+ level (0.823 ns) stops the walk down; 1 ns does not.
    for (double w : {100e-12, 1e-9}) {
        SCOPED_TRACE(w);
        t->G.set_normal();
        t->G.toggle_gamma(gate);
        t->G.calc_coincidence(w, CoinAnd);
        const std::set<int> shown = shown_gammas(*t);
        EXPECT_EQ(shown, Expected::of(e, gate, w));
        for (std::size_t k = 0; k < inband.size(); ++k) {
            if (static_cast<int>(k) == 3) continue;
            // Index 0 is the 2+ to 0+ gamma. It leaves the 2+ level, which lives 0.823 ns, so it
            // appears only when the window is at least 1 ns.
            const bool expect = k > 0 || w >= 1e-9;
            EXPECT_EQ(shown.count(inband[k]) == 1, expect) << e.gammas()[static_cast<std::size_t>(inband[k])].E;
        }
    }
}

// ---------------------------------------------------------------------------
// Every data set of the distribution (a sample under the sanitizers): an
// all-energy gate and the walk in both modes end, each level is entered at
// most once per direction and gate, and nothing reads out of bounds.

constexpr int kFileStride = kestrova::test::kSanitized ? 25 : 1;

TEST(CoincidenceReal, WholeDistributionWalks) {
    const auto dir = test::distribution_file("");
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "the distribution is not available";
    int sets = 0;
    // The files are named ensdf.001 to ensdf.300. Missing ones are skipped, and under the
    // sanitizers only every 25th file is tried.
    for (int f = 1; f <= 300; f += kFileStride) {
        char name[32];
        std::snprintf(name, sizeof name, "ensdf.%03d", f);
        const auto path = test::distribution_file(name);
        if (!std::filesystem::exists(path)) continue;
        std::string text, error;
        ASSERT_TRUE(ensdf::read_file(path.string(), text, error)) << error;
        const auto index = ensdf::scan_datasets(text);
        for (std::size_t i = 0; i < index.size(); ++i) {
            auto e = ensdf::parse_dataset(text, index, i, true, nullptr);
            // Data sets that fail to parse or have no gammas are skipped.
            if (!e || e->nGamma() == 0) continue;
            ++sets;
            Gated t(std::move(e));
            for (int mode : {CoinAnd, CoinOr}) {
                t.G.set_normal();
                // A gate covering every energy shows all gammas, which then serve as the gates of
                // the walk.
                t.G.set_energy_gate(-1e9f, 1e9f);
                t.G.calc_coincidence(1.0, mode);
                // The number of times any single level was entered must not exceed the number of
                // levels, and every state must stay within 0 to 3.
                ASSERT_LE(t.G.most_levels_entered(), t.e->nLevel()) << name << " " << t.e->dsid();
                for (const int s : t.states()) ASSERT_TRUE(s >= 0 && s <= 3);
            }
        }
    }
    // At least one data set must have run, so the test cannot pass on an empty directory.
    EXPECT_GT(sets, 0);
}

}  // namespace
}  // namespace kestrova::levelscheme
