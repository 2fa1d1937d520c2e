// kestrova-cli select: the level and band selection of a view, as JSON.
//
//   kestrova-cli select FILE [--ds INDEX] (--band NAME | --yrast | --levels OPTIONS)
//
// --band NAME   a band by its flag character (one character) or by the
//               beginning of its text
// --yrast       the yrast line (lowest level of each integer spin)
// --levels OPTIONS
//               the level filter dialog's fields as a comma-separated list:
//               emin=KEV, emax=KEV, tmin=S, tmax=S, jmin=J, jmax=J (J may be
//               written as a fraction, 5/2); the ticks yrast, even, odd,
//               nospin, positive, negative, noparity, norelative, nooffset.
//               With no spin class ticked every class is allowed, with no
//               parity ticked every parity, as in the dialog.

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_support.hpp"
#include "commands.hpp"
#include "common/diagnostics.hpp"
#include "dump_json.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"

namespace kestrova::cli {

namespace {

using namespace kestrova::ensdf;

constexpr const char* kPrefix = "kestrova-cli select: ";


std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A whole number text: "1200", "1.5e-9", or a fraction "5/2".
bool read_number(std::string_view s, double& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || s.empty()) return false;
    if (p == end) return true;
    if (*p != '/') return false;
    double d = 0;
    auto [q, ec2] = std::from_chars(p + 1, end, d);
    if (ec2 != std::errc() || q != end || d == 0) return false;
    v /= d;
    return true;
}

// --levels OPTIONS into the dialog's fields; false with a message when an
// item is not understood.
bool parse_level_options(std::string_view options, LevelDialogInput& in, std::string& error) {
    struct Tick {
        std::string_view name;
        bool LevelDialogInput::*box;
    };
    static const Tick ticks[] = {
        {"yrast", &LevelDialogInput::yrast},
        {"even", &LevelDialogInput::even_spin},
        {"odd", &LevelDialogInput::odd_spin},
        {"nospin", &LevelDialogInput::no_spin},
        {"positive", &LevelDialogInput::even_parity},
        {"negative", &LevelDialogInput::odd_parity},
        {"noparity", &LevelDialogInput::no_parity},
        {"norelative", &LevelDialogInput::exclude_relative_spin},
        {"nooffset", &LevelDialogInput::exclude_offset_energy},
    };
    struct Field {
        std::string_view name;
        std::string LevelDialogInput::*text;
    };
    static const Field fields[] = {
        {"emin", &LevelDialogInput::energy_min},    {"emax", &LevelDialogInput::energy_max},
        {"tmin", &LevelDialogInput::half_life_min}, {"tmax", &LevelDialogInput::half_life_max},
        {"jmin", &LevelDialogInput::spin_min},      {"jmax", &LevelDialogInput::spin_max},
    };
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view item = trim(options.substr(0, comma));
        options = comma == std::string_view::npos ? std::string_view{} : options.substr(comma + 1);
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            bool known = false;
            for (const auto& t : ticks)
                if (item == t.name) {
                    in.*(t.box) = true;
                    known = true;
                }
            if (!known) {
                error = "unknown --levels item \"" + std::string(item) + "\"";
                return false;
            }
            continue;
        }
        const std::string_view name = trim(item.substr(0, eq));
        const std::string_view value = trim(item.substr(eq + 1));
        const Field* field = nullptr;
        for (const auto& f : fields)
            if (name == f.name) field = &f;
        if (!field) {
            error = "unknown --levels item \"" + std::string(name) + "\"";
            return false;
        }
        double v = 0;
        if (!read_number(value, v)) {
            error = "--levels " + std::string(name) + " needs a number, not \"" + std::string(value) + "\"";
            return false;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", v);
        in.*(field->text) = text;
    }
    return true;
}

nlohmann::json selection_json(const LevelSelection& s, const std::string& title) {
    nlohmann::json j;
    j["level_marks"] = s.level_marks;
    j["gamma_marks"] = s.gamma_marks;
    j["gamma_count"] = s.gamma_count;
    j["eMin"] = s.eMin;
    j["eMax"] = s.eMax;
    j["title"] = title;
    return j;
}

struct SelectOptions {
    std::string file;
    std::size_t ds = 0;
    std::string band;
    bool yrast = false;
    std::string levels;
};

int run_select(const SelectOptions& o, CLI::Option* band_opt, CLI::Option* levels_opt) {
    const bool by_band = band_opt->count() > 0;
    const bool by_levels = levels_opt->count() > 0;
    if (by_band + o.yrast + by_levels != 1) {
        std::fprintf(stderr, "%sgive one of --band NAME, --yrast, --levels OPTIONS\n", kPrefix);
        return kExitBadInput;
    }
    LevelDialogInput dialog;
    if (by_levels) {
        std::string error;
        if (!parse_level_options(o.levels, dialog, error)) {
            std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
            return kExitBadInput;
        }
    }

    LoadedDataSet loaded;
    if (const int rc = load_dataset(o.file, o.ds, kPrefix, loaded)) return rc;
    std::unique_ptr<Ensdf>& e = loaded.ensdf;
    StderrSink sink(o.file);

    SelectLevelFilter filter;
    LevelSelection selection;
    if (by_band) {
        int band = o.band.size() == 1 ? band_by_flag(*e, o.band[0]) : -1;
        if (band < 0) band = band_by_name(*e, o.band);
        if (band < 0) {
            std::fprintf(stderr, "%sno band \"%s\" in data set %zu (%s); it has %d band%s\n", kPrefix,
                         o.band.c_str(), o.ds, e->dsid().c_str(), e->nBand() - 1, e->nBand() == 2 ? "" : "s");
            return kExitBadInput;
        }
        selection = e->SelectBand(band + 1, filter, &sink);
    } else if (o.yrast) {
        selection = e->SelectBand(1, filter, &sink);
    } else {
        filter = level_dialog_ok(dialog).filter;
        selection = e->SelectLevels(&filter, &sink);
    }
    print_json(selection_json(selection, e->SetFileInfo(&filter)));
    return 0;
}

}  // namespace

Command add_select_command(CLI::App& app) {
    auto options = std::make_shared<SelectOptions>();
    auto* sub = app.add_subcommand("select", "Select levels of one data set (a band, the yrast line, a level "
                                             "filter) and print the marks as JSON");
    sub->add_option("FILE", options->file, "ENSDF file")->required();
    sub->add_option("--ds", options->ds, "index of the data set (see 'datasets')");
    auto* band = sub->add_option("--band", options->band, "a band: its flag character or the start of its text");
    auto* yrast = sub->add_flag("--yrast", options->yrast, "the yrast line");
    auto* levels = sub->add_option("--levels", options->levels,
                                   "level filter: emin=,emax=,tmin=,tmax=,jmin=,jmax=, yrast, even, odd, "
                                   "nospin, positive, negative, noparity, norelative, nooffset");
    band->excludes(yrast)->excludes(levels);
    yrast->excludes(levels);
    return {sub, [options, band, levels] { return run_select(*options, band, levels); }};
}

}  // namespace kestrova::cli
