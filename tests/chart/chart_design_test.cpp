// A chart designed by choices: the recipe the choices give, typed text that
// must stay inside its command, and the file opening unbuilt over the
// bundled database.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chart/chart.hpp"
#include "chart/chart_design.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova::chart;
using kestrova::CollectingSink;

namespace {

// Tests ChartDesign, the set of choices that DesignRecipe turns into build commands and
// DesignedChartText turns into chart-file text. Each case applies its choices and compares the
// recipe line by line. It then reads back both the designed text and a hand-made BUILD section of
// the same recipe, and WriteBuild must print the two alike. Typed text must stay inside its
// command, and a design saved beside linked bundled databases must open unbuilt with every nuclide
// of its database.
const std::string kDataDir = std::string(KESTROVA_SOURCE_DIR) + "/data/chart";

Chart read_back(const std::string& text) {
    Chart c;
    CollectingSink sink;
    ReadChartText(text, c, sink);
    // Google Test builds the message after << only when the check fails, so front() is read only
    // when items is not empty.
    EXPECT_TRUE(sink.items.empty()) << sink.items.front().text;
    return c;
}

TEST(ChartDesign, ChoicesBecomeTheRecipe) {
    struct Case {
        const char* what;
        std::function<void(ChartDesign&)> choose;
        std::vector<std::string> recipe;
    };
    const Case cases[] = {
        {"nothing chosen: every nuclide, its first data set", [](ChartDesign&) {}, {}},
        {"first 2+ of even-even nuclei",
         [](ChartDesign& d) {
             d.a = "20-40";
             d.z_parity = d.n_parity = NumberParity::Even;
             d.spins = "2";
             d.level_items = {"E", "JPI"};
         },
         {"Nucleus(A=20-40,Even-Z,Even-N)", "FindLevel(spin=2)", "LevelOut(E,JPI)"}},
        {"alpha decays of odd-A nuclei above lead, their gammas",
         [](ChartDesign& d) {
             d.z = "83-";
             d.a_parity = NumberParity::Odd;
             d.dataset = "ADecay";
             d.gamma_energy = "0-500";
             // bogus is not an item name, so GammaOut lists only E and RI.
             d.gamma_items = {"E", "RI", "bogus"};
         },
         {"Nucleus(Z=83-,Odd-A)", "SelectDS(ADecay)", "FindGamma(e=0-500)", "GammaOut(E,RI)"}},
        {"yrast slope with the lines to a file",
         [](ChartDesign& d) {
             d.band = "Yrast";
             d.level_items = {"E"};
             d.slope = true;
             d.output_file = "slopes.txt";
             // band_names adds BandOut after OutToFile; slope adds ColorAccordingTo(slope$) and
             // SlopeOut(0).
             d.band_names = true;
         },
         {"SelectBand(Yrast)", "LevelOut(E)", "ColorAccordingTo(slope$)", "SlopeOut(0)", "OutToFile(slopes.txt)",
          "BandOut"}},
        {"the strongest gamma, coloured by its energy",
         [](ChartDesign& d) {
             d.gamma_items = {"E", "RI"};
             d.keep_largest = "RI";
             d.colour_by = "E";
         },
         {"GammaOut(E,RI)", "MaxOut(RI)", "ColorAccordingTo(E)"}},
        {"the slope colours the chart whatever else is chosen; typed text stays a name",
         [](ChartDesign& d) {
             d.level_items = {"E"};
             d.slope = true;
             d.colour_by = "E";
             // The typed name comes out as plain E in MaxOut(E), no DSOut command appears, and
             // slope takes the place of colour_by E.
             d.keep_largest = "E)\nDSOut";
         },
         {"LevelOut(E)", "MaxOut(E)", "ColorAccordingTo(slope$)", "SlopeOut(0)"}},
        {"a database of the user's, short-lived levels",
         [](ChartDesign& d) {
             d.database = "mydata";
             d.level_half_life = "0-1e-9";
             // The recipe lists level energy before half-life, whatever order the fields are set
             // in.
             d.level_energy = "1000-";
         },
         {"DataBase(mydata)", "FindLevel(e=1000-)", "FindLevel(t=0-1e-9)"}},
    };
    for (const auto& c : cases) {
        ChartDesign d;
        c.choose(d);
        EXPECT_EQ(DesignRecipe(d), c.recipe) << c.what;
        // The file reads back to the same recipe's parameters.
        CollectingSink sink;
        const std::string text = DesignedChartText(d, sink);
        EXPECT_TRUE(sink.items.empty()) << c.what;
        // The same recipe, wrapped in a minimal TITLE and BUILD section, gives the parameters to
        // compare against.
        std::string build = "TITLE: t\nBUILD:\n";
        for (const auto& line : c.recipe) build += line + "\n";
        const Chart from_design = read_back(text), from_recipe = read_back(build + "END BUILD\n");
        EXPECT_EQ(WriteBuild(from_design), WriteBuild(from_recipe)) << c.what;
        EXPECT_EQ(text.find("CHART:"), std::string::npos) << c.what << ": a new chart is not built";
    }
}

// What the user types stays inside its own command: no line end, ")" or
// backslash (which continues a recipe line) reaches the file from it.
TEST(ChartDesign, TypedTextStaysInItsCommand) {
    ChartDesign d;
    d.title = "Levels\nEND INIT\nBUILD:\nSelectDS(All)\\";
    d.a = "10-20)\nSelectDS(All)";
    d.level_energy = "0-100)\r\nSelectBand(ALL)";
    d.spins = "{2,4})\nDSOut";
    d.output_file = "out.txt\\\nDSOut";
    d.level_items = {"E"};
    CollectingSink sink;
    const std::string text = DesignedChartText(d, sink);
    const Chart c = read_back(text);
    // ids, iband and dsout stay unset, so the SelectDS, SelectBand and DSOut text hidden in the
    // fields was never read as a command.
    EXPECT_EQ(c.params.ids, 0);
    EXPECT_EQ(c.params.iband, 0);
    EXPECT_FALSE(c.params.dsout);
    // Each range keeps the numbers before its ): A 10 to 20, energy up to 100, and two spins from
    // {2,4}.
    EXPECT_EQ(c.params.amn, 10);
    EXPECT_EQ(c.params.amx, 20);
    EXPECT_EQ(c.params.elmx, 100);
    EXPECT_EQ(c.params.nsp, 2);
    // Backslashes and line ends are removed and the remaining characters are kept, so the name
    // becomes out.txtDSOut.
    EXPECT_EQ(c.params.outfn, "out.txtDSOut");
    EXPECT_EQ(c.params.ttl, "LevelsEND INITBUILD:SelectDS(All)");
    EXPECT_EQ(text.find('\\'), std::string::npos);
    // A title is kept to its 49 characters.
    d.title = std::string(80, 'x');
    EXPECT_EQ(read_back(DesignedChartText(d, sink)).params.ttl, std::string(49, 'x'));
}

// Saved beside the bundled databases, the design opens unbuilt with every
// nuclide of its database, its title and the bundled charts' colours.
TEST(ChartDesign, OpensUnbuiltOverItsDatabase) {
    const fs::path dir = fs::temp_directory_path() / ("kestrova-design-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Symbolic links put the bundled databases beside the design without copying them.
    fs::create_symlink(fs::path(kDataDir) / "nerith.dat", dir / "nerith.dat");
    fs::create_symlink(fs::path(kDataDir) / "nerith.dcy", dir / "nerith.dcy");
    ChartDesign d;
    d.title = "First 2+ levels";
    d.spins = "2";
    d.level_items = {"E"};
    CollectingSink sink;
    std::ofstream(dir / "design.chr", std::ios::binary) << DesignedChartText(d, sink);
    Chart c;
    ASSERT_TRUE(OpenChart((dir / "design.chr").string(), dir.string(), c, sink));
    EXPECT_TRUE(sink.items.empty()) << sink.items.front().text;
    // The designed text has no CHART section, so the chart opens unbuilt, yet its nuclides come
    // from the database.
    EXPECT_FALSE(c.built);
    EXPECT_GT(c.NuclideCount(), 3000u);
    EXPECT_EQ(c.params.ttl, "First 2+ levels");
    EXPECT_TRUE(c.params.useensdf);
    EXPECT_EQ(c.color.nbin, 12);
    fs::remove_all(dir);
}

}  // namespace
