// kestrova-cli print: the 60Co decay scheme printed into a PDF, rendered
// back to images with pdftoppm at 100 pixels per inch, where one pixel is
// one window unit: the page count is the printout's, nothing lies outside
// the margins, and neighbouring tiled pages show the same strip of the
// drawing where they overlap.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace fs = std::filesystem;

namespace kestrova::print {
namespace {

using test::run_cli;
using test::run_command;
using test::shared_data;

// An 8-bit grey image read from a binary PGM file.
struct Grey {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    int at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

Grey read_pgm(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Grey g;
    in >> magic >> g.w >> g.h >> maxval;
    in.get();
    if (magic != "P5" || maxval != 255 || g.w <= 0 || g.h <= 0) return {};
    g.px.resize(static_cast<std::size_t>(g.w) * g.h);
    in.read(reinterpret_cast<char*>(g.px.data()), static_cast<std::streamsize>(g.px.size()));
    return g;
}

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("kestrova-print-" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

bool have_poppler() {
    return run_command("command -v pdftoppm >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1").status == 0;
}

// The index of the data set named `dsid` in `file` (from `datasets`).
int dataset_index(const fs::path& file, const std::string& dsid) {
    const auto r = run_cli("datasets " + file.string());
    const std::size_t at = r.out.find("\"" + dsid + "\"");
    if (r.status != 0 || at == std::string::npos) return -1;
    // Each entry names its data set before its index.
    const std::size_t key = r.out.find("\"index\"", at);
    if (key == std::string::npos) return -1;
    const int index = std::atoi(r.out.c_str() + r.out.find(':', key) + 1);
    return index;
}

struct Pages {
    int pages = 0, columns = 0, rows = 0;
    std::vector<Grey> images;
};

// `kestrova-cli print ARGS --pdf DIR/NAME.pdf`; the count the program
// reports (matched by `report`, pages first, then columns and rows when
// the pattern has them) and the pages rendered back as images.
Pages print_pdf(const fs::path& dir, const std::string& name, const std::string& args, const std::regex& report) {
    Pages out;
    const fs::path pdf = dir / (name + ".pdf");
    const auto r = run_cli("print " + args + " --pdf " + pdf.string());
    EXPECT_EQ(r.status, 0) << r.out;
    std::smatch m;
    if (!std::regex_search(r.out, m, report)) {
        ADD_FAILURE() << r.out;
        return out;
    }
    out.pages = std::stoi(m[1]);
    if (m.size() > 3) {
        out.columns = std::stoi(m[2]);
        out.rows = std::stoi(m[3]);
    }
    EXPECT_EQ(run_command("pdftoppm -r 100 -gray " + pdf.string() + " " + (dir / name).string()).status, 0);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".pgm" && e.path().filename().string().rfind(name + "-", 0) == 0)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());  // pdftoppm pads the numbers to one width
    for (const auto& f : files) out.images.push_back(read_pgm(f));
    return out;
}

// A level scheme tiled over pages: "N pages (C columns x R rows)".
Pages print_scheme(const fs::path& dir, const std::string& name, const std::string& args) {
    return print_pdf(dir, name, "scheme " + args, std::regex(R"((\d+) pages \((\d+) columns x (\d+) rows\))"));
}

// The text of page n with its blanks removed (the PDF places each
// character on its own, so the blanks between words are not kept).
std::string page_text(const fs::path& pdf, int n) {
    std::string t = run_command("pdftotext -layout -f " + std::to_string(n) + " -l " + std::to_string(n) + " " +
                                pdf.string() + " -")
                        .out;
    std::erase_if(t, [](char c) { return c == ' ' || c == '\n'; });
    return t;
}

// Letter at 100 per inch with margins of 4.5 inches above and below and
// 2.5 inches either side: the content lies in x 250..600 and, below the
// 15-unit title band, y 465..645. The pages are small (350 x 180 units),
// so the overlaps hold gamma arrows and level lines.
constexpr int kLeft = 250, kRight = 600, kTop = 450, kBottom = 650, kContentTop = 465, kContentBottom = 645;

TEST(PrintCli, SixtyCobaltSchemeTiledOverPages) {
    if (!have_poppler()) GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) are not installed";
    const fs::path file = shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.060";
    if (!fs::exists(file)) GTEST_SKIP() << file << " is not there";
    const int ds = dataset_index(file, "60CO B- DECAY (1925.28 D)");
    ASSERT_GE(ds, 0);
    TempDir dir;
    const std::string scheme = file.string() + " --ds " + std::to_string(ds) + " --height 2400 --paper Letter";

    // With the page furniture: the title on every page, " - (continued)"
    // after the first, the producer line, the file line, numbers from 1.
    const Pages full = print_scheme(dir.path, "full", scheme + " --date 'Sat Dec 12 18:00:00 2026'");
    EXPECT_EQ(full.pages, full.columns * full.rows);
    EXPECT_EQ(static_cast<int>(full.images.size()), full.pages);
    ASSERT_GE(full.columns, 2);
    ASSERT_GE(full.rows, 2);
    const std::string one = page_text(dir.path / "full.pdf", 1), two = page_text(dir.path / "full.pdf", 2);
    EXPECT_NE(one.find("60NI:60COB"), std::string::npos) << one;
    EXPECT_EQ(one.find("(continued)"), std::string::npos);
    EXPECT_NE(two.find("(continued)"), std::string::npos) << two;
    EXPECT_NE(one.find("ProducedbyKestrova"), std::string::npos);
    EXPECT_NE(one.find("ensdf.060;60COB-DECAY(1925.28D)"), std::string::npos);
    EXPECT_NE(one.find("-1-"), std::string::npos);
    EXPECT_NE(two.find("-2-"), std::string::npos);
    EXPECT_NE(one.find("SatDec1218:00:002026"), std::string::npos);

    // Without the optional furniture only the producer line lies outside
    // the margins, in its band near the bottom edge.
    const Pages bare = print_scheme(dir.path, "bare",
                                    file.string() + " --ds " + std::to_string(ds) +
                                        " --paper Letter --margins 4.5,4.5,2.5,2.5 --no-page-numbers --no-date "
                                        "--no-filename");
    ASSERT_GE(bare.columns, 2);
    ASSERT_GE(bare.rows, 2);
    ASSERT_EQ(bare.pages, bare.columns * bare.rows);
    ASSERT_EQ(static_cast<int>(bare.images.size()), bare.pages);
    for (int n = 1; n <= bare.pages; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        const Grey& g = bare.images[static_cast<std::size_t>(n - 1)];
        ASSERT_EQ(g.w, 850);
        ASSERT_EQ(g.h, 1100);
        int outside = 0;
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                const bool inside = x >= kLeft - 1 && x <= kRight && y >= kTop - 1 && y <= kBottom;
                const bool producer = y >= 1060;  // the producer line's band
                if (!inside && !producer && g.at(x, y) < 200) ++outside;
            }
        EXPECT_EQ(outside, 0);
    }

    // Overlaps: page n shows column (n - 1) / rows and row (n - 1) % rows,
    // rows counted from the bottom of the drawing.
    auto page = [&](int col, int row) -> const Grey& {
        return bare.images[static_cast<std::size_t>(col * bare.rows + row)];
    };
    // Pixels that differ between a strip of page a and one of page b.
    auto differing = [](const Grey& a, int ax, int ay, const Grey& b, int bx, int by, int w, int h) {
        int diff = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::abs(a.at(ax + x, ay + y) - b.at(bx + x, by + y)) > 64) ++diff;
        return diff;
    };
    // The strips match where the overlap says, and match worse a few
    // units off wherever they hold something that shows a shift.
    int compared = 0, telling_x = 0, telling_y = 0;
    auto compare = [&](const Grey& a, int ax, int ay, const Grey& b, int bx, int by, int w, int h, bool across) {
        const int at = differing(a, ax, ay, b, bx, by, w, h);
        EXPECT_LE(at, w * h / 1000);
        int off = 0;
        for (int d = -6; d <= 6; d += 3)
            if (d != 0)
                off = std::max(off, across ? differing(a, ax, ay, b, bx + d, by, w, h)
                                           : differing(a, ax, ay, b, bx, by + d, w, h));
        if (off > at + 20) ++(across ? telling_x : telling_y);
        ++compared;
    };
    for (int col = 0; col + 1 < bare.columns; ++col)
        for (int row = 0; row < bare.rows; ++row) {
            SCOPED_TRACE("columns " + std::to_string(col) + ", row " + std::to_string(row));
            // The right 120 units of a page are the left 120 of the next column.
            compare(page(col, row), kRight - 120, kContentTop, page(col + 1, row), kLeft, kContentTop, 120,
                    kContentBottom - kContentTop, true);
        }
    for (int col = 0; col < bare.columns; ++col)
        for (int row = 0; row + 1 < bare.rows; ++row) {
            SCOPED_TRACE("column " + std::to_string(col) + ", rows " + std::to_string(row));
            // The top 40 units of a page are the bottom 40 of the page above.
            compare(page(col, row), kLeft, kContentTop + 8, page(col, row + 1), kLeft, kContentBottom - 40 + 8,
                    kRight - kLeft, 32, false);
        }
    EXPECT_GT(compared, 0);
    EXPECT_GT(telling_x, 0);
    EXPECT_GT(telling_y, 0);
}

// A paginated view printed: "FILE: N pages" and its pages as images.
Pages print_pages(const fs::path& dir, const std::string& name, const std::string& args) {
    return print_pdf(dir, name, args, std::regex(R"(: (\d+) pages)"));
}

// Dark pixels of a Letter page outside the margins (1 inch each side) and
// above the producer line's band.
int outside_margins(const Grey& g) {
    int outside = 0;
    for (int y = 0; y < std::min(g.h, 1060); ++y)
        for (int x = 0; x < g.w; ++x) {
            const bool inside = x >= 99 && x <= 750 && y >= 99 && y <= 1000;
            if (!inside && g.at(x, y) < 200) ++outside;
        }
    return outside;
}

TEST(PrintCli, ArgonGammaTableWithPanes) {
    if (!have_poppler()) GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) are not installed";
    const fs::path file = shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.038";
    if (!fs::exists(file)) GTEST_SKIP() << file << " is not there";
    // Every nuclide of the chain has an ADOPTED LEVELS, GAMMAS: 38AR's is
    // the one listed with Z 18.
    const auto list = run_cli("datasets " + file.string());
    const std::size_t at = list.out.find("\"Z\": 18,\n  \"dsid\": \"ADOPTED LEVELS, GAMMAS\"");
    ASSERT_NE(at, std::string::npos) << list.out.substr(0, 400);
    const std::size_t key = list.out.find("\"index\"", at);
    ASSERT_NE(key, std::string::npos);
    const int index = std::atoi(list.out.c_str() + list.out.find(':', key) + 1);
    TempDir dir;
    const std::string table = "table " + file.string() + " --ds " + std::to_string(index) + " --mode gammas";

    const Pages full = print_pages(dir.path, "full", table + " --paper Letter --date 'Sat Dec 12 18:00:00 2026'");
    ASSERT_GE(full.pages, 2);
    EXPECT_EQ(static_cast<int>(full.images.size()), full.pages);
    const fs::path pdf = dir.path / "full.pdf";
    const std::string one = page_text(pdf, 1), two = page_text(pdf, 2), last = page_text(pdf, full.pages);
    EXPECT_NE(one.find("GammasforADOPTEDLEVELS,GAMMAS"), std::string::npos) << one;
    EXPECT_EQ(one.find("(continued)"), std::string::npos);
    EXPECT_NE(one.find("ProducedbyKestrova"), std::string::npos);
    EXPECT_NE(one.find("GeneralComments"), std::string::npos);
    EXPECT_NE(one.find("ensdf.038;ADOPTEDLEVELS,GAMMAS"), std::string::npos) << one;
    EXPECT_NE(two.find("(continued)"), std::string::npos) << two;
    EXPECT_NE(two.find("-2-"), std::string::npos);
    EXPECT_NE(last.find("(continued)"), std::string::npos);

    const Pages bare = print_pages(
        dir.path, "bare", table + " --paper Letter --margins 1,1,1,1 --no-page-numbers --no-date --no-filename");
    ASSERT_GE(bare.pages, 2);
    ASSERT_EQ(static_cast<int>(bare.images.size()), bare.pages);
    for (int n = 1; n <= bare.pages; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        const Grey& g = bare.images[static_cast<std::size_t>(n - 1)];
        ASSERT_EQ(g.w, 850);
        ASSERT_EQ(g.h, 1100);
        EXPECT_EQ(outside_margins(g), 0);
    }
}

// The one-page band plot and a short reference list: one page each with
// the title and the producer line, nothing outside the margins.
TEST(PrintCli, BandPlotAndReferencesOnOnePage) {
    if (!have_poppler()) GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) are not installed";
    const fs::path dy = shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.156";
    const fs::path ar = shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.038";
    const fs::path sample = shared_data() / "nsr" / "nsr_exchange_sample_1988AB01.txt";
    if (!fs::exists(dy) || !fs::exists(ar) || !fs::exists(sample)) GTEST_SKIP() << "the shared data are not there";
    TempDir dir;
    const auto index = run_cli("nsr-index --out " + (dir.path / "nsr").string() + " --ensdf " + ar.string() +
                               " --exchange " + sample.string());
    ASSERT_EQ(index.status, 0) << index.out;
    const auto list = run_cli("datasets " + dy.string());
    const std::size_t at = list.out.find("\"Z\": 66,\n  \"dsid\": \"ADOPTED LEVELS, GAMMAS\"");
    ASSERT_NE(at, std::string::npos);
    const int ds = std::atoi(list.out.c_str() + list.out.find(':', list.out.find("\"index\"", at)) + 1);

    struct Case {
        const char* name;
        std::string args;
        const char* title;
        const char* body;
    };
    const std::string page = " --paper Letter --margins 1,1,1,1 --date 'Sat Dec 12 18:00:00 2026'";
    const Case cases[] = {
        {"plot", "bandplot " + dy.string() + " --ds " + std::to_string(ds) + " --yrast" + page, "156DY:Yrast",
         "ensdf.156;"},
        {"refs", "refs 1988AB01 2005BL33 1999ZZ99 --nsr-dir " + (dir.path / "nsr").string() + page, "NSRReferences",
         "1999ZZ99notfound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pages p = print_pages(dir.path, c.name, c.args);
        ASSERT_EQ(p.pages, 1);
        ASSERT_EQ(p.images.size(), 1u);
        const std::string text = page_text(dir.path / (std::string(c.name) + ".pdf"), 1);
        EXPECT_NE(text.find(c.title), std::string::npos) << text;
        EXPECT_NE(text.find(c.body), std::string::npos) << text;
        EXPECT_NE(text.find("ProducedbyKestrova"), std::string::npos);
        EXPECT_EQ(text.find("(continued)"), std::string::npos);
    }
}

// The half-life chart and its navigation picture: one page each with the
// chart's title on the file line and the producer line, something drawn
// on the page, nothing outside the margins.
TEST(PrintCli, ChartAndNavigationChartOnOnePage) {
    if (!have_poppler()) GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) are not installed";
    const fs::path chart = fs::path(KESTROVA_SOURCE_DIR) / "data" / "chart" / "half-life.chr";
    ASSERT_TRUE(fs::exists(chart));
    TempDir dir;
    struct Case {
        const char* name;
        const char* args;
    };
    const Case cases[] = {{"chart", ""}, {"navigation", " --navigation"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string args = "chart " + chart.string() + c.args + " --paper Letter --margins 1,1,1,1";
        const Pages full =
            print_pages(dir.path, std::string(c.name) + "-full", args + " --date 'Sat Dec 12 18:00:00 2026'");
        ASSERT_EQ(full.pages, 1);
        ASSERT_EQ(full.images.size(), 1u);
        const std::string text = page_text(dir.path / (std::string(c.name) + "-full.pdf"), 1);
        EXPECT_NE(text.find("Half-life(log10ofseconds)"), std::string::npos) << text;
        EXPECT_NE(text.find("ProducedbyKestrova"), std::string::npos) << text;
        EXPECT_NE(text.find("-1-"), std::string::npos) << text;
        EXPECT_EQ(text.find("(continued)"), std::string::npos);

        const Pages bare =
            print_pages(dir.path, std::string(c.name) + "-bare", args + " --no-page-numbers --no-date --no-filename");
        ASSERT_EQ(bare.pages, 1);
        ASSERT_EQ(bare.images.size(), 1u);
        const Grey& g = bare.images[0];
        ASSERT_EQ(g.w, 850);
        ASSERT_EQ(g.h, 1100);
        EXPECT_EQ(outside_margins(g), 0);
        // The chart itself: a good many coloured or outlined boxes.
        int dark = 0;
        for (int y = 100; y < 1000; ++y)
            for (int x = 100; x < 750; ++x)
                if (g.at(x, y) < 200) ++dark;
        EXPECT_GT(dark, 5000);
    }
}

// Without --date the date line is the time SOURCE_DATE_EPOCH gives, in UTC.
TEST(PrintCli, DateFromSourceDateEpoch) {
    if (!have_poppler()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const fs::path file = shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.060";
    if (!fs::exists(file)) GTEST_SKIP() << file << " is not there";
    TempDir dir;
    const fs::path pdf = dir.path / "d.pdf";
    const auto r = run_command("SOURCE_DATE_EPOCH=1797000000 " + std::string(KESTROVA_CLI) + " print scheme " +
                               file.string() + " --pdf " + pdf.string() + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(page_text(pdf, 1).find("FriDec1114:40:002026"), std::string::npos);
}

TEST(PrintCli, RefusesBadPagesAndMargins) {
    const fs::path file = shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.060";
    if (!fs::exists(file)) GTEST_SKIP() << file << " is not there";
    TempDir dir;
    const fs::path pdf = dir.path / "x.pdf";
    struct Bad {
        const char* args;
        const char* says;
    };
    const Bad cases[] = {
        {"--margins 1,1,-1,1", "--margins"},
        {"--margins 1,1,4.5,4.5", "--margins"},
        {"--margins 1,1,1", "--margins"},
        {"--paper A3", "--paper"},
        {"--margins 5.4,5.5,1,1 --paper Letter", "The page is too small for the margins"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = run_cli("print scheme " + file.string() + " " + c.args + " --pdf " + pdf.string());
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(pdf));
    }
    EXPECT_TRUE(fs::is_empty(dir.path));  // no temporary file left behind

    // Margins that leave a sliver of a page: thousands of pages of the 60Ni
    // table are refused before anything is written.
    const auto sliver =
        run_cli("print table " + file.string() + " --ds 47 --paper Letter --margins 5.2,5.2,4,4 --pdf " + pdf.string());
    EXPECT_EQ(sliver.status, 1) << sliver.out;
    EXPECT_NE(sliver.out.find("pages, more than the 2000 allowed"), std::string::npos) << sliver.out;
    EXPECT_TRUE(fs::is_empty(dir.path));
}

// A print stopped by a signal leaves no temporary file behind.
TEST(PrintCli, StoppedPrintRemovesItsTemporaryFile) {
    TempDir dir;
    const fs::path ens = dir.path / "many.ens";
    {
        std::ofstream out(ens);
        out << kestrova::test::card({{1, "152EU"}, {10, "ADOPTED LEVELS, GAMMAS"}}) << "\n";
        for (int i = 0; i < 60000; ++i)
            out << kestrova::test::card({{1, "152EU"}, {8, "L"}, {10, std::to_string(i)}, {22, "2+"}}) << "\n";
    }
    const fs::path pdf = dir.path / "many.pdf";
    const auto r = kestrova::test::run_command("timeout -s TERM 1 " + std::string(KESTROVA_CLI) + " print table " +
                                               ens.string() + " --pdf " + pdf.string() + " 2>&1");
    if (r.status == 0) GTEST_SKIP() << "the print ended before the signal";
    EXPECT_EQ(r.status, 124) << r.out;
    for (const auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().rfind(".kestrova-print-", 0), std::string::npos) << e.path();
    EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace
}  // namespace kestrova::print
