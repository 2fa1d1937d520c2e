// Every data set of every ENSDF file in the shared data: found by the scan,
// read without a fault, and consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>

#include "ensdf/card.hpp"
#include "ensdf/dataset_index.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova;
using namespace kestrova::ensdf;

namespace {

// Collects every regular file under the shared ensdf folder in sorted order, so runs are
// repeatable. The error_code overloads keep a missing folder from throwing; an empty result makes
// the callers skip.
std::vector<fs::path> ensdf_files() {
    std::vector<fs::path> out;
    const fs::path dir = kestrova::test::shared_data() / "ensdf";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

struct RecordCounts {
    int levels = 0, gammas = 0, decays = 0;
};

// Primary level, gamma and decay records of a standard-layout data set,
// counted straight from the text.
RecordCounts count_records(std::string_view text) {
    RecordCounts c;
    LineCursor cur(text);
    std::string_view line;
    // The first card of a data set is its identification card and is skipped.
    bool first = true;
    while (cur.next(line)) {
        const Card card(line);
        // A blank card ends the data set, the same rule the reader applies.
        if (card.blank()) break;
        if (first) {
            first = false;
            continue;
        }
        const char c6 = card.col(6);
        // A card is primary when column 6 is blank, or when it is '1' and column 10 is not '$',
        // which matches the Q continuation test of the reader.
        const bool primary = c6 == ' ' || (c6 == '1' && card.col(10) != '$');
        const char c7 = card.ucol(7);
        // Cards marked in column 7 as comment, documentation and similar kinds are not records.
        if (!primary || c7 == 'C' || c7 == 'D' || c7 == 'H' || c7 == 'T' || c7 == 'P') continue;
        switch (card.ucol(8)) {
        case 'L': ++c.levels; break;
        case 'G': ++c.gammas; break;
        case 'A':
        case 'B':
        case 'D':
        case 'E': ++c.decays; break;
        default: break;
        }
    }
    return c;
}

}  // namespace

TEST(RealData, EveryDataSetReadsConsistently) {
    const auto files = ensdf_files();
    if (files.empty()) GTEST_SKIP() << "../shared/data/ensdf is not beside the repository";
    long datasets = 0;
    for (const auto& f : files) {
        std::string text, error;
        ASSERT_TRUE(read_file(f.string(), text, error)) << error;
        const auto index = scan_datasets(text);
        for (std::size_t i = 0; i < index.size(); ++i) {
            SCOPED_TRACE(f.filename().string() + ": " + index[i].dsid);
            // Offsets must stay inside the text and never decrease. Equal offsets are allowed
            // because packed data sets share one.
            ASSERT_LE(index[i].offset, text.size());
            if (i > 0) {
                ASSERT_GE(index[i].offset, index[i - 1].offset);
            }
            auto e = parse_dataset(text, index, i, true, nullptr);
            ASSERT_NE(e, nullptr);
            ++datasets;
            const int nl = e->nLevel(), ng = e->nGamma();
            // The levels vector holds one sentinel beyond nLevel.
            ASSERT_EQ(static_cast<int>(e->levels().size()), nl + 1);
            if (!e->packed()) {
                // Independent counts taken straight from the text must match what the reader
                // stored.
                const RecordCounts rc = count_records(std::string_view(text).substr(index[i].offset));
                EXPECT_EQ(nl, rc.levels);
                EXPECT_EQ(ng, rc.gammas);
                EXPECT_EQ(e->nDecay(), rc.decays);
            } else {
                ADD_FAILURE() << "no file of the shared data uses the packed layout";
            }
            for (const auto& g : e->gammas()) {
                // A gamma in a set with no levels still has initial 0.
                ASSERT_TRUE(g.initial >= 0 && (g.initial < nl || nl == 0));
                // The final level is -1 (unplaced) or a valid level index; with no levels, only -1
                // or 0 passes.
                ASSERT_TRUE(g.final >= -1 && g.final < std::max(nl, 1));
            }
            std::vector<int> order = e->gamma_order();
            std::sort(order.begin(), order.end());
            std::vector<int> iota(static_cast<std::size_t>(ng));
            std::iota(iota.begin(), iota.end(), 0);
            // Sorted, gamma_order must equal 0..ng-1, so every gamma appears exactly once.
            ASSERT_EQ(order, iota);
            // Because gamma_order groups by final level, first_feeding never decreases from one
            // level to the next.
            for (int j = 1; j < nl; ++j)
                ASSERT_LE(e->levels()[static_cast<std::size_t>(j - 1)].first_feeding,
                          e->levels()[static_cast<std::size_t>(j)].first_feeding);
            // The sentinel's first_feeding holds nGamma - 1, as the unit test also checks.
            EXPECT_EQ(e->levels().back().first_feeding, ng - 1);
            for (const auto& k : e->nsr_keys()) {
                const std::string body = k.back() == '*' ? k.substr(0, k.size() - 1) : k;
                ASSERT_TRUE(Ensdf::is_nsr_key(body)) << k;
            }
        }
    }
    EXPECT_GT(datasets, 0);
}

namespace {

// Reads one file of the dated shared folder into the caller's text and parses the first data set
// whose DSID matches exactly. It returns null if the file cannot be read or the DSID is absent,
// and the caller then skips.
std::unique_ptr<Ensdf> find_dataset(const std::string& file, const std::string& dsid, std::string& text) {
    std::string error;
    if (!read_file((kestrova::test::shared_data() / "ensdf" / "nndc-2023-11" / file).string(), text, error))
        return nullptr;
    const auto index = scan_datasets(text);
    for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i].dsid == dsid) return parse_dataset(text, index, i, true, nullptr);
    return nullptr;
}

}  // namespace

TEST(RealData, ExcitedParentDecayEnergies) {
    std::string text;
    auto e = find_dataset("ensdf.024", "24NA B- DECAY (20.18 MS)", text);
    if (!e) GTEST_SKIP() << "ensdf.024 not available";
    ASSERT_EQ(e->nPRec(), 1);
    bool found = false;
    for (const auto& d : e->decays()) {
        if (d.level >= 0 && e->levels()[static_cast<std::size_t>(d.level)].E == "0") {
            // QP 5515.677 21 from the 472.2071 keV parent level to the ground state.
            found = true;
            EXPECT_TRUE(d.computed_energy);
            // 5515.677 + 472.2071 - 0 = 5987.8841, cut to the precision shown.
            EXPECT_EQ(d.E, "5987.884");
            // The uncertainty is the parent Q value's 21.
            EXPECT_EQ(d.DE, "21");
        }
    }
    EXPECT_TRUE(found);
}

TEST(RealData, ResonanceLevelsSitAboveTheSeparationEnergy) {
    std::string text;
    auto e = find_dataset("ensdf.159", "158GD(N,G) E=RESONANCE", text);
    if (!e) GTEST_SKIP() << "ensdf.159 not available";
    bool found = false;
    for (int i = 0; i < e->nLevel(); ++i) {
        const Level& l = e->levels()[static_cast<std::size_t>(i)];
        if (l.E == "SN+0.0223") {
            found = true;
            // The resonance level must sit about 0.0223 keV above the data set's SN.
            EXPECT_NEAR(l.energy, 5943.2, 1.0);
        }
    }
    EXPECT_TRUE(found);
}

TEST(RealData, EmptyMassChainFile) {
    std::string text, error;
    const fs::path p = kestrova::test::shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.297";
    if (!fs::exists(p)) GTEST_SKIP() << "ensdf.297 not available";
    ASSERT_TRUE(read_file(p.string(), text, error));
    // A file with no data sets must give an empty index, not a spurious entry.
    EXPECT_TRUE(scan_datasets(text).empty());
}

// A gamma whose final level lies below the level difference by the nuclear
// recoil (capture gammas of light nuclei): the 6250 keV gamma of 2H(n,g)
// from the 6257 keV capture state of 3H goes to the ground state.
TEST(RealData, CaptureGammaFindsItsFinalLevelWithTheRecoil) {
    std::string text;
    auto e = find_dataset("ensdf.003", "2H(N,G) E=THERMAL", text);
    if (!e) GTEST_SKIP() << "ensdf.003 not available";
    bool found = false;
    for (const auto& g : e->gammas()) {
        if (g.E != "6250.258") continue;
        found = true;
        EXPECT_EQ(e->levels()[static_cast<std::size_t>(g.initial)].E, "6257.2482");
        EXPECT_EQ(g.final, 0);
        // The capture state lies 6257.2482 - 6250.258 = 6.99 keV above the gamma energy, which is
        // exactly the recoil, so the ground state is reached.
        EXPECT_NEAR(recoil_energy(g.energy, 3), 6.99, 0.01);
    }
    EXPECT_TRUE(found);
}

// Over the distribution: the final levels the rule finds only with the
// recoil taken off. There are such levels; the count and the first
// examples are recorded.
TEST(RealData, RecoilFindsFinalLevelsAcrossTheDistribution) {
    const auto files = ensdf_files();
    if (files.empty()) GTEST_SKIP() << "../shared/data/ensdf is not beside the repository";
    // Under the sanitizers only every 25th file is read, to keep the run time bounded.
    constexpr std::size_t kStep = kestrova::test::kSanitized ? 25 : 1;  // a sample under the sanitizers
    long found = 0;
    std::vector<std::string> examples;
    for (std::size_t fi = 0; fi < files.size(); fi += kStep) {
        std::string text, error;
        ASSERT_TRUE(read_file(files[fi].string(), text, error)) << error;
        const auto index = scan_datasets(text);
        for (std::size_t i = 0; i < index.size(); ++i) {
            auto e = parse_dataset(text, index, i, true, nullptr);
            if (!e || e->packed()) continue;
            // The mass number comes from the first three characters of the nucid.
            const int mass = mass_number(std::string_view(e->nucid()).substr(0, 3));
            const auto& levels = e->levels();
            for (int l = 1; l < e->nLevel(); ++l) {
                // The level after l, or the sentinel, marks where level l's gammas end.
                const int end = levels[static_cast<std::size_t>(l) + 1].first_gamma;
                for (int gi = levels[static_cast<std::size_t>(l)].first_gamma; gi < end; ++gi) {
                    const Gamma& g = e->gammas()[static_cast<std::size_t>(gi)];
                    if (g.final < 0 || !g.has_energy) continue;
                    const double plain = levels[static_cast<std::size_t>(l)].energy - g.energy;
                    // Gammas placed without the recoil are not counted.
                    if (final_level_of(levels, l, plain) >= 0) continue;  // found without the recoil
                    const double recoil = recoil_energy(g.energy, mass);
                    // Otherwise an FL= field placed it.
                    if (final_level_of(levels, l, plain - recoil) != g.final) continue;
                    ++found;
                    if (examples.size() < 3)
                        examples.push_back(files[fi].filename().string() + " " + e->dsid() + ": " + g.E + " from " +
                                           levels[static_cast<std::size_t>(l)].E + " to " +
                                           levels[static_cast<std::size_t>(g.final)].E + " (recoil " +
                                           std::to_string(recoil) + " keV)");
                }
            }
        }
    }
    EXPECT_GT(found, 0);
    std::string listed;
    for (const auto& x : examples) listed += x + "; ";
    // RecordProperty stores the count and the examples in the test's XML report; printf shows them
    // on the console.
    RecordProperty("recoil_finals", static_cast<int>(found));
    RecordProperty("examples", listed);
    std::printf("final levels found with the recoil: %ld; %s\n", found, listed.c_str());
}
