// kestrova-cli: the batch front end of the viewer.

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "check.hpp"
#include "cli_support.hpp"
#include "commands.hpp"
#include "common/diagnostics.hpp"
#include "dump_json.hpp"
#include "ensdf/dataset_index.hpp"

using namespace kestrova;

namespace {

bool load(const std::string& path, std::string& text, std::vector<ensdf::DS>& index) {
    std::string error;
    if (!ensdf::read_file(path, text, error)) {
        std::fprintf(stderr, "kestrova-cli: %s\n", error.c_str());
        return false;
    }
    index = ensdf::scan_datasets(text);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Kestrova batch tool: read ENSDF files and report"};
    app.require_subcommand(1);

    std::string file;
    auto* datasets = app.add_subcommand("datasets", "List the data sets of an ENSDF or .enx file as JSON");
    datasets->add_option("FILE", file, "ENSDF file")->required();

    std::size_t ds_index = 0;
    auto* dump = app.add_subcommand("dump", "Print one parsed data set as JSON");
    dump->add_option("FILE", file, "ENSDF file")->required();
    dump->add_option("--ds", ds_index, "index of the data set (see 'datasets')");

    cli::CheckOptions check_options;
    auto* check = app.add_subcommand("check", "Read every data set of files and directories and report");
    check->add_option("PATH", check_options.paths, "files, or directories whose regular files are read")->required();
    check->add_flag("--json", check_options.json, "print one JSON object");
    check->add_option("--jobs", check_options.jobs, "threads (default: every core)");

    const cli::Command extra[] = {cli::add_select_command(app), cli::add_import_command(app),
                                  cli::add_scheme_command(app), cli::add_nsr_index_command(app),
                                  cli::add_refs_command(app), cli::add_authors_command(app)
#ifdef KESTROVA_CLI_WITH_QT
                                  , cli::add_fetch_command(app), cli::add_serve_command(app)
#endif
    };

    CLI11_PARSE(app, argc, argv);

    for (const auto& c : extra)
        if (c.app && *c.app && c.run) return c.run();

    if (*datasets) {
        std::string text;
        std::vector<ensdf::DS> index;
        if (!load(file, text, index)) return 2;
        cli::print_json(cli::datasets_json(index));
        return 0;
    }
    if (*dump) {
        cli::LoadedDataSet loaded;
        if (const int rc = cli::load_dataset(file, ds_index, "kestrova-cli dump: ", loaded)) return rc;
        cli::print_json(cli::ensdf_json(*loaded.ensdf));
        return 0;
    }
    if (*check) return cli::run_check(check_options);
    return 0;
}
