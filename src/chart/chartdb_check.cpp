/*
 * Checks a generated chart database directory. It first loads the directory the way the chart
 * does, then rereads the data text line by line and reads the decay file, counting fields,
 * nuclides, isomer lines, decay lines and links into `res`. Each problem is reported to the sink
 * and only adds to `res.problems`. The function returns false only when the database cannot be
 * loaded or the decay file cannot be read; a finished check with problems still returns true.
 */
#include <set>

#include "chart/chart.hpp"
#include "chart/chartdb_generator.hpp"

namespace kestrova::chart {

bool CheckChartDB(const std::string& dir, CheckResult& res, DiagnosticSink& sink) {
    res = CheckResult{};
    Chart c;
    c.db_dir = dir;
    const int rc = c.InitChartDB(0, sink);
    if (rc != 0) return false;  // InitChartDB has said why
    res.fields = static_cast<int>(c.field_names.size());
    std::set<std::string> names;
    for (const auto& f : c.field_names) {
        // Names are compared without their operator suffix and in ASCII lower case, so "T=..." and
        // "t<..." count as the same field.
        std::string name = f.substr(0, f.find_first_of("=<>~"));
        for (auto& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        if (!names.insert(name).second) {
            sink.report(c.db[0].path, "field \"" + name + "\" is named twice", Severity::Warning);
            ++res.problems;
        }
    }
    // Every data line: its label, its place, its items.
    const std::string& text = c.db[0].text;
    LineReader r(text);
    std::string line;
    // The header block ends at the first line holding ']'; data lines start after it.
    while (r.next(line))
        if (line.find(']') != std::string::npos) break;
    int prev_a = -1, prev_z = -1, prev_iso = -1;
    while (r.next_logical(line)) {
        const long no = r.line_number();
        const std::string t = Trim(line);
        const NuclideLabel l = ParseNuclideLabel(t);
        auto bad = [&](const std::string& why) {
            sink.report(c.db[0].path, why + ": " + t.substr(0, 80), Severity::Warning, no);
            ++res.problems;
        };
        // A label that gave no usable Z, or a Z above A, has no box on the chart.
        if (l.z < 0 || l.z > l.a) {
            bad("a label without a place on the chart");
            continue;
        }
        const std::size_t colon = t.find(':', l.end);
        if (colon == std::string::npos) {
            bad("a line without \":\"");
            continue;
        }
        // Isomer lines must follow their ground line numbered 1, 2, ... in turn. A new A, Z must
        // open with isomer 0 and be in the chart's index.
        if (l.a == prev_a && l.z == prev_z) {
            if (l.isomer != prev_iso + 1) bad("isomers out of order");
            ++res.isomer_lines;
        } else {
            if (l.isomer != 0) bad("a nuclide that starts with an isomer");
            if (!c.FindNuclide(l.a, l.z)) bad("a nuclide that is not indexed");
            ++res.nuclides;
        }
        prev_a = l.a;
        prev_z = l.z;
        prev_iso = l.isomer;
        std::vector<Variable> vars;
        const std::string_view data = std::string_view(t).substr(colon + 1);
        ParseRecordItems(data, vars);
        // Items are counted as one more than the ';' separators, so "T=1;J=2" counts 2. A parsed
        // count that differs is reported.
        std::size_t items = 1;
        for (char ch : data) items += ch == ';';
        if (vars.size() != items) bad("an item without an operator");
        for (const auto& v : vars) {
            // Only ground-state lines are compared: each item must be looked up again on the
            // loaded nuclide, defined and with the same operator.
            const Value looked = c.LookupValue(*c.FindNuclide(l.a, l.z), v.name, 0, 0, 0);
            if (l.isomer == 0 && (looked.undefined || looked.op != v.op))
                bad("an item \"" + v.name + "\" that is not found again");
        }
    }
    // The decay database.
    std::string dcy, error;
    // An empty directory means the current one.
    const std::string dcy_path = (dir.empty() ? std::string(".") : dir) + "/nerith.dcy";
    if (!ReadWholeFile(dcy_path, dcy, error)) {
        sink.report(dcy_path, error);
        return false;
    }
    LineReader d(dcy);
    while (d.next(line)) {
        const long no = d.line_number();
        ++res.decay_lines;
        const NuclideLabel l = ParseNuclideLabel(line);
        const std::size_t semi = line.find(';');
        if (l.z < 0 || semi == std::string::npos || line.find('=') == std::string::npos || !c.FindNuclide(l.a, l.z)) {
            sink.report(dcy_path, "a line that names no nuclide of the chart: " + line.substr(0, 80), Severity::Warning,
                        no);
            ++res.problems;
            continue;
        }
        std::vector<Variable> vars;
        ParseRecordItems(std::string_view(line).substr(semi + 1), vars);
        for (const auto& v : vars) {
            // Link values encode A*1000+Z, so 234090 names A=234, Z=90.
            const int target = static_cast<int>(v.value);
            ++res.links;
            if (!c.FindNuclide(target / 1000, target % 1000)) {
                sink.report(dcy_path, "a link to a nuclide not on the chart: " + line.substr(0, 80), Severity::Warning,
                            no);
                ++res.problems;
            }
        }
    }
    // The chart's own decay loader must also accept the file; its failure counts as one more
    // problem, not as a failed check.
    if (!c.LoadDecayDB(sink)) {
        sink.report(dcy_path, "the decay database is not found");
        ++res.problems;
    }
    return true;
}

}  // namespace kestrova::chart
