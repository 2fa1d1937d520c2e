// kestrova-cli: the batch front end of the viewer.

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "check.hpp"
#include "cli_support.hpp"
#include "commands.hpp"
#include "common/diagnostics.hpp"
#include "common/version.hpp"
#include "dump_json.hpp"
#include "ensdf/dataset_index.hpp"

using namespace kestrova;

namespace {

// Reads the whole file into text and scans it into the data-set index; a read error is printed and
// gives false.
bool load(const std::string& path, std::string& text, std::vector<ensdf::DS>& index) {
    std::string error;
    if (!ensdf::read_file(path, text, error)) {
        std::fprintf(stderr, "kestrova-cli: %s\n", error.c_str());
        return false;
    }
    index = ensdf::scan_datasets(text);
    return true;
}

int run_builtin(const CLI::App* datasets, const CLI::App* dump, const CLI::App* check, const std::string& file,
                std::size_t ds_index, const cli::CheckOptions& check_options);

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Kestrova batch tool: read ENSDF files and report"};
    // Exactly one subcommand must be given, or parsing fails.
    app.require_subcommand(1);
    app.set_version_flag("--version", "kestrova-cli " + std::string(common::kVersionText));

    // file is shared by datasets and dump; only one subcommand is parsed, so only that one fills
    // it.
    std::string file;
    auto* datasets = app.add_subcommand("datasets", "List the data sets of an ENSDF or .enx file as JSON");
    datasets->add_option("FILE", file, "ENSDF file")->required();

    std::size_t ds_index = 0;
    auto* dump = app.add_subcommand("dump", "Print one parsed data set as JSON");
    dump->add_option("FILE", file, "ENSDF file")->required();
    dump->add_option("--ds", ds_index, "index of the data set (see 'datasets')");

    cli::CheckOptions check_options;
    auto* check = app.add_subcommand("check", "Read every data set of files and directories and report");
    check
        ->add_option("PATH", check_options.paths,
                     "files, or directories whose files are read, with every directory below")
        ->required();
    check->add_flag("--json", check_options.json, "print one JSON object");
    check->add_option("--jobs", check_options.jobs, "threads (default: every core)");

    // Each add_* call registers its subcommand with app at once; the array keeps the runners for
    // after parsing.
    const cli::Command extra[] = {
        cli::add_select_command(app),  cli::add_import_command(app),    cli::add_scheme_command(app),
        cli::add_print_command(app),   cli::add_table_command(app),     cli::add_bandplot_command(app),
        cli::add_gate_command(app),    cli::add_chartdb_command(app),   cli::add_chart_eval_command(app),
        cli::add_chart_command(app),   cli::add_nsr_index_command(app), cli::add_refs_command(app),
        cli::add_authors_command(app), cli::add_fetch_command(app),     cli::add_serve_command(app)};

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version exit 0; every option error exits 1.
        return app.exit(e) == 0 ? 0 : cli::kExitBadInput;
    }

    // The first extra subcommand that was chosen (a CLI::App converts to true when it was parsed)
    // runs; otherwise one of the built-in subcommands does.
    int rc = [&] {
        for (const auto& c : extra)
            if (c.app && *c.app && c.run) return c.run();
        return run_builtin(datasets, dump, check, file, ds_index, check_options);
    }();
    // Output lost to a full disk or a closed pipe is a failure, not a success.
    if (!cli::finish_stdout() && rc == 0) rc = cli::kExitIo;
    return rc;
}

namespace {

int run_builtin(const CLI::App* datasets, const CLI::App* dump, const CLI::App* check, const std::string& file,
                std::size_t ds_index, const cli::CheckOptions& check_options) {
    // A read failure gives status 2; a failed print is caught afterwards by main's finish_stdout
    // check.
    if (*datasets) {
        std::string text;
        std::vector<ensdf::DS> index;
        if (!load(file, text, index)) return 2;
        cli::print_json(cli::datasets_json(index));
        return 0;
    }
    if (*dump) {
        cli::LoadedDataSet loaded;
        // load_dataset returns a nonzero status when the file or the --ds index fails, and that
        // status is passed on.
        if (const int rc = cli::load_dataset(file, ds_index, "kestrova-cli dump: ", loaded)) return rc;
        cli::print_json(cli::ensdf_json(*loaded.ensdf));
        return 0;
    }
    if (*check) return cli::run_check(check_options);
    // Reached only when none of the three built-in subcommands was chosen.
    return 0;
}

}  // namespace
