#include "ensdf/elements.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ensdf/values.hpp"
#include "test_support.hpp"

namespace kestrova::ensdf {
namespace {

TEST(ElementTable, LookupBySymbolAndMass) {
    struct Case {
        const char* sym;
        int A;
        int Z;
    };
    const std::vector<Case> cases = {
        {"Co", 60, 27},
        {"CO", 60, 27},  // NUCID columns as written: the second in any case
        {"H ", 1, 1},
        {"H", 3, 1},
        {"U ", 238, 92},
        {"Rf", 267, 104},
        {"Sg", 271, 106},
        {"Hs", 270, 108},
        {"Mt", 276, 109},
        // Today's names of the heaviest elements.
        {"DB", 268, 105},
        {"BH", 270, 107},
        {"DS", 281, 110},
        {"RG", 282, 111},
        {"CN", 285, 112},
        {"NH", 286, 113},
        {"FL", 289, 114},
        {"MC", 290, 115},
        {"LV", 293, 116},
        {"TS", 294, 117},
        {"OG", 294, 118},
        // Older files: provisional names and numeric symbols.
        {"Ha", 262, 105},
        {"Ns", 262, 107},
        {"04", 261, 104},
        {"10", 267, 110},
        {"20", 298, 120},
        {"48", 300, 148},
        // The neutron, today ("NN") and before (" N").
        {"NN", 1, 0},
        {" N", 1, 0},
        // Unknown symbols, and a Z larger than A.
        {"Xx", 100, -1},
        {"  ", 100, -1},
        {"", 100, -1},
        {"\xff\x80", 100, -1},
        {"Co", 20, 0},
        {"Og", 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sym);
        EXPECT_EQ(element_z(c.sym, c.A), c.Z);
    }
}

TEST(ElementTable, SymbolOfZGivesTodaysName) {
    struct Case {
        int Z;
        const char* sym;
    };
    const std::vector<Case> cases = {
        {0, "n"},    {1, "H"},    {26, "Fe"},  {27, "Co"},  {103, "Lr"}, {104, "Rf"}, {105, "Db"}, {106, "Sg"},
        {107, "Bh"}, {108, "Hs"}, {109, "Mt"}, {110, "Ds"}, {111, "Rg"}, {112, "Cn"}, {113, "Nh"}, {114, "Fl"},
        {115, "Mc"}, {116, "Lv"}, {117, "Ts"}, {118, "Og"}, {119, "19"}, {148, "48"}, {149, ""},   {-1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Z);
        EXPECT_EQ(element_symbol(c.Z), c.sym);
    }
}

TEST(ElementTable, EverySymbolReadsBackItsZ) {
    for (int Z = 1; Z <= 148; ++Z) {
        SCOPED_TRACE(Z);
        const std::string sym = element_symbol(Z);
        ASSERT_FALSE(sym.empty());
        EXPECT_EQ(element_z(sym, 400), Z);
    }
    // Today's symbols, the old Ha and Ns, 45 numeric ones and two neutrons.
    EXPECT_EQ(element_table_size(), 118 + 2 + 45 + 2);
}

// Every NUCID of every data set in the neutron's and the heaviest mass
// chains names a known element.
TEST(ElementTable, RealNucidsAreKnown) {
    const auto dir = kestrova::test::shared_data() / "ensdf" / "nndc-2023-11";
    int nucids = 0;
    for (const char* name :
         {"ensdf.001", "ensdf.263", "ensdf.265", "ensdf.268", "ensdf.280", "ensdf.290", "ensdf.294", "ensdf.298"}) {
        std::ifstream in(dir / name);
        if (!in) continue;
        std::string line;
        while (std::getline(in, line)) {
            // Identification records: columns 6-9 blank, column 10 not.
            if (line.size() < 10 || line.compare(5, 4, "    ") != 0 || line[9] == ' ') continue;
            // Mass-chain data sets (REFERENCES, COMMENTS) name no element.
            if (line.compare(3, 2, "  ") == 0) continue;
            int A = 0;
            for (int i = 0; i < 3; ++i)
                if (line[i] >= '0' && line[i] <= '9') A = A * 10 + (line[i] - '0');
            SCOPED_TRACE(line.substr(0, 5));
            EXPECT_GE(element_z(line.substr(3, 2), A), 0);
            ++nucids;
        }
    }
    if (nucids == 0) GTEST_SKIP() << "../shared/data/ensdf/nndc-2023-11 is not beside the repository";
}

}  // namespace
}  // namespace kestrova::ensdf

namespace kestrova::ensdf {
namespace {

TEST(TypedNuclide, NamesAsUsersTypeThem) {
    const struct {
        const char* text;
        std::optional<TypedNuclide> out;
    } cases[] = {
        {"60Ni", TypedNuclide{60, 28}},
        {"ni60", TypedNuclide{60, 28}},
        {"NI60", TypedNuclide{60, 28}},
        {"Ni-60", TypedNuclide{60, 28}},
        {" 60 NI ", TypedNuclide{60, 28}},
        {"60-ni", TypedNuclide{60, 28}},
        {"241Am", TypedNuclide{241, 95}},
        {"1n", TypedNuclide{1, 0}},
        {"14n", TypedNuclide{14, 7}},
        {"3h", TypedNuclide{3, 1}},
        {"294og", TypedNuclide{294, 118}},
        {"60", TypedNuclide{60, -1}},
        // Not a nuclide.
        {"", std::nullopt},
        {"Ni", std::nullopt},
        {"60Xx", std::nullopt},
        {"60Nix", std::nullopt},
        {"60Ni60", std::nullopt},
        {"ni 6 0", std::nullopt},
        {"0Ni", std::nullopt},
        {"1000Ni", std::nullopt},
        {"20Ni", std::nullopt},  // Z above A
        {"60--Ni", std::nullopt},
        {"-60", std::nullopt},
        {"60-", std::nullopt},
        {"6\xC3\xA9"
         "0Ni",
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_typed_nuclide(c.text), c.out) << '"' << c.text << '"';
}

}  // namespace
}  // namespace kestrova::ensdf
