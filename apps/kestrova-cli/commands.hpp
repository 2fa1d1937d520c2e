#pragma once
// Subcommands of kestrova-cli. Each adds itself to the application and
// returns a function that runs it when it was chosen (its exit status).

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace kestrova::cli {

using Runner = std::function<int()>;

struct Command {
    CLI::App* app = nullptr;
    Runner run;
};

// A drawing subcommand in a kestrova-cli built without Qt: it takes any
// arguments and fails with "kestrova-cli NAME: this kestrova-cli was built
// without Qt".
Command qt_only_command(CLI::App& app, const std::string& name, const std::string& description);

Command add_select_command(CLI::App& app);
Command add_import_command(CLI::App& app);
Command add_scheme_command(CLI::App& app);
Command add_print_command(CLI::App& app);
Command add_table_command(CLI::App& app);
Command add_bandplot_command(CLI::App& app);
Command add_gate_command(CLI::App& app);
}  // namespace kestrova::cli
namespace kestrova::levelscheme {
struct GateScript;
}
namespace kestrova::cli {
// The --gate, --coin and --window options of gate and scheme; false with
// the reason when one is malformed.
bool gate_script_from_options(const std::string& gate, const std::string& coin, const std::string& window,
                              levelscheme::GateScript& script, std::string& error);
Command add_chartdb_command(CLI::App& app);
Command add_chart_eval_command(CLI::App& app);
Command add_chart_command(CLI::App& app);
Command add_nsr_index_command(CLI::App& app);
Command add_refs_command(CLI::App& app);
Command add_authors_command(CLI::App& app);
#ifdef KESTROVA_CLI_WITH_QT
Command add_fetch_command(CLI::App& app);
Command add_serve_command(CLI::App& app);
#endif

}  // namespace kestrova::cli
