/*
 * Implements the gating of a level scheme on the layout's flag words. Free helpers read half-life
 * texts, time windows and energy ranges, and format coincidence descriptions. Gating reads and
 * writes the 2-bit per-slot gamma states and the per-slot level highlight bits. Most operations
 * record a code in op_, copy the Display slot into the undo slot before changing it, rewrite
 * desc_[0] and end with finish(), so undo() can reverse them by a swap. calc_coincidence picks the
 * gates, then walk_up and walk_down follow cascades whose levels live no longer than the window,
 * using half-lives cached per data set. Every operation needs attach() first and does nothing
 * without a layout.
 */
#include "levelscheme/gating.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrova::levelscheme {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// ASCII only; any other byte is returned unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Truncates to kDescriptionLimit bytes, so a 150-character combined description keeps its first
// 119.
std::string cut(std::string s) {
    if (s.size() > kDescriptionLimit) s.resize(kDescriptionLimit);
    return s;
}

// A number at the start of `s` (after blanks) as "%f" reads it; 0 when none.
float scan_float(const std::string& s) {
    const char* p = s.c_str();
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    // strtof leaves end at p when no number starts the text; overflow to infinity is also read as
    // 0.
    return end == p || !std::isfinite(v) ? 0.0f : v;
}

}  // namespace

// "STABLE" anywhere in the text wins, even after a number.
double half_life_seconds(std::string_view T) {
    if (T.find("STABLE") != std::string_view::npos) return 1e30;
    std::size_t i = 0;
    while (i < T.size() && !is_digit(T[i])) ++i;
    if (i == T.size()) return 0;
    // Steps back over a leading point so ".5 MS" reads as 0.5 rather than 5.
    if (i > 0 && T[i - 1] == '.') --i;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(T.data() + i, T.data() + T.size(), v);
    // A number that from_chars cannot read, such as one out of double range, counts as 0.
    if (ec != std::errc()) return 0;
    std::size_t j = static_cast<std::size_t>(ptr - T.data());
    while (j < T.size() && (T[j] == ' ' || T[j] == '\t')) ++j;
    if (j == T.size()) return 0;
    // The first non-blank after the number picks the unit, and the next character tells "MS",
    // "MEV" and minutes apart. "2 US" gives 2e-6 and "3 S" falls to the default and stays 3.
    const char u = upper(T[j]);
    const char next = j + 1 < T.size() ? upper(T[j + 1]) : ' ';
    // Width units are turned into a half-life by dividing a constant by the width, e.g. "5 KEV"
    // gives 4.562e-19 / 5. A zero or negative width counts as 1e30, like a stable level.
    auto width = [&](double k) { return v > 0 ? k / v : 1e30; };
    switch (u) {
    case 'A': return v * 1e-18;
    case 'F': return v * 1e-15;
    case 'P': return v * 1e-12;
    case 'N': return v * 1e-9;
    case 'U': return v * 1e-6;
    case 'M':
        if (next == 'S') return v * 1e-3;
        if (next == 'E') return width(4.562e-22);
        return v * 60;
    case 'H': return v * 3600;
    case 'D': return v * 86400;
    // A year here is 365 days.
    case 'Y': return v * 3.1536e7;
    case 'E': return width(4.562e-16);
    case 'K': return width(4.562e-19);
    default: return v;
    }
}

// Indexed in the order of kTimeUnits, so index 8 ("M") is minutes (60) and index 6 ("H") hours.
double time_unit_factor(int unit) {
    static constexpr std::array<double, 10> f{1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1, 3600, 86400, 60, 3.1536e7};
    return unit >= 0 && unit < 10 ? f[static_cast<std::size_t>(unit)] : 0;
}

// "100ns" gives 100 * 1e-9 = 1e-7. Only leading blanks are skipped, and from_chars takes no '+'. A
// negative number, an empty unit or a unit in the wrong case ("NS") gives none.
std::optional<double> parse_time_window(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
    if (ec != std::errc() || !std::isfinite(v) || v < 0) return std::nullopt;
    std::string_view unit = text.substr(static_cast<std::size_t>(ptr - text.data()));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    while (!unit.empty() && unit.back() == ' ') unit.remove_suffix(1);
    for (std::size_t k = 0; k < kTimeUnits.size(); ++k)
        if (unit == kTimeUnits[k]) return v * time_unit_factor(static_cast<int>(k));
    return std::nullopt;
}

std::string coincidence_description(std::string_view mode_word, std::string_view gates, double delT) {
    const double t = delT <= 1e-19 ? 1e-19 : delT;
    // Groups the window by thousands. 1e-7: log10 is -7, +15 is 8, and 8 / 3 = 2, so no window is
    // printed. 1.5e-6: 9.18 truncates to 9, k = 3, microseconds. 10 s: 16 / 3 = 5, seconds. 1000
    // s: k = 6, "long". The clamp at 1e-19 keeps log10 finite for zero or negative input.
    const int k = static_cast<int>(std::trunc(std::log10(t) + 15)) / 3;
    const std::string m(mode_word), g(gates);
    std::string out;
    char b[64];
    if (k <= 2) {
        out = m + "(" + g + ")";
    } else if (k <= 5) {
        static constexpr double div[] = {1e-6, 1e-3, 1};
        static constexpr const char* unit[] = {"us", "ms", "s"};
        const double v = delT / div[k - 3];
        std::snprintf(b, sizeof b, "%4.1f", v);
        // For values under 100 the fourth character of "%4.1f" is the tenths digit. 2.0 prints "
        // 2.0", so "2us" is written; 1.5 prints " 1.5", so "1.5us" is written.
        if (b[3] == '0')
            std::snprintf(b, sizeof b, "%d%s", static_cast<int>(std::trunc(v + 0.5)), unit[k - 3]);
        else
            std::snprintf(b, sizeof b, "%.1f%s", v, unit[k - 3]);
        out = m + "(" + g + "," + b + ")";
    } else {
        out = m + "(" + g + ",long)";
    }
    return cut(std::move(out));
}

// "100:200, 300.5:310" gives (100,200),(300.5,310). Blanks around each number and one leading '+'
// are allowed, but each side must be a whole finite number. An empty text, an empty item from a
// trailing comma, a missing colon or LO >= HI makes the whole text fail.
std::optional<std::vector<std::pair<float, float>>> parse_energy_ranges(std::string_view text) {
    std::vector<std::pair<float, float>> out;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        auto number = [](std::string_view s) -> std::optional<float> {
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            if (!s.empty() && s.front() == '+') s.remove_prefix(1);
            float v = 0;
            const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
            return v;
        };
        const auto lo = number(item.substr(0, colon)), hi = number(item.substr(colon + 1));
        if (!lo || !hi || !(*lo < *hi)) return std::nullopt;
        out.emplace_back(*lo, *hi);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

// The first range gates the display as it stands. Each later one first stores the display in
// memory A (overwriting it), resets to every eligible gamma, gates, and then Ors A back in, so the
// display ends as the union of the ranges. With no ranges only the coincidence runs, and it takes
// the shown gammas as gates when none is marked.
void run_gate_script(Gating& G, const GateScript& script) {
    for (std::size_t k = 0; k < script.ranges.size(); ++k) {
        if (k > 0) {
            G.store(1);
            G.set_normal();
        }
        G.set_energy_gate(script.ranges[k].first, script.ranges[k].second);
        if (k > 0) G.op_or(1);
    }
    if (script.coin) G.calc_coincidence(script.window, *script.coin);
}

// ---------------------------------------------------------------------------

Gating::Gating() {
    // G1-G4 start as min 0 and max 10000. G5-G8 start with centre and width 0.
    gate_texts = {GateTexts{"0.00", "10000.00"},
                  {"0.00", "10000.00"},
                  {"0.00", "10000.00"},
                  {"0.00", "10000.00"},
                  {"0.00", "0.00"},
                  {"0.00", "0.00"},
                  {"0.00", "0.00"},
                  {"0.00", "0.00"}};
    // "all" marks an ungated display; set_gate tests for this exact word.
    desc_[0] = "all";
}

// The op code becomes OpExchange with memory 0, which undo() treats as nothing to reverse.
// Clearing the half-life cache forces a reread for the new data set.
void Gating::attach(SchemeLayout* layout) {
    L_ = layout;
    for (auto& d : desc_) d.clear();
    desc_[0] = "all";
    op_ = OpExchange;
    half_life_ds_ = nullptr;
    half_life_.clear();
}

std::size_t Gating::ng() const {
    if (!L_ || !L_->ds) return 0;
    // The smaller of the flag vector and the data set count, so an index below it is valid in
    // both.
    return std::min(L_->gamma_flags.size(), static_cast<std::size_t>(L_->ds->nGamma()));
}

std::size_t Gating::nl() const {
    if (!L_ || !L_->ds) return 0;
    return std::min(L_->level_flags.size(), static_cast<std::size_t>(L_->ds->nLevel()));
}

// Unchecked; callers pass an index below ng().
int& Gating::gflag(std::size_t g) { return L_->gamma_flags[g]; }

int Gating::state(int gamma, int slot) const {
    if (gamma < 0 || static_cast<std::size_t>(gamma) >= ng() || slot < 0 || slot >= kSlots) return 0;
    // Slot s sits in bits 2s and 2s+1. Slot 2 reads bits 4-5, so a flag 0x30 gives 3. Slot 6 ends
    // at bit 13, just below kGammaEligible. An index out of range reads as 0.
    return (L_->gamma_flags[static_cast<std::size_t>(gamma)] >> (2 * slot)) & 3;
}

void Gating::set_state(int gamma, int slot, int s) {
    if (gamma < 0 || static_cast<std::size_t>(gamma) >= ng() || slot < 0 || slot >= kSlots) return;
    int& f = gflag(static_cast<std::size_t>(gamma));
    // Only the two bits of this slot change, and s is masked to 0-3.
    f = (f & ~(3 << (2 * slot))) | ((s & 3) << (2 * slot));
}

bool Gating::highlighted(int level, int slot) const {
    if (level < 0 || static_cast<std::size_t>(level) >= nl() || slot < 0 || slot >= kSlots) return false;
    return (L_->level_flags[static_cast<std::size_t>(level)] & kSlotHighlight[static_cast<std::size_t>(slot)]) != 0;
}

void Gating::set_description(int slot, std::string text) {
    if (slot >= 0 && slot < kSlots) desc_[static_cast<std::size_t>(slot)] = std::move(text);
}

// Copies all three parts of a slot: the description, the level highlight bits and each gamma's
// state.
void Gating::copy_slot(int src, int dst) {
    if (src < 0 || src >= kSlots || dst < 0 || dst >= kSlots || src == dst) return;
    desc_[static_cast<std::size_t>(dst)] = desc_[static_cast<std::size_t>(src)];
    const int hs = kSlotHighlight[static_cast<std::size_t>(src)], hd = kSlotHighlight[static_cast<std::size_t>(dst)];
    for (std::size_t i = 0; i < nl(); ++i) {
        int& f = L_->level_flags[i];
        f = (f & hs) ? (f | hd) : (f & ~hd);
    }
    for (std::size_t g = 0; g < ng(); ++g) set_state(static_cast<int>(g), dst, state(static_cast<int>(g), src));
}

// Swaps the same three parts. Applying it twice restores both slots, which is how undo() reverses
// operations.
void Gating::exchange_slots(int a, int b) {
    if (a < 0 || a >= kSlots || b < 0 || b >= kSlots || a == b) return;
    std::swap(desc_[static_cast<std::size_t>(a)], desc_[static_cast<std::size_t>(b)]);
    const int ha = kSlotHighlight[static_cast<std::size_t>(a)], hb = kSlotHighlight[static_cast<std::size_t>(b)];
    for (std::size_t i = 0; i < nl(); ++i) {
        int& f = L_->level_flags[i];
        const bool la = f & ha, lb = f & hb;
        f = (f & ~(ha | hb)) | (lb ? ha : 0) | (la ? hb : 0);
    }
    for (std::size_t g = 0; g < ng(); ++g) {
        const int sa = state(static_cast<int>(g), a), sb = state(static_cast<int>(g), b);
        set_state(static_cast<int>(g), a, sb);
        set_state(static_cast<int>(g), b, sa);
    }
}

// Each shown gamma becomes marked-only (state 2) and every other gamma 0, so a state of 3 gives 2
// and a marked but unshown 2 gives 0. Returns the number now marked.
int Gating::mark_selected_gammas() {
    int n = 0;
    for (std::size_t g = 0; g < ng(); ++g) {
        const int s = state(static_cast<int>(g), 0);
        set_state(static_cast<int>(g), 0, (s & kGammaShownBit) ? 2 : 0);
        if (s & kGammaShownBit) ++n;
    }
    return n;
}

// Keeps the shown gammas whose energy is in [lo, hi) as state 1; marks are dropped.
void Gating::select_gamma(float lo, float hi) {
    for (std::size_t g = 0; g < ng(); ++g) {
        const float e = L_->ds->gammas()[g].energy;
        const bool keep = (state(static_cast<int>(g), 0) & kGammaShownBit) && lo <= e && e < hi;
        set_state(static_cast<int>(g), 0, keep ? 1 : 0);
    }
}

// Truncated energies with "g", e.g. "511g,1274g". No entry is added once the text exceeds 100
// characters, so it can end one entry past that.
std::string Gating::marked_list() const {
    std::string out;
    for (std::size_t g = 0; g < ng(); ++g) {
        if (!(state(static_cast<int>(g), 0) & kGammaMarkedBit)) continue;
        if (out.size() > 100) break;
        char b[32];
        std::snprintf(b, sizeof b, "%dg", static_cast<int>(L_->ds->gammas()[g].energy));
        if (!out.empty()) out += ',';
        out += b;
    }
    return out;
}

void Gating::update_display_description() { desc_[0] = marked_list(); }

void Gating::clear_visits() {
    for (std::size_t i = 0; i < nl(); ++i) L_->level_flags[i] &= ~kLevelVisited;
}

void Gating::clear_highlights() {
    // Also clears the visit marks, so callers need no separate clear_visits.
    for (std::size_t i = 0; i < nl(); ++i) L_->level_flags[i] &= ~(kLevelVisited | kSlotHighlight[0]);
}

void Gating::finish() {
    clear_visits();
    if (L_) L_->reset_ix();
}

// ---------------------------------------------------------------------------
// Operations.

void Gating::set_normal() {
    if (!L_) return;
    // Saves the old display in the undo slot, then shows every eligible gamma as state 1 and drops
    // all marks and highlights.
    op_ = OpReset;
    copy_slot(0, kUndoSlot);
    for (std::size_t g = 0; g < ng(); ++g) {
        const bool eligible = L_->gamma_flags[g] & kGammaEligible;
        set_state(static_cast<int>(g), 0, eligible ? 1 : 0);
    }
    clear_highlights();
    desc_[0] = "all";
    finish();
}

bool Gating::store(int ist) {
    if (!L_ || ist < 1 || ist > 4) return false;
    // Memory ist is saved in the undo slot before it is overwritten, so undo swaps it back. The
    // Display slot itself is not changed.
    op_ = OpStore + ist;
    copy_slot(ist, kUndoSlot);
    copy_slot(0, ist);
    return true;
}

bool Gating::recall(int ist) {
    if (!L_ || ist < 1 || ist > 4) return false;
    op_ = OpRecall + ist;
    copy_slot(0, kUndoSlot);
    copy_slot(ist, 0);
    finish();
    return true;
}

bool Gating::op_and(int ist) {
    if (!L_ || ist < 1 || ist > 4) return false;
    op_ = OpAnd + ist;
    copy_slot(0, kUndoSlot);
    for (std::size_t g = 0; g < ng(); ++g)
        set_state(static_cast<int>(g), 0, state(static_cast<int>(g), 0) & state(static_cast<int>(g), ist));
    clear_highlights();
    desc_[0] = cut("And(" + desc_[0] + "," + desc_[static_cast<std::size_t>(ist)] + ")");
    finish();
    return true;
}

bool Gating::op_or(int ist) {
    if (!L_ || ist < 1 || ist > 4) return false;
    op_ = OpOr + ist;
    copy_slot(0, kUndoSlot);
    for (std::size_t g = 0; g < ng(); ++g)
        set_state(static_cast<int>(g), 0, state(static_cast<int>(g), 0) | state(static_cast<int>(g), ist));
    clear_highlights();
    desc_[0] = cut("Or(" + desc_[0] + "," + desc_[static_cast<std::size_t>(ist)] + ")");
    finish();
    return true;
}

bool Gating::op_xor(int ist) {
    if (!L_ || ist < 1 || ist > 4) return false;
    op_ = OpXor + ist;
    copy_slot(0, kUndoSlot);
    for (std::size_t g = 0; g < ng(); ++g)
        set_state(static_cast<int>(g), 0, (state(static_cast<int>(g), 0) ^ state(static_cast<int>(g), ist)) & 1);
    clear_highlights();
    desc_[0] = cut("Xor(" + desc_[0] + "," + desc_[static_cast<std::size_t>(ist)] + ")");
    finish();
    return true;
}

bool Gating::exchange(int ist) {
    if (!L_ || ist < 1 || ist > 4) return false;
    op_ = OpExchange + ist;
    // Nothing goes to the undo slot; undo repeats the swap instead.
    exchange_slots(0, ist);
    finish();
    return true;
}

void Gating::undo() {
    if (!L_) return;
    // The high nibble is the operation and the low nibble its memory.
    const int c = op_ & 0xF0, k = op_ & 0x0F;
    if (op_ == OpReset) {
        // A reset undone becomes OpUndoReset, which falls to the last branch, so a second undo
        // swaps the reset back in.
        op_ = OpUndoReset;
        exchange_slots(kUndoSlot, 0);
    } else if (c == OpStore) {
        // Puts memory k's old contents back from the undo slot.
        if (k != kUndoSlot) exchange_slots(kUndoSlot, k);
    } else if (c == OpExchange) {
        // k is 0 after attach(), which leaves nothing to swap.
        if (k != 0) exchange_slots(k, 0);
    } else {
        // Recall, the logic operations, the gates and coincidences all saved the display in the
        // undo slot, and a repeated undo alternates between the two states.
        exchange_slots(kUndoSlot, 0);
    }
    finish();
}

void Gating::set_gate(int g, const std::array<GateTexts, 8>& texts) {
    if (!L_) return;
    op_ = OpEnergyGate;
    copy_slot(0, kUndoSlot);
    // The texts are kept even for no gate (g of 0 or out of range), which returns before any
    // selection or finish().
    gate_choice = g >= 1 && g <= 8 ? g : 0;
    gate_texts = texts;
    if (gate_choice == 0) return;
    const GateTexts& t = gate_texts[static_cast<std::size_t>(gate_choice - 1)];
    float lo = scan_float(t.a), hi = scan_float(t.b);
    // G5-G8 hold centre and width. G5 with "1332" and "2" selects [1330, 1334).
    if (gate_choice >= 5) {
        const float c = lo, w = hi;
        lo = c - w;
        hi = c + w;
    }
    select_gamma(lo, hi);
    char b[16];
    std::snprintf(b, sizeof b, "G%d", gate_choice);
    // "G3" on an ungated display, otherwise "Gate(G3,previous)" cut to the limit.
    desc_[0] = desc_[0] == "all" ? std::string(b) : cut("Gate(" + std::string(b) + "," + desc_[0] + ")");
    finish();
}

void Gating::set_energy_gate(float lo, float hi) {
    std::array<GateTexts, 8> t = gate_texts;
    char a[64], b[64];
    // The bounds pass through two-decimal text, so 100.004 is gated as 100.00. The other seven
    // gates keep their texts.
    std::snprintf(a, sizeof a, "%.2f", static_cast<double>(lo));
    std::snprintf(b, sizeof b, "%.2f", static_cast<double>(hi));
    t[0] = {a, b};
    set_gate(1, t);
}

void Gating::level_gate(int level) {
    if (!L_ || level < 0 || static_cast<std::size_t>(level) >= nl()) return;
    op_ = OpLevelGate;
    copy_slot(0, kUndoSlot);
    // Leaves only this level highlighted in the Display slot.
    clear_highlights();
    L_->level_flags[static_cast<std::size_t>(level)] |= kSlotHighlight[0];
    const auto& gammas = L_->ds->gammas();
    for (std::size_t g = 0; g < ng(); ++g) {
        // Keeps every eligible gamma that starts or ends on the level, e.g. "1332L" for a level at
        // 1332.x keV.
        const bool keep =
            (L_->gamma_flags[g] & kGammaEligible) && (gammas[g].initial == level || gammas[g].final == level);
        set_state(static_cast<int>(g), 0, keep ? 1 : 0);
    }
    char b[32];
    std::snprintf(b, sizeof b, "%dL", static_cast<int>(L_->ds->levels()[static_cast<std::size_t>(level)].energy));
    desc_[0] = b;
    // Only reset_ix is needed here, because clear_highlights already cleared the visits.
    L_->reset_ix();
}

void Gating::toggle_gamma(int gamma) {
    if (!L_ || gamma < 0 || static_cast<std::size_t>(gamma) >= ng()) return;
    op_ = OpGammaClick;
    // Flips only the mark; the shown bit and the undo slot are left as they are.
    set_state(gamma, 0, state(gamma, 0) ^ kGammaMarkedBit);
    clear_visits();
}

void Gating::toggle_level_highlight(int level) {
    if (!L_ || level < 0 || static_cast<std::size_t>(level) >= nl()) return;
    // Changes no op code and no undo state.
    L_->level_flags[static_cast<std::size_t>(level)] ^= kSlotHighlight[0];
}

void Gating::keep_marked() {
    if (!L_) return;
    for (std::size_t g = 0; g < ng(); ++g)
        set_state(static_cast<int>(g), kUndoSlot, (state(static_cast<int>(g), 0) & kGammaShownBit) ? 1 : 0);
    // Taken before the loop below, because that loop clears the marks that marked_list reads.
    const std::string list = marked_list();
    for (std::size_t g = 0; g < ng(); ++g) {
        const bool keep = (L_->gamma_flags[g] & kGammaEligible) && (state(static_cast<int>(g), 0) & kGammaMarkedBit);
        set_state(static_cast<int>(g), 0, keep ? 1 : 0);
    }
    desc_[0] = list;
    L_->reset_ix();
}

// ---------------------------------------------------------------------------
// Coincidences.

Gating::CoinPreset Gating::coincidence_preset() const {
    // Applies calc_coincidence's choice without writing anything. With no marks the shown gammas
    // count as gates, and Or is preset only after an energy gate; otherwise the last mode stays.
    // One mark gives Single, more give And.
    CoinPreset p;
    p.mode = coin_mode_;
    int marked = 0, shown = 0;
    for (std::size_t g = 0; g < ng(); ++g) {
        const int s = state(static_cast<int>(g), 0);
        if (s & kGammaMarkedBit) ++marked;
        if (s & kGammaShownBit) ++shown;
    }
    if (marked == 0) {
        p.gates = shown;
        if (op_ == OpEnergyGate) p.mode = CoinOr;
    } else {
        p.gates = marked;
        p.mode = marked == 1 ? CoinSingle : CoinAnd;
    }
    return p;
}

void Gating::ensure_half_lives() {
    // Cached per data-set pointer and level count. It dereferences L_, so it is only reached after
    // calc_coincidence's check.
    if (half_life_ds_ == L_->ds && half_life_.size() == nl()) return;
    half_life_.resize(nl());
    for (std::size_t i = 0; i < nl(); ++i) half_life_[i] = half_life_seconds(L_->ds->levels()[i].T);
    half_life_ds_ = L_->ds;
}

// Depth-first on stack_, going up through the gammas that feed each level. gamma_order is sorted
// by final level, so the scan starts at the level's first_feeding and stops at the first gamma
// ending elsewhere.
void Gating::walk_up(int level) {
    const auto& gammas = L_->ds->gammas();
    const auto& order = L_->ds->gamma_order();
    const auto& levels = L_->ds->levels();
    const int n = static_cast<int>(nl());
    stack_.clear();
    stack_.push_back(level);
    L_->level_flags[static_cast<std::size_t>(level)] |= kLevelVisitedUp;
    ++entered_up_;
    while (!stack_.empty()) {
        const int lv = stack_.back();
        stack_.pop_back();
        // The gammas ending on lv, in the order by final level.
        for (std::size_t p = static_cast<std::size_t>(std::max(levels[static_cast<std::size_t>(lv)].first_feeding, 0));
             p < order.size(); ++p) {
            const std::size_t f = static_cast<std::size_t>(order[p]);
            if (f >= ng()) continue;
            if (gammas[f].final != lv) break;
            const int a = gammas[f].initial;
            if (a < 0 || a >= n) continue;
            // A parent living no longer than the window is entered, once. A longer-lived parent's
            // gamma is still shown, unless that level is highlighted in the Display slot, but the
            // walk stops there.
            if (half_life_[static_cast<std::size_t>(a)] <= delT_) {
                gflag(f) |= kGammaShownBit;
                int& af = L_->level_flags[static_cast<std::size_t>(a)];
                if (!(af & kLevelVisitedUp)) {
                    af |= kLevelVisitedUp;
                    ++entered_up_;
                    stack_.push_back(a);
                }
            } else if (!(L_->level_flags[static_cast<std::size_t>(a)] & kSlotHighlight[0])) {
                gflag(f) |= kGammaShownBit;
            }
        }
    }
}

// Depth-first downwards over the layout's range of gammas leaving each level. Each of these gammas
// is shown, and a final level is entered only when its half-life is within the window. The start
// level counts as entered.
void Gating::walk_down(int level) {
    const auto& gammas = L_->ds->gammas();
    const int n = static_cast<int>(nl());
    stack_.clear();
    stack_.push_back(level);
    L_->level_flags[static_cast<std::size_t>(level)] |= kLevelVisitedDown;
    ++entered_down_;
    while (!stack_.empty()) {
        const int lv = stack_.back();
        stack_.pop_back();
        const int end = std::min(L_->end_gamma(lv), static_cast<int>(ng()));
        for (int g = L_->first_gamma(lv); g < end; ++g) {
            gflag(static_cast<std::size_t>(g)) |= kGammaShownBit;
            const int b = gammas[static_cast<std::size_t>(g)].final;
            // A gamma with no final level ends the walk here.
            if (b < 0 || b >= n) continue;
            int& bf = L_->level_flags[static_cast<std::size_t>(b)];
            if (half_life_[static_cast<std::size_t>(b)] <= delT_ && !(bf & kLevelVisitedDown)) {
                bf |= kLevelVisitedDown;
                ++entered_down_;
                stack_.push_back(b);
            }
        }
    }
}

void Gating::calc_coincidence(double delT, std::optional<int> and_or) {
    if (!L_ || !L_->ds) return;
    // Gates: the marked gammas, else every shown one.
    int gates = 0;
    for (std::size_t g = 0; g < ng(); ++g)
        if (state(static_cast<int>(g), 0) & kGammaMarkedBit) ++gates;
    if (gates == 0) {
        // With nothing marked, the shown gammas become the gates: they are marked and their shown
        // bit is cleared.
        gates = mark_selected_gammas();
        if (op_ == OpEnergyGate) coin_mode_ = CoinOr;
    } else {
        coin_mode_ = gates == 1 ? CoinSingle : CoinAnd;
    }
    // Only And or Or can be forced; Single comes from having one gate.
    if (and_or && (*and_or == CoinAnd || *and_or == CoinOr)) coin_mode_ = *and_or;
    delT_ = delT;

    op_ = OpCoincidence;
    // Taken after the marking, so undo returns the display with its gates marked.
    copy_slot(0, kUndoSlot);
    update_display_description();
    const bool and_mode = coin_mode_ == CoinAnd;
    most_entered_ = 0;
    // And starts with every accumulator set and Or with every one clear: the neutral values for
    // intersection and union.
    for (std::size_t g = 0; g < ng(); ++g) {
        if (and_mode)
            gflag(g) |= kGammaAccumulator;
        else
            gflag(g) &= ~kGammaAccumulator;
    }
    ensure_half_lives();
    const int n = static_cast<int>(nl());
    const auto& gammas = L_->ds->gammas();
    // Or: the union of the gates' walks. A level walked for an earlier gate
    // has everything beyond it in the union already, so the visit marks are
    // kept from gate to gate and each level is walked at most once per
    // direction in all. And: each gate's walk on its own, intersected.
    clear_visits();
    entered_up_ = entered_down_ = 0;
    // From here the shown bit collects walk results, while the marked bits keep naming the gates.
    for (std::size_t k = 0; k < ng(); ++k) gflag(k) &= ~kGammaShownBit;
    for (std::size_t g = 0; g < ng(); ++g) {
        if (!(state(static_cast<int>(g), 0) & kGammaMarkedBit)) continue;
        // In And mode a gate already dropped from the accumulator was not in coincidence with the
        // earlier gates. For gates A and B, if A's walk never shows B the result is empty, so
        // everything is cleared and the loop stops.
        if (and_mode && !(gflag(g) & kGammaAccumulator)) {
            for (std::size_t k = 0; k < ng(); ++k) gflag(k) &= ~kGammaAccumulator;
            break;
        }
        if (and_mode) {
            clear_visits();
            entered_up_ = entered_down_ = 0;
            for (std::size_t k = 0; k < ng(); ++k) gflag(k) &= ~kGammaShownBit;
        }
        const int a = gammas[g].initial;
        if (a >= 0 && a < n && half_life_[static_cast<std::size_t>(a)] <= delT_ &&
            !(L_->level_flags[static_cast<std::size_t>(a)] & kLevelVisitedUp))
            walk_up(a);
        const int b = gammas[g].final;
        if (b >= 0 && b < n && half_life_[static_cast<std::size_t>(b)] <= delT_ &&
            !(L_->level_flags[static_cast<std::size_t>(b)] & kLevelVisitedDown))
            walk_down(b);
        // In Or mode the counters are not reset between gates, so this is the running total.
        most_entered_ = std::max({most_entered_, entered_up_, entered_down_});
        if (and_mode)
            for (std::size_t k = 0; k < ng(); ++k)
                if (!(gflag(k) & kGammaShownBit)) gflag(k) &= ~kGammaAccumulator;
    }
    if (!and_mode)
        for (std::size_t k = 0; k < ng(); ++k)
            if (gflag(k) & kGammaShownBit) gflag(k) |= kGammaAccumulator;
    // The result: shown = accumulator; gates keep their mark.
    for (std::size_t g = 0; g < ng(); ++g) {
        int& f = gflag(g);
        if (!(f & kGammaEligible)) continue;
        // Ineligible gammas keep their old shown bit.
        f = (f & ~kGammaShownBit) | ((f & kGammaAccumulator) ? kGammaShownBit : 0);
    }
    // A single gate is "Coin" in any mode. Gates "511g,1274g" with And and a window of 2e-6 give
    // "AndCoin(511g,1274g,2us)".
    const char* word = gates == 1 ? "Coin" : coin_mode_ == CoinAnd ? "AndCoin" : "OrCoin";
    desc_[0] = coincidence_description(word, desc_[0], delT_);
    finish();
}

// With no layout ng() is 0, so this returns 0 without touching L_.
int Gating::selected() const {
    int n = 0;
    for (std::size_t g = 0; g < ng(); ++g)
        if ((L_->gamma_flags[g] & kGammaEligible) && (L_->gamma_flags[g] & kGammaStateMask)) ++n;
    return n;
}

// The Display-slot state of each gamma, indexed like the data set's gammas.
std::vector<int> Gating::display_states() const {
    std::vector<int> out(ng());
    for (std::size_t g = 0; g < ng(); ++g) out[g] = state(static_cast<int>(g), 0);
    return out;
}

}  // namespace kestrova::levelscheme
