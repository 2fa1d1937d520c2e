// kestrova-cli chartdb: the default chart database.
//
//   kestrova-cli chartdb --nubase FILE --ame FILE --out DIR [--all]
//   kestrova-cli chartdb --check DIR
//
// The first form writes DIR/nerith.dat and DIR/nerith.dcy from the NUBASE2020
// table and the AME2020 mass table; --all also keeps the nuclides and
// isomers not yet observed. The second reads both files back with the chart
// readers and reports the counts and every line that cannot be used.

#include <cstdio>
#include <filesystem>
#include <string>

#include "chart/chartdb_generator.hpp"
#include "chart/text_rules.hpp"
#include "cli_support.hpp"
#include "commands.hpp"

namespace kestrova::cli {

namespace {

constexpr const char* kPrefix = "kestrova-cli chartdb: ";

struct ChartdbOptions {
    std::string nubase, ame, out, check;
    bool all = false;
};

int run_generate(const ChartdbOptions& o) {
    std::string nubase, ame, error;
    if (!chart::ReadWholeFile(o.nubase, nubase, error) || !chart::ReadWholeFile(o.ame, ame, error)) {
        std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
        return kExitIo;
    }
    // Each table's messages under its own name.
    StderrSink nubase_sink(o.nubase), ame_sink(o.ame);
    chart::GeneratedDB db;
    chart::GeneratorOptions options;
    options.all = o.all;
    if (!chart::GenerateChartDB(nubase, ame, options, db, nubase_sink, ame_sink)) return kExitBadInput;
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    for (const auto& [name, text] : {std::pair{"nerith.dat", &db.dat}, std::pair{"nerith.dcy", &db.dcy}}) {
        const std::string path = o.out + "/" + name;
        if (!chart::WriteFileAtomic(path, *text, error)) {
            std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
            return kExitIo;
        }
    }
    const auto& c = db.counts;
    std::printf("nerith.dat: %d fields, %d nuclides, %d isomer lines, %d data lines\n", c.fields, c.nuclides, c.isomers,
                c.nuclides + c.isomers);
    std::printf("nerith.dcy: %d lines; adau %d, bdau %d, edau %d, apar %d, bpar %d, epar %d\n", c.decay_lines, c.adau,
                c.bdau, c.edau, c.apar, c.bpar, c.epar);
    return 0;
}

int run_check(const std::string& dir) {
    StderrSink sink(dir);
    chart::CheckResult r;
    if (!chart::CheckChartDB(dir, r, sink)) return kExitIo;
    std::printf("nerith.dat: %d fields, %d nuclides, %d isomer lines\n", r.fields, r.nuclides, r.isomer_lines);
    std::printf("nerith.dcy: %d lines, %d links\n", r.decay_lines, r.links);
    std::printf("%d lines could not be used\n", r.problems);
    return r.problems ? kExitBadInput : 0;
}

}  // namespace

Command add_chartdb_command(CLI::App& app) {
    auto options = std::make_shared<ChartdbOptions>();
    auto* sub = app.add_subcommand("chartdb", "Generate or check the default chart database (nerith.dat, nerith.dcy)");
    sub->add_option("--nubase", options->nubase, "NUBASE2020 table (nubase_4.mas20.txt)");
    sub->add_option("--ame", options->ame, "AME2020 mass table (mass.mas20)");
    sub->add_option("--out", options->out, "directory for nerith.dat and nerith.dcy");
    sub->add_flag("--all", options->all, "also nuclides and isomers not yet observed");
    sub->add_option("--check", options->check, "read DIR/nerith.dat and DIR/nerith.dcy back and report");
    return Command{sub, [options]() -> int {
                       if (!options->check.empty()) return run_check(options->check);
                       if (options->nubase.empty() || options->ame.empty() || options->out.empty()) {
                           std::fprintf(stderr, "%s--nubase, --ame and --out are needed (or --check DIR)\n", kPrefix);
                           return kExitBadInput;
                       }
                       return run_generate(*options);
                   }};
}

}  // namespace kestrova::cli
