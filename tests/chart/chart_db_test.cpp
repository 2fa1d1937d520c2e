// Chart databases and decay databases read by a chart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "chart/chart.hpp"

namespace fs = std::filesystem;
using namespace kestrova::chart;
using kestrova::CollectingSink;

namespace {

// Tests reading a chart database (nerith.dat) and its decay database (nerith.dcy) from a temporary
// folder. Each test gets its own folder, named from the process id and the test name. write drops
// text files into that folder, and chart() makes a Chart whose db_dir points there, with the
// isomer chosen. InitChartDB must run first to index the records; LoadRecord, LookupValue and
// LoadDecayDB then work on that index.
class ChartDBDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kestrova-chartdb-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    Chart chart(int isomer = 0) {
        Chart c;
        c.db_dir = dir_.string();
        c.params.isomer = isomer;
        return c;
    }
    fs::path dir_;
};

// A header between [ and ] names the fields. The records that follow include an isomer line
// (72,1), a line continued with a backslash, a repeat of 208PB with no Z, a label with Z above A,
// one with A of 400, and 12C.
const char* kDat =
    "preamble\n[\nQ=a value\nT=half-life\n]\n"
    "178HF(72):Q=3.2;T=stable;R=?;L<5\n"
    "178HF(72,1):Q=7;T=4\n"
    "208PB(Z=82):Q=1;T~9\\\n;W>2\n"
    "208PB:Q=9\n"
    "5B (Z=9):Q=9\n"
    "400X (Z=100):Q=1\n"
    "12C (Z=6):Q=12\n";

}  // namespace

TEST_F(ChartDBDir, IndexAndRecords) {
    write("nerith.dat", kDat);
    CollectingSink sink;
    Chart c = chart();
    ASSERT_EQ(c.InitChartDB(0, sink), 0);
    EXPECT_EQ(c.field_names, (std::vector<std::string>{"Q=a value", "T=half-life"}));
    // The isomer line belongs to its nuclide; labels without a place are skipped.
    EXPECT_EQ(c.NuclideCount(), 4u);
    // The A = 400 record is counted but lands in the last chain, index 349, where FindNuclide
    // cannot reach it.
    EXPECT_EQ(c.chains[349].size(), 1u);
    EXPECT_EQ(c.FindNuclide(400, 100), nullptr);
    // That record still sets the extents: N = 400 - 100 = 300, and Z = 100.
    EXPECT_EQ(c.nmax, 300);
    EXPECT_EQ(c.zmax, 100);
    // lowest_z_per_n is indexed by N. At N = 178 - 72 = 106, Hf's Z of 72 is the lowest; at Z 6,
    // lowest_n_per_z holds N = 12 - 6 = 6.
    EXPECT_EQ(c.lowest_z_per_n[106], 72);
    EXPECT_EQ(c.lowest_n_per_z[6], 6);

    const ChartNuclide& hf = *c.FindNuclide(178, 72);
    // The record splits at ; into four values, Q=3.2, T=stable, R=? and L<5, each with its own
    // comparison op and number.
    auto vars = c.LoadRecord(hf);
    ASSERT_EQ(vars.size(), 4u);
    EXPECT_EQ(vars[1].value, kStable);
    EXPECT_EQ(vars[2].op, '?');
    // A ? value gives op '?' and value 0.
    EXPECT_EQ(vars[2].value, 0);
    EXPECT_EQ(vars[3].op, '<');
    EXPECT_EQ(vars[3].value, 5);
    // With isomer 1 the record comes from the (72,1) line, which has two values. Isomer 2 has no
    // line, so its record is empty.
    Chart iso = chart(1);
    iso.InitChartDB(0, sink);
    vars = iso.LoadRecord(*iso.FindNuclide(178, 72));
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0].value, 7);
    Chart none = chart(2);
    none.InitChartDB(0, sink);
    EXPECT_TRUE(none.LoadRecord(*none.FindNuclide(178, 72)).empty());

    // A continued line, and lookups of neighbours.
    const ChartNuclide& pb = *c.FindNuclide(208, 82);
    // Field names match in any letter case, so w finds W>2 on the continuation of the 208PB line.
    const Value w = c.LookupValue(pb, "w", 0, 0, 0);
    EXPECT_FALSE(w.undefined);
    EXPECT_EQ(w.op, '>');
    EXPECT_EQ(c.LookupValue(hf, "R", 0, 0, 0).op, '?');
    EXPECT_TRUE(c.LookupValue(hf, "nothing", 0, 0, 0).undefined);
    // The third and fourth arguments are offsets in N and Z from the nuclide. One more neutron
    // gives 179Hf, which has no record.
    EXPECT_TRUE(c.LookupValue(hf, "Q", 1, 0, 0).undefined);
    // Worked example: from 12C (N 6, Z 6), +120 in N and +76 in Z give N 126 and Z 82, which is
    // 208Pb, whose Q is 1.
    EXPECT_EQ(c.LookupValue(*c.FindNuclide(12, 6), "Q", 120, 76, 0).value, 1);
    EXPECT_TRUE(c.LookupValue(hf, "Q", 0, 0, 1).undefined);
}

TEST_F(ChartDBDir, MissingFileAndHeaders) {
    CollectingSink sink;
    Chart c = chart();
    // The return code tells the failures apart: 1 for no file, 2 for no [ header, 3 for a header
    // that is never closed by ].
    EXPECT_EQ(c.InitChartDB(0, sink), 1);
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].text, "Can't open Chart database");
    write("nerith.dat", "no bracket\n");
    EXPECT_EQ(c.InitChartDB(0, sink), 2);
    write("nerith.dat", "[\nT\n");
    EXPECT_EQ(c.InitChartDB(0, sink), 3);
    // A database name that climbs out of the folder is refused like a missing file.
    c.params.dbfn[0] = "../nerith";
    EXPECT_EQ(c.InitChartDB(0, sink), 1);
}

TEST_F(ChartDBDir, DecayDatabase) {
    write("nerith.dat", kDat);
    // Any letter case of the name; lines without "=" or ";" are skipped.
    write("NERITH.DCY", "178HF(Z=72);adau=174070;bpar=178071\n208PB(Z=82) apar=1\n 12C (Z=6);edau=12005;apar=16008\n");
    CollectingSink sink;
    Chart c = chart();
    c.InitChartDB(0, sink);
    ASSERT_TRUE(c.LoadDecayDB(sink));
    EXPECT_EQ(c.FindNuclide(178, 72)->adau, 174070);
    EXPECT_EQ(c.FindNuclide(178, 72)->bpar, 178071);
    // The second line has no ;, so its apar is not read and stays 0.
    EXPECT_EQ(c.FindNuclide(208, 82)->apar, 0);
    EXPECT_EQ(c.FindNuclide(12, 6)->edau, 12005);
    EXPECT_EQ(c.FindNuclide(12, 6)->apar, 16008);
    EXPECT_TRUE(sink.items.empty());

    fs::remove(dir_ / "NERITH.DCY");
    // Without a decay file, LoadDecayDB returns false and adds no message.
    EXPECT_FALSE(c.LoadDecayDB(sink));
    EXPECT_TRUE(sink.items.empty());
    // A decay database that exists but cannot be read: a message, then absent.
    fs::create_directories(dir_ / "nerith.dcy");
    EXPECT_FALSE(c.LoadDecayDB(sink));
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].text, "Can't open Decay database");
    EXPECT_FALSE(c.decay_db);
}
