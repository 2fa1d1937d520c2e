// kestrova-cli gate: gamma gating of one data set, as the level view's
// energy-gate and coincidence dialogs do it.
//
//   kestrova-cli gate FILE [--ds INDEX] --gate LO:HI[,LO:HI...] [--coin and|or]
//                    [--window 100ns] [--json]
//
// Each range is an energy gate (keV, LO <= E < HI) on the whole data set;
// the ranges are joined. With --coin the coincidence command follows with
// the gated gammas as gates and the time window given (default 100 ns).
// The result is the Display memory: its description, the number of gammas
// selected and the state of every gamma in data-set order (0 not shown,
// 1 shown, 2 a gate, 3 a gate that is also coincident).

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cli_support.hpp"
#include "commands.hpp"
#include "dump_json.hpp"
#include "ensdf/selection.hpp"
#include "levelscheme/gating.hpp"
#include "levelscheme/layout.hpp"

namespace kestrova::cli {

namespace {

constexpr const char* kPrefix = "kestrova-cli gate: ";

struct GateOptions {
    std::string file;
    std::size_t ds = 0;
    std::string gate;
    std::string coin;
    std::string window = "100ns";
    bool json = false;
};

int run_gate(const GateOptions& o) {
    levelscheme::GateScript script;
    std::string error;
    if (!gate_script_from_options(o.gate, o.coin, o.window, script, error)) {
        std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
        return kExitBadInput;
    }
    LoadedDataSet loaded;
    if (const int rc = load_dataset(o.file, o.ds, kPrefix, loaded)) return rc;
    ensdf::Ensdf& e = *loaded.ensdf;
    StderrSink sink(o.file);

    levelscheme::SchemeLayout L;
    L.set_dataset(&e);
    ensdf::LevelSelection sel = e.SelectLevels(nullptr, &sink);
    L.level_flags = std::move(sel.level_marks);
    L.gamma_flags = std::move(sel.gamma_marks);
    levelscheme::Gating G;
    G.attach(&L);
    levelscheme::run_gate_script(G, script);

    const std::vector<int> states = G.display_states();
    if (o.json) {
        nlohmann::json j;
        j["description"] = G.description(0);
        j["selected"] = G.selected();
        j["states"] = states;
        return print_json(j, -1) ? 0 : kExitIo;
    }
    std::printf("%s\n%d selected\n", G.description(0).c_str(), G.selected());
    static const char* kStateText[] = {"", "shown", "gate", "gate, shown"};
    for (std::size_t g = 0; g < states.size(); ++g) {
        if (states[g] == 0) continue;
        const ensdf::Gamma& gm = e.gammas()[g];
        std::printf("%zu\t%s\t%s\n", g, gm.E.c_str(), kStateText[states[g] & 3]);
    }
    return 0;
}

}  // namespace

bool gate_script_from_options(const std::string& gate, const std::string& coin, const std::string& window,
                              levelscheme::GateScript& script, std::string& error) {
    const auto ranges = levelscheme::parse_energy_ranges(gate);
    if (!ranges) {
        error = "--gate \"" + gate + "\" is not LO:HI[,LO:HI...] with LO < HI (keV)";
        return false;
    }
    script.ranges = *ranges;
    if (coin == "and")
        script.coin = levelscheme::CoinAnd;
    else if (coin == "or")
        script.coin = levelscheme::CoinOr;
    else if (!coin.empty()) {
        error = "--coin takes and or or";
        return false;
    }
    const auto w = levelscheme::parse_time_window(window);
    if (!w) {
        error = "--window \"" + window + "\" is not a number and one of fs ps ns us ms s H D M Y";
        return false;
    }
    script.window = *w;
    return true;
}

Command add_gate_command(CLI::App& app) {
    auto options = std::make_shared<GateOptions>();
    auto* sub = app.add_subcommand("gate", "Gamma gates and coincidences of one data set");
    sub->add_option("FILE", options->file, "ENSDF file")->required();
    sub->add_option("--ds", options->ds, "index of the data set (see 'datasets')");
    sub->add_option("--gate", options->gate, "energy gates LO:HI[,LO:HI...] in keV (LO <= E < HI)")->required();
    sub->add_option("--coin", options->coin, "then the coincidences of the gated gammas: and | or");
    sub->add_option("--window", options->window, "time window of the coincidences, e.g. 100ns, 2.5us, 1s");
    sub->add_flag("--json", options->json, "print {\"description\", \"selected\", \"states\"} as JSON");
    return {sub, [options] { return run_gate(*options); }};
}

}  // namespace kestrova::cli
