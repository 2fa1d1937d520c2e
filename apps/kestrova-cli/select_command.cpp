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
        const int band = find_band(*e, o.ds, o.band, kPrefix);
        if (band < 0) return kExitBadInput;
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
    auto* sub = app.add_subcommand("select",
                                   "Select levels of one data set (a band, the yrast line, a level "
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
