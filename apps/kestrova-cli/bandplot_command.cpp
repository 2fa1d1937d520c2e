// kestrova-cli bandplot: band quantities of one data set as a picture or
// as JSON.
//
//   kestrova-cli bandplot FILE [--ds I] (--band NAME ... | --yrast)
//                         [--x Spin|I(I+1)|Omega|Omega^2] [--y Energy|MoI1|MoI2|MoI12|MoI22]
//                         [--range x=A:B,y=C:D] [--line INTERCEPT,SLOPE]
//                         [--width PX] [--height PX] (--out F.svg|png|pdf | --json)
//
// Each band given is one series; without --band (or with --yrast) the
// selected levels form one series. The picture is the one the plot view
// shows for a window of the given client size. --json prints
//   {"x": name, "y": name, "series": [{"band": flag or "", "name": title,
//    "color": "#rrggbb", "x": [...], "y": [...]}]}
// with equal-length arrays in point order and null where a point has no
// value.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bandplot_args.hpp"
#include "cli_support.hpp"
#include "commands.hpp"
#include "dump_json.hpp"
#include "ensdf/selection.hpp"
#include "plot/band_plot.hpp"

#ifdef KESTROVA_CLI_WITH_QT
#include <QGuiApplication>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include "cli_application.hpp"

#include "gfx/qt/picture.hpp"
#include "gfx/qt/qt_canvas.hpp"
#endif

namespace kestrova::cli {

namespace {

using namespace kestrova::ensdf;
using plot::BandPlot;

constexpr const char* kPrefix = "kestrova-cli bandplot: ";

struct BandPlotOptions {
    BandPlotArgs plot;
    std::string out;
    bool json = false;
};

bool read_number(std::string_view text, double& v) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    std::string s(text);
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(v);
}

// "x=A:B,y=C:D", either part alone.
bool apply_range(BandPlot& p, const std::string& text) {
    // Walks the comma-separated parts and applies each as soon as it is read, so a later bad part
    // returns false after an earlier one has already set its range. Testing at <= size makes a
    // trailing comma yield an empty last part, which fails for want of '='. A repeated axis keeps
    // its last range. For "x=0:10,y=-1:2" the first part has eq 1 and colon 3, giving a = 0 from
    // "0" and b = 10 from "10".
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string part = text.substr(at, comma - at);
        const std::size_t eq = part.find('=');
        const std::size_t colon = part.find(':');
        double a = 0, b = 0;
        // find(':') takes the first colon, so "x=1:2:3" reads b from "2:3" and fails. Requiring
        // the colon after '=' rejects "x:1=2", and a < b rejects equal or reversed bounds.
        if (eq == std::string::npos || colon == std::string::npos || colon < eq ||
            !read_number(std::string_view(part).substr(eq + 1, colon - eq - 1), a) ||
            !read_number(std::string_view(part).substr(colon + 1), b) || !(a < b))
            return false;
        // The axis name must be exactly "x" or "y" with nothing around it, so "x=0:10, y=1:2"
        // fails on the axis " y".
        const std::string axis = part.substr(0, eq);
        // The first argument of set_range is false for the x axis and true for the y axis.
        if (axis == "x")
            p.set_range(false, a, b);
        else if (axis == "y")
            p.set_range(true, a, b);
        else
            return false;
        // When the last part ended at the end of the text, at becomes size + 1 and the loop stops.
        at = comma + 1;
    }
    return true;
}

// The axis names come from the plot's current quantities, so this must run after set_x and set_y.
// A band flag of zero gives an empty string.
nlohmann::json series_json(const BandPlot& p) {
    nlohmann::json out;
    out["x"] = std::string(plot::name(p.x()));
    out["y"] = std::string(plot::name(p.y()));
    out["series"] = nlohmann::json::array();
    for (const plot::Series& s : p.series()) {
        nlohmann::json j;
        j["band"] = s.band ? std::string(1, s.band) : std::string();
        j["name"] = s.name;
        // Eight bytes hold '#', six hex digits and the terminating null; r 255, g 128, b 0 gives
        // "#ff8000".
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", s.colour.r, s.colour.g, s.colour.b);
        j["color"] = colour;
        nlohmann::json xs = nlohmann::json::array(), ys = nlohmann::json::array();
        // Both arrays get one entry for every point, and an absent coordinate becomes null, so x
        // and y keep the same length and order.
        for (std::size_t k = 0; k < s.points(); ++k) {
            xs.push_back(s.x[k] ? nlohmann::json(*s.x[k]) : nlohmann::json(nullptr));
            ys.push_back(s.y[k] ? nlohmann::json(*s.y[k]) : nlohmann::json(nullptr));
        }
        j["x"] = std::move(xs);
        j["y"] = std::move(ys);
        out["series"].push_back(std::move(j));
    }
    return out;
}

#ifdef KESTROVA_CLI_WITH_QT

using gfx::qt::PictureFormat;

// The white fill comes first so the plot is drawn over it. The client size is set before paint so
// the layout matches the w by h picture.
void draw(BandPlot& p, QPainter& painter, int w, int h) {
    painter.fillRect(QRect(0, 0, w, h), Qt::white);
    gfx::QtCanvas canvas(painter);
    p.set_client_size(w, h);
    p.paint(canvas);
}

// Writes the picture beside the output and renames it into place.
bool write_picture(BandPlot& p, const std::string& out, PictureFormat format, int w, int h) {
    // render_picture builds the whole picture in memory through the draw callback. On failure
    // nothing is written and no message is printed here, so run_bandplot's generic message is the
    // only one.
    QByteArray bytes;
    if (gfx::qt::render_picture(
            format, w, h, p.title(), [&](QPainter& painter) { draw(p, painter, w, h); }, bytes) !=
        gfx::qt::PictureResult::Ok)
        return false;
    std::string error;
    // On a failed write the specific error is printed here, and run_bandplot then adds its generic
    // message.
    if (write_file_beside(out, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error))
        return true;
    std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
    return false;
}

#endif

}  // namespace

int build_bandplot(const BandPlotArgs& o, const char* prefix, BuiltPlot& out) {
    // These checks run before the file is loaded. The default 720 by 500 passes, while a width of
    // 199 is refused.
    if (o.width < 200 || o.width > 20000 || o.height < 150 || o.height > 20000) {
        std::fprintf(stderr, "%s--width must lie between 200 and 20000, --height between 150 and 20000\n", prefix);
        return kExitBadInput;
    }
    const plot::XQuantity xq = plot::x_quantity(o.x);
    const plot::YQuantity yq = plot::y_quantity(o.y);
    const bool with_bands = !o.bands.empty();
    // Without --band, and so also with --yrast, a quantity defined only for bands is refused. The
    // message names x's quantity if it needs bands, otherwise y's.
    if (!with_bands && (plot::needs_bands(xq) || plot::needs_bands(yq))) {
        std::fprintf(stderr, "%s%s is defined only for bands: give --band\n", prefix,
                     std::string(plot::needs_bands(xq) ? plot::name(xq) : plot::name(yq)).c_str());
        return kExitBadInput;
    }

    LoadedDataSet& loaded = out.loaded;
    // A nonzero status from load_dataset is returned as it is. The data set stays in out.loaded,
    // which lives as long as out.
    if (const int rc = load_dataset(o.file, o.ds, prefix, loaded)) return rc;
    Ensdf& e = *loaded.ensdf;
    StderrSink sink(o.file);

    const std::optional<SelectLevelFilter> chosen = band_filter(e, o.ds, o.bands, o.yrast, prefix);
    // A missing filter becomes kExitBadInput, and no further message is printed here.
    if (!chosen) return kExitBadInput;
    SelectLevelFilter filter = *chosen;

    // Levels are selected with the filter, with problems reported through sink, and the plot is
    // filled from that selection. The parsed quantities, range and line are set only after that.
    out.plot = std::make_unique<BandPlot>(o.x, o.y);
    BandPlot& p = *out.plot;
    const LevelSelection sel = e.SelectLevels(&filter, &sink);
    e.SetFileInfo(&filter);
    p.UpdateBand(&e, filter, sel);
    p.set_x(xq);
    p.set_y(yq);
    if (!o.range.empty() && !apply_range(p, o.range)) {
        std::fprintf(stderr, "%s--range must read x=A:B, y=C:D or both separated by a comma, with A < B and C < D\n",
                     prefix);
        return kExitBadInput;
    }
    // The text splits at its first comma: "5,0.01" gives intercept 5 and slope 0.01, while "1,2,3"
    // fails because "2,3" is not a whole number.
    if (!o.line.empty()) {
        const std::size_t comma = o.line.find(',');
        double a = 0, b = 0;
        if (comma == std::string::npos || !read_number(std::string_view(o.line).substr(0, comma), a) ||
            !read_number(std::string_view(o.line).substr(comma + 1), b)) {
            std::fprintf(stderr, "%s--line must read INTERCEPT,SLOPE\n", prefix);
            return kExitBadInput;
        }
        p.set_line(a, b);
    }

    return 0;
}

namespace {

int run_bandplot(const BandPlotOptions& opts) {
    const BandPlotArgs& o = opts.plot;
    // This is true both when neither --out nor --json is given and when both are given.
    if (opts.out.empty() == !opts.json) {
        std::fprintf(stderr, "%sgive --out FILE or --json\n", kPrefix);
        return kExitBadInput;
    }
#ifdef KESTROVA_CLI_WITH_QT
    // The extension is checked before anything is loaded, so a bad output name costs no file read.
    const PictureFormat format = opts.out.empty() ? PictureFormat::Unknown : gfx::qt::picture_format_of(opts.out);
    if (!opts.out.empty() && format == PictureFormat::Unknown) {
        std::fprintf(stderr, "%s%s: the output file must end in .svg, .png or .pdf\n", kPrefix, opts.out.c_str());
        return kExitBadInput;
    }
#else
    if (!opts.out.empty()) {
        std::fprintf(stderr, "%sthis kestrova-cli was built without Qt: only --json is available\n", kPrefix);
        return kExitBadInput;
    }
#endif
    BuiltPlot built;
    if (const int rc = build_bandplot(o, kPrefix, built)) return rc;
    BandPlot& p = *built.plot;

    if (opts.json) {
        // The JSON path needs no picture, so it skips the pixel budget and the application object.
        return print_json(series_json(p), 2) ? 0 : kExitIo;
    }
#ifdef KESTROVA_CLI_WITH_QT
    if (!within_pixel_budget(o.width, o.height, kPrefix, "choose a smaller --width or --height")) return kExitBadInput;
    // The application object is held in app until the picture has been written.
    auto app = make_application();
    if (!write_picture(p, opts.out, format, o.width, o.height)) {
        std::fprintf(stderr, "%s%s could not be written\n", kPrefix, opts.out.c_str());
        return kExitIo;
    }
#endif
    return 0;
}

}  // namespace

// --band and --yrast exclude each other, and IsMember limits --x and --y to the listed names.
// Width and height are range-checked in build_bandplot, not here.
void add_bandplot_args(CLI::App* sub, BandPlotArgs& a) {
    sub->add_option("FILE", a.file, "ENSDF file")->required();
    sub->add_option("--ds", a.ds, "index of the data set (see 'datasets')");
    auto* band =
        sub->add_option("--band", a.bands, "a band by its flag character or the start of its text; one series each");
    auto* yrast = sub->add_flag("--yrast", a.yrast, "the yrast line as one series");
    band->excludes(yrast);
    sub->add_option("--x", a.x, "x quantity: Spin, I(I+1), Omega or Omega^2 (default Spin)")
        ->check(CLI::IsMember({"Spin", "I(I+1)", "Omega", "Omega^2"}));
    sub->add_option("--y", a.y, "y quantity: Energy, MoI1, MoI2, MoI12 or MoI22 (default Energy)")
        ->check(CLI::IsMember({"Energy", "MoI1", "MoI2", "MoI12", "MoI22"}));
    sub->add_option("--range", a.range, "fixed axis ranges: x=A:B,y=C:D (either alone)");
    sub->add_option("--line", a.line, "reference line E = INTERCEPT + SLOPE * I(I+1): INTERCEPT,SLOPE");
    sub->add_option("--width", a.width, "picture width in pixels (default 720)");
    sub->add_option("--height", a.height, "picture height in pixels (default 500)");
}

// The options live in a shared_ptr captured by the callback, so the parsed values outlast this
// function until the command runs.
Command add_bandplot_command(CLI::App& app) {
    auto options = std::make_shared<BandPlotOptions>();
    auto* sub = app.add_subcommand("bandplot",
                                   "Plot band quantities of one data set into an SVG, PNG or PDF file, "
                                   "or print them as JSON");
    add_bandplot_args(sub, options->plot);
    auto* out = sub->add_option("--out", options->out, "output file: .svg, .png or .pdf");
    auto* json = sub->add_flag("--json", options->json, "print the series as JSON");
    out->excludes(json);
    return {sub, [options] { return run_bandplot(*options); }};
}

}  // namespace kestrova::cli
