/*
 * Turns a loaded data set into the model behind the level, gamma, beta, alpha and EC tables: which
 * columns exist and are chosen, which records form rows, the marked-up text of each cell, the
 * comment panes, the sort order and the text and CSV exports. select() and set_selection()
 * recompute the available column bits and call build(), which runs panes, columns, rows and cells
 * in that order, because column headers and cell markers use the footnote symbols the panes assign
 * and cells are indexed by the rows just built. Rows are record indices, and order_ holds the
 * display order as row indices, so sorting never moves cells. Markers and links inside cells are
 * short escape sequences carrying a three-digit hexadecimal handle into links_, which add_link
 * fills as cells need them. Exports walk order_ and read the raw record fields, taking only the
 * marker symbols from the built cells.
 */
#include "table/table_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include "ensdf/card.hpp"
#include "ensdf/comments.hpp"
#include "ensdf/quantities.hpp"
#include "ensdf/values.hpp"

namespace kestrova::table {

using namespace kestrova::ensdf;

namespace {

// Indexed by the integer value of a Mode (mode_info, mode_of_command), so the entries must stay in
// Mode order; the code reads .rtype, .command and .title_format from them, and the text of the
// title format before %s becomes the table title.
const ModeInfo kModes[kModeCount] = {
    {"LevelTable", 'L', 137, "&Level", "Levels for %s", "Level Table", 128},
    {"GammaTable", 'G', 138, "&Gamma", "Gammas for %s", "Gamma Table", 129},
    {"BetaTable", 'B', 177, "&Beta", "Betas for %s", "Beta Table", 131},
    {"AlphaTable", 'A', 176, "&Alpha", "Alphas for %s", "Alpha Table", 130},
    {"ECTable", 'E', 175, "&EC", "Electron Captures for %s", "EC Table", 132},
};

// Sort keys 1..20 with their menu command and label; the key numbers are the cases of sort()'s
// key_of and of key_sorts_largest_first, and sort() ignores any key not listed here.
const SortCommand kSortCommands[] = {
    {1, 180, "By level Energy"},
    {2, 181, "By gamma Energy"},
    {3, 196, "By beta-decay Energy"},
    {4, 182, "By JPi"},
    {5, 185, "By JPi(i)"},
    {6, 186, "By JPi(f)"},
    {7, 183, "By RI"},
    {8, 206, "By alpha intensity"},
    {9, 198, "By beta intensity"},
    {10, 207, "By EC intensity"},
    {11, 197, "By total intensity"},
    {12, 184, "By T"},
    {13, 208, "By S-factor"},
    {14, 203, "By L-transfer"},
    {15, 179, "By Band"},
    {16, 205, "By total conversion coef."},
    {17, 199, "By Logft"},
    {18, 200, "By Hindrance factor"},
    {19, 204, "By Multipolarity"},
    {20, 201, "By Mixing Ratio"},
};

// One possible column of a mode: bit must be set in selected_ for the column to appear, unc_bit
// decides whether its cells carry the uncertainty, quantity is matched against comment quantities
// for header and cell markers, header is marked-up caption text and key is its sort key, 0 for a
// column that cannot be sorted.
struct ColumnDef {
    ColumnKind kind;
    std::uint32_t bit, unc_bit;
    int quantity;
    const char* header;
    int key;
};

// The Comments column closes every mode's list; its cells are filled by build_comment_cells, not
// by build_cells.
const ColumnDef kComments{ColumnKind::Comments, bits::Comment, 0, kQ_Comments, "Comments", 0};

// Columns of a mode in display order, before they are filtered by the selected bits. One bit can
// mean different things per mode: bits::S is the S-factor for levels, the multipolarity for gammas
// and the log ft for beta and EC, while alpha's hindrance factor takes bits::L as value and
// bits::Band as uncertainty, matching uncertainty_bit.
std::vector<ColumnDef> column_defs(Mode m) {
    using K = ColumnKind;
    // Level energy as the gamma and decay tables show it; the level table's own energy column
    // matches kQ_E instead of kQ_EL.
    const ColumnDef el{K::LevelE, bits::E, bits::dE, kQ_EL, "E{-level}", 1};
    const ColumnDef j{K::J, bits::JPI, 0, kQ_J, "J|p", 4};
    const ColumnDef t{K::T, bits::T, bits::dT, kQ_T, "T{-1/2}", 12};
    const ColumnDef logft{K::LOGFT, bits::S, bits::dS, kQ_LOGFT, "Log {Ift}", 17};
    switch (m) {
    case Mode::Level:
        // The level table's Gammas column lists the selected gammas of each level and has sort key
        // 0.
        return {{K::LevelE, bits::E, bits::dE, kQ_E, "E{-level}", 1},
                {K::Gammas, bits::Eg, bits::dEg, kQ_EG, "E{-|g}", 0},
                j,
                t,
                {K::L, bits::L, 0, kQ_L, "L", 14},
                {K::S, bits::S, bits::dS, kQ_S, "S", 13},
                {K::Band, bits::Band, 0, kQ_BAND, "Band", 15},
                {K::Xref, bits::Xref, 0, kQ_XREF, "Xreferences", 0},
                kComments};
    // Gamma rows put the gamma energy first; JPII and JPIF read the spin-parities of the initial
    // and the final level.
    case Mode::Gamma:
        return {{K::EG, bits::Eg, bits::dEg, kQ_EG, "E{-|g}", 2},
                el,
                {K::JPII, bits::JPI, 0, kQ_JPII, "J|p{-i}", 5},
                {K::JPIF, bits::JPIF, 0, kQ_JPIF, "J|p{-f}", 6},
                {K::M, bits::S, 0, kQ_M, "Mult", 19},
                {K::MR, bits::MR, bits::dMR, kQ_MR, "|d", 20},
                {K::RI, bits::RI, bits::dRI, kQ_RI, "I{-|g}", 7},
                {K::TI, bits::Itot, bits::dItot, kQ_TI, "I(|g+ce)", 11},
                t,
                {K::CC, bits::CC, bits::dCC, kQ_CC, "|a", 16},
                kComments};
    // Beta, alpha and EC tables all use ColumnKind::ED for the decay energy and differ only in its
    // caption.
    case Mode::Beta:
        return {{K::ED, bits::Eg, bits::dEg, kQ_ED, "E|b{+-}", 3}, el,    j,        t,
                {K::IB, bits::Ib, bits::dIb, kQ_IB, "I|b{+-}", 9}, logft, kComments};
    case Mode::Alpha:
        return {{K::ED, bits::Eg, bits::dEg, kQ_ED, "E|a", 3},
                el,
                j,
                t,
                {K::IA, bits::Ia, bits::dIa, kQ_IA, "I{-|a}", 8},
                {K::HF, bits::L, bits::Band, kQ_HF, "HF", 18},
                kComments};
    // The EC table uses bits::Ib for its IB column and bits::Ia for its IE column, so one bit pair
    // serves a different column per mode.
    case Mode::EC:
        return {{K::ED, bits::Eg, bits::dEg, kQ_ED, "E|e", 3},
                el,
                j,
                t,
                {K::IB, bits::Ib, bits::dIb, kQ_IB, "I|b{++}", 9},
                {K::IE, bits::Ia, bits::dIa, kQ_IE, "I|e", 10},
                {K::TI, bits::Itot, bits::dItot, kQ_TI, "I(|e+|b{++})", 11},
                logft,
                kComments};
    }
    // Not reached for a valid Mode; an empty list gives a table without columns.
    return {};
}

// A numeric field counts as present when it starts with a digit (after a
// sign when `signed_ok`) or with "." and a digit.
bool numeric_present(std::string_view s, bool signed_ok = false) {
    // Examples: " 12" and ".5" count; "-3" counts only with signed_ok; "." and "?" do not, so such
    // a field sorts as missing rather than as zero.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (signed_ok && i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i < s.size() && s[i] == '.') ++i;
    return i < s.size() && is_digit(s[i]);
}

// The last value_markup argument is always false for table cells.
std::string value_cell(std::string_view v, std::string_view dv, bool unc) { return value_markup(v, dv, unc, false); }

// A text without its trailing blanks and line ends.
std::string rtrimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// Line feeds of a comment as forced breaks of marked-up text.
std::string with_breaks(std::string s) {
    // Each line feed becomes the two characters backslash and n, so the search resumes two
    // characters on, just past the inserted pair, and never rescans it.
    for (std::size_t i = 0; (i = s.find('\n', i)) != std::string::npos; i += 2) s.replace(i, 1, "\\n");
    return s;
}

// Padded with blanks, not zeros (%3x): handle 5 gives "  5" and 0x2a gives " 2a"; the mask keeps
// every handle to three characters, which the fixed length of each marker depends on.
std::string hex3(int key) {
    char b[8];
    std::snprintf(b, sizeof b, "%3x", static_cast<unsigned>(key & 0xfff));
    return b;
}

// Export text of a value and its uncertainty, built by export_cell.
std::string joined(std::string_view v, std::string_view u, bool with_unc) { return export_cell(v, u, with_unc); }

// Spin-parity key with direction d.
int spin_key(std::string_view J, int d) {
    // Ascending order (d > 0) looks at the first spin of J, descending at the last. Only the spin
    // part is multiplied by d, so parity groups keep their order in both directions while spins
    // inside a group reverse: with parity(J) = p and a spin of 5/2, d = 1 gives p*1000 + 5 and d =
    // -1 gives p*1000 - 5. A doubled spin of 5001 or more becomes 5000.
    const double j = d > 0 ? first_spin(J) : last_spin(J);
    const double twoj = 2 * j;
    if (twoj >= 5001) return 5000;
    return parity(J) * 1000 + d * static_cast<int>(std::lround(twoj));
}

// Value of the first run of digits in s, with found telling whether there was one; accumulation
// stops once the value reaches 100000. "3,4" gives 3; "" gives 0 with found false.
int first_integer(std::string_view s, bool& found) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (is_digit(s[i])) {
            int v = 0;
            while (i < s.size() && is_digit(s[i]) && v < 100000) v = v * 10 + (s[i++] - '0');
            found = true;
            return v;
        }
    found = false;
    return 0;
}

}  // namespace

// Indexed directly by the mode's integer value, so the caller must pass a valid Mode.
const ModeInfo& mode_info(Mode m) { return kModes[static_cast<int>(m)]; }

std::string_view mode_name(Mode m) {
    // Names in Mode order; mode_from_name is the inverse and needs an exact match.
    static const std::string_view names[kModeCount] = {"levels", "gammas", "betas", "alphas", "ec"};
    return names[static_cast<int>(m)];
}

bool mode_from_name(std::string_view name, Mode& m) {
    for (int i = 0; i < kModeCount; ++i)
        if (mode_name(static_cast<Mode>(i)) == name) {
            m = static_cast<Mode>(i);
            return true;
        }
    return false;
}

// Symbols for footnotes without a number, in the order they are assigned. count leaves out the
// terminating zero of the string; the double modulo wraps a negative n too, so n = count gives the
// first symbol again and n = -1 the last.
char footnote_symbol(int n) {
    static const char seq[] = "\x86\x87\xa7#@&abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr int count = sizeof seq - 1;
    // After the last symbol the sequence starts again.
    return seq[((n % count) + count) % count];
}

// Linear search; nullptr marks a key that sort() and sort_by_value() refuse.
const SortCommand* sort_command(int key) {
    for (const auto& s : kSortCommands)
        if (s.key == key) return &s;
    return nullptr;
}

// Keys whose plus direction puts the largest value first: relative intensity, EC intensity, total
// intensity, half-life and hindrance factor. sort() does this by multiplying those values by -f.
bool key_sorts_largest_first(int key) { return key == 7 || key == 10 || key == 11 || key == 12 || key == 18; }

// Sort key of a menu command, or 0 when the command sorts nothing.
int sort_key_of_command(int command) {
    for (const auto& s : kSortCommands)
        if (s.command == command) return s.key;
    return 0;
}

// Mode index of a mode command, or -1 when it is none.
int mode_of_command(int command) {
    for (int m = 0; m < kModeCount; ++m)
        if (kModes[m].command == command) return m;
    return -1;
}

// Command ids sorted ascending, whatever the order of the table.
std::vector<int> sort_command_ids() {
    std::vector<int> out;
    for (const auto& s : kSortCommands) out.push_back(s.command);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> mode_command_ids() {
    std::vector<int> out;
    for (int m = 0; m < kModeCount; ++m) out.push_back(kModes[m].command);
    std::sort(out.begin(), out.end());
    return out;
}

// Check boxes of the column chooser for mode m: energy and its uncertainty first, then the mode's
// own fields, then Comment, and Xref only for levels. Each box flips its bit through
// toggle_column_bit; one bit shows under mode-specific names, e.g. bits::S is "Mult." for gammas
// and "Logft" for beta and EC.
std::vector<ColumnCheckBox> column_check_boxes(Mode m) {
    std::vector<ColumnCheckBox> out = {{bits::E, "E", 108}, {bits::dE, "dE", 109}};
    switch (m) {
    case Mode::Level:
        out.insert(out.end(), {{bits::Eg, "Eg", 110},
                               {bits::dEg, "dEg", 111},
                               {bits::T, "T", 117},
                               {bits::dT, "dT", 118},
                               {bits::JPI, "JPI", 114},
                               {bits::L, "L", 133},
                               {bits::Band, "BandFlag", 132},
                               {bits::S, "S", 134},
                               {bits::dS, "dS", 135}});
        break;
    case Mode::Gamma:
        out.insert(out.end(), {{bits::Eg, "Eg", 110},
                               {bits::dEg, "dEg", 111},
                               {bits::T, "T", 117},
                               {bits::dT, "dT", 118},
                               {bits::JPI, "JPI(I)", 115},
                               {bits::JPIF, "JPI(F)", 116},
                               {bits::S, "Mult.", 129},
                               {bits::MR, "MR", 130},
                               {bits::dMR, "dMR", 131},
                               {bits::RI, "RI", 119},
                               {bits::dRI, "dRI", 120},
                               {bits::Itot, "Itot", 127},
                               {bits::dItot, "dItot", 128},
                               {bits::CC, "CC", 136},
                               {bits::dCC, "dCC", 137}});
        break;
    case Mode::Beta:
        out.insert(out.end(), {{bits::Eg, "Eb", 112},
                               {bits::dEg, "dEb", 113},
                               {bits::T, "T", 117},
                               {bits::dT, "dT", 118},
                               {bits::JPI, "JPI", 114},
                               {bits::Ib, "Ib", 123},
                               {bits::dIb, "dIb", 124},
                               {bits::S, "Logft", 138},
                               {bits::dS, "dft", 139}});
        break;
    case Mode::Alpha:
        out.insert(out.end(), {{bits::Eg, "Ea", 112},
                               {bits::dEg, "dEa", 113},
                               {bits::T, "T", 117},
                               {bits::dT, "dT", 118},
                               {bits::JPI, "JPI", 114},
                               {bits::Ia, "Ia", 121},
                               {bits::dIa, "dIa", 122},
                               {bits::L, "HF", 140},
                               {bits::Band, "dHF", 141}});
        break;
    case Mode::EC:
        out.insert(out.end(), {{bits::Eg, "Eec", 112},
                               {bits::dEg, "dEec", 113},
                               {bits::T, "T", 117},
                               {bits::dT, "dT", 118},
                               {bits::JPI, "JPI", 114},
                               {bits::Ia, "Ie", 125},
                               {bits::dIa, "dIe", 126},
                               {bits::Ib, "Ib", 123},
                               {bits::dIb, "dIb", 124},
                               {bits::Itot, "Itot", 127},
                               {bits::dItot, "dItot", 128},
                               {bits::S, "Logft", 138},
                               {bits::dS, "dft", 139}});
        break;
    }
    out.push_back({bits::Comment, "Comment", 106});
    if (m == Mode::Level) out.push_back({bits::Xref, "Xref", 107});
    return out;
}

// Uncertainty bit of a value bit, or 0 when the value has none. For the listed values the
// uncertainty is the next bit up, so each of those pairs must be adjacent in bits.
std::uint32_t uncertainty_bit(Mode m, std::uint32_t value_bit) {
    switch (value_bit) {
    case bits::E:
    case bits::Eg:
    case bits::T:
    case bits::Ia:
    case bits::Ib:
    case bits::S:
    case bits::MR:
    case bits::RI:
    case bits::Itot:
    case bits::CC: return value_bit << 1;
    // In the alpha table the L bit is the hindrance factor and the band
    // bit its uncertainty; elsewhere they are two columns of their own.
    case bits::L: return m == Mode::Alpha ? bits::Band : 0;
    default: return 0;
    }
}

// New selection after a click on `bit`. Turning a selected bit off also clears its uncertainty;
// turning an available bit on also selects the value whose uncertainty it is, so an uncertainty
// never shows without its value. In the alpha table, switching on bits::Band (dHF) also sets
// bits::L (HF), and switching bits::L off clears both. An unavailable bit is never switched on.
std::uint32_t toggle_column_bit(Mode m, std::uint32_t selected, std::uint32_t available, std::uint32_t bit) {
    std::uint32_t value = 0;  // the value whose uncertainty `bit` is
    // Finds the value bit whose uncertainty `bit` is, scanning single bits below bits::Comment;
    // stays 0 when `bit` is itself a value.
    for (std::uint32_t v = 1; v != 0 && v < bits::Comment; v <<= 1)
        if (uncertainty_bit(m, v) == bit) value = v;
    const std::uint32_t unc = uncertainty_bit(m, bit);
    if (selected & bit) {
        selected &= ~bit;
        selected &= ~unc;
        return selected;
    }
    if (!(available & bit)) return selected;
    selected |= bit;
    if (value && (available & value)) selected |= value;
    return selected;
}

// ---------------------------------------------------------------------------

TableModel::TableModel(const Ensdf* data, const LevelSelection* selection, bool restricting)
    : data_(data), selection_(selection), restricting_(restricting) {
    // A model with data always starts on the level table.
    if (data_) select(Mode::Level);
}

// Decays alone do not count as data here.
bool TableModel::has_data() const { return data_ && (data_->nLevel() > 0 || data_->nGamma() > 0); }

// Levels and gammas are always offered; each decay table needs the data set's decay_type to match
// (2 for beta, 1 for alpha, 3 for EC, as coded here) and at least one decay.
bool TableModel::mode_available(Mode m) const {
    if (!data_) return false;
    switch (m) {
    case Mode::Level:
    case Mode::Gamma: return true;
    case Mode::Beta: return data_->decay_type() == 2 && data_->nDecay() > 0;
    case Mode::Alpha: return data_->decay_type() == 1 && data_->nDecay() > 0;
    case Mode::EC: return data_->decay_type() == 3 && data_->nDecay() > 0;
    }
    return false;
}

// Bit 0 of a level's mark selects it. No selection, or a mark array too short for the level,
// counts as selected; an index out of range, including -1 for no level, never is.
bool TableModel::level_selected(int level) const {
    if (level < 0 || level >= data_->nLevel()) return false;
    if (!selection_ || selection_->level_marks.size() <= static_cast<std::size_t>(level)) return true;
    return (selection_->level_marks[static_cast<std::size_t>(level)] & 1) != 0;
}

// Shown accepts bit 0 or bit 1 of the mark, so a level can be shown without being selected; gamma
// rows test their initial level with this.
bool TableModel::level_shown(int level) const {
    if (level < 0 || level >= data_->nLevel()) return false;
    if (!selection_ || selection_->level_marks.size() <= static_cast<std::size_t>(level)) return true;
    return (selection_->level_marks[static_cast<std::size_t>(level)] & 3) != 0;
}

// Selected unless the selection holds a mark with bit 0 clear for this gamma; without a selection
// every gamma is selected.
bool TableModel::gamma_selected(int gamma) const {
    if (!selection_ || selection_->gamma_marks.size() <= static_cast<std::size_t>(gamma)) return true;
    return (selection_->gamma_marks[static_cast<std::size_t>(gamma)] & 1) != 0;
}

// Bits of the columns that have something to show in mode m, over the records the selection lets
// through; E and dE are always available. A value bit is set together with its uncertainty bit
// when the value is present, without checking the uncertainty field itself.
std::uint32_t TableModel::CheckEmptyFields(Mode m) const {
    if (!data_) return 0;
    std::uint32_t mask = bits::E | bits::dE;
    const char rtype = mode_info(m).rtype;
    const auto& levels = data_->levels();
    const auto& gammas = data_->gammas();
    // J and T of a decay's level; a decay whose level is not selected adds nothing.
    auto add_level_jt = [&](int l) {
        if (!level_selected(l)) return;  // no level (-1) has neither
        const Level& lv = levels[static_cast<std::size_t>(l)];
        if (!lv.J.empty()) mask |= bits::JPI;
        if (!lv.T.empty()) mask |= bits::T | bits::dT;
    };
    switch (m) {
    case Mode::Level: {
        bool gammas_found = false;
        for (int l = 0; l < data_->nLevel(); ++l) {
            if (!level_shown(l)) continue;
            const Level& lv = levels[static_cast<std::size_t>(l)];
            // The gamma scan stops for good after the first selected gamma, since the Eg bits
            // cannot be set twice; a level's gammas run from its first_gamma up to the next level
            // entry's first_gamma.
            if (!gammas_found) {
                const int end = levels[static_cast<std::size_t>(l) + 1].first_gamma;
                for (int g = lv.first_gamma; g < end; ++g)
                    if (gamma_selected(g)) {
                        mask |= bits::Eg | bits::dEg;
                        gammas_found = true;
                        break;
                    }
            }
            if (!lv.J.empty()) mask |= bits::JPI;
            if (!lv.T.empty()) mask |= bits::T | bits::dT;
            if (!lv.L.empty()) mask |= bits::L;
            if (!lv.S.empty()) mask |= bits::S | bits::dS;
            if (lv.flag != ' ') mask |= bits::Band;
            if (lv.has_xref) mask |= bits::Xref;
        }
        break;
    }
    case Mode::Gamma:
        for (int g = 0; g < data_->nGamma(); ++g) {
            if (!gamma_selected(g)) continue;
            const Gamma& gm = gammas[static_cast<std::size_t>(g)];
            if (!gm.E.empty()) mask |= bits::Eg | bits::dEg;
            // A gamma under a level shows that level whatever became of
            // its final level.
            if (const int initial = gamma_initial(g); initial >= 0) {
                const Level& il = levels[static_cast<std::size_t>(initial)];
                if (!il.J.empty()) mask |= bits::JPI;
                if (!il.T.empty()) mask |= bits::T | bits::dT;
            }
            // The final level's J counts only when the final index lands on a real level.
            if (gm.final >= 0 && gm.final < data_->nLevel() && !levels[static_cast<std::size_t>(gm.final)].J.empty())
                mask |= bits::JPIF;
            if (!gm.M.empty()) mask |= bits::S;
            if (!gm.MR.empty()) mask |= bits::MR | bits::dMR;
            if (!gm.RI.empty()) mask |= bits::RI | bits::dRI;
            if (!gm.TI.empty()) mask |= bits::Itot | bits::dItot;
            if (!gm.CC.empty()) mask |= bits::CC | bits::dCC;
        }
        break;
    case Mode::Beta:
    case Mode::Alpha:
    case Mode::EC:
        // Decay tables read every decay, not only the rows build_rows keeps, except for J and T,
        // which follow the level's selection.
        for (const Decay& d : data_->decays()) {
            if (!d.E.empty()) mask |= bits::Eg | bits::dEg;
            if (m == Mode::Beta || m == Mode::EC) {
                if (!d.IB.empty()) mask |= bits::Ib | bits::dIb;
                if (!d.LOGFT.empty()) mask |= bits::S | bits::dS;
            }
            if (m == Mode::Alpha) {
                // Alpha intensities are stored in the IB field but shown under the Ia bits.
                if (!d.IB.empty()) mask |= bits::Ia | bits::dIa;
                // In the alpha table the hindrance factor takes bits::L and its uncertainty
                // bits::Band.
                if (!d.HF.empty()) mask |= bits::L | bits::Band;
            }
            if (m == Mode::EC) {
                if (!d.IE.empty()) mask |= bits::Ia | bits::dIa;
                if (!d.TI.empty()) mask |= bits::Itot | bits::dItot;
            }
            add_level_jt(d.level);
        }
        break;
    }
    // Only a comment of this mode's type attached to a record (indx other than -1) makes the
    // Comments column available; data-set comments go to the panes instead.
    for (const auto& c : data_->comments())
        if (c->rtype == rtype && c->indx != -1) {
            mask |= bits::Comment;
            break;
        }
    return mask;
}

// An unavailable decay mode falls back to the level table; the wanted selection is cut to the bits
// that have content, then everything is rebuilt and sorted from the default key.
void TableModel::select(Mode m, std::uint32_t selected) {
    if (!data_) return;
    if (!mode_available(m)) m = Mode::Level;
    mode_ = m;
    available_ = CheckEmptyFields(m);
    selected_ = selected & available_;
    build();
}

// A new selection changes which records are rows and which fields have content, so the column
// choice is reset to every available bit before rebuilding; without data only the pointer and flag
// are stored.
void TableModel::set_selection(const LevelSelection* selection, bool restricting) {
    selection_ = selection;
    restricting_ = restricting;
    if (!data_) return;
    available_ = CheckEmptyFields(mode_);
    selected_ = available_;
    build();
}

// The title is the format up to %s followed by the data set id, cut to 120 characters: "Gammas for
// %s" and id X give "Gammas for X". Links are cleared because every handle in the old cells refers
// to them.
void TableModel::build() {
    const std::string& ds = data_->dsid();
    const std::string_view fmt = mode_info(mode_).title_format;
    title_.clear();
    title_ += fmt.substr(0, fmt.find("%s"));
    title_ += ds;
    if (title_.size() > 120) title_.resize(120);
    links_.clear();
    link_of_comment_.assign(static_cast<std::size_t>(data_->nComm()), -1);
    // build_panes assigns the footnote symbols that build_columns puts in headers and build_cells
    // in cell markers, and build_cells indexes by the rows build_rows has just made, so this order
    // is required.
    build_panes();
    build_columns();
    build_rows();
    build_cells();
    // reset_order sets sort_key_ to 0, so this sort starts ascending on gamma energy in the gamma
    // table and on level energy elsewhere.
    reset_order();
    sort(mode_ == Mode::Gamma ? 2 : 1);
}

// Identity order of the rows; clearing the key makes the next sort() start with +key.
void TableModel::reset_order() {
    order_.resize(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    sort_key_ = 0;
}

// Handle of a link, created on first use. Comment links are found through link_of_comment_ at
// once; other groups are searched linearly, so one band or cross-reference keeps one handle. Once
// 0xfff links exist every new request returns 0xfff, which link() rejects as past the end, so that
// marker reads as an unknown comment.
int TableModel::add_link(int group, int index) {
    if (group == Link::Comment && index >= 0 && static_cast<std::size_t>(index) < link_of_comment_.size() &&
        link_of_comment_[static_cast<std::size_t>(index)] >= 0)
        return link_of_comment_[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; group != Link::Comment && i < links_.size(); ++i)
        if (links_[i].group == group && links_[i].index == index) return static_cast<int>(i);
    // Keys have three hexadecimal digits; 0xfff stays the unknown key.
    if (links_.size() >= 0xfff) return 0xfff;
    links_.push_back({group, index});
    const int handle = static_cast<int>(links_.size()) - 1;
    // Only comment links are remembered per comment index; an index of -1 or beyond the data is
    // linked but not cached.
    if (group == Link::Comment && index >= 0 && static_cast<std::size_t>(index) < link_of_comment_.size())
        link_of_comment_[static_cast<std::size_t>(index)] = handle;
    return handle;
}

// nullptr for a negative key or a handle past the last link, including the overflow handle 0xfff.
const Link* TableModel::link(int key) const {
    if (key < 0 || static_cast<std::size_t>(key) >= links_.size()) return nullptr;
    return &links_[static_cast<std::size_t>(key)];
}

// Text a link stands for: the comment text without trailing blanks, a band's title or the id of
// the cross-referenced data set. Out-of-range indices, including -1 for an unmatched
// cross-reference letter, give kUnknownComment.
std::string TableModel::link_text(int key) const {
    const Link* l = link(key);
    if (!l || l->index < 0) return std::string(kUnknownComment);
    switch (l->group) {
    case Link::Comment:
        if (l->index < data_->nComm()) return rtrimmed(data_->comments()[static_cast<std::size_t>(l->index)]->ctext);
        break;
    case Link::Band:
        if (l->index < data_->nBand()) return band_title(*data_->bands()[static_cast<std::size_t>(l->index)]);
        break;
    case Link::Xref:
        if (l->index < data_->nXref()) return data_->xrefs()[static_cast<std::size_t>(l->index)].dsid;
        break;
    }
    return std::string(kUnknownComment);
}

// Footnote symbol build_panes gave this comment index, or 0 when it has none; numbered footnotes
// have none.
char TableModel::comment_symbol(int comment) const {
    if (comment < 0 || static_cast<std::size_t>(comment) >= symbols_.size()) return 0;
    return symbols_[static_cast<std::size_t>(comment)];
}

// Index into footnotes_ of a comment's pane entry, or -1 when it is no footnote.
int TableModel::footnote_entry(int comment) const {
    if (comment < 0 || static_cast<std::size_t>(comment) >= footnote_entry_.size()) return -1;
    return footnote_entry_[static_cast<std::size_t>(comment)];
}

// ---------------------------------------------------------------------------
// Panes.

namespace {

// Items are separated by "; " only after the first; an empty value adds nothing.
void add_item(std::string& entry, std::string_view label, std::string_view value) {
    if (value.empty()) return;
    if (!entry.empty()) entry += "; ";
    entry += label;
    entry += ": ";
    entry += value;
}

// The "; " separator is added even to an empty entry, so a caller starting from nothing strips the
// first two characters; the uncertainty follows as marked-up " {Iunc}".
void add_value(std::string& entry, std::string_view label, std::string_view value, std::string_view unc) {
    if (value.empty()) return;
    entry += "; ";
    entry += label;
    entry += '=';
    entry += value;
    if (!unc.empty()) {
        entry += " {I";
        entry += unc;
        entry += '}';
    }
}

// A pane entry of a comment: a blank line of a tabular comment stays a
// blank line (an empty marked-up text would read "(null)").
std::string pane_entry(std::string text) {
    if (text.empty()) text = " ";
    return text;
}

// Each quantity label is followed by a comma, then ": " and the text: two quantities give "A,B,:
// text" with their labels for A and B; without quantities only the text remains.
std::string labels_and_text(const Comm& c, const std::vector<int>& quantities) {
    std::string s;
    for (int q : quantities) {
        s += quantity_label(q);
        s += ',';
    }
    if (!quantities.empty()) s += ": ";
    s += rtrimmed(c.ctext);
    return s;
}

}  // namespace

// Fills the general, footnote and cross-reference panes and numbers the footnotes. symbols_ and
// footnote_entry_ hold one slot per comment index and are reset here; every later marker reads
// them. Numbered footnotes (ib >= 0) show their number; the others take symbols from
// footnote_symbol in the order they are added, starting from the first symbol on each rebuild.
void TableModel::build_panes() {
    general_.clear();
    footnotes_.clear();
    xrefs_.clear();
    const std::size_t n = static_cast<std::size_t>(data_->nComm());
    symbols_.assign(n, 0);
    footnote_entry_.assign(n, -1);
    const char rtype = mode_info(mode_).rtype;
    const auto& comms = data_->comments();
    // Pointer-to-index lookup, linear in the number of comments; used only for the few generated
    // comments.
    auto index_of = [&](const Comm* c) -> int {
        for (std::size_t i = 0; i < n; ++i)
            if (comms[i].get() == c) return static_cast<int>(i);
        return -1;
    };
    int next_symbol = 0;
    auto add_footnote = [&](int index) {
        const Comm& c = *comms[static_cast<std::size_t>(index)];
        std::string entry;
        // A numbered footnote leaves symbols_ at 0, so no header or cell marker ever points to it.
        if (c.ib >= 0) {
            entry = std::to_string(c.ib) + ": ";
        } else {
            const char sym = footnote_symbol(next_symbol++);
            symbols_[static_cast<std::size_t>(index)] = sym;
            entry = std::string(1, sym) + ": ";
        }
        entry += rtrimmed(c.ctext);
        footnote_entry_[static_cast<std::size_t>(index)] = static_cast<int>(footnotes_.size());
        footnotes_.push_back(std::move(entry));
    };

    // History, parent and Q-value records appear only with the level table.
    if (mode_ == Mode::Level) {
        for (const HRec& h : data_->history()) {
            std::string entry;
            add_item(entry, "Publication", h.pub);
            add_item(entry, "Date entered to ENSDF", h.date);
            // Evaluation types 0..5 have names; any other type leaves that item out.
            if (h.type >= 0 && h.type < 6) add_item(entry, "Evaluation type", history_type_name(h.type));
            add_item(entry, "Author", h.aut);
            add_item(entry, "Evaluation date", h.dat);
            add_item(entry, "Cutoff date", h.cut);
            add_item(entry, "Citation", h.cit);
            for (const auto& com : h.com) add_item(entry, "Comment", com);
            if (!entry.empty()) general_.push_back(std::move(entry));
        }
        for (const PRec& p : data_->parents()) {
            // Leading blanks go, then up to three leading digits become a superscript: " 60CO"
            // gives "Parent: {+60}CO".
            std::string id = p.nucid;
            while (!id.empty() && id.front() == ' ') id.erase(0, 1);
            std::size_t digits = 0;
            while (digits < id.size() && digits < 3 && is_digit(id[digits])) ++digits;
            std::string entry = "Parent: {+" + id.substr(0, digits) + "}" + id.substr(digits);
            while (!entry.empty() && entry.back() == ' ') entry.pop_back();
            add_value(entry, "E{-level}", p.E, p.DE);
            add_value(entry, "J|p", p.J, "");
            add_value(entry, "T{-1/2}", p.T, p.DT);
            add_value(entry, "Q(gs)", p.QP, p.DQP);
            general_.push_back(std::move(entry));
        }
        if (const QRec* q = data_->qrec()) {
            std::string entry;
            add_value(entry, "Q(|b{+-})", q->QM, q->DQM);
            add_value(entry, "S(n)", q->SN, q->DSN);
            add_value(entry, "S(p)", q->SP, q->DSP);
            add_value(entry, "Q(|a)", q->QA, q->DQA);
            // add_value always starts with "; ", so the first two characters are dropped; the
            // reference follows after a blank even when no value was present.
            if (entry.size() >= 2) entry.erase(0, 2);
            entry += ' ';
            entry += q->QREF;
            general_.push_back(std::move(entry));
        }
    }
    // Generated normalization comments take the first symbols.
    std::vector<const Comm*> generated;
    if (mode_ == Mode::Gamma) {
        generated = {data_->nr_comment(), data_->nt_comment()};
    } else if (mode_ != Mode::Level) {
        generated = {data_->nb_comment()};
    }
    // A generated comment joins only when it is found among the data's comments and has the
    // table's record type; it takes the next symbol before any other footnote.
    for (const Comm* g : generated) {
        const int i = g ? index_of(g) : -1;
        if (i >= 0 && g->rtype == rtype) add_footnote(i);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Comm& c = *comms[i];
        // A PN record is read as a comment for its keynumbers only: its
        // columns hold numbers and the option, no text for a pane.
        if (c.c == 'P') continue;
        if (c.rtype == rtype && c.indx == -1) {
            // Generated comments already have a symbol or pane entry and are not added a second
            // time.
            if (symbols_[i] || footnote_entry_[i] >= 0) continue;  // generated, done
            // Data-set comments of the table's type without quantities go to the general pane;
            // with quantities they become footnotes.
            if (c.isym.empty())
                general_.push_back(pane_entry(rtrimmed(c.ctext)));
            else
                add_footnote(static_cast<int>(i));
            continue;
        }
        // Comments of another type reach the general pane only when untyped, of type Q in the
        // level table, or of type N; comments attached to records of the table's type fall through
        // to the Comments column.
        const bool q_type = c.rtype == 'Q' && mode_ == Mode::Level;
        if (c.rtype == ' ' || q_type) {
            general_.push_back(pane_entry(labels_and_text(c, c.isym)));
        } else if (c.rtype == 'N') {
            std::vector<int> kept;
            for (int q : c.isym) {
                // N comments drop quantity BR in the level table and NR outside the gamma table;
                // one whose quantities were all dropped is skipped, while one that had none is
                // kept.
                if (q == kQ_BR && mode_ == Mode::Level) continue;
                if (q == kQ_NR && mode_ != Mode::Gamma) continue;
                kept.push_back(q);
            }
            if (!c.isym.empty() && kept.empty()) continue;
            general_.push_back(pane_entry(labels_and_text(c, kept)));
        }
    }
    // One "letter: data set id" line per cross-reference, level table only.
    if (mode_ == Mode::Level)
        for (const Xref& x : data_->xrefs()) xrefs_.push_back(std::string(1, x.letter) + ": " + x.dsid);
}

// ---------------------------------------------------------------------------
// Columns, rows, cells.

void TableModel::build_columns() {
    // Columns in column_defs order whose bit is selected, at most 20.
    columns_.clear();
    for (const ColumnDef& d : column_defs(mode_)) {
        if (!(selected_ & d.bit)) continue;
        columns_.push_back({d.kind, d.bit, d.unc_bit, d.quantity, d.header, d.key});
        if (columns_.size() == 20) break;
    }
    // Header markers: data-set-level comments of the mode's record type,
    // from the last to the first, for their quantities without flag.
    const char rtype = mode_info(mode_).rtype;
    const bool decay = mode_ == Mode::Beta || mode_ == Mode::Alpha || mode_ == Mode::EC;
    const auto& comms = data_->comments();
    // Walking from the last comment, a later comment's marker comes first in a caption. Only
    // symbol footnotes count, and only quantities whose flag is empty or blank; flagged quantities
    // mark cells instead (add_cell_markers).
    for (std::size_t k = comms.size(); k-- > 0;) {
        const Comm& c = *comms[k];
        if (c.rtype != rtype || c.indx != -1 || symbols_[k] == 0) continue;
        const std::size_t nq = c.isym.size();
        for (std::size_t i = 0; i < nq; ++i) {
            const char f = i < c.falg.size() ? c.falg[i] : 0;
            if (f != 0 && f != ' ') continue;
            int q = c.isym[i];
            if (q == kQ_BAND) continue;
            // Comments name the energy E, but the decay tables' energy column carries kQ_ED.
            if (q == kQ_E && decay) q = kQ_ED;
            for (Column& col : columns_)
                if (col.quantity == q) {
                    // Marker: byte 4, three hex digits of the handle, then the symbol, five
                    // characters in all; marker_symbols depends on that length.
                    col.header += '\x04';
                    col.header += hex3(add_link(Link::Comment, static_cast<int>(k)));
                    col.header += symbols_[k];
                }
        }
    }
}

// Rows are record indices in data order; each mode filters them differently.
void TableModel::build_rows() {
    rows_.clear();
    switch (mode_) {
    case Mode::Level:
        for (int l = 0; l < data_->nLevel(); ++l)
            if (level_selected(l)) rows_.push_back(l);
        break;
    case Mode::Gamma:
        for (int g = 0; g < data_->nGamma(); ++g) {
            const Gamma& gm = data_->gammas()[static_cast<std::size_t>(g)];
            const bool unplaced = gm.final < 0 || gm.final >= data_->nLevel();
            // A gamma with no real final level shows while the filter does not restrict; any gamma
            // also shows when it is selected itself and its initial level is shown.
            if ((unplaced && !restricting_) || (gamma_selected(g) && level_shown(gm.initial))) rows_.push_back(g);
        }
        break;
    default:
        for (int d = 0; d < data_->nDecay(); ++d) {
            const int l = data_->decays()[static_cast<std::size_t>(d)].level;
            // A decay read before any level has no level: shown while
            // the filter does not restrict.
            if (level_selected(l) || ((l < 0 || l >= data_->nLevel()) && !restricting_)) rows_.push_back(d);
        }
        break;
    }
}

// Initial level of a gamma, or -1 when the gamma is out of range, there are no levels, or the
// stored index is not a level.
int TableModel::gamma_initial(int gamma) const {
    if (gamma < 0 || gamma >= data_->nGamma() || data_->nLevel() <= 0) return -1;
    // Gammas read before the first level record belong to no level.
    if (gamma < data_->levels().front().first_gamma) return -1;
    const int l = data_->gammas()[static_cast<std::size_t>(gamma)].initial;
    return l >= 0 && l < data_->nLevel() ? l : -1;
}

// Level a row hangs on: the level itself, a gamma's initial level or a decay's level; nullptr when
// there is none.
const Level* TableModel::level_of_row(int record) const {
    int l = -1;
    switch (mode_) {
    case Mode::Level: l = record; break;
    case Mode::Gamma: l = gamma_initial(record); break;
    default: l = data_->decays()[static_cast<std::size_t>(record)].level; break;
    }
    if (l < 0 || l >= data_->nLevel()) return nullptr;
    return &data_->levels()[static_cast<std::size_t>(l)];
}

// Appends footnote markers for flagged comments to a row's cells. The record's flags come from a
// level's flag character and every FLAG secondary field, each character once; a comment of this
// type with a symbol marks the column of each quantity whose flag matches. A level with flag A and
// a comment with A against quantity J puts that comment's marker in the J column.
void TableModel::add_cell_markers(int record, std::vector<std::string>& cells) const {
    const char rtype = mode_info(mode_).rtype;
    const bool decay = mode_ == Mode::Beta || mode_ == Mode::Alpha || mode_ == Mode::EC;
    std::string flags;
    const SecondaryFields* sf = nullptr;
    switch (mode_) {
    case Mode::Level: {
        const Level& l = data_->levels()[static_cast<std::size_t>(record)];
        if (l.flag != ' ') flags += l.flag;
        sf = &l.sf;
        break;
    }
    case Mode::Gamma: sf = &data_->gammas()[static_cast<std::size_t>(record)].sf; break;
    default: sf = &data_->decays()[static_cast<std::size_t>(record)].sf; break;
    }
    for (const auto& f : *sf)
        if (f.isym == kQ_FLAG)
            for (char ch : f.value)
                if (ch != ' ' && flags.find(ch) == std::string::npos) flags += ch;
    if (flags.empty()) return;
    const auto& comms = data_->comments();
    for (char flag : flags) {
        for (std::size_t k = 0; k < comms.size(); ++k) {
            const Comm& c = *comms[k];
            if (c.rtype != rtype || symbols_[k] == 0) continue;
            // Quantities beyond the shorter of isym and falg have no flag and are ignored.
            const std::size_t nq = std::min(c.isym.size(), c.falg.size());
            for (std::size_t i = 0; i < nq; ++i) {
                if (c.falg[i] != flag) continue;
                int q = c.isym[i];
                if (q == kQ_BAND) continue;
                if (q == kQ_E && decay) q = kQ_ED;
                for (std::size_t col = 0; col < columns_.size(); ++col) {
                    if (columns_[col].quantity != q) continue;
                    // add_link is logically const: handles are a cache.
                    const int key = const_cast<TableModel*>(this)->add_link(Link::Comment, static_cast<int>(k));
                    cells[col] += '\x04';
                    cells[col] += hex3(key);
                    cells[col] += symbols_[k];
                }
            }
        }
    }
}

// Builds cells_[column][row] from the records; row_cells is reused per row so the marker pass can
// append to every column before the texts are moved in. Comments cells stay empty here and are
// filled at the end.
void TableModel::build_cells() {
    const std::size_t ncol = columns_.size();
    cells_.assign(ncol, std::vector<std::string>(rows_.size()));
    const auto& levels = data_->levels();
    const auto& gammas = data_->gammas();
    std::vector<std::string> row_cells(ncol);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const int rec = rows_[r];
        const Level* lv = level_of_row(rec);
        const Gamma* gm = mode_ == Mode::Gamma ? &gammas[static_cast<std::size_t>(rec)] : nullptr;
        const Decay* dc =
            (mode_ != Mode::Level && mode_ != Mode::Gamma) ? &data_->decays()[static_cast<std::size_t>(rec)] : nullptr;
        const Level* fl = gm && gm->final >= 0 && gm->final < data_->nLevel()
                              ? &levels[static_cast<std::size_t>(gm->final)]
                              : nullptr;
        for (std::size_t c = 0; c < ncol; ++c) {
            const Column& col = columns_[c];
            const bool unc = (selected_ & col.unc_bit) != 0;
            std::string& s = row_cells[c];
            s.clear();
            switch (col.kind) {
            case ColumnKind::LevelE:
                // Outside the level table a row without a level reads "Unplaced"; a level whose q
                // mark is not blank gets " ?".
                if (!lv && mode_ != Mode::Level) {
                    s = "Unplaced";
                } else if (lv) {
                    s = value_cell(lv->E, lv->DE, unc);
                    if (lv->q != ' ') s += " ?";
                }
                break;
            case ColumnKind::Gammas: {
                // Level table only, where rec is the level index; lists the level's selected
                // gammas from its first_gamma up to the next level entry's.
                const int end = levels[static_cast<std::size_t>(rec) + 1].first_gamma;
                for (int g = lv->first_gamma; g < end; ++g) {
                    if (!gamma_selected(g)) continue;
                    if (!s.empty()) s += "\\n";  // forced line break of marked-up text
                    const Gamma& x = gammas[static_cast<std::size_t>(g)];
                    s += value_cell(x.E, x.DE, unc);
                }
                break;
            }
            case ColumnKind::J:
            case ColumnKind::JPII:
                if (lv) s = lv->J;
                break;
            case ColumnKind::JPIF:
                if (fl)
                    s = fl->J;
                else if (lv)
                    s = kUnknownFinal;  // under a level, its final level not found
                break;
            case ColumnKind::T:
                if (lv) s = half_life_markup(lv->T, lv->DT, unc);
                break;
            case ColumnKind::L: s = lv->L; break;
            case ColumnKind::S: s = value_cell(lv->S, lv->DS, unc); break;
            case ColumnKind::Band:
                // Band link: two blanks, byte 3, three hex digits, then the band number as visible
                // text; a band number of 0 or less shows nothing.
                if (lv->band > 0) {
                    s = "  \x03" + hex3(add_link(Link::Band, lv->band)) + std::to_string(lv->band);
                }
                break;
            case ColumnKind::Xref: {
                // Each character outside parentheses other than blank, ')' or ',' is a data-set
                // letter and gets a link to the xref with that letter (index -1 if none).
                // Parenthesised text is copied plain: in "A,B(C)" only A and B are linked. '('
                // raises depth before the test, so it is never linked; ')' lowers it after being
                // copied.
                int depth = 0;
                for (char ch : lv->xref) {
                    if (ch == '(') ++depth;
                    if (depth == 0 && ch != ' ' && ch != ')' && ch != ',') {
                        int pos = -1;
                        for (int x = 0; x < data_->nXref(); ++x)
                            if (data_->xrefs()[static_cast<std::size_t>(x)].letter == ch) {
                                pos = x;
                                break;
                            }
                        s += '\x03';
                        s += hex3(add_link(Link::Xref, pos));
                    }
                    s += ch;
                    if (ch == ')' && depth > 0) --depth;
                }
                break;
            }
            case ColumnKind::Comments: break;  // build_comment_cells
            case ColumnKind::EG: s = value_cell(gm->E, gm->DE, unc); break;
            case ColumnKind::M: s = gm->M; break;
            case ColumnKind::MR: s = value_cell(gm->MR, gm->DMR, unc); break;
            case ColumnKind::RI: s = value_cell(gm->RI, gm->DRI, unc); break;
            // Total intensity exists in the gamma and EC tables; gm decides which record it comes
            // from.
            case ColumnKind::TI: s = gm ? value_cell(gm->TI, gm->DTI, unc) : value_cell(dc->TI, dc->DTI, unc); break;
            case ColumnKind::CC: s = value_cell(gm->CC, gm->DCC, unc); break;
            case ColumnKind::ED: s = value_cell(dc->E, dc->DE, unc); break;
            case ColumnKind::IB:
            // Alpha and beta intensities share the IB field.
            case ColumnKind::IA: s = value_cell(dc->IB, dc->DIB, unc); break;
            case ColumnKind::IE: s = value_cell(dc->IE, dc->DIE, unc); break;
            case ColumnKind::HF: s = value_cell(dc->HF, dc->DHF, unc); break;
            case ColumnKind::LOGFT: {
                s = value_cell(dc->LOGFT, dc->DFT, unc);
                // A log ft whose UN starts with a digit gets a superscript like "{+1u}" before the
                // first blank of the cell, or at its end: a cell "5.2 3" with UN "1U" becomes
                // "5.2{+1u} 3".
                if (!s.empty() && !dc->UN.empty() && is_digit(dc->UN[0])) {
                    std::string sup = "{+";
                    sup += dc->UN[0];
                    sup += "u}";
                    const std::size_t blank_at = s.find(' ');
                    s.insert(blank_at == std::string::npos ? s.size() : blank_at, sup);
                }
                break;
            }
            }
        }
        // Markers go in after all values, so they follow the value text.
        add_cell_markers(rec, row_cells);
        for (std::size_t c = 0; c < ncol; ++c) cells_[c][r] = std::move(row_cells[c]);
    }
    build_comment_cells();
}

// Comments cell of one record: its secondary fields other than XREF and FLAG as label, relation
// and value joined by "; ", then the record's comments. Style 0 writes each comment in full on a
// new forced line after its quantity labels; style 1 writes short links only, one per quantity (at
// most eight), or '*' for a comment without quantities, each link opened by byte 5 with its handle
// and closed by byte 6.
std::string TableModel::comment_cell(int record, const std::vector<int>& comments) const {
    const char rtype = mode_info(mode_).rtype;
    std::string s;
    const SecondaryFields* sf = nullptr;
    switch (mode_) {
    case Mode::Level: sf = &data_->levels()[static_cast<std::size_t>(record)].sf; break;
    case Mode::Gamma: sf = &data_->gammas()[static_cast<std::size_t>(record)].sf; break;
    default: sf = &data_->decays()[static_cast<std::size_t>(record)].sf; break;
    }
    for (const auto& f : *sf) {
        if (f.isym == kQ_XREF || f.isym == kQ_FLAG) continue;
        if (!s.empty()) s += "; ";
        s += quantity_label(f.isym);
        s += relation_text(f.relation);
        s += f.value;
    }
    const auto& comms = data_->comments();
    bool first = true;
    for (const int index : comments) {
        const std::size_t k = static_cast<std::size_t>(index);
        const Comm& c = *comms[k];
        // Only comments of this mode's type attached to this very record take part.
        if (c.rtype != rtype || c.indx != record) continue;
        const int key = const_cast<TableModel*>(this)->add_link(Link::Comment, static_cast<int>(k));
        // E is named after the mode's energy (gamma, beta or EC); the EC table also renames IB and
        // TI.
        auto label_of = [&](int q) -> std::string_view {
            if (q == kQ_E) {
                if (mode_ == Mode::Gamma)
                    q = kQ_EG;
                else if (mode_ == Mode::Beta)
                    q = kQ_EB;
                else if (mode_ == Mode::EC)
                    q = kQ_EE;
            } else if (mode_ == Mode::EC && q == kQ_IB) {
                q = kQ_IBP;
            } else if (mode_ == Mode::EC && q == kQ_TI) {
                q = kQ_TIEC;
            }
            return quantity_label(q);
        };
        const std::size_t nq = std::min<std::size_t>(c.isym.size(), 8);
        if (comment_style_ == 0) {
            if (!s.empty()) s += "\\n";
            for (std::size_t i = 0; i < nq; ++i) {
                s += label_of(c.isym[i]);
                s += ',';
            }
            if (nq) s += ": ";
            // Text is cut to 4095 characters before trimming, and its line feeds become forced
            // breaks.
            s += with_breaks(rtrimmed(std::string_view(c.ctext).substr(0, 4095)));
        } else {
            // In short style one blank separates the secondary fields from the first link.
            if (first && !s.empty()) s += ' ';
            if (nq == 0) {
                s += '\x05';
                s += hex3(key);
                s += "*\x06";
            }
            for (std::size_t i = 0; i < nq; ++i) {
                s += '\x05';
                s += hex3(key);
                s += label_of(c.isym[i]);
                s += "\x06,";
            }
        }
        first = false;
    }
    return s;
}

// Groups comment indices by record in one pass, so each cell is built from its own list instead of
// scanning every comment per row. Only comments of the mode's type whose indx is a valid record
// take part; then every Comments column gets its cells.
void TableModel::build_comment_cells() {
    // The comments of each record, in data-set order, found in one pass.
    const char rtype = mode_info(mode_).rtype;
    const int records = mode_ == Mode::Level   ? data_->nLevel()
                        : mode_ == Mode::Gamma ? data_->nGamma()
                                               : data_->nDecay();
    std::vector<std::vector<int>> of_record(static_cast<std::size_t>(std::max(records, 0)));
    const auto& comms = data_->comments();
    for (std::size_t k = 0; k < comms.size(); ++k) {
        const Comm& c = *comms[k];
        if (c.rtype == rtype && c.indx >= 0 && c.indx < records)
            of_record[static_cast<std::size_t>(c.indx)].push_back(static_cast<int>(k));
    }
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].kind != ColumnKind::Comments) continue;
        for (std::size_t r = 0; r < rows_.size(); ++r)
            cells_[c][r] = comment_cell(rows_[r], of_record[static_cast<std::size_t>(rows_[r])]);
    }
}

// Switches between full and short comments and rebuilds only the Comments cells; rows, other cells
// and the sort order stay as they were.
void TableModel::CmCommSwitchMode() {
    comment_style_ = comment_style_ == 0 ? 1 : 0;
    if (data_) build_comment_cells();
}

// ---------------------------------------------------------------------------
// Sorting.

void TableModel::sort(int key) {
    // Sorting by the current key again reverses it: with sort_key_ 2, sort(2) gives -2, while
    // sort(1) then gives 1. Unknown keys and missing data change nothing.
    if (!data_ || !sort_command(key)) return;
    sort_key_ = std::abs(sort_key_) == key ? -sort_key_ : key;
    // d is the direction and f the same sign as a double, multiplied into the values so that one
    // ascending comparison serves both directions.
    const int d = sort_key_ > 0 ? 1 : -1;
    const double f = d;
    struct Key {
        double v = 0;
        bool missing = false;
    };
    const auto& levels = data_->levels();
    auto level_at = [&](int l) -> const Level* {
        return l >= 0 && l < data_->nLevel() ? &levels[static_cast<std::size_t>(l)] : nullptr;
    };
    // Numeric key of a text field, missing when the field does not start with a number.
    auto scaled = [&](std::string_view text, double sign, bool signed_ok = false) -> Key {
        if (!numeric_present(text, signed_ok)) return {0, true};
        return {sign * field_number(text), false};
    };
    auto key_of = [&](int rec) -> Key {
        const Level* lv = level_of_row(rec);
        const Gamma* gm = mode_ == Mode::Gamma ? &data_->gammas()[static_cast<std::size_t>(rec)] : nullptr;
        const Decay* dc =
            (mode_ != Mode::Level && mode_ != Mode::Gamma) ? &data_->decays()[static_cast<std::size_t>(rec)] : nullptr;
        switch (key) {
        case 1:
            if (!lv) return {0, true};
            return {f * lv->energy, false};
        case 2:
            if (!gm || !gm->has_energy) return {0, true};
            return {f * gm->energy, false};
        case 3: return dc ? scaled(dc->E, f) : Key{0, true};
        case 4:
        case 5:
            if (!lv) return {0, true};
            return {static_cast<double>(spin_key(lv->J, d)), false};
        case 6: {
            // A gamma without a final level sorts as key 0, not as missing.
            const Level* fl = gm ? level_at(gm->final) : nullptr;
            return {fl ? static_cast<double>(spin_key(fl->J, d)) : 0.0, false};
        }
        // Largest-first keys use -f, so the plus direction starts from the largest value: RI 50
        // and 10 with f = 1 give keys -50 and -10, putting 50 first.
        case 7: return gm ? scaled(gm->RI, -f) : Key{0, true};
        case 8: return dc ? scaled(dc->IB, f) : Key{0, true};
        // Alpha and beta intensities both live in IB, so keys 8 and 9 read the same field.
        case 9: return dc ? scaled(dc->IB, f) : Key{0, true};
        case 10: return dc ? scaled(dc->IE, -f) : Key{0, true};
        case 11:
            if (gm) return scaled(gm->TI, -f);
            return dc ? scaled(dc->TI, -f) : Key{0, true};
        case 12: {
            // Half-lives that are empty or convert to zero seconds count as missing.
            if (!lv || lv->T.empty()) return {0, true};
            double t = half_life_seconds(lv->T);
            if (t == 0) return {0, true};
            return {t * -f, false};
        }
        case 13: return lv ? scaled(lv->S, f) : Key{0, true};
        case 14: {
            if (!lv) return {0, true};
            bool found = false;
            const int v = first_integer(lv->L, found);
            // An empty L sorts after any number in both directions (1000000 exceeds any value
            // first_integer returns); text without digits sorts as 0.
            if (lv->L.empty()) return {1000000, false};
            return {static_cast<double>(found ? d * v : 0), false};
        }
        case 15:
            if (!lv) return {0, true};
            // Levels without a band flag get 1000, after every flag character in both directions,
            // since a character code times d stays below it.
            if (lv->flag == ' ') return {1000, false};
            return {static_cast<double>(d * static_cast<unsigned char>(lv->flag)), false};
        case 16: return gm ? scaled(gm->CC, f) : Key{0, true};
        case 17: return dc ? scaled(dc->LOGFT, f) : Key{0, true};
        case 18: return dc ? scaled(dc->HF, -f) : Key{0, true};
        case 19:
            if (!gm) return {0, true};
            // Multipolarity keys come from multipolarity_key with the direction and are never
            // missing.
            return {static_cast<double>(multipolarity_key(gm->M, d)), false};
        // A mixing ratio may be signed, so a leading sign still counts as a number.
        case 20: return gm ? scaled(gm->MR, f, true) : Key{0, true};
        }
        return {0, true};
    };
    std::vector<Key> keys(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) keys[r] = key_of(rows_[r]);
    // order_ is re-sorted in place and stably: rows with equal keys keep the order of the previous
    // sort, so one key after another gives a secondary order. Missing keys always go last,
    // whatever the direction.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const Key& ka = keys[static_cast<std::size_t>(a)];
        const Key& kb = keys[static_cast<std::size_t>(b)];
        if (ka.missing != kb.missing) return kb.missing;
        if (ka.missing) return false;
        return ka.v < kb.v;
    });
}

// Sets sort_key_ so that sort()'s flip lands on the wanted direction. Key 7 (largest first) with
// increasing = true sets sort_key_ to 7; sort(7) flips it to -7, whose keys are +RI, so small
// intensities come first.
void TableModel::sort_by_value(int key, bool increasing) {
    if (!data_ || !sort_command(key)) return;
    const bool plus_increases = !key_sorts_largest_first(key);
    // sort() flips a current key and starts another with +key: aim it.
    sort_key_ = (increasing == plus_increases) ? -key : key;
    sort(key);
}

// With no key the rows are in data order, reported as increasing; otherwise the sign and whether
// the key is largest-first together give the direction of the values.
bool TableModel::sorted_increasing() const {
    if (sort_key_ == 0) return true;
    return (sort_key_ > 0) != key_sorts_largest_first(std::abs(sort_key_));
}

// Sort keys that make sense for the mode, in menu order. Each label ends with what choosing it
// would do: with sort_key_ 1, "By level Energy" reads "(decrease)" because a second click flips
// it, and RI (key 7) also reads "(decrease)" because a new key starts at +7, which is largest
// first.
std::vector<MenuItem> TableModel::sort_menu() const {
    std::vector<int> keys;
    switch (mode_) {
    case Mode::Level: keys = {1, 4, 12, 14, 13, 15}; break;
    case Mode::Gamma: keys = {2, 1, 5, 6, 19, 20, 7, 11, 16}; break;
    case Mode::Beta: keys = {3, 1, 4, 9, 17}; break;
    case Mode::Alpha: keys = {3, 1, 4, 8, 18}; break;
    case Mode::EC: keys = {3, 1, 4, 9, 10, 11, 17}; break;
    }
    std::vector<MenuItem> out;
    for (int k : keys) {
        const SortCommand* c = sort_command(k);
        std::string_view label = c->label;
        if (k == 3)
            label = mode_ == Mode::Beta    ? "By beta-decay Energy"
                    : mode_ == Mode::Alpha ? "By alpha-decay Energy"
                                           : "By EC-decay Energy";
        if (k == 4 && mode_ != Mode::Level) label = "By JPi(f)";
        // The label says what the command does to the values: the same key
        // again flips the direction, another key starts with +key.
        const int next = std::abs(sort_key_) == k ? -sort_key_ : k;
        const bool decrease = (next > 0) == key_sorts_largest_first(k);
        std::string text(label);
        text += decrease ? " (decrease)" : " (increase)";
        out.push_back({k, c->command, std::move(text)});
    }
    return out;
}

// Status text of a header; empty for an index past the last column.
std::string_view TableModel::header_hint(std::size_t col) const {
    if (col >= columns_.size()) return {};
    switch (columns_[col].kind) {
    case ColumnKind::LevelE: return "Click left mouse button to sort by level energies.";
    case ColumnKind::EG: return "Click left mouse button to sort by gamma energies.";
    case ColumnKind::Gammas: return "Gamma energies [unsortable]";
    case ColumnKind::ED: return "Click left mouse button to sort by End point decay energy in keV.";
    case ColumnKind::J: return "Click left mouse button to sort by Spin-Parities of level.";
    case ColumnKind::JPII: return "Left click to sort by Spin-Parities of the Initial level.";
    case ColumnKind::JPIF: return "Left click to sort by Spin-Parities of the Final level.";
    case ColumnKind::T: return "Click left mouse button to sort by half lives.";
    case ColumnKind::RI: return "Click left mouse button to sort by relative intensities.";
    case ColumnKind::IA: return "Click left mouse button to sort by Intensity of alpha decay.";
    case ColumnKind::IB: return "Click left mouse button to sort by Intensity of beta decay.";
    case ColumnKind::IE: return "Left click to sort by Intensity of electron capture branch.";
    case ColumnKind::TI: return "Click left mouse button to sort by total intensities.";
    case ColumnKind::M: return "Click left mouse button to sort by multipolarity.";
    case ColumnKind::MR: return "Click left mouse button to sort by mixing ratio.";
    case ColumnKind::Band: return "Click left mouse button to sort by band character.";
    case ColumnKind::L: return "Click left mouse button to sort by L-transfer.";
    case ColumnKind::S: return "Click left mouse button to sort by S-factor.";
    case ColumnKind::CC: return "Left click to sort by total conversion coefficient.";
    case ColumnKind::LOGFT: return "Click left mouse button to sort by Logft.";
    case ColumnKind::HF: return "Left click to sort by hindrance factor for alpha decay.";
    case ColumnKind::Xref: return "Xreferences [unsortable]";
    case ColumnKind::Comments: return "Left click to toggle between short and long comments.";
    }
    return {};
}

// ---------------------------------------------------------------------------
// Export.

namespace {

// Export column: its name, the value and uncertainty bits, and the ColumnKind whose fields and
// table cell it reads.
struct ExportDef {
    const char* name;
    std::uint32_t bit, unc_bit;
    ColumnKind kind;
};

// Export columns of a mode; Comments and cross-references are left out, and the level table's band
// column exports the flag character. Decay modes add their intensities and the log ft or hindrance
// factor after decay energy, level energy, J and T.
std::vector<ExportDef> export_defs(Mode m) {
    using K = ColumnKind;
    switch (m) {
    case Mode::Level:
        return {{"E", bits::E, bits::dE, K::LevelE},
                {"Eg", bits::Eg, bits::dEg, K::Gammas},
                {"JPI", bits::JPI, 0, K::J},
                {"T", bits::T, bits::dT, K::T},
                {"L", bits::L, 0, K::L},
                {"S", bits::S, bits::dS, K::S},
                {"C", bits::Band, 0, K::Band}};
    case Mode::Gamma:
        return {{"Eg", bits::Eg, bits::dEg, K::EG},
                {"E", bits::E, bits::dE, K::LevelE},
                {"JPI(I)", bits::JPI, 0, K::JPII},
                {"JPI(F)", bits::JPIF, 0, K::JPIF},
                {"M", bits::S, 0, K::M},
                {"MR", bits::MR, bits::dMR, K::MR},
                {"RI", bits::RI, bits::dRI, K::RI},
                {"Itot", bits::Itot, bits::dItot, K::TI},
                {"T", bits::T, bits::dT, K::T},
                {"CC", bits::CC, bits::dCC, K::CC}};
    default: {
        std::vector<ExportDef> v = {{"Ed", bits::Eg, bits::dEg, K::ED},
                                    {"E", bits::E, bits::dE, K::LevelE},
                                    {"JPI", bits::JPI, 0, K::J},
                                    {"T", bits::T, bits::dT, K::T}};
        if (m == Mode::Alpha) v.push_back({"Ia", bits::Ia, bits::dIa, K::IA});
        if (m != Mode::Alpha) v.push_back({"Ib", bits::Ib, bits::dIb, K::IB});
        if (m == Mode::EC) {
            v.push_back({"Ie", bits::Ia, bits::dIa, K::IE});
            v.push_back({"Itot", bits::Itot, bits::dItot, K::TI});
        }
        if (m != Mode::Alpha) v.push_back({"Logft", bits::S, bits::dS, K::LOGFT});
        if (m == Mode::Alpha) v.push_back({"HF", bits::L, bits::Band, K::HF});
        return v;
    }
    }
}

// Symbols of the footnote markers in a marked-up cell. A link (a band's
// number, a cross-reference flag) is the cell's own text, no symbol.
std::string marker_symbols(std::string_view cell) {
    // Collects the symbol, the fifth character, of each byte-4 marker and skips the handle digits
    // of byte-3 links: "12", byte 4, "  5", "a" gives "a". A marker is read only when four more
    // characters follow its first byte.
    std::string out;
    for (std::size_t i = 0; i + 4 < cell.size(); ++i)
        if (cell[i] == '\x04') {
            out += cell[i + 4];
            i += 4;
        } else if (cell[i] == '\x03') {
            i += 3;
        }
    return out;
}

}  // namespace

// At most 16 columns in the level table and 14 elsewhere; with_unc needs both an uncertainty bit
// and its selection.
std::vector<ExportColumn> TableModel::export_columns() const {
    std::vector<ExportColumn> out;
    if (!data_) return out;
    const std::size_t limit = mode_ == Mode::Level ? 16 : 14;
    for (const ExportDef& d : export_defs(mode_)) {
        if (!(selected_ & d.bit)) continue;
        if (out.size() == limit) break;
        out.push_back({d.name, d.unc_bit != 0 && (selected_ & d.unc_bit) != 0});
    }
    return out;
}

std::vector<ExportRow> TableModel::export_rows() const {
    std::vector<ExportRow> out;
    if (!data_) return out;
    out.reserve(order_.size());
    // Collects every row; the callback always asks for more.
    for_each_export_row([&](ExportRow& r) {
        out.push_back(std::move(r));
        return true;
    });
    return out;
}

// Hands one ExportRow per displayed row, in the current sort order, to `take` and stops as soon as
// it returns false, which is the only case returning false. Values and uncertainties come from the
// raw record fields, while symbols come from the table cell of the same kind in the same row. One
// ExportRow is reset and reused for every row.
bool TableModel::for_each_export_row(const std::function<bool(ExportRow&)>& take) const {
    if (!data_) return true;
    std::vector<ExportDef> defs;
    const std::size_t limit = mode_ == Mode::Level ? 16 : 14;
    // Same columns and limit as export_columns, so values[k] lines up with the k-th export column.
    for (const ExportDef& d : export_defs(mode_))
        if ((selected_ & d.bit) && defs.size() < limit) defs.push_back(d);
    // Table column of each kind, for the markers.
    auto table_col = [&](ColumnKind k) -> int {
        for (std::size_t c = 0; c < columns_.size(); ++c)
            if (columns_[c].kind == k) return static_cast<int>(c);
        return -1;
    };
    const auto& levels = data_->levels();
    const auto& gammas = data_->gammas();
    ExportRow er;
    // order_ holds row indices; rows_ turns one into a record index.
    for (int row : order_) {
        const int rec = rows_[static_cast<std::size_t>(row)];
        er = ExportRow{};
        er.record = rec;
        const Level* lv = level_of_row(rec);
        const Gamma* gm = mode_ == Mode::Gamma ? &gammas[static_cast<std::size_t>(rec)] : nullptr;
        const Decay* dc =
            (mode_ != Mode::Level && mode_ != Mode::Gamma) ? &data_->decays()[static_cast<std::size_t>(rec)] : nullptr;
        const Level* fl = gm && gm->final >= 0 && gm->final < data_->nLevel()
                              ? &levels[static_cast<std::size_t>(gm->final)]
                              : nullptr;
        for (const ExportDef& d : defs) {
            std::string v, u;
            switch (d.kind) {
            case ColumnKind::LevelE:
                if (lv) v = lv->E, u = lv->DE;
                break;
            // The level's first gamma goes into the cell; every later gamma in its range goes to
            // more_gamma_values, each written as an extra line.
            case ColumnKind::Gammas: {
                const int end = levels[static_cast<std::size_t>(rec) + 1].first_gamma;
                for (int g = lv->first_gamma; g < end; ++g) {
                    const Gamma& x = gammas[static_cast<std::size_t>(g)];
                    if (g == lv->first_gamma) {
                        v = x.E;
                        u = x.DE;
                    } else {
                        er.more_gamma_values.push_back(x.E);
                        er.more_gamma_uncs.push_back(x.DE);
                    }
                }
                break;
            }
            case ColumnKind::J:
            case ColumnKind::JPII:
                if (lv) v = lv->J;
                break;
            case ColumnKind::JPIF:
                if (fl)
                    v = fl->J;
                else if (lv)
                    v = kUnknownFinal;
                break;
            case ColumnKind::T:
                if (lv) v = lv->T, u = lv->DT;
                break;
            case ColumnKind::L: v = lv->L; break;
            case ColumnKind::S: v = lv->S, u = lv->DS; break;
            case ColumnKind::Band:
                if (lv->flag != ' ') v = std::string(1, lv->flag);
                break;
            case ColumnKind::EG: v = gm->E, u = gm->DE; break;
            case ColumnKind::M: v = gm->M; break;
            case ColumnKind::MR: v = gm->MR, u = gm->DMR; break;
            case ColumnKind::RI: v = gm->RI, u = gm->DRI; break;
            case ColumnKind::TI:
                if (gm)
                    v = gm->TI, u = gm->DTI;
                else
                    v = dc->TI, u = dc->DTI;
                break;
            case ColumnKind::CC: v = gm->CC, u = gm->DCC; break;
            case ColumnKind::ED: v = dc->E, u = dc->DE; break;
            case ColumnKind::IB:
            case ColumnKind::IA: v = dc->IB, u = dc->DIB; break;
            case ColumnKind::IE: v = dc->IE, u = dc->DIE; break;
            case ColumnKind::HF: v = dc->HF, u = dc->DHF; break;
            case ColumnKind::LOGFT: v = dc->LOGFT, u = dc->DFT; break;
            default: break;
            }
            // An uncertainty is kept only when its column's uncertainty is selected.
            if (!(d.unc_bit && (selected_ & d.unc_bit))) u.clear();
            const int tc = table_col(d.kind);
            er.symbols.push_back(
                tc >= 0 ? marker_symbols(cells_[static_cast<std::size_t>(tc)][static_cast<std::size_t>(row)])
                        : std::string());
            er.values.push_back(std::move(v));
            er.uncs.push_back(std::move(u));
        }
        // Extra gamma uncertainties are blanked when dEg is off, keeping the vector as long as the
        // values.
        if (!(selected_ & bits::dEg)) er.more_gamma_uncs.assign(er.more_gamma_uncs.size(), std::string());
        if (!take(er)) return false;
    }
    return true;
}

std::string TableModel::export_text() const {
    std::string out;
    (void)write_text([&](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

// Writes the title, a header line and one line per row through `put`, returning false at the first
// failed put. The title and header go out as one piece, then each row with its extra gamma lines
// as one piece.
bool TableModel::write_text(const TextSink& put) const {
    if (!data_) return true;
    std::string out;
    out += title_;
    out += '\n';
    const std::vector<ExportColumn> cols = export_columns();
    // Each cell whole, then a tab; shorter cells padded to 14 characters.
    auto put_line = [&](const std::vector<std::string>& cells) {
        for (std::size_t k = 0; k < cells.size(); ++k) {
            out += cells[k];
            if (k + 1 == cells.size()) break;
            // "E" gets 13 blanks and a tab; a 20-character cell gets only the tab; the last cell
            // of a line gets neither.
            if (cells[k].size() < 14) out.append(14 - cells[k].size(), ' ');
            out += '\t';
        }
        out += '\n';
    };
    std::vector<std::string> line;
    // A column with uncertainty is titled like "E dE".
    for (const auto& c : cols) line.push_back(c.with_unc ? c.name + " d" + c.name : c.name);
    put_line(line);
    int eg_col = -1;
    for (std::size_t k = 0; k < cols.size(); ++k)
        if (mode_ == Mode::Level && cols[k].name == "Eg") eg_col = static_cast<int>(k);
    if (!put(out)) return false;
    return for_each_export_row([&](const ExportRow& r) {
        out.clear();
        line.clear();
        for (std::size_t k = 0; k < cols.size(); ++k) line.push_back(joined(r.values[k], r.uncs[k], cols[k].with_unc));
        put_line(line);
        for (std::size_t g = 0; g < r.more_gamma_values.size() && eg_col >= 0; ++g) {
            line.assign(static_cast<std::size_t>(eg_col) + 1, std::string());
            line.back() =
                joined(r.more_gamma_values[g], r.more_gamma_uncs[g], cols[static_cast<std::size_t>(eg_col)].with_unc);
            put_line(line);
        }
        return put(out);
    });
}

// Value, then a blank and the uncertainty when it is asked for and present.
std::string export_cell(std::string_view value, std::string_view unc, bool with_unc) {
    std::string s(value);
    if (with_unc && !unc.empty()) {
        s += ' ';
        s += unc;
    }
    return s;
}

namespace {

// Quotes a field only when it holds a comma, quote, CR or LF, doubling inner quotes: a"b,c becomes
// "a""b,c".
void csv_field(std::string& out, std::string_view f) {
    if (f.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += f;
        return;
    }
    out += '"';
    for (char c : f) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string TableModel::export_csv() const {
    std::string out;
    (void)write_csv([&](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

// CSV with CRLF line ends: a header naming each column, followed by a "d" column for each selected
// uncertainty, then one record per row. In the level table the extra gammas are joined into the Eg
// field and its uncertainty field with bare line feeds, which csv_field then quotes.
bool TableModel::write_csv(const TextSink& put) const {
    if (!data_) return true;
    std::string out;
    const std::vector<ExportColumn> cols = export_columns();
    bool first = true;
    auto field = [&](std::string_view f) {
        if (!first) out += ',';
        first = false;
        csv_field(out, f);
    };
    for (const auto& c : cols) {
        field(c.name);
        if (c.with_unc) field("d" + c.name);
    }
    out += "\r\n";
    if (!put(out)) return false;
    return for_each_export_row([&](const ExportRow& r) {
        out.clear();
        first = true;
        for (std::size_t k = 0; k < cols.size(); ++k) {
            std::string v = r.values[k], u = r.uncs[k];
            if (mode_ == Mode::Level && cols[k].name == "Eg")
                for (std::size_t g = 0; g < r.more_gamma_values.size(); ++g) {
                    v += '\n';
                    v += r.more_gamma_values[g];
                    u += '\n';
                    u += r.more_gamma_uncs[g];
                }
            field(v);
            if (cols[k].with_unc) field(u);
        }
        out += "\r\n";
        return put(out);
    });
}

// Saves a finished text through the temporary file of save_with.
bool save_text(const std::string& path, std::string_view text, std::string& error) {
    return save_with(
        path, [&](const TableModel::TextSink& put) { return put(text); }, error);
}

// Writes to a temporary file beside the target (path plus ".kestrova-tmp") and renames it to path
// only after every write, the flush and the close succeeded, so a failed save leaves the existing
// file untouched. Any failure removes the temporary file and sets the same open error message,
// whatever went wrong.
bool save_with(const std::string& path, const std::function<bool(const TableModel::TextSink&)>& write,
               std::string& error) {
    auto fail = [&] {
        error = "ERROR: Can't open file \r\n\"" + path + "\" for SaveAs";
        return false;
    };
    const std::string tmp = path + ".kestrova-tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return fail();
    const bool written =
        write([&](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), f) == piece.size(); });
    // Flush and close are checked apart from the writes, since buffered data may fail to reach the
    // file only then.
    const bool flushed = std::fflush(f) == 0;
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (!written || !flushed || !closed) {
        std::filesystem::remove(tmp, ec);
        return fail();
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return fail();
    }
    return true;
}

}  // namespace kestrova::table
