#pragma once
// Gamma gating in the level mode: the Display memory (slot 0) that the
// drawing shows, the storage memories A-D (slots 1-4), the undo slot (5) and
// a scratch slot (6), the operations between them, the energy gate, the
// gate of one level, the marking of clicked gammas and the coincidence walk
// through the cascades of the scheme with its time window.
//
// The states live in the layout's flag words so the drawing reads them
// directly: gamma bits 2s, 2s + 1 hold the 2-bit state of slot s (bit 0 of
// a state: shown, bit 1: marked), bit 14 the gamma's eligibility, bit 16
// the accumulator of a coincidence calculation; level bits 2 and 3 are the
// walk's visit marks, and each slot has one highlight bit per level.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "levelscheme/layout.hpp"

namespace kestrova::levelscheme {

inline constexpr int kSlots = 7;
inline constexpr int kDisplaySlot = 0;
inline constexpr int kUndoSlot = 5;
inline constexpr int kScratchSlot = 6;

inline constexpr int kGammaShownBit = 0x1;
inline constexpr int kGammaMarkedBit = 0x2;
inline constexpr int kGammaEligible = 0x4000;
inline constexpr int kGammaAccumulator = 0x10000;
inline constexpr int kLevelVisitedDown = 0x4;
inline constexpr int kLevelVisitedUp = 0x8;
inline constexpr int kLevelVisited = kLevelVisitedDown | kLevelVisitedUp;
// Highlight bit of each slot in the level flag word.
inline constexpr std::array<int, kSlots> kSlotHighlight{0x10, 0x20, 0x40, 0x80, 0x100, 0x8000, 0x4000};

// Codes of the last operation (the low four bits hold the memory where
// the operation has one).
enum OpCode : int {
    OpReset = 0x10,
    OpStore = 0x20,
    OpRecall = 0x30,
    OpAnd = 0x40,
    OpOr = 0x50,
    OpXor = 0x60,
    OpExchange = 0x70,
    OpCoincidence = 0x80,
    OpEnergyGate = 0x90,
    OpUndoReset = 0xA0,
    OpGammaClick = 0xB0,
    OpLevelGate = 0xC0,
};

// Coincidence modes.
enum CoinMode : int { CoinOr = 0, CoinAnd = 1, CoinSingle = 2 };

// Longest description of a combined memory.
inline constexpr std::size_t kDescriptionLimit = 119;

// Half-life of a level in seconds from its half-life text: "STABLE" 1e30,
// no digit 0, else the first number and its unit (a width in eV, keV or MeV
// is turned into a half-life); a number without a unit counts as 0.
double half_life_seconds(std::string_view T);

// Units of the coincidence dialog and their factors to seconds.
inline constexpr std::array<std::string_view, 10> kTimeUnits{"fs", "ps", "ns", "us", "ms", "s", "H", "D", "M", "Y"};
double time_unit_factor(int unit);  // 0 for an index out of range
// "100ns", "1.5 us", "2 s": a number and one of the units; none when not.
std::optional<double> parse_time_window(std::string_view text);

// The description of a coincidence result: mode word, gate list and, for
// windows of a microsecond or more, the window.
std::string coincidence_description(std::string_view mode_word, std::string_view gates, double delT);

// One energy gate of the dialog: G1-G4 are min/max, G5-G8 centre and width.
struct GateTexts {
    std::string a, b;
};

// Energy ranges "LO:HI[,LO:HI...]" in keV (LO < HI); none when malformed.
std::optional<std::vector<std::pair<float, float>>> parse_energy_ranges(std::string_view text);

class Gating;

// A scripted sequence of the dialogs' operations: each range is an energy
// gate on the whole display, the ranges' results are joined by Or through
// memory A, and with a coincidence mode the coincidence command follows
// with every gamma in the ranges as a gate.
struct GateScript {
    std::vector<std::pair<float, float>> ranges;
    std::optional<int> coin;  // CoinAnd or CoinOr: run the coincidence command
    double window = 100e-9;
};
void run_gate_script(Gating& G, const GateScript& script);

class Gating {
public:
    Gating();

    // The layout whose flags the operations change; its data set and flags
    // must be set. Resets the descriptions and the last operation, as a new
    // data set or selection does.
    void attach(SchemeLayout* layout);
    SchemeLayout* layout() const { return L_; }

    // ---- Slot primitives ----
    int state(int gamma, int slot = kDisplaySlot) const;
    void set_state(int gamma, int slot, int s);
    bool highlighted(int level, int slot = kDisplaySlot) const;
    void copy_slot(int src, int dst);
    void exchange_slots(int a, int b);
    int mark_selected_gammas();
    void select_gamma(float lo, float hi);
    void update_display_description();
    std::string marked_list() const;

    // ---- Operations; the storage ones act on memory `ist` (1-4) and do
    // nothing, returning false, without one. ----
    void set_normal();
    bool store(int ist);
    bool recall(int ist);
    bool op_and(int ist);
    bool op_or(int ist);
    bool op_xor(int ist);
    bool exchange(int ist);
    void undo();
    // Energy gate g (1-8; 0 none) with the dialog's sixteen texts.
    void set_gate(int g, const std::array<GateTexts, 8>& texts);
    // Gate [lo, hi) in keV, as gate G1.
    void set_energy_gate(float lo, float hi);
    // The gate of one level: its gammas, in and out.
    void level_gate(int level);
    // The mark of one gamma toggled (a click).
    void toggle_gamma(int gamma);
    // Keep the marked gammas (a double click after a gamma click).
    void keep_marked();
    void toggle_level_highlight(int level);

    // ---- Coincidences ----
    // The number of gates and the mode the dialog is preset to, without
    // changing anything: a Cancel of the dialog leaves everything as it was.
    struct CoinPreset {
        int gates = 0;
        int mode = CoinAnd;
    };
    CoinPreset coincidence_preset() const;
    // The dialog's OK: window delT in seconds, And/Or chosen (none: the
    // preset). Marks the gates (every shown gamma when none is marked),
    // walks and writes the description.
    void calc_coincidence(double delT, std::optional<int> and_or = std::nullopt);

    // ---- State ----
    const std::string& description(int slot) const { return desc_[static_cast<std::size_t>(slot)]; }
    void set_description(int slot, std::string text);
    int op() const { return op_; }
    // Eligible gammas shown or marked in the Display memory.
    int selected() const;
    int coin_mode() const { return coin_mode_; }
    void set_coin_mode(int m) { coin_mode_ = m; }
    double window() const { return delT_; }
    std::vector<int> display_states() const;
    // The most levels one walk of the last calculation entered in one
    // direction (each level is entered at most once).
    int most_levels_entered() const { return most_entered_; }

    // Dialog state kept for the life of the view.
    std::array<GateTexts, 8> gate_texts;
    int gate_choice = 0;
    std::string time_text = "100.0";
    int time_unit = 2;

private:
    std::size_t ng() const;
    std::size_t nl() const;
    int& gflag(std::size_t g);
    void clear_highlights();
    void clear_visits();
    void finish();  // visits cleared, gamma positions again
    void walk_up(int level);
    void walk_down(int level);
    void ensure_half_lives();

    SchemeLayout* L_ = nullptr;
    std::array<std::string, kSlots> desc_;
    int op_ = OpExchange;
    int coin_mode_ = CoinAnd;
    double delT_ = 100e-9;
    std::vector<double> half_life_;  // per level
    const ensdf::Ensdf* half_life_ds_ = nullptr;
    std::vector<int> stack_;
    int entered_up_ = 0, entered_down_ = 0, most_entered_ = 0;
};

}  // namespace kestrova::levelscheme
