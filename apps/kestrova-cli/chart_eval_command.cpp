// kestrova-cli chart-eval: a chart's definitions evaluated for its nuclides.
//
//   kestrova-cli chart-eval FILE.chr [--nuclide 208Pb] [--json] [--db-dir DIR]
//
// Opens the chart as the chart window does (its databases from DIR, by
// default from the chart's own directory, the application directory or the
// installed charts), then, for each nuclide (or the one named), loads its
// record, evaluates the definitions and prints every variable and the colour
// value. Messages go to standard error; the exit status is 1 when a
// definition was refused or a chart database could not be used.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "chart/chart.hpp"
#include "cli_support.hpp"
#include "commands.hpp"
#include "dump_json.hpp"

namespace kestrova::cli {

namespace {

constexpr const char* kPrefix = "kestrova-cli chart-eval: ";

struct EvalOptions {
    std::string file, nuclide, db_dir;
    bool json = false;
};

std::string trim_symbol(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The value that colours a nuclide: the colouring quantity among its
// variables, else the value of its lines.
double colour_value(const chart::Chart& c, const chart::ChartNuclide& n, const std::vector<chart::Variable>& vars) {
    std::string q;
    if (c.params.has_colour)
        q = c.params.coloraccordingto;
    else if (!c.params.findstr.empty())
        q = c.params.findstr.front();
    if (q.empty()) return n.value;
    return chart::ColourValue(chart::FindVariable(vars, q));
}

class CollectingStderr final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    explicit CollectingStderr(std::string file) : out_(std::move(file)) {}
    void report(const Diagnostic& d) override {
        if (d.caption == chart::kCalcCaption) ++refused;
        out_.report(d);
    }
    int refused = 0;

private:
    StderrSink out_;
};

int run(const EvalOptions& o) {
    CollectingStderr sink(o.file);
    chart::Chart c;
    if (!chart::OpenChart(o.file, chart_database_folders(o.file, o.db_dir), c, sink)) return kExitIo;

    int want_a = -1;
    std::string want_sym;
    if (!o.nuclide.empty()) {
        std::size_t p = 0;
        while (p < o.nuclide.size() && o.nuclide[p] >= '0' && o.nuclide[p] <= '9') ++p;
        want_a = p ? std::atoi(o.nuclide.c_str()) : -1;
        want_sym = o.nuclide.substr(p);
        if (want_a < 0 || want_sym.empty()) {
            std::fprintf(stderr, "%s--nuclide wants a mass number and a symbol, such as 208Pb\n", kPrefix);
            return kExitBadInput;
        }
    }
    nlohmann::json all = nlohmann::json::array();
    bool found = false;
    for (const auto& chain : c.chains)
        for (const auto& n : chain) {
            if (want_a >= 0 && (n.a != want_a || !chart::EqualsNoCase(trim_symbol(n.symbol), want_sym))) continue;
            found = true;
            const auto vars = c.LoadRecord(n);
            const double value = colour_value(c, n, vars);
            const std::string label = std::to_string(n.a) + trim_symbol(n.symbol);
            if (o.json) {
                nlohmann::json j;
                j["nuclide"] = label;
                j["a"] = n.a;
                j["z"] = n.z;
                nlohmann::json vs = nlohmann::json::array();
                for (const auto& v : vars)
                    vs.push_back({{"name", v.name}, {"value", v.value}, {"op", v.op ? std::string(1, v.op) : ""}});
                j["variables"] = vs;
                j["value"] = value < chart::kUndefined ? nlohmann::json(value) : nlohmann::json(nullptr);
                all.push_back(std::move(j));
            } else {
                std::printf("%s (Z=%d)", label.c_str(), n.z);
                for (const auto& v : vars)
                    std::printf(" %s%s%.7g", v.name.c_str(), v.op ? std::string(1, v.op).c_str() : ":=", v.value);
                if (value < chart::kUndefined)
                    std::printf(" | value %.7g\n", value);
                else
                    std::printf(" | value undefined\n");
            }
        }
    if (o.json && !print_json(all)) return kExitIo;
    if (want_a >= 0 && !found) {
        std::fprintf(stderr, "%s%s is not on the chart\n", kPrefix, o.nuclide.c_str());
        return kExitBadInput;
    }
    return sink.refused || c.database_problems ? kExitBadInput : 0;
}

}  // namespace

Command add_chart_eval_command(CLI::App& app) {
    auto o = std::make_shared<EvalOptions>();
    auto* sub = app.add_subcommand("chart-eval", "Evaluate a chart's definitions for its nuclides");
    sub->add_option("FILE", o->file, "chart file (.chr)")->required();
    sub->add_option("--nuclide", o->nuclide, "only this nuclide, such as 208Pb");
    sub->add_option("--db-dir", o->db_dir,
                    "directory of the chart databases (default: the chart's own, then the application directory, then "
                    "the installed charts)");
    sub->add_flag("--json", o->json, "print JSON");
    return Command{sub, [o] { return run(*o); }};
}

}  // namespace kestrova::cli
