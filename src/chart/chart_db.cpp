// Chart databases (".dat"): indexing, record loading and single lookups;
// decay databases (".dcy").

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "chart/chart.hpp"

namespace kestrova::chart {

namespace fs = std::filesystem;

// Both lowest-per-row tables start with 1000, meaning that row has no nuclide yet. AddToLimits
// grows them as needed.
Chart::Chart() : lowest_z_per_n(205, 1000), lowest_n_per_z(140, 1000), chains(kChains) {}

ChartNuclide* Chart::FindNuclide(int a, int z) {
    return const_cast<ChartNuclide*>(static_cast<const Chart*>(this)->FindNuclide(a, z));
}

// A linear scan of mass chain a. Any a outside 0..kChains-1 finds nothing.
const ChartNuclide* Chart::FindNuclide(int a, int z) const {
    if (a < 0 || a >= kChains) return nullptr;
    for (const auto& n : chains[a])
        if (n.a == a && n.z == z) return &n;
    return nullptr;
}

const ChartNuclide* Chart::FindNZ(int n, int z) const { return FindNuclide(n + z, z); }

// The returned reference stays valid only until another nuclide is pushed onto the same chain.
ChartNuclide& Chart::AddNuclide(int a, int z, std::string symbol) {
    auto& chain = chains[std::clamp(a, 0, kChains - 1)];
    ChartNuclide n;
    n.a = a;
    n.z = z;
    n.symbol = std::move(symbol);
    chain.push_back(std::move(n));
    AddToLimits(a - z, z);
    return chain.back();
}

// The tables grow with 50 spare rows, each filled with 1000. Negative N or Z is ignored, so it
// changes no limit.
void Chart::AddToLimits(int n, int z) {
    if (n < 0 || z < 0) return;
    nmax = std::max(nmax, n);
    zmax = std::max(zmax, z);
    if (n >= static_cast<int>(lowest_z_per_n.size())) lowest_z_per_n.resize(n + 50, 1000);
    if (z >= static_cast<int>(lowest_n_per_z.size())) lowest_n_per_z.resize(z + 50, 1000);
    lowest_n_per_z[z] = std::min(lowest_n_per_z[z], n);
    lowest_z_per_n[n] = std::min(lowest_z_per_n[n], z);
}

std::size_t Chart::NuclideCount() const {
    std::size_t c = 0;
    for (const auto& ch : chains) c += ch.size();
    return c;
}

// Searches the database folders in order and opens the first file that exists. If that file can't
// be read, the search stops there and the failure names that path. If no folder has the file, the
// failure names the path it would have in the first folder. db[i] is reset first, so a failed open
// leaves it closed and empty.
bool Chart::OpenChartDB(int i, DiagnosticSink& sink) {
    ChartDatabase& d = db[i];
    d = ChartDatabase{};
    const std::string& stem = params.dbfn[i];
    auto in = [&](std::string dir) {
        if (dir.empty()) dir = ".";
        return dir + (dir.back() == '/' ? "" : "/") + stem + ".dat";
    };
    std::vector<std::string> dirs = db_dirs;
    if (dirs.empty()) dirs.push_back(db_dir);
    // A stem names a file of a database folder, never one elsewhere.
    const bool safe = !stem.empty() && stem.find('/') == std::string::npos && stem.find('\\') == std::string::npos &&
                      stem != "." && stem != "..";
    if (safe)
        for (const auto& dir : dirs) {
            std::error_code ec;
            const std::string path = in(dir);
            if (!fs::exists(path, ec)) continue;
            d.path = path;
            std::string error;
            if (!ReadWholeFile(path, d.text, error)) break;
            d.open = true;
            // The decay database lies beside the first database.
            if (i == 0) db_dir = dir.empty() ? "." : dir;
            return true;
        }
    if (d.path.empty()) d.path = in(dirs.front());
    sink.report(d.path, "Can't open Chart database");
    d.text.clear();
    return false;
}

namespace {

// A data line of a chart database: a label with a place on the chart and ":".
bool is_record(const std::string& t, NuclideLabel& l) {
    // A record needs A ≥ 1 and 0 ≤ Z ≤ A, and a ':' somewhere after the label.
    l = ParseNuclideLabel(t);
    if (l.a < 1 || l.z < 0 || l.z > l.a) return false;
    return t.find(':', l.end) != std::string::npos;
}

// Why `text` is no chart database (code 2, 3 or 4), or 0.
int database_problem(std::string_view text, std::string& why) {
    if (text.find('\0') != std::string_view::npos) {
        why = "Not a chart database: the file is not text";
        return 4;
    }
    LineReader r(text);
    std::string line;
    bool found = false;
    while (!found && r.next(line)) found = line.find('[') != std::string::npos;
    if (!found) {
        why = "Not a chart database: no \"[\" line opens its list of fields";
        return 2;
    }
    found = false;
    while (!found && r.next(line)) found = line.find(']') != std::string::npos;
    if (!found) {
        why = "Not a chart database: no \"]\" line closes its list of fields";
        return 3;
    }
    // Example: 10 data lines with 4 records is rejected (8 < 10), while 5 records is accepted.
    long lines = 0, records = 0;
    while (r.next_logical(line)) {
        const std::string t = Trim(line);
        if (t.empty()) continue;
        ++lines;
        NuclideLabel l;
        if (is_record(t, l)) ++records;
    }
    // Damaged lines are skipped one by one; a file in which most lines name
    // no nuclide is something else.
    if (lines > 0 && records * 2 < lines) {
        why = "Not a chart database: " + std::to_string(lines - records) + " of its " + std::to_string(lines) +
              " data lines name no nuclide (\"208Pb(Z=82):name=value;...\")";
        return 4;
    }
    return 0;
}

}  // namespace

// Returns 1 for an index outside the chart's database names (at most three) or a file that can't
// be opened. It returns 2, 3 or 4 from the content check; otherwise it returns IndexChartDB's
// code.
int Chart::InitChartDB(int i, DiagnosticSink& sink) {
    if (i < 0 || i >= static_cast<int>(params.dbfn.size()) || i >= 3) return 1;
    if (!OpenChartDB(i, sink)) return 1;
    std::string why;
    if (const int rc = database_problem(db[i].text, why); rc != 0) {
        sink.report(db[i].path, why);
        db[i].text.clear();
        db[i].open = false;
        return rc;
    }
    return IndexChartDB(i);
}

// Only database 0 supplies the field names, which are the trimmed lines between "[" and "]". The
// first database to be indexed creates the nuclides. Later ones only record offsets for nuclides
// already on the chart and ignore records of any others.
int Chart::IndexChartDB(int i) {
    if (i < 0 || i >= 3) return 1;
    if (i == 0) field_names.clear();
    LineReader r(db[i].text);
    std::string line;
    bool found = false;
    while (r.next(line))
        if (line.find('[') != std::string::npos) {
            found = true;
            break;
        }
    if (!found) return 2;
    found = false;
    while (r.next(line)) {
        if (line.find(']') != std::string::npos) {
            found = true;
            break;
        }
        if (i == 0) field_names.push_back(Trim(line));
    }
    if (!found) return 3;
    // p is taken before each read, so here is the start of the logical line that has just been
    // read.
    std::size_t p = r.pos();
    int prev_a = -1, prev_z = -1;
    while (r.next_logical(line)) {
        const std::size_t here = p;
        p = r.pos();
        const std::string t = Trim(line);
        // Labels without Z, or with Z above A, name no place on the chart.
        NuclideLabel l;
        if (!is_record(t, l)) continue;
        // Consecutive lines of the same nucleus (its isomers) keep the first line's offset.
        // LoadRecord reads forward from there.
        if (l.a == prev_a && l.z == prev_z) continue;
        prev_a = l.a;
        prev_z = l.z;
        if (!chart_created) {
            ChartNuclide& n = AddNuclide(l.a, l.z, LabelSymbol(t));
            n.offset[i] = static_cast<std::int64_t>(here);
        } else if (ChartNuclide* n = FindNuclide(l.a, l.z)) {
            n->offset[i] = static_cast<std::int64_t>(here);
        }
    }
    chart_created = true;
    return 0;
}

// Items are split at ';', and an item with no '=', '<', '>' or '~' is dropped. "=?" becomes
// operator '?' with value 0. Example "T=12;Q=?;x" gives T '=' 12 and Q '?', and drops x.
void ParseRecordItems(std::string_view data, std::vector<Variable>& out) {
    std::size_t p = 0;
    while (p <= data.size()) {
        std::size_t e = data.find(';', p);
        if (e == std::string_view::npos) e = data.size();
        const std::string_view item = data.substr(p, e - p);
        const std::size_t op = item.find_first_of("=<>~");
        if (op != std::string_view::npos) {
            Variable v;
            v.name = std::string(item.substr(0, op));
            v.op = item[op];
            if (v.op == '=' && op + 1 < item.size() && item[op + 1] == '?') {
                v.op = '?';
                v.value = 0;
            } else {
                v.value = ParseValue(item.substr(op + 1));
                v.stable = StartsWithNoCase(item.substr(op + 1), "stable");
            }
            out.push_back(std::move(v));
        }
        p = e + 1;
    }
}

std::vector<Variable> Chart::LoadRecord(const ChartNuclide& n, std::string* data_text) const {
    std::vector<Variable> vars;
    if (data_text) data_text->clear();
    const auto off = n.offset[0];
    if (db[0].open && off >= 0 && static_cast<std::size_t>(off) < db[0].text.size()) {
        LineReader r(db[0].text, static_cast<std::size_t>(off));
        std::string line;
        vars.reserve(32);
        // From the nucleus's first line, at most params.isomer + 1 lines are read, stopping at a
        // line of another nucleus. Lines of other isomers are skipped, and the first line of the
        // wanted isomer is the one parsed.
        for (int k = 0; k <= params.isomer && r.next_logical(line); ++k) {
            std::string_view t = line;
            while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
            while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.remove_suffix(1);
            const NuclideLabel l = ParseNuclideLabel(t);
            if (l.a - l.z != n.n() || l.z != n.z) break;
            if (l.isomer != params.isomer) continue;
            const std::size_t colon = t.find(':');
            if (colon != std::string::npos) {
                const std::string_view data = t.substr(colon + 1);
                ParseRecordItems(data, vars);
                if (data_text) *data_text = std::string(data);
            }
            break;
        }
    }
    // Definitions run in order, and each sees the database items and the earlier definitions'
    // values. Definitions with an error are skipped, and undefined results add no variable.
    for (const auto& d : params.defs) {
        if (!d.error.empty()) continue;
        const Value v = Evaluate(d.code, NuclideSource(*this, n, vars));
        if (!v.undefined) vars.push_back(Variable{d.name, v.value, 0, v.stable});
    }
    return vars;
}

// Reads only the first logical line at the target's offset, so no isomer is chosen. dn and dz pick
// a neighbour by N and Z. "=?" gives a defined Value with operator '?', not an undefined one.
Value Chart::LookupValue(const ChartNuclide& n, std::string_view name, int dn, int dz, int i) const {
    const Value undefined{0, true, 0};
    if (i < 0 || i >= 3 || !db[i].open) return undefined;
    const ChartNuclide* target = (dn == 0 && dz == 0) ? &n : FindNZ(n.n() + dn, n.z + dz);
    if (!target) return undefined;
    const auto off = target->offset[i];
    if (off < 0 || static_cast<std::size_t>(off) >= db[i].text.size()) return undefined;
    LineReader r(db[i].text, static_cast<std::size_t>(off));
    std::string line;
    if (!r.next_logical(line)) return undefined;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return undefined;
    std::string_view data = std::string_view(line).substr(colon + 1);
    const std::size_t k = FindKey(data, name);
    if (k == std::string_view::npos) return undefined;
    std::string_view item = data.substr(k);
    item = item.substr(0, item.find(';'));
    const std::size_t op = item.find_first_of("=<>~");
    if (op == std::string_view::npos) return undefined;
    if (item[op] == '=' && op + 1 < item.size() && item[op + 1] == '?') return Value{0, false, '?'};
    return Value{ParseValue(item.substr(op + 1)), false, item[op], StartsWithNoCase(item.substr(op + 1), "stable")};
}

// The decay file's name is database 0's name cut at its first '.', plus ".dcy". It is matched
// without regard to case in db_dir. No such file returns false with no report; an unreadable one
// is reported.
bool Chart::LoadDecayDB(DiagnosticSink& sink) {
    decay_db = false;
    std::string name = params.dbfn.empty() ? "nerith" : params.dbfn[0];
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    name += ".dcy";
    const fs::path dir = db_dir.empty() ? fs::path(".") : fs::path(db_dir);
    std::error_code ec;
    fs::path found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string f = it->path().filename().string();
        if (EqualsNoCase(f, name)) {
            found = it->path();
            break;
        }
    }
    if (found.empty()) return false;
    std::string text, error;
    if (!ReadWholeFile(found.string(), text, error)) {
        sink.report("fn", "Can't open Decay database");
        return false;
    }
    ParseDecayDB(text);
    decay_db = true;
    return true;
}

// Each line gives up to three digits of A, then '=' and Z, then ';'-separated items. Lines with no
// '=' or ';', with Z outside 0..A, or for a nuclide not on the chart are skipped.
void Chart::ParseDecayDB(std::string_view text) {
    static const char* kKeys[6] = {"apar", "bpar", "epar", "adau", "bdau", "edau"};
    LineReader r(text);
    std::string line;
    while (r.next(line)) {
        std::size_t p = 0;
        while (p < line.size() && line[p] == ' ') ++p;
        int a = 0;
        for (int k = 0; k < 3 && p < line.size() && line[p] >= '0' && line[p] <= '9'; ++k)
            a = a * 10 + (line[p++] - '0');
        const std::size_t eq = line.find('=', p);
        if (eq == std::string::npos) continue;
        const int z = std::atoi(line.c_str() + eq + 1);
        const std::size_t semi = line.find(';', eq);
        if (semi == std::string::npos) continue;
        if (z < 0 || z > a) continue;
        ChartNuclide* n = FindNuclide(a, z);
        if (!n) continue;
        const std::string_view items = std::string_view(line).substr(semi);
        int* fields[6] = {&n->apar, &n->bpar, &n->epar, &n->adau, &n->bdau, &n->edau};
        for (int k = 0; k < 6; ++k) {
            const std::size_t at = FindKey(items, kKeys[k]);
            if (at == std::string_view::npos) continue;
            // Skips the four-letter key and the character after it, then reads up to 12 characters
            // as an integer clamped to ±10^9.
            const std::string rest(items.substr(at + 5, 12));
            *fields[k] =
                static_cast<int>(std::clamp(std::strtol(rest.c_str(), nullptr, 10), -1000000000L, 1000000000L));
        }
    }
}

// Resets the value range. With a colouring quantity, each nuclide takes the number after the first
// line that has the quantity as a word followed by an operator. Without one, it takes the count in
// a " Number of data found:" first line, or else its number of lines. Chain 0 is not visited, so
// its nuclides keep their previous values.
void Chart::ComputeValues() {
    fmin = kUndefined;
    fmax = -kUndefined;
    const bool by_name = params.has_colour && !params.coloraccordingto.empty();
    // A slope is kept in its line " intercept=..., Slope=...".
    const std::string q = EqualsNoCase(params.coloraccordingto, "slope$") ? "Slope" : params.coloraccordingto;
    for (int a = 1; a < kChains; ++a)
        for (auto& n : chains[a]) {
            n.value = kUndefined;
            if (by_name) {
                bool named = false;
                for (const auto& line : n.lines) {
                    const std::size_t w = FindWord(line, q);
                    if (w == std::string::npos) continue;
                    const std::size_t op = line.find_first_of("=><~", w + q.size());
                    // An operator at the end of the line gives no value, so the search goes on
                    // with the next line.
                    if (op == std::string::npos || op + 1 >= line.size()) continue;
                    // "=?" is a value nobody knows.
                    if (!(line[op] == '=' && line[op + 1] == '?'))
                        n.value = ParseValue(std::string_view(line).substr(op + 1));
                    // A fitted slope colours only when it is positive, as in the build.
                    if (q == "Slope" && !(n.value > 0)) n.value = kUndefined;
                    named = true;
                    break;
                }
                // Else the quantity may be an item of the ENSDF part's lines.
                if (double v = 0; !named && OutputItemValue(params, n.lines, q, v)) n.value = v;
            } else if (!n.lines.empty()) {
                const std::string& first = n.lines.front();
                if (first.rfind(" Number of data found:", 0) == 0)
                    n.value = std::atoi(first.c_str() + 23);
                else
                    n.value = static_cast<double>(n.lines.size());
            }
            if (n.value < kUndefined) {
                fmin = std::min(fmin, n.value);
                fmax = std::max(fmax, n.value);
            }
        }
}

// With no defined value, the bin limits keep their previous values. Every nuclide, chain 0
// included, is then given a bin. undefined_count counts those that land in the grey slot, whether
// undefined or outside every bin.
void Chart::ComputeBins() {
    std::vector<double> values;
    for (int a = 1; a < kChains; ++a)
        for (const auto& n : chains[a])
            if (n.value < kUndefined) values.push_back(n.value);
    if (!values.empty()) color.AutoChartColor(fmin, fmax, values);
    color.undefined_count = 0;
    for (auto& ch : chains)
        for (auto& n : ch) {
            n.colour_index = color.BinOf(n.value);
            if (n.colour_index >= color.nbin) ++color.undefined_count;
        }
}

// Switches to equal ranges with automatic limits and no rounding. Values must be computed before
// bins, because ComputeBins reads fmin, fmax and each nuclide's value.
void Chart::ColourBy(const std::string& quantity) {
    params.coloraccordingto = quantity;
    params.has_colour = true;
    color.quantity = quantity;
    color.equal_ranges = true;
    color.keep_user_limits = false;
    color.unit = 0;
    // Names and title belonged to the former quantity.
    color.name.fill(std::string());
    color.legend_title.clear();
    ComputeValues();
    ComputeBins();
}

}  // namespace kestrova::chart
