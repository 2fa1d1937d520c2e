// Printing: the 60Co beta-minus decay scheme printed whole into a PDF
// through QPrinter (layout for the printer, every page with its furniture,
// the file written), at the fitting height of a window (900) and tiled
// over more pages (2400); and the page count of the tiled 38Ar adopted
// scheme and of the 38Ar gamma table with its comment panes on the
// recording surface.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"
#include "gfx/recording_canvas.hpp"
#include "levelscheme/level_scheme.hpp"
#include "levelscheme/scheme_printout.hpp"
#include "print/printout.hpp"
#include "table/table_printout.hpp"

#ifdef KESTROVA_BENCH_QT
#include <QGuiApplication>
#include <QPrinter>

#include "print/qt/printer.hpp"
#endif

namespace fs = std::filesystem;
using namespace kestrova;

namespace {

// Keeps the file text and the data set parsed from it in one owner, so both are released together.
struct PrintData {
    std::string text;
    std::unique_ptr<ensdf::Ensdf> e;
};

// Reads one file of the distribution beside the source tree and scans its data set headers. It
// parses each data set whose DSID equals dsid until one has a NUCID containing nucid. Parsed data
// sets that do not match are dropped. It returns null if the file cannot be read or if nothing
// matches.
std::unique_ptr<PrintData> load(const std::string& file, const std::string& dsid, const std::string& nucid) {
    const fs::path path = fs::path(KESTROVA_SOURCE_DIR) / ".." / "shared" / "data" / "ensdf" / "nndc-2023-11" / file;
    auto d = std::make_unique<PrintData>();
    std::string error;
    if (!ensdf::read_file(path.string(), d->text, error)) return nullptr;
    const auto index = ensdf::scan_datasets(d->text);
    // The !d->e test ends the scan at the first match, so later data sets with the same DSID are
    // never parsed.
    for (std::size_t i = 0; i < index.size() && !d->e; ++i)
        if (index[i].dsid == dsid) {
            auto e = ensdf::parse_dataset(d->text, index, i, true, nullptr);
            if (e && e->nucid().find(nucid) != std::string::npos) d->e = std::move(e);
        }
    return d->e ? std::move(d) : nullptr;
}

// The function-local static reads and parses the file once, on the first call, and every later
// benchmark shares the result. A failed load stays cached as null.
const PrintData* cobalt() {
    static const auto d = load("ensdf.060", "60CO B- DECAY (1925.28 D)", "60NI");
    return d.get();
}

const PrintData* argon() {
    static const auto d = load("ensdf.038", "ADOPTED LEVELS, GAMMAS", "38AR");
    return d.get();
}

void PrintoutPageCount38Ar(benchmark::State& state) {
    const PrintData* d = argon();
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    int pages = 0;
    // Every iteration builds a new scheme, print content and recording canvas, so the page count
    // includes the full layout for the printer. set_print_params returns the number of pages.
    for (auto _ : state) {
        levelscheme::LevelScheme scheme(d->e.get(), {}, nullptr, nullptr);
        scheme.set_show_handles(false);
        print::SchemePrintContent content(scheme, "ensdf.038");
        print::WindowPrintout printout(content, print::PrintKind::LevelView, scheme.title());
        gfx::RecordingCanvas canvas;
        canvas.set_printer(true);
        pages = printout.set_print_params(canvas, {9921, 14031, 1200, 1200}, print::PageParams{}, nullptr);
        benchmark::DoNotOptimize(pages);
    }
    // Only the last iteration's page count is reported.
    state.counters["pages"] = pages;
}
BENCHMARK(PrintoutPageCount38Ar)->Unit(benchmark::kMillisecond);

// The 38Ar gamma table with its comment panes: layout for an A4 page and
// the page count.
void PrintoutPageCount38ArGammaTable(benchmark::State& state) {
    const PrintData* d = argon();
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    // The table model and its gamma mode are set up once, outside the loop. Only building the
    // print content and paging it is timed.
    table::TableModel model(d->e.get(), nullptr, false);
    model.select(table::Mode::Gamma);
    int pages = 0;
    for (auto _ : state) {
        table::TablePrintContent content(model, table::TableGeometry{}, "ensdf.038",
                                         table::TablePrintContent::available_panes(model));
        print::WindowPrintout printout(content, print::PrintKind::TableView, model.title());
        gfx::RecordingCanvas canvas;
        canvas.set_printer(true);
        pages = printout.set_print_params(canvas, {9921, 14031, 1200, 1200}, print::PageParams{}, nullptr);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(PrintoutPageCount38ArGammaTable)->Unit(benchmark::kMillisecond);

#ifdef KESTROVA_BENCH_QT
// QPrinter painting needs a QGuiApplication. The offscreen platform, used only when none is set,
// lets it run without a display. argc and argv are static because Qt requires them to outlive the
// application. The static app is constructed only the first time the branch runs.
void ensure_gui() {
    static int argc = 1;
    static char name[] = "kestrova_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QGuiApplication::instance()) static QGuiApplication app(argc, argv);
}

void PrintSchemeToPdf60Co(benchmark::State& state) {
    ensure_gui();
    const PrintData* d = cobalt();
    if (!d) {
        state.SkipWithError("../shared/data/ensdf/nndc-2023-11 not found");
        return;
    }
    // The same temporary file is overwritten on each iteration. The error_code overload of remove
    // keeps a failed removal from throwing.
    const fs::path out = fs::temp_directory_path() / "kestrova-bench-print.pdf";
    int pages = 0;
    for (auto _ : state) {
        levelscheme::LevelScheme scheme(d->e.get(), {}, nullptr, nullptr);
        scheme.set_show_handles(false);
        scheme.toggle_legend();
        // state.range(0) is the value given by Arg: 900 for the height that fits a window, 2400
        // for the height tiled over more pages.
        print::SchemePrintContent content(scheme, "ensdf.060", static_cast<int>(state.range(0)));
        print::WindowPrintout printout(content, print::PrintKind::LevelView, scheme.title());
        // A fixed date text makes every run draw the same page furniture.
        printout.set_date_text("Sat Dec 12 18:00:00 2026");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(out.string()));
        printer.setPageSize(QPageSize(QPageSize::A4));
        // print_on returns the page count; zero or less is taken to mean that no PDF was written.
        pages = print::print_on(printer, printout, print::PageParams{}, nullptr);
        if (pages <= 0) state.SkipWithError("the PDF was not written");
    }
    state.counters["pages"] = pages;
    std::error_code ec;
    fs::remove(out, ec);
}
BENCHMARK(PrintSchemeToPdf60Co)->Arg(900)->Arg(2400)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
