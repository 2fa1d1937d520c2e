// kestrova-cli chart: a chart of the nuclides drawn into a PNG, SVG or PDF
// file by the chart window's own drawing code.
//
//   kestrova-cli chart FILE.chr [--field NAME] [--zoom F]
//       [--region N0:N1,Z0:Z1] [--chain NUCLIDE[:parents|daughters|both]]
//       [--legend|--no-legend] [--json] [--db-dir DIR] --out FILE.png|svg|pdf
//       [--build [--db ROOT] [--lines FILE] [--save FILE.chr]]
//
// With --build the chart is built first over the ENSDF database ROOT (the
// same build the window runs), its lines written and the chart saved as
// asked; the picture, if any, shows the built chart.
//
// The whole chart is drawn with its title and legend; without --zoom its
// boxes are made small enough for the picture to stay within 4000 pixels.
// A region draws the boxes N0..N1, Z0..Z1 at the chart's box size, with the
// legend beside them when --legend is given. --chain marks the decay chain
// from a nuclide as the window's decay-chain mode does; with --json the
// nuclides reached are printed:
//   {"start": "238U", "nuclides": [{"A": 234, "Z": 90, "symbol": "Th"}, ...]}

#include <cstdio>
#include <memory>
#include <string>

#include "cli_support.hpp"
#include "commands.hpp"
#include "dump_json.hpp"

#ifdef KESTROVA_CLI_WITH_QT

#include <QByteArray>
#include <QGuiApplication>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include "cli_application.hpp"

#include "chart/chart.hpp"
#include "chart/chart_view.hpp"
#include "chart_build_cli.hpp"
#include "ensdf/elements.hpp"
#include "gfx/qt/picture.hpp"
#include "gfx/qt/qt_canvas.hpp"

namespace kestrova::cli {

namespace {

constexpr const char* kPrefix = "kestrova-cli chart: ";
constexpr int kWholeChartPixels = 4000;
constexpr int kMaxPixels = 30000;

struct ChartOptions {
    std::string file, field, region, chain, out, db_dir;
    double zoom = 0;
    bool legend = false, no_legend = false, json = false;
    ChartBuildCliOptions build;
};

struct Region {
    int n0 = 0, n1 = 0, z0 = 0, z1 = 0;
};

bool parse_region(const std::string& text, Region& r) {
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d:%d,%d:%d%c", &r.n0, &r.n1, &r.z0, &r.z1, &tail) != 4) return false;
    return r.n0 >= 0 && r.z0 >= 0 && r.n0 <= r.n1 && r.z0 <= r.z1 && r.n1 < 1000 && r.z1 < 1000;
}

bool parse_chain(const std::string& text, int& a, int& z, std::uint8_t& mask) {
    std::string nuclide = text, direction = "daughters";
    if (const auto colon = text.find(':'); colon != std::string::npos) {
        nuclide = text.substr(0, colon);
        direction = text.substr(colon + 1);
    }
    if (direction == "daughters")
        mask = chart::kDaughters;
    else if (direction == "parents")
        mask = chart::kParents;
    else if (direction == "both")
        mask = chart::kDaughters | chart::kParents;
    else
        return false;
    const auto typed = ensdf::parse_typed_nuclide(nuclide);
    if (!typed || typed->Z < 0) return false;
    a = typed->A;
    z = typed->Z;
    return true;
}

nlohmann::json chain_json(const chart::Chart& c, const chart::DecayChains& chains, int a, int z) {
    nlohmann::json j;
    j["start"] = std::to_string(a) + chart::ElementLabel(z);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [na, nz] : chains.Marked()) {
        if (na == a && nz == z) continue;
        if (!c.FindNuclide(na, nz)) continue;
        list.push_back({{"A", na}, {"Z", nz}, {"symbol", chart::ElementLabel(nz)}});
    }
    j["nuclides"] = std::move(list);
    return j;
}

int run_chart(const ChartOptions& o) {
    const auto format = gfx::qt::picture_format_of(o.out);
    if (!o.out.empty() && format == gfx::qt::PictureFormat::Unknown) {
        std::fprintf(stderr, "%s%s: the output file must end in .svg, .png or .pdf\n", kPrefix, o.out.c_str());
        return kExitBadInput;
    }
    if (o.out.empty() && !o.json && !o.build.build) {
        std::fprintf(stderr, "%snothing to do: give --out FILE.png|svg|pdf, --json or --build\n", kPrefix);
        return kExitBadInput;
    }
    if (o.zoom != 0 && !(o.zoom > 0 && o.zoom <= 20 && std::isfinite(o.zoom))) {
        std::fprintf(stderr, "%s--zoom must lie above 0 and at most 20\n", kPrefix);
        return kExitBadInput;
    }
    Region region;
    const bool has_region = !o.region.empty();
    if (has_region && !parse_region(o.region, region)) {
        std::fprintf(stderr, "%s--region wants N0:N1,Z0:Z1 with N0 <= N1 and Z0 <= Z1, such as 120:130,78:86\n",
                     kPrefix);
        return kExitBadInput;
    }
    int chain_a = 0, chain_z = 0;
    std::uint8_t mask = 0;
    if (!o.chain.empty() && !parse_chain(o.chain, chain_a, chain_z, mask)) {
        std::fprintf(stderr, "%s--chain wants a nuclide such as 238U, then :parents, :daughters or :both\n", kPrefix);
        return kExitBadInput;
    }

    StderrSink sink(o.file);
    chart::Chart c;
    if (!chart::OpenChart(o.file, chart_database_folders(o.file, o.db_dir), c, sink)) return kExitIo;
    if (c.NuclideCount() == 0) {
        std::fprintf(stderr, "%s%s has no nuclides to draw\n", kPrefix, o.file.c_str());
        return kExitBadInput;
    }
    if (o.build.build) {
        if (const int rc = run_chart_build_cli(c, o.build)) return rc;
    } else if (o.out.empty() && o.chain.empty()) {
        std::fprintf(stderr, "%snothing to do: --json prints a decay chain (give --chain) or what --out drew\n",
                     kPrefix);
        return kExitBadInput;
    }
    if (!o.field.empty()) c.ColourBy(o.field);  // as the field dialog does

    chart::ChartView view(c);
    if (!o.chain.empty()) {
        if (!c.decay_db) std::fprintf(stderr, "%sthe chart has no decay database: the chain ends at once\n", kPrefix);
        view.decay_mode = true;
        view.chains.mask = mask;
        if (!view.chains.Click(c, chain_a, chain_z)) {
            std::fprintf(stderr, "%s%s is not on the chart\n", kPrefix, o.chain.c_str());
            return kExitBadInput;
        }
    }
    if (o.json && !o.chain.empty() && !print_json(chain_json(c, view.chains, chain_a, chain_z))) return kExitIo;
    if (o.out.empty()) return 0;

    auto app = make_application();
    int dx = c.box_w, dy = c.box_h;
    // A box larger than the largest picture (a BoxSize near the int range)
    // is refused before any coordinate is computed from it.
    const double zoom = o.zoom > 0 ? o.zoom : 1.0;
    if (!(dx * zoom <= kMaxPixels && dy * zoom <= kMaxPixels)) {
        std::fprintf(
            stderr,
            "%sboxes of %.0f x %.0f pixels are larger than a picture may be; choose a smaller BoxSize or --zoom\n",
            kPrefix, dx * zoom, dy * zoom);
        return kExitBadInput;
    }
    view.xyscale(dx, dy, 0, 0);
    if (o.zoom > 0) {
        dx = std::max(static_cast<int>(std::lround(dx * o.zoom)), 1);
        dy = std::max(static_cast<int>(std::lround(dy * o.zoom)), 1);
    } else if (!has_region && view.xmax() > kWholeChartPixels) {
        const double f = double(kWholeChartPixels) / view.xmax();
        dx = std::max(static_cast<int>(dx * f), 1);
        dy = std::max(static_cast<int>(dy * f), 1);
    }
    view.xyscale(dx, dy, 0, 0);

    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter probe_painter(&probe);
    gfx::QtCanvas measure(probe_painter);
    gfx::Rect area{0, 0, double(view.xmax()), double(view.ymax())};
    gfx::Rect boxes = area;  // the part of the chart drawn; the legend may lie beside it
    if (has_region) {
        // One box around the region for the N numbers and element symbols.
        const gfx::Rect lo = view.box_rect(region.n0 - 1, region.z0 - 1);
        const gfx::Rect hi = view.box_rect(region.n1 + 1, region.z1 + 1);
        area = {lo.left, hi.top, hi.right, lo.bottom};
        boxes = area;
        view.show_title = false;
        view.show_legend = false;
        if (o.legend) {
            auto& lb = c.legend_box;
            lb[0] = static_cast<int>(area.right) + dx;
            lb[1] = static_cast<int>(area.top) + dx / 2 + 1;
            lb[3] = lb[1] + 12 * dy;
            lb[2] = -1;
            view.measure(measure);
            area.right = lb[2] + dx;
            area.bottom = std::max(area.bottom, double(lb[3] + dx));
        }
    } else {
        view.show_legend = !o.no_legend;
        view.measure(measure);
    }
    probe_painter.end();
    if (!within_pixel_budget(std::ceil(area.width()), std::ceil(area.height()), kPrefix,
                             "choose a smaller --zoom or --region, or a smaller BoxSize"))
        return kExitBadInput;
    const int width = static_cast<int>(std::ceil(area.width()));
    const int height = static_cast<int>(std::ceil(area.height()));
    if (width > kMaxPixels || height > kMaxPixels) {
        std::fprintf(stderr, "%sa picture of %d x %d pixels is too large; choose a smaller --zoom or a --region\n",
                     kPrefix, width, height);
        return kExitBadInput;
    }
    QByteArray bytes;
    const auto drawn = gfx::qt::render_picture(
        format, width, height, c.params.ttl,
        [&](QPainter& painter) {
            gfx::QtCanvas canvas(painter);
            canvas.set_clip({0, 0, double(width), double(height)});
            view.paint_area(canvas, area);
            if (has_region && o.legend) {
                // Beside the region: nothing but the legend.
                const double r = boxes.right - area.left, b = boxes.bottom - area.top;
                canvas.fill_rect({r, 0, double(width), double(height)}, gfx::kWhite);
                canvas.fill_rect({0, b, double(width), double(height)}, gfx::kWhite);
                view.paint_legend(canvas, area);
            }
        },
        bytes);
    if (const int status = save_picture(drawn, bytes, o.out, width, height, kPrefix); status != 0) return status;
    if (o.json && o.chain.empty() &&
        !print_json(nlohmann::json{
            {"out", o.out}, {"width", width}, {"height", height}, {"box", {dx, dy}}, {"nuclides", c.NuclideCount()}}))
        return kExitIo;
    return 0;
}

}  // namespace

Command add_chart_command(CLI::App& app) {
    auto o = std::make_shared<ChartOptions>();
    auto* sub = app.add_subcommand("chart", "Build a chart of the nuclides and draw it into an SVG, PNG or PDF file");
    sub->add_option("FILE", o->file, "chart file (.chr)")->required();
    sub->add_option("--field", o->field, "colour by this quantity of the nuclides' lines");
    sub->add_option("--zoom", o->zoom, "box size times F (default: the whole chart within 4000 pixels)");
    sub->add_option("--region", o->region, "only the boxes N0..N1, Z0..Z1: N0:N1,Z0:Z1");
    sub->add_option("--chain", o->chain, "the decay chain from a nuclide: NUCLIDE[:parents|daughters|both]");
    auto* legend = sub->add_flag("--legend", o->legend, "draw the legend (a region's beside it)");
    auto* no_legend = sub->add_flag("--no-legend", o->no_legend, "no legend");
    legend->excludes(no_legend);
    sub->add_flag("--json", o->json, "print the decay chain (or what was drawn) as JSON");
    sub->add_option("--db-dir", o->db_dir,
                    "directory of the chart databases (default: the chart's own, then the application directory, then "
                    "the installed charts)");
    sub->add_option("--out", o->out, "output file: .svg, .png or .pdf");
    add_chart_build_options(*sub, o->build);
    return Command{sub, [o] { return run_chart(*o); }};
}

}  // namespace kestrova::cli

#else  // built without Qt

namespace kestrova::cli {

Command add_chart_command(CLI::App& app) { return qt_only_command(app, "chart", "Draw a chart of the nuclides"); }

}  // namespace kestrova::cli

#endif
