// Level and band selection.

#include "ensdf/selection.hpp"

#include "common/ascii.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "ensdf/comments.hpp"
#include "ensdf/quantities.hpp"
#include "ensdf/values.hpp"

namespace kestrova::ensdf {

using ascii::is_digit;
using ascii::to_lower;

namespace {

constexpr const char* kCaption = "Kestrova";
constexpr std::size_t kMaxBandNameCompare = 64;
constexpr std::size_t kMaxDialogText = 64;
constexpr std::size_t kMaxSelectedBands = 100;

using F = SelectLevelFilter;

bool has_digit(std::string_view s) { return std::any_of(s.begin(), s.end(), is_digit); }

// Whether the filter narrows the data set at all (kinds 1-3); any other kind
// selects everything.
bool narrows(const SelectLevelFilter* f) {
    return f &&
           (f->Flag == FilterKind::SelectLevels || f->Flag == FilterKind::SelectBands || f->Flag == FilterKind::Yrast);
}

bool blank_flag(char flag) { return flag == ' ' || flag == '\0'; }

}  // namespace

std::string_view filter_kind_name(FilterKind kind) {
    switch (kind) {
    case FilterKind::CompleteDS: return "CompleteDS";
    case FilterKind::SelectLevels: return "SelectLevels";
    case FilterKind::SelectBands: return "SelectBands";
    case FilterKind::Yrast: return "Yrast";
    }
    return "Unknown";
}

bool has_offset_letter(std::string_view E) {
    return std::any_of(E.begin(), E.end(), [](char c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return letter && c != 'E' && c != 'e';
    });
}

// ---------------------------------------------------------------------------
// Filters of the fixed choices.

SelectLevelFilter yrast_filter() {
    SelectLevelFilter f;
    f.Flag = FilterKind::Yrast;
    f.bits = F::kYrastChoice;
    return f;
}

SelectLevelFilter band_filter(std::string flags) {
    SelectLevelFilter f;
    f.Flag = FilterKind::SelectBands;
    f.selbands = std::move(flags);
    return f;
}

SelectLevelFilter band_choice_filter(const Ensdf& e, int band) {
    if (band == 0) return {};
    if (band == 1) return yrast_filter();
    const int comment = band - 1;
    std::string flags;
    if (band >= 2 && comment < e.nBand()) flags = band_flags(*e.bands()[static_cast<std::size_t>(comment)]);
    return band_filter(flags.empty() ? std::string(" ") : flags);
}

// ---------------------------------------------------------------------------
// Bands.

std::string band_flags(const Comm& band) {
    std::string flags;
    const std::size_t n = std::min(band.isym.size(), band.falg.size());
    for (std::size_t i = 0; i < n; ++i)
        if (band.isym[i] == kQ_BAND && !blank_flag(band.falg[i]) && flags.find(band.falg[i]) == std::string::npos)
            flags.push_back(band.falg[i]);
    return flags;
}

char band_flag(const Comm& band) {
    const std::string flags = band_flags(band);
    return flags.empty() ? ' ' : flags.front();
}

int band_by_flag(const Ensdf& e, char flag) {
    if (blank_flag(flag)) return -1;
    for (int b = 1; b < e.nBand(); ++b)
        if (comment_defines_band(*e.bands()[static_cast<std::size_t>(b)], flag)) return b;
    return -1;
}

int band_by_name(const Ensdf& e, std::string_view name) {
    const std::size_t n = std::min(name.size(), kMaxBandNameCompare);
    if (n == 0) return -1;
    name = name.substr(0, n);
    for (int b = 1; b < e.nBand(); ++b) {
        const std::string& text = e.bands()[static_cast<std::size_t>(b)]->ctext;
        if (text.size() >= n && text.compare(0, n, name) == 0) return b;
    }
    return -1;
}

std::string band_title(const Comm& band) {
    std::string t = band.ctext;
    std::replace(t.begin(), t.end(), '\n', ' ');
    std::replace(t.begin(), t.end(), '\r', ' ');
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

SelectLevelFilter filter_for_selection_text(const Ensdf& e, std::string_view text) {
    constexpr std::string_view yrast = "yrast";
    if (text.size() >= yrast.size() &&
        std::equal(yrast.begin(), yrast.end(), text.begin(), [](char a, char b) { return a == to_lower(b); }))
        return yrast_filter();
    const int b = band_by_name(e, text);
    const std::string flags = b >= 0 ? band_flags(*e.bands()[static_cast<std::size_t>(b)]) : std::string();
    return band_filter(flags.empty() ? std::string(" ") : flags);
}

// ---------------------------------------------------------------------------
// Level filter dialog.

std::optional<float> dialog_number(std::string_view text) {
    if (!has_digit(text)) return std::nullopt;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + i, end, v);
    if (ec != std::errc()) return 0.0f;
    // A fraction, as spins are written: "5/2" is 2.5.
    if (ptr != end && *ptr == '/') {
        double d = 0.0;
        const auto [q, ec2] = std::from_chars(ptr + 1, end, d);
        (void)q;
        if (ec2 == std::errc() && d != 0.0) v /= d;
    }
    return static_cast<float>(v);
}

LevelDialogResult level_dialog_ok(const LevelDialogInput& in) {
    LevelDialogResult r;
    SelectLevelFilter& f = r.filter;
    const struct {
        const std::string& text;
        std::uint32_t bit;
        float& value;
    } fields[] = {
        {in.energy_min, F::kEnergyMin, f.emin},      {in.energy_max, F::kEnergyMax, f.emax},
        {in.half_life_min, F::kHalfLifeMin, f.tmin}, {in.half_life_max, F::kHalfLifeMax, f.tmax},
        {in.spin_min, F::kSpinMin, f.jmin},          {in.spin_max, F::kSpinMax, f.jmax},
    };
    for (const auto& field : fields) {
        if (const auto v = dialog_number(field.text)) {
            f.bits |= field.bit;
            field.value = *v;
        }
    }
    const struct {
        bool ticked;
        std::uint32_t bit;
    } boxes[] = {
        {in.yrast, F::kYrast},
        {in.even_spin, F::kEvenSpin},
        {in.odd_spin, F::kOddSpin},
        {in.no_spin, F::kNoSpin},
        {in.even_parity, F::kPositiveParity},
        {in.odd_parity, F::kNegativeParity},
        {in.no_parity, F::kNoParity},
        {in.exclude_relative_spin, F::kExcludeRelativeSpin},
        {in.exclude_offset_energy, F::kExcludeOffsetEnergy},
    };
    for (const auto& box : boxes)
        if (box.ticked) f.bits |= box.bit;
    if ((f.bits & F::kParities) == 0) f.bits |= F::kParities;
    if ((f.bits & F::kSpinClasses) == 0) f.bits |= F::kSpinClasses;
    f.Flag = in.yrast ? FilterKind::Yrast : FilterKind::SelectLevels;
    r.new_window = in.new_window;
    return r;
}

// ---------------------------------------------------------------------------
// Band dialog.

std::vector<BandDialogItem> band_dialog_items(const Ensdf& e, const SelectLevelFilter& current) {
    std::vector<BandDialogItem> items;
    for (int b = 1; b < e.nBand(); ++b) {
        const Comm& c = *e.bands()[static_cast<std::size_t>(b)];
        BandDialogItem item;
        item.band = b;
        item.flag = band_flag(c);
        std::string text = band_title(c);
        if (text.size() > kMaxDialogText) text.resize(kMaxDialogText);
        item.label = std::string(1, item.flag) + ": " + text;
        const std::string flags = band_flags(c);
        item.selected = current.selbands.find_first_of(flags) != std::string::npos;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<SelectLevelFilter> band_dialog_ok(const Ensdf& e, const SelectLevelFilter& current,
                                                const std::vector<int>& chosen) {
    SelectLevelFilter f = current;
    f.selbands.clear();
    for (const int b : chosen) {
        if (b < 1 || b >= e.nBand()) continue;
        for (const char flag : band_flags(*e.bands()[static_cast<std::size_t>(b)]))
            if (f.selbands.size() < kMaxSelectedBands) f.selbands.push_back(flag);
    }
    if (f.selbands.empty()) return std::nullopt;
    f.Flag = FilterKind::SelectBands;
    return f;
}

// ---------------------------------------------------------------------------
// The selection itself.

bool Ensdf::TestLevel(const SelectLevelFilter* filter, int level) {
    if (level < 0 || level >= nLevel()) return false;
    if (!narrows(filter)) return true;
    const Level& l = levels_[static_cast<std::size_t>(level)];
    if (filter->Flag == FilterKind::SelectBands)
        return !blank_flag(l.flag) && filter->selbands.find(l.flag) != std::string::npos;

    const std::uint32_t bits = filter->bits;
    // The spin is read before anything can fail: a level that defines the
    // reference spin (J~x) does so whatever the filter thinks of it.
    const SpinReading r = spin_with_flags(l.J);
    if (r.defines_reference) reference_spin_ = static_cast<float>(r.reference);
    double spin = r.spin;
    if (r.relative && !r.defines_reference) spin += reference_spin_;
    // A J with neither a number nor a relative spin ("(+)", "-") assigns no
    // spin, like an empty J.
    const bool assigned = !r.empty && (r.relative || has_digit(l.J));

    const int p = parity(l.J);
    const std::uint32_t parity_bit = p == 0 ? F::kPositiveParity : p == 1 ? F::kNegativeParity : F::kNoParity;
    if ((bits & parity_bit) == 0) return false;

    if (r.relative && (bits & F::kExcludeRelativeSpin)) return false;
    if (!assigned && (bits & F::kNoSpin) == 0) return false;

    const double s = std::fabs(spin);
    const double n = std::floor(s + 0.1);
    const bool even = std::fmod(n, 2.0) == 0.0;
    const bool in_class = (assigned && (bits & F::kEvenSpin) && even) || (assigned && (bits & F::kOddSpin) && !even) ||
                          (!assigned && (bits & F::kNoSpin));
    if (!in_class) return false;

    if ((bits & F::kSpinMin) && s < filter->jmin) return false;
    if ((bits & F::kSpinMax) && s > filter->jmax) return false;

    if ((bits & F::kExcludeOffsetEnergy) && has_offset_letter(l.E)) return false;
    if ((bits & F::kEnergyMin) && l.energy < filter->emin) return false;
    if ((bits & F::kEnergyMax) && l.energy > filter->emax) return false;

    if (bits & (F::kHalfLifeMin | F::kHalfLifeMax)) {
        const double t = half_life_seconds(l.T);
        if ((bits & F::kHalfLifeMin) && t < filter->tmin) return false;
        if ((bits & F::kHalfLifeMax) && t > filter->tmax) return false;
    }

    if (bits & F::kYrast) {
        // Only levels with an integer spin the table holds take part in the
        // yrast line: without a spin there is no entry to claim.
        if (!assigned || n >= static_cast<double>(yrast_table_.size())) return false;
        int& owner = yrast_table_[static_cast<std::size_t>(n)];
        if (owner != -1 && owner != level) return false;
        owner = level;
    }
    return true;
}

LevelSelection Ensdf::SelectLevels(const SelectLevelFilter* filter, DiagnosticSink* sink) {
    DiagnosticSink& out = sink ? *sink : null_sink();
    const int nl = nLevel();
    const int ng = nGamma();
    LevelSelection sel;
    sel.level_marks.assign(static_cast<std::size_t>(std::max(nl, 0)), kLevelNotShown);
    sel.gamma_marks.assign(static_cast<std::size_t>(ng), kGammaNotShown);

    if (!narrows(filter)) {
        std::fill(sel.level_marks.begin(), sel.level_marks.end(), kLevelSelected);
        std::fill(sel.gamma_marks.begin(), sel.gamma_marks.end(), kGammaShown);
        sel.gamma_count = ng;
        if (nl > 0) {
            sel.eMin = levels_.front().energy;
            sel.eMax = levels_[static_cast<std::size_t>(nl - 1)].energy;
        }
        return sel;
    }
    if (nl <= 0) return sel;

    // Every level is tested once, in file order: the yrast table and the
    // reference spin depend on that order, so a final level is never
    // re-tested out of turn. Each pass starts afresh.
    if (filter->Flag == FilterKind::Yrast || filter->has(F::kYrast)) ClearYrastTable();
    if (filter->Flag != FilterKind::SelectBands) reference_spin_ = 0.0f;
    std::vector<char> passes(static_cast<std::size_t>(nl), 0);
    for (int i = 0; i < nl; ++i) passes[static_cast<std::size_t>(i)] = TestLevel(filter, i) ? 1 : 0;

    int lowest = nl - 1;
    bool told_unplaced = false;
    for (int i = 0; i < nl; ++i) {
        if (!passes[static_cast<std::size_t>(i)]) continue;
        sel.level_marks[static_cast<std::size_t>(i)] = kLevelSelected;
        lowest = std::min(lowest, i);
        const Level& l = levels_[static_cast<std::size_t>(i)];
        const int begin = std::clamp(l.first_gamma, 0, ng);
        const int end = std::clamp(levels_[static_cast<std::size_t>(i + 1)].first_gamma, begin, ng);
        sel.gamma_count += end - begin;
        for (int g = begin; g < end; ++g) {
            sel.gamma_marks[static_cast<std::size_t>(g)] = kGammaShown;
            const Gamma& gm = gammas_[static_cast<std::size_t>(g)];
            const int f = gm.final;
            if (f < 0) {
                // An unplaced gamma has no final level to show. Said once
                // per selection: a data set may hold a thousand of them.
                if (i > 0 && !told_unplaced) {
                    out.report(kCaption,
                               "Final level is undefined for Gamma " + gm.E + " \r\nfrom Level " + l.E +
                                   " (Ensdf::SelectBand())",
                               Severity::Warning);
                    told_unplaced = true;
                }
                continue;
            }
            if (f < nl) {
                if (!passes[static_cast<std::size_t>(f)]) {
                    sel.level_marks[static_cast<std::size_t>(f)] = kLevelFinalOnly;
                    lowest = std::min(lowest, f);
                }
            } else {
                char text[96];
                std::snprintf(text, sizeof text, "Final level %d exceed\r\nnlevel=%d (Ensdf::SelectBand())", f, nl);
                out.report(kCaption, text, Severity::Warning);
            }
        }
    }

    int highest = 0;
    for (int i = nl - 1; i >= 1; --i) {
        if (passes[static_cast<std::size_t>(i)]) {
            highest = i;
            break;
        }
    }
    sel.eMin = levels_[static_cast<std::size_t>(std::max(lowest, 0))].energy;
    sel.eMax = levels_[static_cast<std::size_t>(highest)].energy;
    sel.eMin = std::min(sel.eMin, sel.eMax);
    return sel;
}

LevelSelection Ensdf::SelectBand(int band, SelectLevelFilter& filter, DiagnosticSink* sink) {
    filter = band_choice_filter(*this, band);
    return SelectLevels(&filter, sink);
}

const std::string& Ensdf::SetFileInfo(const SelectLevelFilter* filter) {
    auto band_text = [this](int b) -> std::string {
        if (b < 0 || b >= nBand()) b = 0;
        if (bands_.empty()) return dsid_;
        return band_title(*bands_[static_cast<std::size_t>(b)]);
    };
    std::string t = nucid_ + ":";
    if (!filter || filter->Flag == FilterKind::CompleteDS) {
        t += band_text(0);
    } else if (filter->Flag == FilterKind::SelectLevels) {
        t += "Select Levels";
    } else if (filter->Flag == FilterKind::Yrast) {
        const std::uint32_t parities = filter->bits & F::kParities;
        const std::uint32_t classes = filter->bits & F::kSpinClasses;
        t += parities == F::kPositiveParity ? "Yrast(+)" : parities == F::kNegativeParity ? "Yrast(-)" : "Yrast";
        t += classes == F::kEvenSpin  ? " even spin or 1/2,5/2..."
             : classes == F::kOddSpin ? " odd spin or 3/2,7/2..."
                                      : " for all spin";
    } else if (filter->Flag == FilterKind::SelectBands && !filter->selbands.empty()) {
        t += band_text(band_by_flag(*this, filter->selbands.front()));
    } else {
        t += band_text(0);
    }
    file_info_ = std::move(t);
    return file_info_;
}

}  // namespace kestrova::ensdf
