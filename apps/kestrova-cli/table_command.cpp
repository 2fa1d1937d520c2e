// kestrova-cli table: a data set as a table of levels, gammas or decays.
//
//   kestrova-cli table FILE [--ds INDEX] [--mode levels|gammas|betas|alphas|ec]
//                      [--columns MASK|all] [--sort KEY[,KEY...]] [--style nds|short]
//                      [--format text|csv|json] [--out FILE]
//                      [--band NAME | --yrast | --levels OPTIONS]
//
// text is what the table view's "Save &As..." writes for the same state;
// csv has one header row and value and uncertainty in separate columns;
// json is one object: mode, title, columns, rows ({record, cells}), one
// row a line. Every format is written as it is made, row by row.
// --sort sorts by key numbers in order, from the data-set order: "KEY"
// puts the values increasing, "KEY-" decreasing (for every key, RI and
// half-life too; a missing value stays last either way).

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_support.hpp"
#include "commands.hpp"
#include "dump_json.hpp"
#include "ensdf/selection.hpp"
#include "table/table_json.hpp"
#include "table/table_model.hpp"
#include "table_args.hpp"

namespace kestrova::cli {

namespace {

using namespace kestrova::ensdf;
using kestrova::table::Mode;
using kestrova::table::TableModel;

// Messages on standard error start with this prefix; build_table takes its own prefix, so `print
// table` can use another.
constexpr const char* kPrefix = "kestrova-cli table: ";
// Exit status for a data set that has no table of the chosen mode. It is returned only after every
// option has parsed and the file has loaded.
constexpr int kExitNoMode = 2;

// The table arguments shared with `print table`, plus the two options only this command has:
// format is "text" unless given, and an empty out writes to standard output.
struct TableOptions {
    TableArgs table;
    std::string format = "text";
    std::string out;
};

// One sort key number and its direction. parse_sort stores the steps in the order they were given,
// and build_table applies them in that order.
struct SortStep {
    int key = 0;
    bool increasing = true;
};

// "2,7-,12" into sort steps; false with a message.
bool parse_sort(std::string_view text, std::vector<SortStep>& keys, std::string& error) {
    // Each comma-separated piece is trimmed of spaces at both ends. Empty pieces, as in "2,,7" or
    // a trailing comma, are skipped. For example, "2, 7-,12" gives {2, increasing}, {7,
    // decreasing}, {12, increasing}.
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string item(text.substr(0, comma));
        // With no comma left, the rest of the text becomes empty, so the loop ends after this
        // piece.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        while (!item.empty() && item.back() == ' ') item.pop_back();
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        if (item.empty()) continue;
        // A trailing '-' means decreasing and is removed before the digits are read. A lone "-"
        // leaves an empty item, which fails the digit check below.
        const bool decreasing = item.back() == '-';
        if (decreasing) item.pop_back();
        int key = 0;
        // At most two characters, all digits, so key cannot overflow. A piece like "007" or "x" is
        // rejected, and table::sort_command decides whether the number is a key.
        bool digits = !item.empty() && item.size() <= 2;
        for (char c : item) {
            if (c < '0' || c > '9')
                digits = false;
            else
                key = key * 10 + (c - '0');
        }
        if (!digits || !table::sort_command(key)) {
            // The message shows the piece as the user wrote it, with its '-' restored.
            error = "--sort: \"" + item + (decreasing ? "-" : "") + "\" is not a sort key 1-20";
            return false;
        }
        keys.push_back({key, !decreasing});
    }
    return true;
}

}  // namespace

// Every option is checked before the file is loaded, so a bad option is reported without reading
// the file. The data set and the selection are kept in out because the model points into them.
int build_table(const TableArgs& o, const char* prefix, BuiltTable& out) {
    Mode mode{};
    if (!table::mode_from_name(o.mode, mode)) {
        std::fprintf(stderr, "%s--mode must be levels, gammas, betas, alphas or ec\n", prefix);
        return kExitBadInput;
    }
    if (o.style != "nds" && o.style != "short") {
        std::fprintf(stderr, "%s--style must be nds or short\n", prefix);
        return kExitBadInput;
    }
    std::uint32_t mask = 0;
    const bool all_columns = o.columns == "all";
    if (!all_columns) {
        try {
            std::size_t used = 0;
            // Base 0 accepts "0x1FFF" as hex, a leading 0 as octal and anything else as decimal.
            // stoul throws on text with no number or on overflow; both are caught below with the
            // explicit failures.
            const unsigned long v = std::stoul(o.columns, &used, 0);
            // used must cover the whole text, so "12abc" fails. The bound rejects values that fit
            // an unsigned long but not 32 bits.
            if (used != o.columns.size() || v > 0xffffffffUL) throw std::invalid_argument("mask");
            mask = static_cast<std::uint32_t>(v);
        } catch (const std::exception&) {
            std::fprintf(stderr, "%s--columns needs a mask (0x1FFF, 8191) or \"all\", not \"%s\"\n", prefix,
                         o.columns.c_str());
            return kExitBadInput;
        }
    }
    std::vector<SortStep> keys;
    std::string error;
    if (!parse_sort(o.sort, keys, error)) {
        std::fprintf(stderr, "%s%s\n", prefix, error.c_str());
        return kExitBadInput;
    }
    LevelDialogInput dialog;
    // The option pointers may be null when the caller registered no such options. Counting
    // occurrences tells whether the option was given at all, even with an empty value.
    const bool by_band = o.band_opt && o.band_opt->count() > 0;
    const bool by_levels = o.levels_opt && o.levels_opt->count() > 0;
    if (by_levels && !parse_level_options(o.levels, dialog, error)) {
        std::fprintf(stderr, "%s%s\n", prefix, error.c_str());
        return kExitBadInput;
    }

    LoadedDataSet& loaded = out.loaded;
    if (const int rc = load_dataset(o.file, o.ds, prefix, loaded)) return rc;
    Ensdf& e = *loaded.ensdf;
    StderrSink sink(o.file);

    SelectLevelFilter filter;
    LevelSelection& selection = out.selection;
    if (by_band) {
        // find_band gives a negative value when no band matches, after writing its own message;
        // the selection passes the index plus one.
        const int band = find_band(e, o.ds, o.band, prefix);
        if (band < 0) return kExitBadInput;
        selection = e.SelectBand(band + 1, filter, &sink);
    } else if (o.yrast) {
        selection = e.SelectBand(1, filter, &sink);
    } else if (by_levels) {
        filter = level_dialog_ok(dialog).filter;
        selection = e.SelectLevels(&filter, &sink);
    } else {
        selection = e.SelectLevels(&filter, &sink);
    }

    // The last argument is true unless the filter kind is CompleteDS, so a band, the yrast line or
    // a level filter gives false only if the filter still has that kind.
    out.model = std::make_unique<TableModel>(&e, &selection, filter.Flag != FilterKind::CompleteDS);
    TableModel& model = *out.model;
    // Whether a mode exists depends on the loaded data, so this check comes after loading.
    if (!model.mode_available(mode)) {
        std::fprintf(stderr, "%sdata set %zu (%s) has no %s (--mode %s)\n", prefix, o.ds, e.dsid().c_str(),
                     std::string(table::mode_info(mode).dialog_caption).c_str(), o.mode.c_str());
        return kExitNoMode;
    }
    // "all" uses the mask CheckEmptyFields gives for the mode, not every bit.
    model.select(mode, all_columns ? model.CheckEmptyFields(mode) : mask);
    if (o.style == "short") model.CmCommSwitchMode();
    if (!keys.empty()) {
        // Sorting starts from the data-set order, and each key is applied in turn in the order
        // given.
        model.reset_order();
        for (const SortStep& k : keys) model.sort_by_value(k.key, k.increasing);
    }

    return 0;
}

namespace {

int run_table(const TableOptions& opts) {
    const TableArgs& o = opts.table;
    // The format is checked first, so an unknown format never loads the file.
    if (opts.format != "text" && opts.format != "csv" && opts.format != "json") {
        std::fprintf(stderr, "%s--format must be text, csv or json\n", kPrefix);
        return kExitBadInput;
    }
    BuiltTable built;
    if (const int rc = build_table(o, kPrefix, built)) return rc;
    const TableModel& model = *built.model;
    std::string error;

    // Written row by row: a large table is never held whole as text.
    auto write = [&](const TableModel::TextSink& put) {
        // Each writer passes its pieces to put and returns false as soon as a piece cannot be
        // written.
        if (opts.format == "text") return model.write_text(put);
        if (opts.format == "csv") return model.write_csv(put);
        return table::write_table_json(model, put, [](const nlohmann::json& j) { return json_text(j, -1); });
    };

    if (opts.out.empty()) {
        // A piece counts as written only if fwrite took all of its bytes. The flush runs only
        // after every write succeeded, so a failure held in the buffer is caught too.
        const bool written = write([](std::string_view piece) {
                                 return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
                             }) &&
                             std::fflush(stdout) == 0;
        if (!written) {
            std::fprintf(stderr, "%sstandard output could not be written\n", kPrefix);
            return kExitIo;
        }
        return 0;
    }
    if (!table::save_with(opts.out, write, error)) {
        // Line breaks in the message become spaces, so the error stays on one prefixed line.
        for (auto& ch : error)
            if (ch == '\r' || ch == '\n') ch = ' ';
        std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
        return kExitIo;
    }
    return 0;
}

}  // namespace

// The options are bound to the fields of a, so a must outlive parsing. The band and levels option
// pointers are stored in a for build_table to count.
void add_table_args(CLI::App* sub, TableArgs& a) {
    sub->add_option("FILE", a.file, "ENSDF file")->required();
    sub->add_option("--ds", a.ds, "index of the data set (see 'datasets')");
    sub->add_option("--mode", a.mode, "levels, gammas, betas, alphas or ec (default levels)");
    sub->add_option("--columns", a.columns, "column mask (0x... or decimal) or all (default)");
    sub->add_option("--sort", a.sort,
                    "sort keys 1-20 in order, comma-separated: KEY increasing, KEY- decreasing values");
    sub->add_option("--style", a.style, "comments: nds or short");
    auto* band = sub->add_option("--band", a.band, "a band: its flag character or the start of its text");
    auto* yrast = sub->add_flag("--yrast", a.yrast, "the yrast line");
    auto* levels = sub->add_option("--levels", a.levels,
                                   "level filter: emin=,emax=,tmin=,tmax=,jmin=,jmax=, yrast, even, odd, "
                                   "nospin, positive, negative, noparity, norelative, nooffset");
    // CLI11 rejects any two of --band, --yrast and --levels at parse time.
    band->excludes(yrast)->excludes(levels);
    yrast->excludes(levels);
    a.band_opt = band;
    a.levels_opt = levels;
}

Command add_table_command(CLI::App& app) {
    // The options live in a shared pointer held by the callback, so the parsed values outlive this
    // function.
    auto options = std::make_shared<TableOptions>();
    auto* sub = app.add_subcommand("table",
                                   "Write one data set as a table of levels, gammas or decays "
                                   "(text as the view saves it, CSV or JSON)");
    add_table_args(sub, options->table);
    sub->add_option("--format", options->format, "text (default), csv or json");
    sub->add_option("--out", options->out, "output file (default: standard output)");
    return {sub, [options] { return run_table(*options); }};
}

}  // namespace kestrova::cli
