// kestrova-cli print: a view printed into a PDF file, page by page as the
// printer gets it.
//
//   kestrova-cli print VIEW ARGS... --pdf FILE.pdf [--paper A4|Letter]
//                      [--margins T,B,L,R] [--no-page-numbers] [--no-date]
//                      [--no-filename] [--date TEXT]
//
// VIEW is a view's command with the same arguments: scheme (FILE [--ds I]
// [--band NAME ... | --yrast] [--layer N] [--legend] [--parent]
// [--height PX]), table (those of `kestrova-cli table` that choose the
// table), bandplot (those of `kestrova-cli bandplot` that choose the plot
// and its window size), chart (FILE.chr [--field NAME] [--no-legend]
// [--db-dir DIR] [--navigation]: the whole chart at the largest box size
// that fits the page, or with --navigation the navigation picture) and refs
// (KEY... --nsr-dir D). The date line is
// TEXT, else the time SOURCE_DATE_EPOCH gives (UTC), else the local time
// now. On success it prints
// "FILE: N pages" (for a tiled view "FILE: N pages (C columns x R rows)").

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "commands.hpp"

#ifdef KESTROVA_CLI_WITH_QT

#include <QGuiApplication>

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include "cli_application.hpp"

#include <unistd.h>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "bandplot_args.hpp"
#include "chart/chart.hpp"
#include "chart/chart_printout.hpp"
#include "chart/chart_view.hpp"
#include "common/files.hpp"
#include "ensdf/selection.hpp"
#include "levelscheme/level_scheme.hpp"
#include "levelscheme/scheme_printout.hpp"
#include "nsr/nsr_library.hpp"
#include "nsr/nsr_printout.hpp"
#include "nsr/reference_file.hpp"
#include "plot/plot_printout.hpp"
#include "print/page_params.hpp"
#include "print/printout.hpp"
#include "print/qt/qt_print.hpp"
#include "table/table_printout.hpp"
#include "table_args.hpp"

namespace kestrova::cli {

namespace {

constexpr const char* kPrefix = "kestrova-cli print: ";

struct PageOptions {
    std::string pdf;
    std::string paper = "A4";
    std::string margins;
    bool no_page_numbers = false;
    bool no_date = false;
    bool no_filename = false;
    std::string date;
};

// What a view hands the print command: its content, its kind and title,
// and whatever must live while it prints.
struct PrintJob {
    std::shared_ptr<void> keep;
    print::PrintContent* content = nullptr;
    print::PrintKind kind = print::PrintKind::Others;
    std::string title;
    // Given to the maker: the page's content area in window units.
    int page_width = 0, page_height = 0;
};
// Builds the job of a view from its parsed options, or returns an exit
// status (messages on standard error).
using JobMaker = std::function<int(PrintJob&)>;

// Messages of the printout on standard error, after the command's prefix.
class PrintSink final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    void report(const Diagnostic& d) override {
        std::fprintf(stderr, "%s%s: %s\n", kPrefix, d.caption.c_str(), d.text.c_str());
    }
};

void add_page_options(CLI::App* sub, PageOptions& o) {
    sub->add_option("--pdf", o.pdf, "output PDF file")->required();
    sub->add_option("--paper", o.paper, "paper size: A4 (default) or Letter");
    sub->add_option("--margins", o.margins, "page margins in inches: top,bottom,left,right");
    sub->add_flag("--no-page-numbers", o.no_page_numbers, "no page numbers");
    sub->add_flag("--no-date", o.no_date, "no date and time line");
    sub->add_flag("--no-filename", o.no_filename, "no file line");
    sub->add_option("--date", o.date, "the text of the date line (default: SOURCE_DATE_EPOCH, else now)");
}

// The temporary PDF being written, removed when a signal stops the print.
char g_temp_pdf[4096] = {};

extern "C" void remove_temp_and_stop(int sig) {
    if (g_temp_pdf[0]) ::unlink(g_temp_pdf);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// While it lives, a signal that stops the program removes `path` first.
class TempFileGuard {
public:
    explicit TempFileGuard(const std::string& path) {
        if (path.size() >= sizeof g_temp_pdf) return;
        std::memcpy(g_temp_pdf, path.c_str(), path.size() + 1);
        for (const int sig : kSignals) previous_[index(sig)] = std::signal(sig, remove_temp_and_stop);
    }
    ~TempFileGuard() {
        for (const int sig : kSignals)
            std::signal(sig, previous_[index(sig)] == SIG_ERR ? SIG_DFL : previous_[index(sig)]);
        g_temp_pdf[0] = 0;
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static std::size_t index(int sig) { return sig == SIGINT ? 0 : sig == SIGTERM ? 1 : 2; }
    void (*previous_[3])(int) = {SIG_DFL, SIG_DFL, SIG_DFL};
};

std::string date_line(const PageOptions& o) {
    if (!o.date.empty()) return o.date;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        char* end = nullptr;
        const long long t = std::strtoll(epoch, &end, 10);
        if (end && *end == 0 && t >= 0) return print::date_time_text(static_cast<std::time_t>(t), true);
    }
    return print::date_time_text(std::time(nullptr));
}

// The PDF writer's output, straight into the file written beside the
// target: a failed write (a full disk) is kept by the file, and its commit
// then fails with the system's message.
class BesideDevice final : public QIODevice {
public:
    explicit BesideDevice(common::BesideFile& file) : file_(file) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 n) override {
        if (!file_.write(std::string_view(data, static_cast<std::size_t>(n)))) return -1;
        return n;
    }

private:
    common::BesideFile& file_;
};

int run_print(const PageOptions& o, const JobMaker& make) {
    QPageSize paper;
    if (o.paper == "A4" || o.paper == "a4")
        paper = QPageSize(QPageSize::A4);
    else if (o.paper == "Letter" || o.paper == "letter")
        paper = QPageSize(QPageSize::Letter);
    else {
        std::fprintf(stderr, "%s--paper must be A4 or Letter\n", kPrefix);
        return kExitBadInput;
    }
    print::PageParams params;
    params.include_page_number = !o.no_page_numbers;
    params.include_date_time = !o.no_date;
    params.include_filename = !o.no_filename;
    if (!o.margins.empty()) {
        std::vector<std::string> m;
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = o.margins.find(',', from);
            m.push_back(o.margins.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        const QSizeF inches = paper.size(QPageSize::Inch);
        PrintSink sink;
        if (m.size() != 4 ||
            !print::apply_margin_texts(params, m[0], m[1], m[2], m[3], inches.width(), inches.height(), &sink)) {
            std::fprintf(stderr, "%s--margins takes four numbers of inches, top,bottom,left,right\n", kPrefix);
            return kExitBadInput;
        }
    }

    auto app = make_application();
    PrintJob job;
    {
        // The tiled and one-page kinds' page in window units (below the
        // title band), as the printout computes it.
        const QSizeF inches = paper.size(QPageSize::Inch);
        const int dpi = params.win_dpi > 0 ? params.win_dpi : 100;
        job.page_width = static_cast<int>((inches.width() - params.margins.left - params.margins.right) * dpi);
        job.page_height = static_cast<int>((inches.height() - params.margins.top - params.margins.bottom) * dpi) - 20;
    }
    if (const int rc = make(job)) return rc;

    // Written beside the target, then renamed into place: every write, the
    // flush and the close are checked, so a full disk fails the run and
    // leaves an earlier file whole.
    auto out = common::BesideFile::create(o.pdf);
    if (!out) {
        std::fprintf(stderr, "%s%s\n", kPrefix, out.status().what().c_str());
        return kExitIo;
    }
    // PDF through Qt Gui's writer: the same page loop as the printer.
    constexpr int kDpi = 1200;
    int pages = 0;
    print::WindowPrintout printout(*job.content, job.kind, job.title);
    printout.set_date_text(date_line(o));
    PrintSink sink;
    const TempFileGuard guard(out.value().temporary_path());
    {
        BesideDevice device(out.value());
        device.open(QIODevice::WriteOnly);
        QPdfWriter writer(&device);
        writer.setResolution(kDpi);
        writer.setPageSize(paper);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QString::fromStdString(job.title));
        writer.setCreator("Kestrova");
        pages = print::print_pages(writer, kDpi, printout, params, &sink);
    }
    if (pages <= 0) {
        out->discard();
        if (pages < 0) std::fprintf(stderr, "%s%s could not be written\n", kPrefix, o.pdf.c_str());
        return pages < 0 ? kExitIo : kExitBadInput;
    }
    if (Status s = out->commit(); !s) {
        std::fprintf(stderr, "%s%s\n", kPrefix, s.what().c_str());
        return kExitIo;
    }
    if (job.kind == print::PrintKind::LevelView)
        std::printf("%s: %d pages (%d columns x %d rows)\n", o.pdf.c_str(), pages, printout.columns(), printout.rows());
    else
        std::printf("%s: %d pages\n", o.pdf.c_str(), pages);
    return 0;
}

// ---- The level scheme ----

struct SchemeArgs {
    std::string file;
    std::size_t ds = 0;
    std::vector<std::string> bands;
    bool yrast = false;
    int layer = 1;
    int height = 900;
    bool legend = false;
    bool parent = false;
};

struct SchemeJob {
    LoadedDataSet loaded;
    std::unique_ptr<StderrSink> sink;
    std::unique_ptr<levelscheme::LevelScheme> scheme;
    std::unique_ptr<print::SchemePrintContent> content;
};

int make_scheme_job(const SchemeArgs& a, PrintJob& job) {
    using namespace kestrova::ensdf;
    if (a.height < 150 || a.height > 100000) {
        std::fprintf(stderr, "%s--height must lie between 150 and 100000\n", kPrefix);
        return kExitBadInput;
    }
    auto s = std::make_shared<SchemeJob>();
    if (const int rc = load_dataset(a.file, a.ds, kPrefix, s->loaded)) return rc;
    Ensdf& e = *s->loaded.ensdf;
    s->sink = std::make_unique<StderrSink>(a.file);
    const std::optional<SelectLevelFilter> chosen = band_filter(e, a.ds, a.bands, a.yrast, kPrefix);
    if (!chosen) return kExitBadInput;
    const SelectLevelFilter filter = *chosen;
    s->scheme = std::make_unique<levelscheme::LevelScheme>(&e, filter, nullptr, s->sink.get());
    s->scheme->set_show_handles(false);
    s->scheme->set_layer(a.layer);
    if (a.legend) s->scheme->toggle_legend();
    s->scheme->set_parent_room(levelscheme::kParentBoxRoom);  // the box above the scheme, as in the window
    if (a.parent) s->scheme->toggle_parent();
    s->content = std::make_unique<print::SchemePrintContent>(*s->scheme, a.file, a.height);
    job.content = s->content.get();
    job.kind = print::PrintKind::LevelView;
    job.title = s->scheme->title();
    job.keep = s;
    return 0;
}

// ---- The table ----

struct TableJob {
    BuiltTable built;
    std::unique_ptr<table::TablePrintContent> content;
};

int make_table_job(const TableArgs& a, PrintJob& job) {
    auto t = std::make_shared<TableJob>();
    if (const int rc = build_table(a, kPrefix, t->built)) return rc;
    const table::TableModel& model = *t->built.model;
    t->content = std::make_unique<table::TablePrintContent>(model, table::TableGeometry{}, a.file,
                                                            table::TablePrintContent::available_panes(model));
    job.content = t->content.get();
    job.kind = print::PrintKind::TableView;
    job.title = model.title();
    job.keep = t;
    return 0;
}

// ---- The band plot ----

struct PlotJob {
    BuiltPlot built;
    std::unique_ptr<plot::PlotPrintContent> content;
};

int make_plot_job(const BandPlotArgs& a, PrintJob& job) {
    auto p = std::make_shared<PlotJob>();
    if (const int rc = build_bandplot(a, kPrefix, p->built)) return rc;
    p->content = std::make_unique<plot::PlotPrintContent>(*p->built.plot, a.width, a.height, a.file,
                                                          p->built.loaded.ensdf->dsid());
    job.content = p->content.get();
    job.kind = print::PrintKind::PlotView;
    job.title = p->built.plot->title();
    job.keep = p;
    return 0;
}

// ---- The chart and its navigation picture ----

struct ChartArgs {
    std::string file, field, db_dir;
    bool no_legend = false, navigation = false;
};

struct ChartJob {
    chart::Chart chart;
    std::unique_ptr<chart::ChartView> view;
    std::unique_ptr<print::PrintContent> content;
};

int make_chart_job(const ChartArgs& a, PrintJob& job) {
    auto c = std::make_shared<ChartJob>();
    StderrSink sink(a.file);
    if (!chart::OpenChart(a.file, chart_database_folders(a.file, a.db_dir), c->chart, sink)) return kExitIo;
    if (c->chart.NuclideCount() == 0) {
        std::fprintf(stderr, "%s%s has no nuclides to draw\n", kPrefix, a.file.c_str());
        return kExitBadInput;
    }
    chart::Chart& ch = c->chart;
    if (!a.field.empty()) ch.ColourBy(a.field);  // as the field dialog does
    c->view = std::make_unique<chart::ChartView>(ch);
    chart::ChartView& view = *c->view;
    view.show_legend = !a.no_legend;
    if (a.navigation) {
        // The navigation window's picture: 400 units wide, the chart's
        // proportions at its own box size.
        view.xyscale(ch.box_w, ch.box_h, 0, 0);
        const int w = 400;
        const int h = std::max(static_cast<int>(std::lround(double(w) * view.ymax() / std::max(view.xmax(), 1))), 1);
        c->content = std::make_unique<chart::NavigationPrintContent>(view, w, h);
        job.kind = print::PrintKind::SmallChart;
    } else {
        chart::FitChartToPage(view, job.page_width, job.page_height);
        c->content =
            std::make_unique<chart::ChartPrintContent>(view, gfx::Rect{0, 0, double(view.xmax()), double(view.ymax())});
        job.kind = print::PrintKind::Chart;
    }
    job.content = c->content.get();
    job.title = std::filesystem::path(a.file).filename().string();
    job.keep = c;
    return 0;
}

// ---- References ----

struct RefsArgs {
    std::vector<std::string> keys;
    std::string nsr_dir;
};

int make_refs_job(const RefsArgs& a, PrintJob& job) {
    std::vector<std::string> lines;
    nsr::NsrLibrary lib(a.nsr_dir);
    for (const std::string& key : a.keys) {
        const auto r = lib.lookup(key);
        if (r.status == nsr::NsrLibrary::Status::ReadError) {
            std::fprintf(stderr, "%s%s: the reference files of %s could not be read\n", kPrefix, key.c_str(),
                         a.nsr_dir.c_str());
            return kExitIo;
        }
        if (r.status == nsr::NsrLibrary::Status::Found) {
            for (auto& t : nsr::display_texts(r.lines)) lines.push_back(std::move(t));
        } else if (r.status == nsr::NsrLibrary::Status::NoFiles) {
            lines.push_back(key + " (Keyfile \"" + r.dictionary + "\" not found)");
        } else {
            lines.push_back(key + " not found");
        }
        lines.push_back(nsr::kRefSeparator);
    }
    auto content = std::make_shared<nsr::NsrPrintContent>(std::move(lines));
    job.content = content.get();
    job.kind = print::PrintKind::NSR;
    job.title = "NSR References";
    job.keep = content;
    return 0;
}

}  // namespace

Command add_print_command(CLI::App& app) {
    auto* sub = app.add_subcommand("print", "Print a view into a PDF file, page by page");
    sub->require_subcommand(1);
    auto page = std::make_shared<PageOptions>();
    auto chosen = std::make_shared<JobMaker>();

    auto scheme = std::make_shared<SchemeArgs>();
    auto* s = sub->add_subcommand("scheme", "the level scheme of one data set, tiled over pages");
    s->add_option("FILE", scheme->file, "ENSDF file")->required();
    s->add_option("--ds", scheme->ds, "index of the data set (see 'datasets')");
    auto* band = s->add_option("--band", scheme->bands, "a band by its flag character or the start of its text");
    auto* yrast = s->add_flag("--yrast", scheme->yrast, "the yrast line");
    band->excludes(yrast);
    s->add_option("--layer", scheme->layer, "gamma layer shown: 1.., 0 none, -1 all (default 1)");
    s->add_option("--height", scheme->height, "height in window units the scale is fitted to (default 900)");
    s->add_flag("--legend", scheme->legend, "show the legend of the decay data");
    s->add_flag("--parent", scheme->parent, "show the box of the decaying parent");
    add_page_options(s, *page);
    s->callback([chosen, scheme] { *chosen = [scheme](PrintJob& job) { return make_scheme_job(*scheme, job); }; });

    auto table = std::make_shared<TableArgs>();
    auto* t = sub->add_subcommand("table", "a table of levels, gammas or decays with its comment panes");
    add_table_args(t, *table);
    add_page_options(t, *page);
    t->callback([chosen, table] { *chosen = [table](PrintJob& job) { return make_table_job(*table, job); }; });

    auto bandplot = std::make_shared<BandPlotArgs>();
    auto* b = sub->add_subcommand("bandplot", "a band plot on one page");
    add_bandplot_args(b, *bandplot);
    add_page_options(b, *page);
    b->callback([chosen, bandplot] { *chosen = [bandplot](PrintJob& job) { return make_plot_job(*bandplot, job); }; });

    auto chart = std::make_shared<ChartArgs>();
    auto* c = sub->add_subcommand("chart", "a chart of the nuclides, or its navigation picture, on one page");
    c->add_option("FILE", chart->file, "chart file (.chr)")->required();
    c->add_option("--field", chart->field, "colour by this quantity of the nuclides' lines");
    c->add_flag("--no-legend", chart->no_legend, "no legend");
    c->add_option("--db-dir", chart->db_dir,
                  "directory of the chart databases (default: the chart's own, then the application directory, then "
                  "the installed charts)");
    c->add_flag("--navigation", chart->navigation, "the navigation picture, scaled to fit the page");
    add_page_options(c, *page);
    c->callback([chosen, chart] { *chosen = [chart](PrintJob& job) { return make_chart_job(*chart, job); }; });

    auto refs = std::make_shared<RefsArgs>();
    auto* r = sub->add_subcommand("refs", "the references of keynumbers, as the reference window lists them");
    r->add_option("KEY", refs->keys, "keynumbers (1988AB01 or 88AB01)")->required();
    r->add_option("--nsr-dir", refs->nsr_dir, "directory of the local reference files")->required();
    add_page_options(r, *page);
    r->callback([chosen, refs] { *chosen = [refs](PrintJob& job) { return make_refs_job(*refs, job); }; });

    return {sub, [page, chosen] {
                if (!*chosen) return kExitBadInput;
                return run_print(*page, *chosen);
            }};
}

}  // namespace kestrova::cli

#else  // built without Qt

namespace kestrova::cli {

Command add_print_command(CLI::App& app) { return qt_only_command(app, "print", "Print a view into a PDF file"); }

}  // namespace kestrova::cli

#endif
