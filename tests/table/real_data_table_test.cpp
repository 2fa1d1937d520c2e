// Tables of the real distribution: every data set, every mode, every key.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../levelscheme/scheme_test_support.hpp"
#include "common/diagnostics.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"
#include "table/table_json.hpp"
#include "table/table_model.hpp"

namespace kestrova::table {
namespace {

using levelscheme::test::distribution_file;
using levelscheme::test::load_dataset;

// Under the address sanitizer only every 25th distribution file is swept, keeping the run bounded;
// otherwise every file is swept.
constexpr int kFileStep = kestrova::test::kSanitized ? 25 : 1;  // a sample under the sanitizers

// Counts every diagnostic that selecting levels reports; the sweep expects none. The
// using-declaration keeps the base class's other report overloads visible next to this override.
class CountingSink final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    void report(const Diagnostic&) override { ++count; }
    int count = 0;
};

// The row count each mode must show. Level mode counts levels whose mark has bit 0 set. Gamma mode
// counts every unplaced gamma (a final level outside the list, e.g. -1), plus each gamma with bit
// 0 set whose initial level has any nonzero mark. Other modes give one row per decay record.
std::size_t expected_rows(const ensdf::Ensdf& e, const ensdf::LevelSelection& s, Mode m) {
    std::size_t n = 0;
    switch (m) {
    case Mode::Level:
        for (int mark : s.level_marks) n += (mark & 1) != 0;
        return n;
    case Mode::Gamma:
        for (int g = 0; g < e.nGamma(); ++g) {
            const auto& gm = e.gammas()[static_cast<std::size_t>(g)];
            const bool unplaced = gm.final < 0 || gm.final >= e.nLevel();
            // Any nonzero mark on the initial level counts here, whereas level rows need bit 0.
            const bool initial_shown =
                gm.initial >= 0 && gm.initial < e.nLevel() && s.level_marks[static_cast<std::size_t>(gm.initial)] != 0;
            n += unplaced || ((s.gamma_marks[static_cast<std::size_t>(g)] & 1) && initial_shown);
        }
        return n;
    default: return static_cast<std::size_t>(e.nDecay());
    }
}

// Sweeps each "ensdf." file in name order, which keeps failures reproducible. For each data set
// that parses, it checks every available table mode: row counts, the initial level sort, every
// sort key, and all three exports.
TEST(TableRealData, EveryDataSetBuildsSortsAndExportsEveryTable) {
    const auto dir = kestrova::test::shared_data() / "ensdf" / "nndc-2023-11";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no shared data at " << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().filename().string().rfind("ensdf.", 0) == 0) files.push_back(f.path());
    std::sort(files.begin(), files.end());
    long datasets = 0, tables = 0;
    CountingSink sink;
    for (std::size_t fi = 0; fi < files.size(); fi += kFileStep) {
        std::string text, error;
        ASSERT_TRUE(ensdf::read_file(files[fi].string(), text, error)) << error;
        const auto index = ensdf::scan_datasets(text);
        for (std::size_t i = 0; i < index.size(); ++i) {
            auto e = ensdf::parse_dataset(text, index, i, true, nullptr);
            if (!e) continue;
            ++datasets;
            const ensdf::LevelSelection sel = e->SelectLevels(nullptr, &sink);
            TableModel m(e.get(), &sel, false);
            for (int mi = 0; mi < kModeCount; ++mi) {
                const Mode mode = static_cast<Mode>(mi);
                if (!m.mode_available(mode)) continue;
                m.select(mode);
                ++tables;
                ASSERT_EQ(m.row_count(), expected_rows(*e, sel, mode)) << files[fi] << " " << e->dsid() << " " << mi;
                // Level energy ascending, as chosen: increasing, equal energies in data-set order.
                if (mode == Mode::Level) {
                    // Sort key 1, level energy, is the initial sort. Ties in energy must keep
                    // data-set order, so the sort is stable.
                    EXPECT_EQ(m.current_sort(), 1);
                    for (std::size_t k = 1; k < m.order().size(); ++k) {
                        const int a = m.record(static_cast<std::size_t>(m.order()[k - 1]));
                        const int b = m.record(static_cast<std::size_t>(m.order()[k]));
                        const float ea = e->levels()[static_cast<std::size_t>(a)].energy;
                        const float eb = e->levels()[static_cast<std::size_t>(b)].energy;
                        ASSERT_TRUE(ea < eb || (ea == eb && a < b)) << e->dsid() << " " << a << " " << b;
                    }
                }
                // Each menu key is applied twice. Afterwards the order must still hold each row
                // index from 0 to n-1 exactly once, with no row lost or repeated.
                for (const auto& item : m.sort_menu()) {
                    m.sort(item.key);
                    m.sort(item.key);
                }
                std::vector<int> sorted = m.order();
                std::sort(sorted.begin(), sorted.end());
                for (std::size_t k = 0; k < sorted.size(); ++k) ASSERT_EQ(sorted[k], static_cast<int>(k));
                const std::string t = m.export_text();
                // The text export must start with the title line.
                ASSERT_EQ(t.rfind(m.title() + "\n", 0), 0u);
                const std::string csv = m.export_csv();
                ASSERT_FALSE(csv.empty());
                const std::string json = table_json(m).dump();
                ASSERT_FALSE(json.empty());
            }
        }
    }
    // No diagnostic may be reported over the whole sweep.
    EXPECT_EQ(sink.count, 0);
    EXPECT_GT(datasets, 0);
    // The number of tables checked goes into the test report.
    RecordProperty("tables", static_cast<int>(tables));
}

// Reads an export back: every line's cells, split at the tabs.
std::vector<std::vector<std::string>> read_back(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::string line = text.substr(pos, nl - pos);
        // A last line without a line feed ends the loop. A final line feed adds no empty line, so
        // "a\tb\nc\n" reads as {"a","b"} and {"c"}.
        pos = nl == std::string::npos ? text.size() : nl + 1;
        std::vector<std::string> cells;
        std::size_t a = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', a);
            // With no tab left, substr with npos takes the rest of the line as the last cell.
            cells.push_back(line.substr(a, tab - a));
            if (tab == std::string::npos) break;
            a = tab + 1;
        }
        lines.push_back(std::move(cells));
    }
    return lines;
}

// Only spaces are stripped: the padding the export adds to cells.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Checks the layout of an export: the title, then lines whose cells before
// the last are padded to at least 14 characters and hold the cells whole.
void check_layout(const TableModel& m, const std::string& text) {
    const auto lines = read_back(text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0][0], m.title());
    const std::size_t ncol = lines[1].size();
    const auto rows = m.export_rows();
    const auto cols = m.export_columns();
    ASSERT_EQ(ncol, cols.size());
    std::size_t li = 2;
    for (const ExportRow& r : rows) {
        ASSERT_LT(li, lines.size());
        const auto& cells = lines[li++];
        ASSERT_EQ(cells.size(), ncol);
        for (std::size_t k = 0; k < ncol; ++k) {
            if (k + 1 < ncol) {
                // Every cell but the last is padded to at least 14 characters.
                EXPECT_GE(cells[k].size(), 14u);
            }
            // With its padding removed, each cell must equal export_cell of the row's value and
            // uncertainty.
            EXPECT_EQ(rtrim(cells[k]), export_cell(r.values[k], r.uncs[k], cols[k].with_unc));
        }
        // Each gamma beyond the first gets its own continuation line: 14 blanks, then the gamma
        // cell formatted like column 1.
        for (std::size_t g = 0; g < r.more_gamma_values.size(); ++g) {
            const auto& cont = lines[li++];
            ASSERT_EQ(cont.size(), 2u) << "continuation lines carry only the gamma column";
            EXPECT_EQ(cont[0], std::string(14, ' '));
            EXPECT_EQ(cont[1], export_cell(r.more_gamma_values[g], r.more_gamma_uncs[g], cols[1].with_unc));
        }
    }
    // No stray line may follow the last row, and the text ends with a line feed.
    EXPECT_EQ(li, lines.size());
    EXPECT_EQ(text.back(), '\n');
}

// The 38Ar adopted levels need a level with more than one gamma, so continuation lines occur. The
// 152Eu secondary gammas need 2645 rows, unplaced gammas among them. The 242Pu alpha decay needs
// one row per decay record.
TEST(TableRealData, ExportsOfThreeTablesReadBack) {
    auto levels = load_dataset("ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR");
    auto gammas = load_dataset("ensdf.152", "151EU(N,G) E=TH: SECONDARY G'S", "152EU");
    auto alphas = load_dataset("ensdf.238", "242PU A DECAY", "238U");
    if (!levels || !gammas || !alphas) GTEST_SKIP() << "no shared data";
    {
        TableModel m(levels->ensdf.get(), nullptr, false);
        bool multi = false;
        for (const auto& r : m.export_rows()) multi = multi || !r.more_gamma_values.empty();
        EXPECT_TRUE(multi);
        check_layout(m, m.export_text());
    }
    {
        TableModel m(gammas->ensdf.get(), nullptr, false);
        m.select(Mode::Gamma);
        EXPECT_EQ(m.row_count(), 2645u);
        int unplaced = 0;
        for (const auto& g : gammas->ensdf->gammas()) unplaced += g.final < 0;
        EXPECT_GT(unplaced, 0);
        check_layout(m, m.export_text());
    }
    {
        TableModel m(alphas->ensdf.get(), nullptr, false);
        ASSERT_TRUE(m.mode_available(Mode::Alpha));
        m.select(Mode::Alpha);
        EXPECT_EQ(m.row_count(), static_cast<std::size_t>(alphas->ensdf->nDecay()));
        check_layout(m, m.export_text());
    }
}

}  // namespace
}  // namespace kestrova::table

namespace kestrova::table {
namespace {

// 60Ni adopted levels: blank lines of its tabular comments are blank pane
// entries (no "(null)"), and the band cell is the band's flag ("A", not the
// flag and the first digit of its band number).
TEST(TableRealData, SixtyNickelPanesAndBandCells) {
    auto ni = load_dataset("ensdf.060", "ADOPTED LEVELS, GAMMAS", "60NI");
    if (!ni) GTEST_SKIP() << "no shared data";
    for (const Mode mode : {Mode::Level, Mode::Gamma}) {
        TableModel m(ni->ensdf.get(), nullptr, false);
        m.select(mode);
        int blank = 0;
        // Blank lines of the tabular comments must come out as a single space, never as an empty
        // entry.
        for (const auto* pane : {&m.general_comments(), &m.footnotes(), &m.xreferences()})
            for (const std::string& entry : *pane) {
                EXPECT_FALSE(entry.empty());
                blank += entry == " ";
            }
        EXPECT_GT(blank, 0) << "the tabular comments' blank lines";
    }
    TableModel m(ni->ensdf.get(), nullptr, false);
    const auto j = table_json(m);
    std::size_t c = 0;
    while (c < j["columns"].size() && j["columns"][c] != "C") ++c;
    ASSERT_LT(c, j["columns"].size());
    int banded = 0;
    for (const auto& row : j["rows"]) {
        const std::string cell = row["cells"][c];
        if (cell.empty()) continue;
        ++banded;
        EXPECT_EQ(cell.size(), 1u) << cell;
        EXPECT_FALSE(cell[0] >= '0' && cell[0] <= '9') << cell;
    }
    EXPECT_GT(banded, 0);
}

// 2H(n,g): the 6250 keV capture gamma from the 6257 keV level is placed
// (its final level found with the recoil) and keeps its level in the
// table; 152Tm EC decay: the gammas before the first level are unplaced and
// sort last by level energy in both directions.
TEST(TableRealData, GammasAndTheirLevels) {
    auto h3 = load_dataset("ensdf.003", "2H(N,G) E=THERMAL");
    auto tm = load_dataset("ensdf.152", "152TM EC DECAY (8.0 S)");
    if (!h3 || !tm) GTEST_SKIP() << "no shared data";
    {
        TableModel m(h3->ensdf.get(), nullptr, false);
        m.select(Mode::Gamma);
        bool found = false;
        for (const ExportRow& r : m.export_rows()) {
            // Energies are compared as the exported strings, so the placed capture gamma must show
            // its initial level as "6257.2482".
            if (r.values[0] != "6250.258") continue;
            found = true;
            EXPECT_EQ(r.values[1], "6257.2482");
        }
        EXPECT_TRUE(found);
    }
    TableModel m(tm->ensdf.get(), nullptr, false);
    m.select(Mode::Gamma);
    // A first level whose first gamma index is above 0 means gammas come before any level. Records
    // below that index are exactly the unplaced ones.
    const int first_level_gamma = tm->ensdf->levels().front().first_gamma;
    ASSERT_GT(first_level_gamma, 0);
    // Sort key 1 is applied in two rounds, which the heading above says covers both directions. In
    // each round, no placed gamma may follow an unplaced one, and unplaced rows show an empty
    // level energy.
    for (int round = 0; round < 2; ++round) {
        m.sort(1);
        const auto rows = m.export_rows();
        bool unplaced_seen = false;
        for (const ExportRow& r : rows) {
            const bool unplaced = r.record < first_level_gamma;
            EXPECT_TRUE(!unplaced_seen || unplaced) << "placed gamma " << r.record << " after an unplaced one";
            unplaced_seen = unplaced_seen || unplaced;
            if (unplaced) {
                EXPECT_EQ(r.values[1], "");  // E
            }
        }
        EXPECT_TRUE(unplaced_seen);
    }
}

}  // namespace
}  // namespace kestrova::table
