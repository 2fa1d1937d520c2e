#pragma once
// Level and band selection: the filter a view narrows a data set with, the
// marks a selection produces, band look-ups, and the OK logic of the level
// and band dialogs (the dialogs themselves only collect texts and ticks).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ensdf/ensdf.hpp"

namespace kestrova::ensdf {

// What a filter selects. The names appear in the debug trace.
enum class FilterKind : std::int32_t {
    CompleteDS = 0,    // the whole data set
    SelectLevels = 1,  // levels passing the windows and classes of the bits
    SelectBands = 2,   // levels whose flag character is in `selbands`
    Yrast = 3,         // as SelectLevels, lowest level of each integer spin
};
// "CompleteDS", "SelectLevels", "SelectBands", "Yrast"; "Unknown" otherwise.
std::string_view filter_kind_name(FilterKind kind);

struct SelectLevelFilter {
    // Bits of `bits`.
    static constexpr std::uint32_t kYrast = 0x0001;     // lowest level of each integer spin
    static constexpr std::uint32_t kEvenSpin = 0x0004;  // integer part of the spin even
    static constexpr std::uint32_t kOddSpin = 0x0008;   // integer part of the spin odd
    static constexpr std::uint32_t kNoSpin = 0x0010;    // levels without spin assignment
    static constexpr std::uint32_t kPositiveParity = 0x0020;
    static constexpr std::uint32_t kNegativeParity = 0x0040;
    static constexpr std::uint32_t kNoParity = 0x0080;
    static constexpr std::uint32_t kExcludeRelativeSpin = 0x0100;  // J+..., J~
    static constexpr std::uint32_t kExcludeOffsetEnergy = 0x0200;  // X+, Y+, ...
    static constexpr std::uint32_t kEnergyMin = 0x0400;
    static constexpr std::uint32_t kEnergyMax = 0x0800;
    static constexpr std::uint32_t kHalfLifeMin = 0x1000;
    static constexpr std::uint32_t kHalfLifeMax = 0x2000;
    static constexpr std::uint32_t kSpinMin = 0x4000;
    static constexpr std::uint32_t kSpinMax = 0x8000;

    static constexpr std::uint32_t kSpinClasses = kEvenSpin | kOddSpin | kNoSpin;
    static constexpr std::uint32_t kParities = kPositiveParity | kNegativeParity | kNoParity;
    // The fixed yrast choice: every bit from kYrast to kExcludeOffsetEnergy
    // that exists (1021).
    static constexpr std::uint32_t kYrastChoice =
        kYrast | kSpinClasses | kParities | kExcludeRelativeSpin | kExcludeOffsetEnergy;

    std::uint32_t bits = 0;
    float emin = 0.0f, emax = 0.0f;  // keV
    float tmin = 0.0f, tmax = 0.0f;  // seconds
    float jmin = 0.0f, jmax = 0.0f;  // spin
    std::string selbands;            // band flag characters (a copy is its own)
    // The column order of `selbands` was arranged by hand: a new band layout
    // keeps it instead of ordering the columns itself.
    bool selbands_by_hand = false;
    FilterKind Flag = FilterKind::CompleteDS;

    bool has(std::uint32_t bit) const { return (bits & bit) != 0; }
    bool operator==(const SelectLevelFilter&) const = default;
};

// Marks of a selection.
constexpr int kLevelNotShown = 0;
constexpr int kLevelSelected = 1;
constexpr int kLevelFinalOnly = 2;  // shown only as the final level of a selected level's gamma
constexpr int kGammaNotShown = 0;
constexpr int kGammaShown = 16385;

struct LevelSelection {
    std::vector<int> level_marks;  // one per real level
    std::vector<int> gamma_marks;  // one per gamma
    int gamma_count = 0;           // gammas emitted by selected levels
    float eMin = 0.0f;             // lowest and highest selected level energies
    float eMax = 0.0f;
};

// Entries of the yrast table kept in the Ensdf: integer spins 0-99.
constexpr int kYrastSpins = 100;

// ---------------------------------------------------------------------------
// Filters of the fixed choices.

// Flag 3 with the yrast bits (1021).
SelectLevelFilter yrast_filter();
// Flag 2 selecting the levels of the given flag characters.
SelectLevelFilter band_filter(std::string flags);
// The filter of a fixed choice: 0 the whole data set (the default filter),
// 1 yrast, k >= 2 the band of band comment k - 1 (its flag characters). A
// band number that names no band comment, or a band comment without a flag,
// gives a band filter with a blank flag (it selects nothing).
SelectLevelFilter band_choice_filter(const Ensdf& e, int band);

// ---------------------------------------------------------------------------
// Bands.

// The flag characters a band comment gives BAND ("BAND(A)" A; "BAND(^G)"
// ^G: a level flagged with either is in the band); empty when it has none.
std::string band_flags(const Comm& band);
// The first of them; blank when there is none.
char band_flag(const Comm& band);
// The first band from band 1 whose comment defines BAND with `flag`; -1 when
// none. A blank flag names no band.
int band_by_flag(const Ensdf& e, char flag);
// The first band from band 1 whose comment text begins with `name`, compared
// over min(name length, 64) characters; -1 when none (also for an empty name).
int band_by_name(const Ensdf& e, std::string_view name);
// A band's text on one line: line feeds as blanks, trailing blanks dropped.
std::string band_title(const Comm& band);

// The filter of a view opened for a named selection: "yrast" (its first five
// characters, any case) gives the yrast filter, any other text the band of
// that name (its flag characters; blank when there is none: nothing is
// selected).
SelectLevelFilter filter_for_selection_text(const Ensdf& e, std::string_view text);

// ---------------------------------------------------------------------------
// Level filter dialog.

struct LevelDialogInput {
    // Edit fields; one that contains a digit sets its bit and its value.
    std::string energy_min, energy_max;        // keV
    std::string half_life_min, half_life_max;  // seconds
    std::string spin_min, spin_max;
    // Check boxes.
    bool yrast = false;                  // "Yrast"
    bool even_spin = false;              // "Even spin or 1/2 5/2..."
    bool odd_spin = false;               // "Odd spin or 3/2 7/2 ..."
    bool no_spin = false;                // "None assigned" (spin)
    bool even_parity = false;            // "Even parity"
    bool odd_parity = false;             // "Odd parity"
    bool no_parity = false;              // "None assigned" (parity)
    bool exclude_relative_spin = false;  // "Exclude J+... or J~"
    bool exclude_offset_energy = false;  // "Exclude X+ or Y+ or Z+..."
    // "Apply to a &new window" rather than "&Apply to the current window".
    bool new_window = false;
};

struct LevelDialogResult {
    SelectLevelFilter filter;
    bool new_window = false;  // show the selection in a new view
};

// OK of the level filter dialog. With no parity box ticked every parity is
// allowed, with no spin-class box every spin class. Flag is Yrast when
// "Yrast" is ticked, else SelectLevels.
LevelDialogResult level_dialog_ok(const LevelDialogInput& in);

// The number an edit field holds: its text scanned as a number (leading
// blanks skipped); nullopt when the text has no digit (the field is unset).
// A text with a digit that does not start with a number reads 0. A number
// followed by "/" and a second number is the fraction ("5/2" is 2.5), as
// spins are written.
std::optional<float> dialog_number(std::string_view text);

// ---------------------------------------------------------------------------
// Band dialog.

struct BandDialogItem {
    int band = 0;  // band number (1 .. nBand - 1)
    char flag = ' ';
    std::string label;      // "%c: %s", the band text cut to 64 characters
    bool selected = false;  // one of its flags is in the current filter's `selbands`
};

// The list of the band dialog: bands 1 to nBand - 1.
std::vector<BandDialogItem> band_dialog_items(const Ensdf& e, const SelectLevelFilter& current);

// OK of the band dialog with the chosen band numbers: a copy of `current`
// whose `selbands` holds the flag characters of the chosen bands (up to 100
// characters)
// and whose Flag is SelectBands; nullopt (cancel) when none is chosen.
// Numbers that name no band are ignored.
std::optional<SelectLevelFilter> band_dialog_ok(const Ensdf& e, const SelectLevelFilter& current,
                                                const std::vector<int>& chosen);

// ---------------------------------------------------------------------------
// Helpers.

// Whether an E text holds an offset letter (a letter other than "E"/"e").
bool has_offset_letter(std::string_view E);

}  // namespace kestrova::ensdf
