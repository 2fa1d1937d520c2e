// Building a chart from its recipe, the chart databases and the ENSDF store.

#include "chart/chart_build.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "chart/slope.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/nuclide.hpp"
#include "ensdf/selection.hpp"
#include "ensdf/store.hpp"
#include "ensdf/values.hpp"

namespace kestrova::chart {

namespace {

// Rebuild walks the chart's chains from A=0 up to kChains-1 and applies the recipe's filters. For
// each nuclide it gathers the FindOut lines from the chart database record, then, when ENSDF
// output is asked for, runs Builder::EnsdfDB: data sets are chosen by SelectDS, bands by iband,
// and the level or gamma item lines are written. It then sets the nuclide's colouring value and
// widens the build's value range, computes the bins, and may write every nuclide's lines to a
// file. A program-wide atomic flag lets only one build run at a time. Builder opens each nuclide's
// data sets into one NuclideDataSets and clears it after that nuclide.
std::atomic<bool> g_building{false};

// Holds the program-wide flag for the length of one build.
class BuildingFlag {
public:
    // exchange returns the flag's previous value, so only the build that found it false holds it;
    // a second concurrent build gets held_ false and its destructor leaves the first build's flag
    // set.
    BuildingFlag() : held_(!g_building.exchange(true)) {}
    ~BuildingFlag() {
        if (held_) g_building.store(false);
    }
    BuildingFlag(const BuildingFlag&) = delete;
    BuildingFlag& operator=(const BuildingFlag&) = delete;
    bool held() const { return held_; }

private:
    bool held_;
};

// Messages of the data sets read during a build go to the debug log only:
// a damaged data set must not stop a build over thousands of nuclides.
class RecordOnlySink final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    explicit RecordOnlySink(DiagnosticSink& target) : target_(target) {}
    // Both paths forward to the target's record, so nothing said through this sink reaches the
    // target's report.
    void report(const Diagnostic& d) override { target_.record(d); }
    void record(const Diagnostic& d) override { target_.record(d); }

private:
    DiagnosticSink& target_;
};

// The first call only measures: for "%d" and 42, n is 2. A negative n (a formatting error) yields
// an empty string. The second call is given size()+1 because the string keeps room for its
// terminating null.
std::string printf_text(const char* format, auto... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string s(static_cast<std::size_t>(std::max(n, 0)), '\0');
    std::snprintf(s.data(), s.size() + 1, format, args...);
    return s;
}

// Only trailing spaces go: the stored two-character symbol "N " becomes "N", so "Processing 15N"
// has no gap.
std::string trimmed_symbol(const std::string& s) {
    std::string t = s;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

bool has_digit(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool has_word(std::string_view text, std::string_view word) { return FindWord(text, word) != std::string_view::npos; }

// A plain case-blind scan from each position. An empty part is found at 0; a part longer than the
// text is never found.
std::size_t find_no_case(std::string_view text, std::string_view part) {
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (StartsWithNoCase(text.substr(i), part)) return i;
    return std::string_view::npos;
}

// "59NI(N,G) E=THERMAL", "59NI(N,G) E=TH", "59NI(N,G)": thermal neutron
// capture; "(N,G) E=RES", "(N,G) E=2 KEV", "(N,G):EN=10-80 KEV", "(N,G) RES"
// and "(N,G),(N,N):RESONANCES" are not.
bool is_thermal_capture(std::string_view id) {
    // The energy search starts at the "(N,G)" mark, so an "E=" written before it is not looked at.
    const std::size_t ng = find_no_case(id, "(N,G)");
    if (ng == std::string_view::npos) return false;
    // "E=" not after a letter ("EN=" and "TYPE=" are no energies).
    const std::string_view after = id.substr(ng);
    for (std::size_t e = find_no_case(after, "E="); e != std::string_view::npos;) {
        // A letter before "E=" makes it part of another key, as in "TYPE=", and the search moves
        // on; any other character (or the start of the text) makes it the energy. Then only
        // "TH..." counts as thermal: "E=RES" and "E=2 KEV" return false here.
        const char before = e > 0 ? after[e - 1] : ' ';
        if (!((before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z')))
            return StartsWithNoCase(after.substr(e + 2), "TH");
        // The next search starts one past this match, and its offset is turned back into a
        // position in `after`.
        const std::size_t next = find_no_case(after.substr(e + 1), "E=");
        e = next == std::string_view::npos ? next : e + 1 + next;
    }
    // No energy given: thermal, unless the identification names resonances or energies.
    for (const char* word : {"RES", "KEV", "MEV", "EV", "EN="})
        if (has_word(id, word)) return false;
    // A case-blind substring test, so "RESONANCES" is refused even where the word test above is
    // not met.
    return find_no_case(id, "RESONANCE") == std::string_view::npos;
}

// Whether data set identification `id` is taken by the "SelectDS" choice.
// `adopted`: for DecayOrAdopted, the number of the data set taken when the
// nuclide has no decay data set (-1 when it has one).
bool data_set_taken(int ids, int k, std::string_view id, int adopted) {
    // -1 takes every data set, -2 any decay, -3 alpha, -4 beta-minus, -5 EC or beta-plus, -6
    // thermal capture, -7 decays or else the adopted one. A number of 0 or more takes only the
    // data set at that index; any value below -7 takes none.
    switch (ids) {
    case -1: return true;
    case -2: return has_word(id, "DECAY");
    case -3: return has_word(id, "A-DECAY") || has_word(id, "A DECAY");
    // Beta-minus decay is written "B- DECAY" in today's data sets.
    case -4: return has_word(id, "B-DECAY") || has_word(id, "B DECAY") || has_word(id, "B- DECAY");
    // EC decay data sets hold the beta-plus branch too; some are written "B+ DECAY".
    case -5: return has_word(id, "EC-DECAY") || has_word(id, "EC DECAY") || has_word(id, "B+ DECAY");
    case -6: return is_thermal_capture(id);
    case -7: return adopted < 0 ? has_word(id, "DECAY") : k == adopted;
    default: return ids >= 0 && k == ids;
    }
}

// For DecayOrAdopted: -1 when the file has decay data sets (they are taken),
// else the index of its adopted data set, else 0.
int adopted_unless_decays(const std::vector<std::string>& dsids) {
    // Any decay data set returns -1 at once. Otherwise the first "ADOPTED..." wins: {"(N,G) E=TH",
    // "ADOPTED LEVELS"} gives 1. With neither, 0 is returned, so the first data set is taken.
    int adopted = -1;
    for (std::size_t k = 0; k < dsids.size(); ++k) {
        if (has_word(dsids[k], "DECAY")) return -1;
        if (adopted < 0 && StartsWithNoCase(dsids[k], "ADOPTED")) adopted = static_cast<int>(k);
    }
    return adopted < 0 ? 0 : adopted;
}

// -1 keeps bands named as ground or GS, -2 those named SD or HD, -3 every band; a number of 0 or
// more keeps only the band at that index of the loop in bands().
bool band_taken(int iband, int b, std::string_view name) {
    switch (iband) {
    case -1: return has_word(name, "GROUND") || has_word(name, "GS");
    case -2: return has_word(name, "SD") || has_word(name, "HD");
    case -3: return true;
    default: return b == iband;
    }
}

// The spin value of a level: its first spin, a relative spin counted from
// the data set's reference spin.
double spin_value(const ensdf::Ensdf& e, std::string_view J) {
    const ensdf::SpinReading r = ensdf::spin_with_flags(J);
    // A relative spin such as "J+2" is lifted by the data set's reference spin; an absolute one is
    // taken as read.
    return r.spin + (r.relative ? e.reference_spin() : 0.0);
}

int parity_sign(std::string_view J) {
    // Code 0 maps to +1 and code 1 to -1. Anything else gives 0, which level_output accepts as
    // either parity.
    switch (ensdf::parity(J)) {
    case 0: return 1;
    case 1: return -1;
    default: return 0;
    }
}

std::string pair_text(const std::string& a, const std::string& b) { return a + " " + b; }

// A number of an ENSDF field, or `absent` when the field holds none.
double field_number(std::string_view text, double absent) {
    // "12.5 3" gives 12.5; blank, non-numeric, infinite or NaN text gives `absent`.
    const std::string t = Trim(text);
    if (t.empty()) return absent;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    return end != t.c_str() && std::isfinite(v) ? v : absent;
}

// The IA item of every gamma of data set `e`, -1 where it has none. A decay
// data set: RI x NR x BR, photons per 100 decays of the parent (none without
// NR). Any other: each level, from the top down, is populated by 1 plus what
// its feeding gammas carry, and shares that among its gammas by their RI.
std::vector<double> absolute_intensities(const ensdf::Ensdf& e) {
    const auto& gammas = e.gammas();
    std::vector<double> ia(gammas.size(), -1.0);
    if (has_word(e.dsid(), "DECAY")) {
        const ensdf::NRec* n = e.nrec();
        // A missing normalization record or NR leaves every IA at -1; a missing BR counts as 1.
        // For example, RI 50 with NR 0.8 gives IA 40.
        const double nr = n ? field_number(n->NR, -1) : -1;
        const double br = n ? field_number(n->BR, 1) : 1;
        if (nr < 0) return ia;
        for (std::size_t g = 0; g < gammas.size(); ++g) {
            const double ri = field_number(gammas[g].RI, -1);
            if (ri >= 0) ia[g] = ri * nr * br;
        }
        return ia;
    }
    const int nlevel = e.nLevel();
    // from[i] lists the gammas leaving level i; gammas whose initial level is out of range feed
    // nothing and keep -1.
    std::vector<std::vector<std::size_t>> from(static_cast<std::size_t>(std::max(nlevel, 0)));
    for (std::size_t g = 0; g < gammas.size(); ++g)
        if (gammas[g].initial >= 0 && gammas[g].initial < nlevel)
            from[static_cast<std::size_t>(gammas[g].initial)].push_back(g);
    std::vector<double> population(from.size(), 1.0);
    // Levels are walked from the top down, so each level's population is complete before it is
    // shared out. Level 2 with gammas of RI 30 and 10 shares a population of 1 as 0.75 and 0.25,
    // and the receiving levels gain those amounts.
    for (int i = nlevel - 1; i >= 0; --i) {
        double total = 0;
        // A missing RI counts 0 toward the total, and the share loop below skips that gammma; a
        // level whose gammas all lack RI is passed over.
        for (std::size_t g : from[static_cast<std::size_t>(i)]) total += std::max(field_number(gammas[g].RI, 0), 0.0);
        if (!(total > 0)) continue;
        for (std::size_t g : from[static_cast<std::size_t>(i)]) {
            const double ri = field_number(gammas[g].RI, -1);
            if (ri < 0) continue;
            ia[g] = population[static_cast<std::size_t>(i)] * ri / total;
            const int f = gammas[g].final;
            // Only a final level below the current one is fed, so a level already shared out is
            // never raised again.
            if (f >= 0 && f < i) population[static_cast<std::size_t>(f)] += ia[g];
        }
    }
    return ia;
}

class Builder {
public:
    // quiet_ is declared before data_ and so is built first; data_ takes its address, and every
    // data-set message goes through it to record only.
    Builder(Chart& c, const BuildOptions& o, BuildObserver& obs, DiagnosticSink& sink, BuildResult& result)
        : c_(c),
          p_(c.params),
          obs_(obs),
          sink_(sink),
          quiet_(sink),
          result_(result),
          store_(o.store_root),
          data_(&quiet_) {}

    ~Builder() { data_.Clear(); }

    // The range starts inverted, so the first extend sets both ends; if none occurs, lowest stays
    // above highest, which Rebuild checks for.
    double lowest = kUndefined, highest = -kUndefined;

    void extend(double v) {
        // kUndefined and NaN both fail the test and leave the range as it is.
        if (!(v < kUndefined)) return;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }

    // The ENSDF part of one nuclide: 0 goes on, 1 ends the build.
    int EnsdfDB(ChartNuclide& n, std::vector<Variable>& vars);

private:
    int missing(ChartNuclide& n, std::size_t placeholder, const std::string& path);
    void bands(ChartNuclide& n, std::vector<Variable>& vars, const ensdf::Nuclide& nuc, bool& stop);
    void level_output(ChartNuclide& n, std::vector<Variable>& vars, const ensdf::Ensdf& e,
                      const ensdf::LevelSelection& sel);
    void gamma_output(ChartNuclide& n, const ensdf::Ensdf& e, const ensdf::LevelSelection& sel, int band);

    Chart& c_;
    ChartParams& p_;
    BuildObserver& obs_;
    DiagnosticSink& sink_;
    RecordOnlySink quiet_;
    BuildResult& result_;
    ensdf::Store store_;
    ensdf::NuclideDataSets data_;
    bool missing_asked_ = false;
    bool skip_missing_ = false;
};

int Builder::missing(ChartNuclide& n, std::size_t placeholder, const std::string& path) {
    // The observer is asked once per build; its answer covers every later missing nuclide.
    if (!missing_asked_) {
        missing_asked_ = true;
        skip_missing_ = obs_.missing_nuclides(n, path) == MissingChoice::SkipAll;
    }
    // The nuclide keeps no placeholder: it has no data, not a count of 0.
    n.lines.resize(placeholder);
    // Unless every missing nuclide is to be skipped, 1 ends the whole build.
    if (!skip_missing_) return 1;
    ++result_.missing;
    sink_.record(Diagnostic{kEnsdfDBCaption, "No ENSDF file \"" + path + "\"; skipped", Severity::Information});
    return 0;
}

int Builder::EnsdfDB(ChartNuclide& n, std::vector<Variable>& vars) {
    // A "0" line is reserved for the count of data found, and it is filled in or removed below.
    const std::size_t placeholder = n.lines.size();
    n.lines.emplace_back("0");
    const ensdf::Nuclide nuc(n.a, n.z, trimmed_symbol(n.symbol));
    const std::string path = store_.path(p_.dbp, n.a, n.z);
    std::error_code ec;
    // The error_code form keeps a failing file-system check from throwing; it counts as a missing
    // file.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        data_.Clear();
        return missing(n, placeholder, path.empty() ? printf_text("(no file name for A=%d, Z=%d)", n.a, n.z) : path);
    }
    if (nuc.Open(data_, store_, p_.dbp, n.a, n.z) != 0) return missing(n, placeholder, path);

    // DecayOrAdopted: the decay data sets, or the adopted one (else the first)
    // of a nuclide without any.
    int adopted = -1;
    // Only DecayOrAdopted needs the list of identifications up front, to know whether the nuclide
    // has decay data sets.
    if (p_.ids == -7) {
        std::vector<std::string> ids;
        for (int k = 0; k < data_.nDS(); ++k) ids.push_back(data_.datasets()[static_cast<std::size_t>(k)].dsid);
        adopted = adopted_unless_decays(ids);
    }
    bool stop = false;
    for (int k = 0; k < data_.nDS() && !stop; ++k) {
        const std::string& id = data_.datasets()[static_cast<std::size_t>(k)].dsid;
        if (!data_set_taken(p_.ids, k, id, adopted)) continue;
        if (p_.dsout) n.lines.push_back(id);
        if (p_.useensdf) {
            // A data set that fails to load is passed over if the observer lets the build go on;
            // otherwise 1 ends the build.
            if (nuc.UpdateDS(data_, k) != 0) {
                if (!obs_.continue_after_error("ERROR_UpdateDS Continue to next nucleus or abort CmBUILD()")) return 1;
                continue;
            }
            // Band output is read only from data sets with more than one level.
            if (data_.current()->nLevel() > 1) bands(n, vars, nuc, stop);
            if (stop) return 1;
        }
        // A data set chosen by number is taken at most once, so the search ends after it.
        if (p_.ids >= 0) break;
    }
    data_.Clear();

    // Lines added after the placeholder are data set names, band names and item lines. With none,
    // the placeholder goes as well, and the nuclide gets no lines from this part.
    std::size_t added = n.lines.size() - placeholder - 1;
    if (added == 0) {
        n.lines.resize(placeholder);
        return 0;
    }
    // Three added lines give " Number of data found: 3".
    n.lines[placeholder] = printf_text(" Number of data found: %d", static_cast<int>(added));
    if (!p_.maxout.empty()) {
        KeepLargestDataLine(p_, n.lines);
        // KeepLargestDataLine may drop even the count line; then the nuclide has no value from
        // this part.
        if (n.lines.size() <= placeholder) return 0;  // no data line had a value there
        added = 1;
    }
    // The count of data is the colouring value only when no field was chosen for colouring and no
    // slope is fitted.
    if (!p_.has_colour && p_.slopeout < 0) {
        n.value = static_cast<double>(added);
        extend(n.value);
    }
    return 0;
}

void Builder::bands(ChartNuclide& n, std::vector<Variable>& vars, const ensdf::Nuclide& nuc, bool& stop) {
    const ensdf::Ensdf& e = *data_.current();
    const int nband = e.nBand();
    // b runs from 0 to nband inclusive. Band 0 is titled by the first band's title when bands
    // exist, else by the data set name. Band 1 is titled "Yrast". Any higher b uses the title of
    // band b-1, and an untitled one is named "GS BAND".
    for (int b = 0; b <= nband; ++b) {
        std::string name;
        if (b == 0)
            name = nband > 0 ? ensdf::band_title(*e.bands()[0]) : e.dsid();
        else if (b == 1)
            name = "Yrast";
        else {
            name = ensdf::band_title(*e.bands()[static_cast<std::size_t>(b - 1)]);
            if (name.empty()) name = "GS BAND";
        }
        if (!band_taken(p_.iband, b, name)) continue;
        // A band that fails to load writes nothing; the loop moves on only if the observer agrees,
        // else stop ends the build.
        if (nuc.UpdateBand(data_, b) != 0) {
            if (!obs_.continue_after_error("ERROR_UpdateBand Continue to next nucleus or abort CmBUILD()")) {
                stop = true;
                return;
            }
        } else {
            if (p_.bandout) n.lines.push_back(name);
            // Level items take precedence: gamma items are written only when LevelOut is empty.
            if (!p_.levelout.empty())
                level_output(n, vars, e, data_.selection());
            else if (!p_.gammaout.empty())
                gamma_output(n, e, data_.selection(), b);
        }
        // A band chosen by number is reached only when b equals it, so the loop ends after that
        // one band.
        if (p_.iband >= 0) return;
    }
}

void Builder::level_output(ChartNuclide& n, std::vector<Variable>& vars, const ensdf::Ensdf& e,
                           const ensdf::LevelSelection& sel) {
    std::vector<std::string> out;
    std::vector<double> fx, fy;
    int k = 0;               // the spin sought next
    bool found_all = false;  // the last spin of the list matched: the search ends for this band
    const auto& levels = e.levels();
    for (int i = 0; i < e.nLevel(); ++i) {
        if (static_cast<std::size_t>(i) >= sel.level_marks.size() || sel.level_marks[i] != ensdf::kLevelSelected)
            continue;
        const ensdf::Level& l = levels[static_cast<std::size_t>(i)];
        const double t = ensdf::half_life_seconds(l.T);
        if (t < p_.tmn || t > p_.tmx || l.energy < p_.elmn || l.energy > p_.elmx) continue;
        // With a spin list, levels are matched in order to its spins one at a time. Matches of
        // earlier spins only advance k and are not written. Only the level matching the last spin
        // is written, and the next selected level in range ends the search. Spins 2 and 4 over
        // levels 0, 2, 4, 6 write the 4 level and stop at 6.
        if (p_.nsp > 0) {
            if (found_all) break;
            // A J with no digit reads as 1000, which matches no spin asked for.
            const double s = has_digit(l.J) ? ensdf::first_spin(l.J) : 1000.0;
            const int sign = parity_sign(l.J);
            const int want = p_.spinsign[static_cast<std::size_t>(k)];
            // A spin asked for without a parity matches either parity.
            const bool match =
                std::fabs(s - p_.spin[static_cast<std::size_t>(k)]) < 0.1 && (want == 0 || sign == want || sign == 0);
            if (!match) continue;
            if (k + 1 < p_.nsp) {
                ++k;
                continue;
            }
            found_all = true;
        }
        const double s = spin_value(e, l.J);
        if (p_.slopeout >= 0) {
            const double x = s * (s + 1);
            // Points enter the fit only above J = slopeout: slopeout 0 leaves out J=0 levels,
            // whose J(J+1) is 0.
            if (x > static_cast<double>(p_.slopeout) * (p_.slopeout + 1)) {
                fx.push_back(x);
                fy.push_back(l.energy);
            }
        }
        std::string line;
        for (int item : p_.levelout) {
            // Unknown item numbers are passed over, not written as blank columns.
            if (item < 0 || item >= static_cast<int>(std::size(kLevelItemWidths))) continue;
            const int w = kLevelItemWidths[item];
            switch (item) {
            case 0: line += printf_text("%*s", w, l.E.c_str()); break;
            case 1: line += printf_text("%*s", w, pair_text(l.E, l.DE).c_str()); break;
            case 2: line += printf_text("%*s", w, l.J.c_str()); break;
            // JJ is J(J+1) to two decimals, the same x the fit uses.
            case 3: line += printf_text("%*.2f", w, s * (s + 1)); break;
            case 4: line += printf_text("%*s", w, l.T.c_str()); break;
            case 5: line += printf_text("%*s", w, pair_text(l.T, l.DT).c_str()); break;
            default: break;
            }
        }
        if (!line.empty()) out.push_back(std::move(line));
    }
    // A fit needs at least three points. Its line is written after the level lines of this band,
    // since `out` is appended at the end.
    if (p_.slopeout >= 0 && fx.size() > 2) {
        if (const auto fit = Slope(fx, fy)) {
            out.push_back(printf_text(" intercept=%f, Slope=%f", fit->intercept, fit->slope));
            // Levels whose energy does not rise with J(J+1) make no rotational
            // sequence: the fit is kept in the lines, but colours nothing.
            if (fit->slope > 0) {
                // The slope goes in as "slope$", the name Rebuild gives colouring when SlopeOut is
                // set and no field is chosen.
                vars.push_back(Variable{"slope$", fit->slope, 0});
                n.value = fit->slope;
                extend(n.value);
                ++result_.slopes;
            } else {
                ++result_.falling;
            }
        } else {
            ++result_.singular;
            sink_.record(Diagnostic{kSingularFitCaption,
                                    std::string(kSingularFitText) + " (" + ProcessingText(n.a, n).substr(11) + ")",
                                    Severity::Warning});
        }
    }
    for (auto& l : out) n.lines.push_back(std::move(l));
}

void Builder::gamma_output(ChartNuclide& n, const ensdf::Ensdf& e, const ensdf::LevelSelection& sel, int band) {
    const auto& levels = e.levels();
    const int nlevel = e.nLevel();
    auto level_at = [&](int i) -> const ensdf::Level* {
        return i >= 0 && i < nlevel ? &levels[static_cast<std::size_t>(i)] : nullptr;
    };
    // Any mark but "not shown" counts, so levels merely kept for context still let their gammas
    // through.
    auto marked = [&](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < sel.level_marks.size() &&
               sel.level_marks[static_cast<std::size_t>(i)] != ensdf::kLevelNotShown;
    };
    const auto& gammas = e.gammas();
    std::vector<double> absolute;
    // Absolute intensities are worked out only when the IA item (index 8) is asked for.
    if (std::find(p_.gammaout.begin(), p_.gammaout.end(), 8) != p_.gammaout.end()) absolute = absolute_intensities(e);
    for (int g = 0; g < e.nGamma(); ++g) {
        const ensdf::Gamma& gm = gammas[static_cast<std::size_t>(g)];
        const bool placed = gm.final >= 0;
        const bool in_band = static_cast<std::size_t>(g) < sel.gamma_marks.size() &&
                             sel.gamma_marks[static_cast<std::size_t>(g)] != ensdf::kGammaNotShown;
        // An unplaced gamma is written only with band 0; a placed one only when the selection
        // shows it and marks its initial level.
        if (!((!placed && band == 0) || (in_band && marked(gm.initial)))) continue;
        if (gm.energy < p_.egmn || gm.energy > p_.egmx) continue;
        const ensdf::Level* li = level_at(gm.initial);
        const ensdf::Level* lf = placed ? level_at(gm.final) : nullptr;
        std::string line;
        for (int item : p_.gammaout) {
            if (item < 0 || item >= static_cast<int>(std::size(kGammaItemWidths))) continue;
            const int w = kGammaItemWidths[item];
            switch (item) {
            case 0: line += printf_text("%*s", w, gm.E.c_str()); break;
            case 1: line += printf_text("%*s", w, pair_text(gm.E, gm.DE).c_str()); break;
            // ELI reads "Unplaced" for an unplaced gamma and is blank when the initial level index
            // is out of range.
            case 2: line += printf_text("%*s", w, !placed ? "Unplaced" : li ? li->E.c_str() : " "); break;
            case 3: line += printf_text("%*s", w, lf ? lf->E.c_str() : " "); break;
            // JPII is written only when both levels are known; otherwise the column is left blank.
            case 4: line += printf_text("%*s", w, lf && li ? li->J.c_str() : " "); break;
            case 5: line += printf_text("%*s", w, lf ? lf->J.c_str() : " "); break;
            case 6: line += printf_text("%*s", w, gm.RI.c_str()); break;
            case 7: line += printf_text("%*s", w, pair_text(gm.RI, gm.DRI).c_str()); break;
            case 8: {
                const double ia =
                    static_cast<std::size_t>(g) < absolute.size() ? absolute[static_cast<std::size_t>(g)] : -1;
                // A gamma without IA keeps its column as w spaces, so later columns stay aligned.
                line += ia >= 0 ? printf_text("%*.4g", w, ia) : printf_text("%*s", w, "");
                break;
            }
            default: break;
            }
        }
        if (!line.empty()) n.lines.push_back(std::move(line));
    }
}

// The lines of the named values: each FindOut name as its item of the
// record, else as a variable.
void find_out(const Chart& c, const ChartNuclide& n, std::vector<Variable>& vars, std::vector<std::string>& lines) {
    std::string data;
    // vars is replaced by the record's values, so LoadRecord's definitions are what later
    // colouring sees.
    vars = c.LoadRecord(n, &data);
    for (const auto& name : c.params.findstr) {
        const std::size_t k = FindKey(data, name);
        if (k != std::string::npos) {
            const std::size_t end = data.find(';', k);
            // The line runs from where FindKey points to the next ';' or to the end of the data
            // text.
            lines.push_back(" " + data.substr(k, end == std::string::npos ? std::string::npos : end - k));
            continue;
        }
        const Value v = FindVariable(vars, name);
        // A value computed from "stable" (Log10(T) of a stable nuclide) reads "stable".
        if (!v.undefined)
            lines.push_back(v.stable ? " " + name + "=stable" : printf_text(" %s=%g", name.c_str(), v.value));
    }
}

}  // namespace

bool AnyChartBuilding() { return g_building.load(); }

std::string ProcessingText(int a, const ChartNuclide& n) {
    // Gives, for example, "Processing 60Co" from A 60 and symbol "Co".
    return printf_text("Processing %d%s", a, trimmed_symbol(n.symbol).c_str());
}

// The parity flags and the A, Z and N ranges must all hold; several parity flags together may
// leave no nucleus at all.
bool PassesNucleusFilter(const ChartParams& p, int a, int z) {
    const int n = a - z;
    if (p.evena && a % 2 != 0) return false;
    if (p.evenz && z % 2 != 0) return false;
    if (p.evenn && n % 2 != 0) return false;
    if (p.odda && a % 2 == 0) return false;
    if (p.oddz && z % 2 == 0) return false;
    if (p.oddn && n % 2 == 0) return false;
    if (a < p.amn || a > p.amx) return false;
    if (z < p.zmn || z > p.zmx) return false;
    if (n < p.nmn || n > p.nmx) return false;
    return true;
}

BuildResult Rebuild(Chart& c, const BuildOptions& o, BuildObserver& obs, DiagnosticSink& sink) {
    BuildResult result;
    BuildingFlag flag;
    if (!flag.held()) {
        sink.report(kAlreadyBuildingCaption, kAlreadyBuildingText, Severity::Warning);
        result.outcome = BuildOutcome::Refused;
        return result;
    }
    ChartParams& p = c.params;

    // Where the lines go.
    if (o.lines_path == "-") {
    } else if (!o.lines_path.empty()) {
        result.lines_path = o.lines_path;
    } else if (p.has_outfn) {
        std::string error;
        if (!ResolveOutFile(c.path, p.outfn, result.lines_path, error)) {
            sink.report("OutToFile", error, Severity::Warning);
            result.lines_failed = true;
        }
    }
    // Any chosen path, explicit or resolved, must pass this check; a refused one is dropped, and
    // the build goes on without writing lines.
    if (!result.lines_path.empty()) {
        std::string error;
        if (!MayReplaceWithLines(result.lines_path, c.path, error)) {
            sink.report("OutToFile", error, Severity::Warning);
            result.lines_path.clear();
            result.lines_failed = true;
        }
    }
    std::string out;
    const bool writing = !result.lines_path.empty();

    // At most three databases are indexed; the results are not checked here, as InitChartDB
    // reports its own failures.
    for (int i = 0; i < static_cast<int>(p.dbfn.size()) && i < 3; ++i) c.InitChartDB(i, sink);

    // SlopeOut without ColorAccordingTo colours by the fitted slope.
    if (p.slopeout >= 0 && !p.has_colour) {
        p.coloraccordingto = "slope$";
        p.has_colour = true;
    }

    Builder b(c, o, obs, sink, result);
    const bool ensdf = p.useensdf || p.dsout;
    // The chain loop runs only while the outcome stays Done, so an ENSDF build without a store
    // root builds nothing.
    if (ensdf && o.store_root.empty()) {
        sink.report("Kestrova", "Database undefined");
        result.outcome = BuildOutcome::Aborted;
    }

    std::vector<Variable> vars;
    for (int a = 0; a < kChains && result.outcome == BuildOutcome::Done; ++a) {
        if (obs.cancel_requested()) {
            result.outcome = BuildOutcome::Cancelled;
            break;
        }
        // Chains outside the A range are not visited, so their nuclides keep the lines and values
        // of an earlier build.
        if (a < p.amn || a > p.amx) continue;
        for (ChartNuclide& n : c.chains[static_cast<std::size_t>(a)]) {
            // A nuclide that fails the filter still loses its old lines and value.
            n.lines.clear();
            n.value = kUndefined;
            if (!PassesNucleusFilter(p, n.a, n.z)) continue;
            ++result.processed;
            obs.progress(a, n);
            vars.clear();
            if (!p.findstr.empty()) find_out(c, n, vars, n.lines);
            // An abort leaves the inner loop, and the outer loop's condition then stops the build;
            // that chain is still reported as done.
            if (ensdf && b.EnsdfDB(n, vars) > 0) {
                result.outcome = BuildOutcome::Aborted;
                break;
            }
            // The first FindOut name becomes the colouring field, and from then on has_colour
            // holds for every later nuclide.
            if (!p.has_colour && !p.findstr.empty()) {
                p.coloraccordingto = p.findstr.front();
                p.has_colour = true;
            }
            // "slope$" values were already set by level_output, so they are not read again here.
            if (p.has_colour && !EqualsNoCase(p.coloraccordingto, "slope$")) {
                n.value = ColourValue(FindVariable(vars, p.coloraccordingto));
                // Not a named value: perhaps an item of the ENSDF part's lines.
                if (double v = 0;
                    !(n.value < kUndefined) && ensdf && OutputItemValue(p, n.lines, p.coloraccordingto, v))
                    n.value = v;
                b.extend(n.value);
            }
            if (writing && !n.lines.empty()) {
                // The header such as "60Co (Z=27):" ends without a line break, so the nuclide's
                // first line follows it directly.
                out += printf_text("%d%s (Z=%d):", n.a, trimmed_symbol(n.symbol).c_str(), n.z);
                for (const auto& l : n.lines) {
                    out += l;
                    out += '\n';
                }
            }
        }
        result.last_chain = a;
        obs.chain_done(a);
    }

    c.built = true;
    c.fmin = b.lowest;
    c.fmax = b.highest;
    // Nothing widened the range in this build: the range is taken from every value the chart
    // holds.
    if (c.fmin > c.fmax) {
        // Nothing set in this build: the range of what the chart holds.
        for (const auto& chain : c.chains)
            for (const auto& n : chain)
                if (n.value < kUndefined) {
                    c.fmin = std::min(c.fmin, n.value);
                    c.fmax = std::max(c.fmax, n.value);
                }
    }
    // Bins follow the range just set.
    c.ComputeBins();

    if (writing) {
        std::string head = "TITLE:" + p.ttl;
        // A partial build says so in the file's title line, naming the last chain reached.
        if (result.outcome != BuildOutcome::Done)
            head += printf_text(" (partial: build %s after A=%d)",
                                result.outcome == BuildOutcome::Cancelled ? "cancelled" : "aborted", result.last_chain);
        std::string error;
        if (WriteFileAtomic(result.lines_path, head + "\n" + out, error)) {
            result.lines_written = true;
        } else {
            sink.report(result.lines_path, "The chart's lines could not be written: " + error);
            result.lines_failed = true;
        }
    }
    return result;
}

}  // namespace kestrova::chart

namespace kestrova::chart {

// The index of the first data set the SelectDS choice takes, or -1 when it takes none;
// DecayOrAdopted is worked out over the whole list first.
int first_dataset_taken(int ids, const std::vector<std::string>& dsids) {
    const int adopted = ids == -7 ? adopted_unless_decays(dsids) : -1;
    for (std::size_t k = 0; k < dsids.size(); ++k)
        if (data_set_taken(ids, static_cast<int>(k), dsids[k], adopted)) return static_cast<int>(k);
    return -1;
}

}  // namespace kestrova::chart

namespace kestrova::chart {

std::string BuildSummaryText(const BuildResult& r) {
    std::string t;
    // Aborted and refused builds both read "Build stopped"; counts of zero are left out, as in
    // "Chart built: 12 nuclides, 2 without data files."
    switch (r.outcome) {
    case BuildOutcome::Done: t = "Chart built"; break;
    case BuildOutcome::Cancelled: t = "Build cancelled"; break;
    default: t = "Build stopped"; break;
    }
    t += ": " + std::to_string(r.processed) + (r.processed == 1 ? " nuclide" : " nuclides");
    if (r.missing > 0)
        t += ", " + std::to_string(r.missing) + (r.missing == 1 ? " without a data file" : " without data files");
    if (r.slopes > 0) t += ", " + std::to_string(r.slopes) + (r.slopes == 1 ? " slope" : " slopes");
    if (r.singular > 0)
        t += ", " + std::to_string(r.singular) + (r.singular == 1 ? " fit" : " fits") + " without two distinct spins";
    if (r.lines_failed) t += "; the lines file could not be written";
    return t + ".";
}

}  // namespace kestrova::chart
