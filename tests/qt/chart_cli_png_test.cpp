// kestrova-cli chart read back: the boxes of a PNG carry their bins' colours.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <filesystem>

#include "chart/chart.hpp"
#include "chart/chart_view.hpp"
#include "chart_fixture.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace kestrova::qttest {
namespace {

TEST(ChartCliPng, BoxesHaveTheirBinColours) {
    chart::Chart built;
    if (!test::open_half_life_with_values(built)) GTEST_SKIP() << "the bundled half-life chart cannot be opened";
    const fs::path dir = fs::temp_directory_path() / ("kestrova-chart-png-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    CollectingSink sink;
    const std::string file = (dir / "built.chr").string();
    ASSERT_TRUE(chart::SaveChart(built, file, sink));
    // The chart as the command reads it.
    chart::Chart c;
    ASSERT_TRUE(chart::OpenChart(file, test::bundled_charts().string(), c, sink));
    ASSERT_EQ(c.box_w, 80);

    // A nuclide without a half-life.
    const chart::ChartNuclide* unknown = nullptr;
    for (int a = 2; a < chart::kChains && !unknown; ++a)
        for (const auto& n : c.chains[static_cast<std::size_t>(a)])
            if (n.lines.empty() && n.z > 2) {
                unknown = &n;
                break;
            }
    ASSERT_NE(unknown, nullptr);
    const chart::ChartNuclide* lead = c.FindNuclide(208, 82);
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(lead->colour_index, c.color.nbin);

    struct Case {
        const chart::ChartNuclide* n;
        gfx::Color want;
    } const cases[] = {{lead, chart::BoxColour(c.color, *lead)}, {unknown, gfx::rgb(242, 242, 242)}};
    for (const auto& k : cases) {
        // The nuclide three boxes in from the region's lower left corner
        // (one box of the picture's margin, two of the region).
        const int n = k.n->n(), z = k.n->z;
        const std::string png = (dir / "r.png").string();
        const std::string region = std::to_string(n - 2) + ":" + std::to_string(n + 2) + "," + std::to_string(z - 2) +
                                   ":" + std::to_string(z + 2);
        const auto r =
            test::run_command(std::string(KESTROVA_CLI) + " chart " + file + " --db-dir " +
                              test::bundled_charts().string() + " --region " + region + " --out " + png + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString(png)));
        EXPECT_EQ(img.width(), 7 * 80);
        EXPECT_EQ(img.height(), 7 * 80);
        // Near the lower left corner of its box, clear of its label and lines.
        const QColor got = img.pixelColor(3 * 80 + 5, 4 * 80 - 5);
        EXPECT_EQ(got, QColor(k.want.r, k.want.g, k.want.b)) << chart::NuclideLabelText(*k.n);
        // The box's outline is black.
        EXPECT_EQ(img.pixelColor(3 * 80, 3 * 80 + 40), QColor(0, 0, 0)) << chart::NuclideLabelText(*k.n);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::qttest
