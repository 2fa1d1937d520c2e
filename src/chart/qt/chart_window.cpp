/*
 * Implements the chart window, a scroll area that shares ownership of its `Chart` and owns the
 * `ChartView` drawn over it. The scroll bars mirror the view's scroll position, counted in boxes.
 * Clicks go to legend, title or nuclide editing, or to decay chains in decay mode. A build runs on
 * the GUI thread and processes events after each chain, so the window may be deleted mid-build;
 * the observer and sink guard against that with `QPointer`. Dialogs are reached through the
 * function members set in the constructor, and every edit goes through `edited()`, which marks the
 * chart modified and emits `chart_changed`.
 */
#include "chart/qt/chart_window.hpp"

#include "chart/open_view.hpp"

#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "chart/legend.hpp"
#include "chart/qt/chart_commands.hpp"
#include "chart/qt/chart_dialogs.hpp"
#include "chart/qt/small_chart.hpp"
#include "common/command_ids.hpp"
#include "gfx/qt/qt_canvas.hpp"

namespace kestrova::chart::qt {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A build's view of its window: the window may be deleted while events run
// after a chain; from then on the build is cancelled and told nothing more.
class WindowObserver final : public BuildObserver {
public:
    explicit WindowObserver(ChartWindow* w) : w_(w) {}
    void progress(int a, const ChartNuclide& n) override {
        // Progress reaches the window only while it still exists.
        if (w_) emit w_->build_status(a, qs(ProcessingText(a, n)));
    }
    void chain_done(int a) override {
        if (!w_) return;
        emit w_->chain_built(a);
        // Running events after each chain lets the window repaint and lets a Cancel press set
        // `cancel_pending()`. Those events may also delete the window, which `w_` then reports as
        // null.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // A deleted window cancels the build.
    bool cancel_requested() override { return !w_ || w_->cancel_pending(); }
    MissingChoice missing_nuclides(const ChartNuclide& n, const std::string& path) override {
        // Without a window or a prompt, a missing file stops the build.
        if (!w_ || !w_->ask_missing) return MissingChoice::Abort;
        return w_->ask_missing(n, path);
    }
    bool continue_after_error(const std::string& text) override {
        return w_ && w_->ask_continue && w_->ask_continue(text);
    }

private:
    // `QPointer` becomes null when the window is destroyed, so every callback checks it first.
    QPointer<ChartWindow> w_;
};

// Passes a build's messages to the window's sink while the window lives.
class WindowSink final : public DiagnosticSink {
public:
    // `sink` is the window's own sink, which may be its member null sink; the `w_` checks keep
    // messages from reaching it after the window is gone.
    WindowSink(ChartWindow* w, DiagnosticSink& sink) : w_(w), sink_(sink) {}
    using DiagnosticSink::report;
    void report(const Diagnostic& d) override {
        if (w_) sink_.report(d);
    }
    void record(const Diagnostic& d) override {
        if (w_) sink_.record(d);
    }

private:
    QPointer<ChartWindow> w_;
    DiagnosticSink& sink_;
};

bool ask_yes_no(QWidget* parent, const std::string& caption, const std::string& text) {
    // Closing the box or pressing No gives false.
    return QMessageBox::question(parent, qs(caption), qs(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

// Trailing blanks are dropped from the symbol, so mass 12 with the symbol "C " reads "12C".
std::string MissingNuclidesText(const ChartNuclide& n, const std::string& path) {
    std::string symbol = n.symbol;
    while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
    return "There is no ENSDF file for " + std::to_string(n.a) + symbol + " (\"" + path +
           "\").\nSkip all nuclides without a file and go on building (Yes), or stop building the chart (No)?";
}

ChartWindow::ChartWindow(QWidget* parent, DiagnosticSink* sink)
    : QAbstractScrollArea(parent),
      sink_(sink ? sink : &null_sink_),
      chart_(std::make_unique<Chart>()),
      view_(std::make_unique<ChartView>(*chart_)) {
    setObjectName("chartWindow");
    // Qt does not erase the background before painting, so `ChartView::paint` must cover the whole
    // update rectangle.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    // Default dialog hooks; replacing these members changes how the window asks questions without
    // touching its editing code.
    choose_colour = [this](Rgb& c) {
        const QColor chosen = QColorDialog::getColor(QColor(c.r, c.g, c.b), this, "Color");
        if (!chosen.isValid()) return false;
        c = Rgb{static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
                static_cast<std::uint8_t>(chosen.blue())};
        return true;
    };
    ask_text = [this](const QString& title, const QString& prompt, QString& text) {
        bool ok = false;
        const QString t = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text, &ok);
        if (ok) text = t;
        return ok;
    };
    colour_scheme_dialog = [this] {
        ColourSchemeDialog d(*chart_, this);
        return d.exec() == QDialog::Accepted;
    };
    ask_missing = [this](const ChartNuclide& n, const std::string& path) {
        // Yes skips every nuclide without a file for the rest of the build; No stops the build.
        return ask_yes_no(this, kEnsdfDBCaption, MissingNuclidesText(n, path)) ? MissingChoice::SkipAll
                                                                               : MissingChoice::Abort;
    };
    ask_continue = [this](const std::string& text) { return ask_yes_no(this, kEnsdfDBCaption, text); };
}

ChartWindow::~ChartWindow() {
    // The navigation window is parented to the top-level window, so it would otherwise outlive
    // this one. Both pointers are `QPointer`s, so a list already deleted by closing it is not
    // deleted twice.
    if (navigation_) delete navigation_.data();
    if (list_) delete list_.data();
}

// The file is read into a fresh chart, so a failed open leaves the current chart and view
// untouched. An empty `db_dir` lets `DatabaseFolders` find the folders from the path and the
// window's folder list.
bool ChartWindow::open(const std::string& path, const std::string& db_dir) {
    auto c = std::make_unique<Chart>();
    const std::vector<std::string> dirs =
        db_dir.empty() ? DatabaseFolders(path, database_folders_) : std::vector<std::string>{db_dir};
    if (!OpenChart(path, dirs, *c, *sink_)) return false;
    set_chart(std::move(c));
    return true;
}

void ChartWindow::set_chart(std::unique_ptr<Chart> chart) {
    // The list shows the old chart's lines, and the old view refers to the old chart, so both go
    // before the chart is replaced. A null chart becomes an empty one.
    if (list_) list_->close();
    view_.reset();
    chart_ = chart ? std::move(chart) : std::make_unique<Chart>();
    view_ = std::make_unique<ChartView>(*chart_);
    view_->resize(viewport()->width(), viewport()->height());
    view_->scroll_to(0, view_->y_range());
    modified_ = false;
    sync_from_view();
}

QSize ChartWindow::sizeHint() const { return {900, 600}; }

void ChartWindow::set_building(bool on) { building_ = on; }

// Clamps `amn`..`amx` to the chain indices, then drops empty chains at both ends. For example,
// `amn` -5 and `amx` 300 with 200 chains, of which chains 0..9 are empty, give {10, 199} if chain
// 199 has nuclides. When no chain in range has nuclides, the result is {0, 0}.
std::pair<int, int> ChartWindow::build_range() const {
    const int last_chain = static_cast<int>(chart_->chains.size()) - 1;
    int first = std::max(chart_->params.amn, 0);
    int last = std::min(chart_->params.amx, last_chain);
    while (first <= last && chart_->chains[static_cast<std::size_t>(first)].empty()) ++first;
    while (last >= first && chart_->chains[static_cast<std::size_t>(last)].empty()) --last;
    if (first > last) return {0, 0};
    return {first, last};
}

void ChartWindow::build() {
    // Only one chart in the whole program builds at a time; a second request is warned about and
    // ignored.
    if (AnyChartBuilding()) {
        sink_->report(kAlreadyBuildingCaption, kAlreadyBuildingText, Severity::Warning);
        return;
    }
    emit about_to_build();
    // Everything the build uses outlives the window: the chart, the options,
    // the observer and the sink are held here.
    const std::shared_ptr<Chart> chart = chart_;
    const QPointer<ChartWindow> self(this);
    WindowObserver observer(this);
    WindowSink sink(this, *sink_);
    BuildOptions options;
    options.store_root = store_root_;
    // Cleared first so a cancel left over from before cannot stop the new build.
    cancel_ = false;
    set_building(true);
    const auto [first, last] = build_range();
    emit build_started(first, last);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs to completion here, pumping events between chains.
    const BuildResult result = Rebuild(*chart, options, observer, sink);
    QApplication::restoreOverrideCursor();
    // The window was deleted during the build, so none of its members may be touched.
    if (!self) return;
    last_build_ = result;
    chart_->colour_range.reset();  // the built values' range colours the chart
    cancel_ = false;
    set_building(false);
    // The bins changed: the legend is laid out again.
    chart_->legend_box[2] = -1;
    // A build that processed nothing does not mark the chart as modified.
    if (result.processed > 0) modified_ = true;
    repaint_all();
    emit chart_changed();
    emit build_finished();
}

void ChartWindow::cancel_build() {
    // Only a flag; the build reads it through the observer's `cancel_requested` between steps.
    if (building_) cancel_ = true;
}

void ChartWindow::sync_scroll_bars() {
    // Setting ranges and values can call `scrollContentsBy`; `syncing_` stops that call from
    // writing the bars back into the view.
    syncing_ = true;
    horizontalScrollBar()->setRange(0, view_->x_range());
    // The page step is the number of whole boxes in the viewport; for example, width 900 and `dx`
    // 30 give 30, and the step is at least 1.
    horizontalScrollBar()->setPageStep(std::max(view_->width() / view_->dx(), 1));
    horizontalScrollBar()->setValue(view_->scroll_x());
    verticalScrollBar()->setRange(0, view_->y_range());
    verticalScrollBar()->setPageStep(std::max(view_->height() / view_->dy(), 1));
    verticalScrollBar()->setValue(view_->scroll_y());
    syncing_ = false;
}

void ChartWindow::sync_from_view() {
    sync_scroll_bars();
    repaint_all();
}

void ChartWindow::repaint_all() {
    viewport()->update();
    if (navigation_) navigation_->update();
}

// Edits mark the chart modified; zoom and scale changes go through `geometry_changed`, which
// leaves it unmodified and syncs the scroll bars instead.
void ChartWindow::edited() {
    modified_ = true;
    repaint_all();
    emit chart_changed();
}

void ChartWindow::geometry_changed() {
    sync_scroll_bars();
    repaint_all();
    emit chart_changed();
}

void ChartWindow::scrollContentsBy(int, int) {
    if (syncing_) return;
    const int old_x = view_->scroll_x(), old_y = view_->scroll_y();
    // The scroll bars count boxes, so each change is multiplied by the box size in pixels. For
    // example, moving from column 5 to column 7 with `dx` 30 scrolls the pixels by -60.
    view_->scroll_to(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Only the boxes that come into sight are painted.
    viewport()->scroll((old_x - view_->scroll_x()) * view_->dx(), (old_y - view_->scroll_y()) * view_->dy());
    if (navigation_) navigation_->update();
}

void ChartWindow::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    gfx::QtCanvas canvas(p);
    const QRect r = e->rect();
    // `QRect` right and bottom are inclusive, so 1 is added to get the exclusive edges of
    // `gfx::Rect`.
    const gfx::Rect area{double(r.left()), double(r.top()), double(r.right() + 1), double(r.bottom() + 1)};
    canvas.set_clip(area);
    // A width of -1 means the box is still to be laid out; painting measures it, so the old values
    // are kept to detect a change.
    const int legend_right = chart_->legend_box[2], title_right = chart_->title_box[2];
    view_->paint(canvas, area);
    // Measured just now: the navigation window shows the new boxes.
    if (navigation_ && (legend_right != chart_->legend_box[2] || title_right != chart_->title_box[2]))
        navigation_->update();
}

void ChartWindow::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    view_->resize(viewport()->width(), viewport()->height());
    sync_scroll_bars();
    if (navigation_) navigation_->update();
}

void ChartWindow::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    if (navigation_) navigation_->update();
}

void ChartWindow::mousePressEvent(QMouseEvent* e) {
    // A click counts only when the release follows a left press in this window.
    if (e->button() == Qt::LeftButton) pressed_ = true;
    QAbstractScrollArea::mousePressEvent(e);
}

void ChartWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    // The click is handled on release, not on press.
    click(e->position().toPoint());
}

QPoint ChartWindow::box_centre(int a, int z) const {
    // `box_rect` takes N = A - Z and Z. The centre is turned into viewport pixels by subtracting
    // the view's origin.
    const gfx::Rect b = view_->box_rect(a - z, z);
    const gfx::Point o = view_->origin();
    return QPoint(static_cast<int>((b.left + b.right) / 2 - o.x), static_cast<int>((b.top + b.bottom) / 2 - o.y));
}

void ChartWindow::click(QPoint at) {
    const gfx::Point p = view_->to_chart({double(at.x()), double(at.y())});
    // In decay mode a click on a nuclide changes its decay chains, and a click anywhere else does
    // nothing.
    if (view_->decay_mode) {
        if (const ChartNuclide* n = view_->nuclide_at(p)) {
            view_->chains.Click(*chart_, n->a, n->z);
            repaint_all();
        }
        return;
    }
    const ChartHit h = view_->hit(p);
    switch (h.kind) {
    case ChartHit::Kind::LegendColour: edit_legend_colour(h.index); break;
    case ChartHit::Kind::LegendLabel: edit_bin_value(h.index); break;
    case ChartHit::Kind::Legend: select_colour_scheme(); break;
    case ChartHit::Kind::Title: edit_title(); break;
    case ChartHit::Kind::Nuclide:
        if (const ChartNuclide* n = chart_->FindNuclide(h.a, h.z)) list_nuclide(*n, at);
        break;
    case ChartHit::Kind::None: break;
    }
}

void ChartWindow::list_nuclide(const ChartNuclide& n, QPoint at) {
    // Only one list is open at a time.
    if (list_) list_->close();
    QStringList lines;
    for (const auto& l : n.lines) lines << qs(l);
    const QString name = QString::number(n.a) + qs(ElementLabel(n.z));
    // The nuclide's lines are reported even when there are none, as "no data".
    emit nuclide_listed(n.a, n.z, name + ": " + (lines.isEmpty() ? QString("no data") : lines.join("; ")));
    if (lines.isEmpty()) return;  // a nuclide without lines opens no list
    auto* list = new QListWidget(this);
    list->setWindowFlag(Qt::Tool);
    // Closing deletes the list, and `list_`, a `QPointer`, becomes null.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setObjectName("chartListBox");
    // Escape closes it, as it closes any tool window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), list);
    connect(escape, &QShortcut::activated, list, &QWidget::close);
    list->setWindowTitle(name);
    list->addItems(lines);
    // A line naming a quantity ("LogT=...") colours the chart by it.
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { colour_by_line(item->text()); });
    const QPoint g = viewport()->mapToGlobal(at);
    // The list opens 8 pixels below and to the right of the click. Its height is 60 plus 18 per
    // line, at most 320; for example, 5 lines give 150 and 15 lines give 320.
    list->setGeometry(g.x() + 8, g.y() + 8, 260, std::min(60 + 18 * static_cast<int>(lines.size()), 320));
    list_ = list;
    list->show();
}

// Takes the text before the first '=' as the quantity name. For example, "LogT=5.2" gives "LogT",
// while "=3" and a name with a space inside are ignored. Picking the quantity already in use asks
// first, because the user's colours and limits are then discarded.
void ChartWindow::colour_by_line(const QString& line) {
    const int eq = static_cast<int>(line.indexOf('='));
    if (eq <= 0) return;
    const std::string name = line.left(eq).trimmed().toStdString();
    if (name.empty() || name.find(' ') != std::string::npos) return;
    if (chart_->params.has_colour && name == chart_->params.coloraccordingto &&
        QMessageBox::question(this, "Color Scheme",
                              "You are selecting the same parameter to color the chart, if you proceed any changes "
                              "to the color or the limits will be discarded.",
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    chart_->params.coloraccordingto = name;
    chart_->params.has_colour = true;
    chart_->color.quantity = name;
    chart_->color.keep_user_limits = false;
    chart_->color.unit = 0;
    chart_->colour_range.reset();
    recolour();
}

void ChartWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The release after a double click must not also count as a click.
    pressed_ = false;
    if (list_) list_->close();
    const gfx::Point p = view_->to_chart({e->position().x(), e->position().y()});
    const ChartNuclide* n = view_->nuclide_at(p);
    if (!n) return;
    // A `displ` of 0 is taken as 1. A value of 2 opens a table, 3 a plot and anything else a
    // drawing; Shift always opens a table.
    int displ = chart_->params.displ == 0 ? 1 : chart_->params.displ;
    OpenKind kind = displ == 2 ? OpenKind::Table : displ == 3 ? OpenKind::Plot : OpenKind::Draw;
    if (e->modifiers() & Qt::ShiftModifier) kind = OpenKind::Table;
    // A slope chart hands the band plot its reference line.
    emit open_nuclide_requested(n->a, n->z, kind, QString::fromStdString(slope_special_text(*chart_, *n)));
}

void ChartWindow::edit_legend_colour(int i) {
    // Checked against the colour array's capacity, not the bin count.
    if (i < 0 || i >= ChartColor::kCapacity) return;
    Rgb c = chart_->color.colour[static_cast<std::size_t>(i)];
    if (!choose_colour || !choose_colour(c)) return;
    chart_->color.colour[static_cast<std::size_t>(i)] = c;
    edited();
}

// Only an existing bin, below `nbin`, can be edited. In interval mode, cancelling either prompt
// changes nothing, not even the lower bound. Values that do not parse, are not finite or equal the
// current value are skipped. A new centre rederives the limits via `LimitsFromCentrals`. Any
// change marks the limits as the user's, and they are kept from then on.
void ChartWindow::edit_bin_value(int i) {
    ChartColor& cc = chart_->color;
    if (i < 0 || i >= cc.nbin || !ask_text) return;
    const auto k = static_cast<std::size_t>(i);
    bool changed = false;
    if (!cc.show_central) {
        QString from = qs(FormatG(cc.lower[k])), to = qs(FormatG(cc.upper[k]));
        if (!ask_text("Range for the color", "from", from) || !ask_text("Range for the color", "to", to)) return;
        bool ok1 = false, ok2 = false;
        const float lo = from.trimmed().toFloat(&ok1), hi = to.trimmed().toFloat(&ok2);
        if (ok1 && std::isfinite(lo) && lo != cc.lower[k]) {
            cc.lower[k] = lo;
            changed = true;
        }
        if (ok2 && std::isfinite(hi) && hi != cc.upper[k]) {
            cc.upper[k] = hi;
            changed = true;
        }
    } else {
        QString text = qs(FormatG(cc.central[k]));
        if (!ask_text("value for the color", "Please enter value corresponding to the color", text)) return;
        bool ok = false;
        const float v = text.trimmed().toFloat(&ok);
        if (ok && std::isfinite(v) && v != cc.central[k]) {
            cc.central[k] = v;
            cc.LimitsFromCentrals();
            changed = true;
        }
    }
    if (!changed) return;
    cc.keep_user_limits = true;
    Recolour(*chart_, chart_->fmin, chart_->fmax);
    edited();
}

void ChartWindow::edit_title() {
    if (!ask_text) return;
    QString text = qs(chart_->params.ttl);
    if (!ask_text("Change Title", "Please enter new title for the chart", text)) return;
    // The title is cut to 49 characters. Setting the title box's width and height to -1 makes the
    // next paint measure it again.
    chart_->params.ttl = text.left(49).toStdString();
    chart_->title_box[2] = chart_->title_box[3] = -1;
    edited();
}

void ChartWindow::zoom_in() {
    view_->zoom_in();
    geometry_changed();
}

void ChartWindow::zoom_out() {
    view_->zoom_out();
    geometry_changed();
}

void ChartWindow::set_scale() {
    QDialog d(this);
    d.setWindowTitle("Input box size");
    auto* form = new QFormLayout(&d);
    auto* dx = new QSpinBox;
    auto* dy = new QSpinBox;
    dx->setRange(1, 100000);
    dy->setRange(1, 100000);
    dx->setValue(view_->dx());
    dy->setValue(view_->dy());
    form->addRow("dx:", dx);
    form->addRow("dy:", dy);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    // The layout changes only when the view accepts the new box size.
    if (view_->set_scale(dx->value(), dy->value())) geometry_changed();
}

void ChartWindow::select_colour_scheme() {
    // With no dialog hook, nothing opens.
    if (!colour_scheme_dialog) return;
    // The dialog shows its choices on the chart as they are made; Cancel
    // puts the chart back as it was.
    const std::string quantity = chart_->params.coloraccordingto;
    const bool has_colour = chart_->params.has_colour;
    const ChartColor colour = chart_->color;
    const auto range = chart_->colour_range;
    // Holding the chart keeps it alive through the modal dialog even if the window is deleted
    // meanwhile; `self` tells whether the window still exists.
    const std::shared_ptr<Chart> chart = chart_;
    const QPointer<ChartWindow> self(this);
    if (colour_scheme_dialog()) {
        if (self) edited();
        return;
    }
    chart->params.coloraccordingto = quantity;
    chart->params.has_colour = has_colour;
    chart->color = colour;
    chart->colour_range = range;
    // Recomputes the values for the restored quantity, since the dialog may have computed values
    // for another.
    chart->ComputeValues();
    if (self) repaint_all();
}

void ChartWindow::select_field() {
    FieldDialog d(*chart_, this);
    if (d.exec() != QDialog::Accepted) return;
    ApplyFieldChoice(*chart_, d.chosen(), d.isomer());
    // The boxes get the lines of the new field: the chart is built for it
    // (the field's values come from the chart databases), then coloured.
    const QPointer<ChartWindow> self(this);
    // Builds only when no build is running anywhere; otherwise the chart is recoloured from the
    // values it already has.
    if (!building_ && !AnyChartBuilding()) build();
    if (!self) return;
    recolour();
    // Opens the colour scheme dialog for the new field; Cancel in it restores the colouring that
    // `recolour` just set.
    select_colour_scheme();
}

// Values, then bins, then legend layout, in that order: the bins come from the values, and the
// legend shows the bins.
void ChartWindow::recolour() {
    chart_->ComputeValues();
    chart_->ComputeBins();
    chart_->legend_box[2] = -1;
    edited();
}

void ChartWindow::toggle_decay_chain() {
    // Turning decay mode off needs no dialog; turning it on does, and Cancel leaves it off with
    // the old mask and reset flag.
    if (view_->decay_mode) {
        view_->decay_mode = false;
    } else {
        DecayChainDialog d(view_->chains.mask, view_->chains.reset, this);
        if (d.exec() == QDialog::Accepted) {
            view_->decay_mode = true;
            view_->chains.mask = d.mask();
            view_->chains.reset = d.reset();
        }
    }
    repaint_all();
}

void ChartWindow::toggle_hide_data() {
    view_->hide_data = !view_->hide_data;
    repaint_all();
}

void ChartWindow::show_navigation() {
    if (!navigation_) {
        // Parented to the top-level window as a tool window, and reused after it is closed.
        auto* nav = new SmallChart(this, window());
        nav->setWindowFlag(Qt::Tool);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), nav);
        connect(escape, &QShortcut::activated, nav, &QWidget::close);
        const double aspect = view_->xmax() > 0 ? double(view_->ymax()) / view_->xmax() : 0.7;
        // 320 wide, with the height in the chart's proportions clamped to 120..400. For example,
        // 1000 x 700 gives 224; without a chart width the ratio 0.7 is used.
        nav->resize(320, std::clamp(static_cast<int>(320 * aspect), 120, 400));
        // At the top right of the main window, clear of its menus and tool bar.
        const QRect frame = window()->geometry();
        nav->move(std::max(frame.right() - nav->width() - 24, frame.left()), frame.top() + 90);
        navigation_ = nav;
    }
    navigation_->show();
    navigation_->update();
}

void ChartWindow::set_tool_windows_shown(bool shown) {
    if (!shown) {
        if (list_) list_->close();
        // Remembers whether the navigation window was open, so showing the tool windows again
        // reopens only what was hidden. The list is closed and stays closed.
        navigation_hidden_ = navigation_ && navigation_->isVisible();
        if (navigation_hidden_) navigation_->hide();
        return;
    }
    if (navigation_hidden_ && navigation_) navigation_->show();
    navigation_hidden_ = false;
}

void ChartWindow::toggle_navigation() {
    // Closing only hides the navigation window, since it is not deleted on close; the next show
    // reuses it.
    if (navigation_ && navigation_->isVisible())
        navigation_->close();
    else
        show_navigation();
}

// False when no prompt exists, on Cancel, or for text that is not an integer. Whether the number
// is in range is left to the view's setter.
bool ChartWindow::font_prompt(const char* caption, const char* prompt, int current, int& value) {
    if (!ask_text) return false;
    QString text = QString::number(current);
    if (!ask_text(caption, prompt, text)) return false;
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

void ChartWindow::set_id_font_size() {
    int v = 0;
    if (font_prompt("Nuclide ID font size", "Input a new font size <1 to 28>:", chart_->font_size, v) &&
        view_->set_id_font_size(v))
        edited();
}

void ChartWindow::set_title_font_size() {
    int v = 0;
    if (font_prompt("Chart title font size", "Input a new font size <5 to 90>:", chart_->title_font_size, v) &&
        view_->set_title_font_size(v)) {
        // The title shows, in its new size.
        view_->scroll_to_show(view_->title_rect());
        sync_scroll_bars();
        edited();
    }
}

void ChartWindow::set_data_font_size() {
    int v = 0;
    if (font_prompt("Nuclide data list font size", "Input a new font size <1 to 28>:", chart_->data_font_size, v) &&
        view_->set_data_font_size(v))
        edited();
}

void ChartWindow::set_legend_title_font_size() {
    int v = 0;
    if (font_prompt("Chart legend title font size", "Input a new font size <5 to 50>:", chart_->legend_title_font_size,
                    v) &&
        view_->set_legend_title_font_size(v)) {
        view_->scroll_to_show(view_->legend_rect());
        sync_scroll_bars();
        edited();
    }
}

void ChartWindow::set_legend_font_size() {
    int v = 0;
    if (font_prompt("Chart legend font size", "Input a new font size <5 to 50>:", chart_->legend_font_size, v) &&
        view_->set_legend_font_size(v)) {
        view_->scroll_to_show(view_->legend_rect());
        sync_scroll_bars();
        edited();
    }
}

// A new menu on each call, parented to this window. Build and Cancel take their enabled state from
// the same command registry as the tool bar.
QMenu* ChartWindow::context_menu() {
    auto* m = new QMenu(this);
    m->setTitle("Chart");
    m->addAction("&Set scale...", this, &ChartWindow::set_scale);
    m->addAction("Zoom &In", this, &ChartWindow::zoom_in);
    m->addAction("Zoom &Out", this, &ChartWindow::zoom_out);
    m->addSeparator();
    QAction* chain = m->addAction("Display Decay Chain", this, &ChartWindow::toggle_decay_chain);
    chain->setCheckable(true);
    chain->setChecked(view_->decay_mode);
    m->addAction("Select &color scheme...", this, &ChartWindow::select_colour_scheme);
    QAction* hide = m->addAction("Hide data in nuclide box.", this, &ChartWindow::toggle_hide_data);
    hide->setCheckable(true);
    hide->setChecked(view_->hide_data);
    m->addAction("Select &field...", this, &ChartWindow::select_field);
    m->addSeparator();
    m->addAction("&Build chart", this, &ChartWindow::build)
        ->setEnabled(chart_commands().enabled(cmd::BuildChart, *this));
    m->addAction("C&ancel building chart", this, &ChartWindow::cancel_build)
        ->setEnabled(chart_commands().enabled(cmd::CancelBuild, *this));
    m->addSeparator();
    m->addAction("S&et nuclide ID font size", this, &ChartWindow::set_id_font_size);
    m->addAction("Set title font size", this, &ChartWindow::set_title_font_size);
    m->addAction("Set data font size", this, &ChartWindow::set_data_font_size);
    m->addAction("Set legend title font size", this, &ChartWindow::set_legend_title_font_size);
    m->addAction("Set legend font size", this, &ChartWindow::set_legend_font_size);
    m->addSeparator();
    m->addAction("Display &navgation window", this, &ChartWindow::toggle_navigation);
    return m;
}

void ChartWindow::contextMenuEvent(QContextMenuEvent* e) {
    // A menu from the host is shown as it is and kept; only the window's own menu is deleted when
    // it closes.
    if (QMenu* shared = host_menu ? host_menu() : nullptr) {
        shared->popup(e->globalPos());
        return;
    }
    QMenu* m = context_menu();
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->popup(e->globalPos());
}

}  // namespace kestrova::chart::qt
