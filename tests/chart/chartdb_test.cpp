// The default chart database: generated from NUBASE2020 and AME2020, kept
// in data/chart, read back by the chart readers.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

#include "chart/chart.hpp"
#include "chart/chartdb_generator.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova::chart;

namespace {

const std::string kDataDir = std::string(KESTROVA_SOURCE_DIR) + "/data/chart";

std::string read(const fs::path& p) {
    std::string text, error;
    EXPECT_TRUE(ReadWholeFile(p.string(), text, error)) << error;
    return text;
}

bool have_sources() {
    const fs::path d = kestrova::test::shared_data();
    return fs::exists(d / "nubase" / "nubase_4.mas20.txt") && fs::exists(d / "ame" / "mass.mas20");
}

// The data line of a nuclide's ground state (or isomer) in the committed file.
std::string data_line(const std::string& dat, const std::string& label) {
    const std::size_t p = dat.find("\n" + label + ":");
    if (p == std::string::npos) return {};
    return dat.substr(p + 1, dat.find('\n', p + 1) - p - 1);
}

}  // namespace

TEST(ChartDB, CommittedFilesAreWhatTheGeneratorWrites) {
    if (!have_sources()) GTEST_SKIP() << "no NUBASE2020/AME2020 tables under " << kestrova::test::shared_data();
    const fs::path d = kestrova::test::shared_data();
    GeneratedDB db;
    kestrova::CollectingSink sink;
    ASSERT_TRUE(
        GenerateChartDB(read(d / "nubase" / "nubase_4.mas20.txt"), read(d / "ame" / "mass.mas20"), {}, db, sink));
    EXPECT_EQ(db.counts.nuclides, 3343);
    EXPECT_EQ(db.counts.isomers, 1959);
    EXPECT_EQ(db.counts.decay_lines, 3047);
    EXPECT_EQ(db.dat, read(kDataDir + "/nerith.dat")) << "regenerate with kestrova-cli chartdb";
    EXPECT_EQ(db.dcy, read(kDataDir + "/nerith.dcy")) << "regenerate with kestrova-cli chartdb";

    GeneratedDB everything;
    GeneratorOptions all;
    all.all = true;
    ASSERT_TRUE(GenerateChartDB(read(d / "nubase" / "nubase_4.mas20.txt"), read(d / "ame" / "mass.mas20"), all,
                                everything, sink));
    EXPECT_EQ(everything.counts.nuclides, 3558);
}

TEST(ChartDB, RefusesOtherTableLayouts) {
    if (!have_sources()) GTEST_SKIP() << "no tables under " << kestrova::test::shared_data();
    const fs::path d = kestrova::test::shared_data();
    GeneratedDB db;
    kestrova::CollectingSink sink;
    EXPECT_FALSE(GenerateChartDB(read(d / "nubase" / "nubase2016.txt"), read(d / "ame" / "mass.mas20"), {}, db, sink));
    EXPECT_FALSE(GenerateChartDB(read(d / "nubase" / "nubase_4.mas20.txt"), "no table\n", {}, db, sink));
    EXPECT_GE(sink.items.size(), 2u);
}

// Separation energies and Q values against AME2020's own tables.
TEST(ChartDB, SeparationEnergiesAndQValuesAgreeWithAme) {
    if (!have_sources()) GTEST_SKIP() << "no AME2020 tables under " << kestrova::test::shared_data();
    const fs::path d = kestrova::test::shared_data();
    const std::string dat = read(kDataDir + "/nerith.dat");
    // Our values by (A, Z) and field, read as written.
    std::map<std::pair<int, int>, std::map<std::string, std::pair<char, double>>> ours;
    LineReader r(dat);
    std::string line;
    while (r.next(line)) {
        const NuclideLabel l = ParseNuclideLabel(line);
        const std::size_t colon = line.find(':');
        if (l.z < 0 || l.isomer != 0 || colon == std::string::npos) continue;
        std::string_view data = std::string_view(line).substr(colon + 1);
        for (const char* f : {"Sn", "Sp", "S2n", "S2p", "Qa", "Qbm", "Qec"}) {
            const std::size_t k = FindKey(data, f);
            if (k == std::string_view::npos) continue;
            const std::size_t op = k + std::string_view(f).size();
            ours[{l.a, l.z}][f] = {data[op], std::strtod(std::string(data.substr(op + 1, 24)).c_str(), nullptr)};
        }
    }
    ASSERT_GT(ours.size(), 3000u);
    int compared = 0;
    double worst = 0;
    auto check = [&](int a, int z, const std::string& field, const std::string& text) {
        if (text.find('*') != std::string::npos || text.find('#') != std::string::npos) return;
        const auto n = ours.find({a, z});
        if (n == ours.end()) return;
        const auto f = n->second.find(field);
        ASSERT_NE(f, n->second.end()) << a << " " << z << " " << field;
        if (f->second.first != '=') return;  // our value used an estimated mass
        const double diff = std::fabs(f->second.second - std::strtod(text.c_str(), nullptr));
        worst = std::max(worst, diff);
        EXPECT_LE(diff, 0.01) << "A=" << a << " Z=" << z << " " << field;
        ++compared;
    };
    // rct1: S2n S2p Qa ...; rct2: Sn Sp ...; columns a1,i3,1x,a3,i3,1x,6(f12.4,f10.4).
    for (const auto& [file, fields] : {std::pair{"rct1.mas20", std::vector<std::string>{"S2n", "S2p", "Qa"}},
                                       std::pair{"rct2.mas20", std::vector<std::string>{"Sn", "Sp"}}}) {
        std::string text = read(d / "ame" / file);
        LineReader rt(text);
        while (rt.next(line)) {
            if (line.size() < 12 + 22 * 3) continue;
            const std::string el = line.substr(5, 3);
            if (!std::isalpha(static_cast<unsigned char>(el[0])) || !std::isdigit(static_cast<unsigned char>(line[3])))
                continue;
            const int a = std::atoi(line.substr(1, 3).c_str());
            const int z = std::atoi(line.substr(8, 3).c_str());
            for (std::size_t k = 0; k < fields.size(); ++k) check(a, z, fields[k], line.substr(12 + 22 * k, 12));
        }
    }
    // mass.mas20: the beta-decay energy gives Qbm of (A, Z) and Qec of (A, Z+1).
    const std::string mass = read(d / "ame" / "mass.mas20");
    LineReader rm(mass);
    bool data = false;
    while (rm.next(line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("1N-Z", 0) == 0) data = true;
        if (!data || line.size() < 94 || line.substr(79, 2) != "B-") continue;
        const int z = std::atoi(line.substr(9, 5).c_str());
        const int a = std::atoi(line.substr(14, 5).c_str());
        std::string q = line.substr(81, 13);
        check(a, z, "Qbm", q);
        if (q.find('*') == std::string::npos && q.find('#') == std::string::npos) {
            const double v = std::strtod(q.c_str(), nullptr);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.5f", -v);
            check(a, z + 1, "Qec", buf);
        }
    }
    EXPECT_GT(compared, 15000);
    RecordProperty("worst_keV", std::to_string(worst));
}

TEST(ChartDB, ChosenLinesReadAsDesigned) {
    const std::string dat = read(kDataDir + "/nerith.dat");
    const std::string dcy = read(kDataDir + "/nerith.dcy");
    // A half-life limit taken from the uncertainty column with its own unit.
    EXPECT_NE(data_line(dat, "18B (Z=5)").find(":T<2.6e-08;Thalf=<26ns;"), std::string::npos);
    // Systematics become "~"; isomers are numbered in order.
    EXPECT_NE(data_line(dat, "294Og(Z=118)").find(";ME~199320;"), std::string::npos);
    EXPECT_NE(data_line(dat, "178Hf(Z=72,2)").find(":T=9.782647e+08;"), std::string::npos);
    EXPECT_NE(data_line(dat, "12C (Z=6)").find("DM=0"), std::string::npos);
    // "B+p ? 2p ?" without its ";" still gives both branches.
    const std::string pd = data_line(dat, "90Pd(Z=46)");
    EXPECT_NE(pd.find("BRbpp=?"), std::string::npos) << pd;
    EXPECT_NE(pd.find("BRpp=?"), std::string::npos) << pd;
    // Double beta is linked only where it is the main mode; the single-step
    // parent keeps the daughter's parent field.
    EXPECT_NE(dcy.find("48Ca(Z=20);bpar=48019;bdau=48022\n"), std::string::npos);
    EXPECT_NE(dcy.find("48Ti(Z=22);bpar=48021"), std::string::npos);
    // 238U's tiny double-beta branch is not linked.
    EXPECT_NE(dcy.find("238U (Z=92);apar=242094;bpar=238091;adau=234090\n"), std::string::npos);
    // The main mode is the largest branch (177Au: A=40, B+=60; 271Sg: A=42,
    // SF=58; 73Rb: B+ ?, p~100).
    for (const auto& [label, dm] : std::map<std::string, std::string>{{"177Au(Z=79)", ";DM=2;"},
                                                                      {"233Cm(Z=96)", ";DM=2;"},
                                                                      {"271Sg(Z=106)", ";DM=6;"},
                                                                      {"73Rb(Z=37)", ";DM=4;"},
                                                                      {"162W (Z=74)", ";DM=2;"}})
        EXPECT_NE(data_line(dat, label).find(dm), std::string::npos) << data_line(dat, label);
    // A half-life known only from the uncertainty column as "~40ns".
    EXPECT_NE(data_line(dat, "68Br(Z=35)").find(":T~4e-08;Thalf=~40ns;"), std::string::npos);
    // Nuclides known only through an isomer keep their ground-state line.
    for (const char* label : {"164Ir(Z=77)", "164Ir(Z=77,1)", "165Ir(Z=77,1)", "209Th(Z=90)", "209Th(Z=90,1)"})
        EXPECT_FALSE(data_line(dat, label).empty()) << label;
    // Links need an observed branch: 234Th's "A ?" is none, 48Ca's "2B-=?" is.
    EXPECT_NE(dcy.find("234Th(Z=90);apar=238092;bpar=234089;bdau=234091\n"), std::string::npos);
    EXPECT_NE(dcy.find("48Ca(Z=20);bpar=48019;bdau=48022\n"), std::string::npos);
    // No blank lines, no continuation marks.
    EXPECT_EQ(dat.find("\n\n"), std::string::npos);
    EXPECT_EQ(dat.find('\\'), std::string::npos);
}

TEST(ChartDB, CheckReadsEverythingBack) {
    CheckResult r;
    kestrova::CollectingSink sink;
    ASSERT_TRUE(CheckChartDB(kDataDir, r, sink));
    EXPECT_EQ(r.nuclides, 3343);
    EXPECT_EQ(r.isomer_lines, 1959);
    EXPECT_EQ(r.decay_lines, 3047);
    EXPECT_EQ(r.problems, 0);
    EXPECT_TRUE(sink.items.empty()) << sink.items.front().text;
}

TEST(ChartDB, CheckCatchesDamagedFiles) {
    const fs::path dir = fs::temp_directory_path() / ("kestrova-chartdb-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string dat = read(kDataDir + "/nerith.dat");
    // A label without Z and an item without an operator.
    dat += "999Xx:T=1\n300Zz(Z=100):T=1;broken\n";
    {
        std::string e;
        ASSERT_TRUE(WriteFileAtomic((dir / "nerith.dat").string(), dat, e));
        ASSERT_TRUE(
            WriteFileAtomic((dir / "nerith.dcy").string(), read(kDataDir + "/nerith.dcy") + "12C no items\n", e));
    }
    CheckResult r;
    kestrova::CollectingSink sink;
    ASSERT_TRUE(CheckChartDB(dir.string(), r, sink));
    EXPECT_EQ(r.problems, 3);
    fs::remove_all(dir);
}

TEST(ChartDB, CliCheckAndUsage) {
    auto run = kestrova::test::run_cli("chartdb --check " + kDataDir);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("3343 nuclides, 1959 isomer lines"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("nerith.dcy: 3047 lines"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0 lines could not be used"), std::string::npos) << run.out;
    run = kestrova::test::run_cli("chartdb --out /nonexistent");
    EXPECT_EQ(run.status, 1) << run.out;
    run = kestrova::test::run_cli("chartdb --check /nonexistent-dir");
    EXPECT_NE(run.status, 0) << run.out;
}

// The main decay mode is that of the largest branch; "?" modes count below
// measured ones unless those add up to less than 50 %.
TEST(ChartDB, MainDecayModeIsTheLargestBranch) {
    const struct {
        const char* field;
        int mode;
    } cases[] = {
        {"A=40 6;B+=60 6", 2},    // 177Au
        {"A=20 10;B+=80 10", 2},  // 233Cm
        {"A=42 23;SF=58 23", 6},  // 271Sg
        {"B+ ?;p~100", 4},        // 73Rb
        {"B+ ?;A=45.2 6", 2},     // 162W: the unmeasured rest is the larger
        {"B-=100;B-n=35 3", 1},   // a delayed branch is part of its beta branch
        {"A ?;B+ ?", 3},          // nothing measured: the first mode
        {"IS=100", -1},           // no decay
        {"B+<0.1;EC ?", 2},       // a small limit and an unmeasured rest
        {"2B-=100", 9},
    };
    for (const auto& c : cases) EXPECT_EQ(MainDecayMode(c.field), c.mode) << c.field;
}

// Damaged tables write nothing: every refused line is reported under its
// own file, the first few with their line numbers, the rest counted.
TEST(ChartDB, DamagedTablesAreRefusedUnderTheirOwnNames) {
    if (!have_sources()) GTEST_SKIP() << "no NUBASE2020/AME2020 tables under " << kestrova::test::shared_data();
    const fs::path d = kestrova::test::shared_data();
    const fs::path dir = fs::temp_directory_path() / ("kestrova-chartdb-damaged-" + std::to_string(::getpid()));
    fs::create_directories(dir / "out");
    // 30 % of the data lines cut somewhere, 10 % replaced by other text.
    std::string damaged;
    {
        const std::string nubase = read(d / "nubase" / "nubase_4.mas20.txt");
        std::size_t p = 0, k = 0;
        while (p < nubase.size()) {
            std::size_t e = nubase.find('\n', p);
            if (e == std::string::npos) e = nubase.size();
            std::string line = nubase.substr(p, e - p);
            p = e + 1;
            if (!line.empty() && line[0] != '#') {
                ++k;
                if (k % 10 < 3)
                    line.resize(20 + (k * 37) % 90);
                else if (k % 10 == 3)
                    line = "garbage " + std::to_string(k) + " xx yy zz";
            }
            damaged += line + "\n";
        }
    }
    std::string error;
    ASSERT_TRUE(WriteFileAtomic((dir / "nubase.txt").string(), damaged, error)) << error;
    auto run = kestrova::test::run_cli("chartdb --nubase " + (dir / "nubase.txt").string() + " --ame " +
                                       (d / "ame" / "mass.mas20").string() + " --out " + (dir / "out").string());
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_FALSE(fs::exists(dir / "out" / "nerith.dat"));
    EXPECT_FALSE(fs::exists(dir / "out" / "nerith.dcy"));
    int reported = 0;
    for (std::size_t p = 0; (p = run.out.find("nubase.txt:", p)) != std::string::npos; ++p) ++reported;
    EXPECT_EQ(reported, kMaxLineReports + 1) << run.out;  // the lines, then the count
    EXPECT_NE(run.out.find("more than reported above"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("mass.mas20:"), std::string::npos) << run.out;

    // An AME table of another layout: its own name, a few lines, a count.
    run = kestrova::test::run_cli("chartdb --nubase " + (d / "nubase" / "nubase_4.mas20.txt").string() + " --ame " +
                                  (d / "ame" / "mass16.txt").string() + " --out " + (dir / "out").string());
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("nubase_4.mas20.txt:"), std::string::npos) << run.out;
    int lines = 0;
    for (char ch : run.out) lines += ch == '\n';
    EXPECT_LE(lines, kMaxLineReports + 2) << run.out;
    EXPECT_NE(run.out.find("mass16.txt:"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir / "out" / "nerith.dat"));
    fs::remove_all(dir);
}

// A chart database that is not one says so, and chart-eval fails.
TEST(ChartDB, AFileThatIsNotAChartDatabaseSaysSo) {
    const fs::path dir = fs::temp_directory_path() / ("kestrova-chartdb-random-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string bytes(1 << 16, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"random bytes", bytes},
        {"text without a field list", "just some\nlines of text\n"},
        {"a field list and other lines", "[\nT\n]\nnot a nuclide\nnor this\n208Pb(Z=82):T=stable\n"},
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomic((dir / "nerith.dat").string(), c.text, error));
        ASSERT_TRUE(
            WriteFileAtomic((dir / "t.chr").string(), "BUILD:\nDef(x=T)\nColorAccordingTo(x)\nEND BUILD\n", error));
        const auto run =
            kestrova::test::run_cli("chart-eval " + (dir / "t.chr").string() + " --db-dir " + dir.string());
        EXPECT_EQ(run.status, 1) << c.name << run.out;
        EXPECT_NE(run.out.find("Not a chart database"), std::string::npos) << c.name << run.out;
    }
    fs::remove_all(dir);
}
