// kestrova-cli scheme: the level scheme of one data set as an image.
//
//   kestrova-cli scheme FILE [--ds INDEX] [--band NAME ... | --yrast] [--layer N]
//                      [--height PX] [--legend] [--parent] --out FILE
//
// The drawing is the one the level view shows, sized to the whole scheme:
// the scale is fitted to PX rows (900 unless given) as the view fits it to
// its window, and the picture grows where crowded labels need more room.
// The file's extension chooses SVG, PNG or PDF.
//
// --band NAME   a band by its flag character or the start of its text;
//               several give one column each (band mode)
// --yrast       the yrast line
// --layer N     the gamma layer shown: 1.., 0 none, -1 all (default 1)
// --legend      the decay data legend (decay data sets)
// --parent      the box of the decaying parent (decay data sets)
// --gate LO:HI[,LO:HI...] [--coin and|or] [--window 100ns]
//               gamma gates and coincidences as 'kestrova-cli gate' makes
//               them; the drawing shows the resulting Display memory

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "commands.hpp"

#ifdef KESTROVA_CLI_WITH_QT

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include "cli_application.hpp"

#include "common/diagnostics.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"
#include "gfx/qt/picture.hpp"
#include "gfx/qt/qt_canvas.hpp"
#include "levelscheme/gating.hpp"
#include "levelscheme/level_scheme.hpp"

namespace kestrova::cli {

namespace {

using namespace kestrova::ensdf;

constexpr const char* kPrefix = "kestrova-cli scheme: ";
// The tallest picture the scale is fitted to when labels crowd.
constexpr int kMaxFittedHeight = 2000000;

struct SchemeOptions {
    std::string file;
    std::size_t ds = 0;
    std::vector<std::string> bands;
    bool yrast = false;
    int layer = 1;
    int height = 900;
    bool legend = false;
    bool parent = false;
    std::string gate, coin, window = "100ns";
    std::string out;
};

using gfx::qt::PictureFormat;

// The offscreen platform unless the caller chose one; fonts come from the
// machine's font configuration.

void draw(levelscheme::LevelScheme& scheme, QPainter& painter, int w, int h) {
    painter.fillRect(QRect(0, 0, w, h), Qt::white);
    gfx::QtCanvas canvas(painter);
    canvas.set_clip({0, 0, static_cast<double>(w), static_cast<double>(h)});
    scheme.paint(canvas, {0, 0, static_cast<double>(w), static_cast<double>(h)});
}

int run_scheme(const SchemeOptions& o) {
    const PictureFormat format = gfx::qt::picture_format_of(o.out);
    if (format == PictureFormat::Unknown) {
        std::fprintf(stderr, "%s%s: the output file must end in .svg, .png or .pdf\n", kPrefix, o.out.c_str());
        return kExitBadInput;
    }
    if (!o.bands.empty() && o.yrast) {
        std::fprintf(stderr, "%sgive --band or --yrast, not both\n", kPrefix);
        return kExitBadInput;
    }
    if (o.height < 150 || o.height > 100000) {
        std::fprintf(stderr, "%s--height must lie between 150 and 100000\n", kPrefix);
        return kExitBadInput;
    }
    levelscheme::GateScript script;
    if (!o.gate.empty() || !o.coin.empty()) {
        std::string error;
        if (!gate_script_from_options(o.gate, o.coin, o.window, script, error)) {
            std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
            return kExitBadInput;
        }
    }
    LoadedDataSet loaded;
    if (const int rc = load_dataset(o.file, o.ds, kPrefix, loaded)) return rc;
    std::unique_ptr<Ensdf>& e = loaded.ensdf;
    StderrSink sink(o.file);

    const std::optional<SelectLevelFilter> chosen = band_filter(*e, o.ds, o.bands, o.yrast, kPrefix);
    if (!chosen) return kExitBadInput;
    SelectLevelFilter filter = *chosen;

    auto app = make_application();
    levelscheme::LevelScheme scheme(e.get(), filter, nullptr, &sink);
    scheme.set_show_handles(false);
    scheme.set_layer(o.layer);
    if (o.legend) scheme.toggle_legend();
    // The parent box stands in its own room above the scheme, as in the
    // window: it covers no level and no decay row.
    scheme.set_parent_room(levelscheme::kParentBoxRoom);
    if (o.parent) scheme.toggle_parent();
    const bool no_data = scheme.layout().ds == nullptr;
    levelscheme::Gating gating;
    if (!no_data && !script.ranges.empty()) {
        gating.attach(&scheme.layout());
        levelscheme::run_gate_script(gating, script);
    }
    if (no_data) std::fprintf(stderr, "%s%s\n", kPrefix, levelscheme::kNoDataText.data());

    // Lay out for a window of the fitting height, then grow the picture to
    // the whole scheme.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter probe_painter(&probe);
    gfx::QtCanvas measure(probe_painter);
    // The parent box's room comes on top of the height the scheme is fitted to.
    const int room = scheme.parent_shown() ? levelscheme::kParentBoxRoom : 0;
    scheme.set_client_size(900, o.height + room);
    scheme.prepare(measure);
    const auto& L = scheme.layout();
    // Where crowded labels made the picture much taller than the height the
    // scale was fitted to, the scale is fitted again to the taller picture:
    // otherwise each level's line runs from its label far down to its energy,
    // and the picture draws lines across its whole height for every level.
    for (int round = 0; round < 4 && !no_data && L.content_height > (o.height + room) * 5 / 4 &&
                        L.content_height > scheme.client_height() * 21 / 20;
         ++round) {
        scheme.set_client_size(900, std::min(L.content_height, kMaxFittedHeight));
        scheme.auto_scale();
        scheme.prepare(measure);
    }
    // The picture takes in the whole scheme (and the parent box's room
    // above it) at the scale fitted above.
    scheme.keep_scale();
    const int width = no_data ? 420 : std::max(L.content_width(), 200);
    const int height = no_data ? 40 : std::max(o.height + room, L.content_height + 1);
    if (!within_pixel_budget(width, height, kPrefix, "choose a smaller --height or fewer levels (--band, --levels)"))
        return kExitBadInput;
    scheme.set_client_size(width, height);
    scheme.prepare(measure);
    probe_painter.end();

    // The picture is made in memory and written beside the output, then
    // renamed into place: a full disk never leaves a cut or empty file.
    QByteArray bytes;
    const auto drawn = gfx::qt::render_picture(
        format, width, height, scheme.title(), [&](QPainter& painter) { draw(scheme, painter, width, height); }, bytes);
    return save_picture(drawn, bytes, o.out, width, height, kPrefix);
}

}  // namespace

Command add_scheme_command(CLI::App& app) {
    auto options = std::make_shared<SchemeOptions>();
    auto* sub = app.add_subcommand("scheme", "Draw the level scheme of one data set into an SVG, PNG or PDF file");
    sub->add_option("FILE", options->file, "ENSDF file")->required();
    sub->add_option("--ds", options->ds, "index of the data set (see 'datasets')");
    auto* band = sub->add_option("--band", options->bands,
                                 "a band by its flag character or the start of its text; give several for "
                                 "several columns");
    auto* yrast = sub->add_flag("--yrast", options->yrast, "the yrast line");
    band->excludes(yrast);
    sub->add_option("--layer", options->layer, "gamma layer shown: 1.., 0 none, -1 all (default 1)");
    sub->add_option("--height", options->height, "height in pixels the scale is fitted to (default 900)");
    sub->add_flag("--legend", options->legend, "show the legend of the decay data");
    sub->add_flag("--parent", options->parent, "show the box of the decaying parent");
    sub->add_option("--gate", options->gate, "energy gates LO:HI[,LO:HI...] in keV (LO <= E < HI)");
    sub->add_option("--coin", options->coin, "then the coincidences of the gated gammas: and | or");
    sub->add_option("--window", options->window, "time window of the coincidences, e.g. 100ns, 2.5us, 1s");
    sub->add_option("--out", options->out, "output file: .svg, .png or .pdf")->required();
    return {sub, [options] { return run_scheme(*options); }};
}

}  // namespace kestrova::cli

#else  // built without Qt

namespace kestrova::cli {

Command add_scheme_command(CLI::App& app) {
    return qt_only_command(app, "scheme", "Draw the level scheme of one data set");
}

}  // namespace kestrova::cli

#endif
