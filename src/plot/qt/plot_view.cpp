/*
 * Hosts a BandPlot in a Qt widget and adds the dialogs that clicks on the plot open. Data set and
 * filter changes arrive through UpdateDS and UpdateBand; each drops the undo copy and rebuilds the
 * plot's series. Every change then emits the plot's title and schedules a repaint. Each paint,
 * resize and left click first sets the plot to the widget's current size, and a click lays out on
 * a one-pixel image so the hit test sees current positions. Undo keeps one whole copy of the plot,
 * taken before a quantity or axis change, and the context menu's other entries go to the frame as
 * command requests.
 */
#include "plot/qt/plot_view.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "common/command_ids.hpp"
#include "gfx/qt/qt_canvas.hpp"
#include "plot/plot_printout.hpp"

namespace kestrova::plot::qt {

namespace {

// Builds the string from the view's pointer and size, so the text need not end in a null.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

gfx::Point point_of(const QPointF& p) { return {p.x(), p.y()}; }

}  // namespace

// ---------------------------------------------------------------------------
// Dialogs.

AxesDialog::AxesDialog(const AxisDialogFields& vertical, const AxisDialogFields& horizontal, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Define Axes");
    setObjectName("defineAxes");
    auto* layout = new QVBoxLayout(this);
    // Fills the widget pointers of g, which is v_ or h_; the toggled handler captures g by value
    // and so keeps those pointers after make returns.
    auto make = [&](const char* title, const char* name, Group& g) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(name);
        auto* form = new QFormLayout(box);
        g.max = new QLineEdit(box);
        g.min = new QLineEdit(box);
        g.autoscale = new QCheckBox("Autoscale", box);
        form->addRow("Max Value", g.max);
        form->addRow("Min Value", g.min);
        form->addRow(g.autoscale);
        // Ticking "Autoscale" shows "AUTO"; unticking gives the fields back.
        connect(g.autoscale, &QCheckBox::toggled, this, [g](bool on) {
            if (on) {
                g.max->setText("AUTO");
                g.min->setText("AUTO");
            }
        });
        layout->addWidget(box);
    };
    make("Vertical Axis", "vertical", v_);
    make("Horisontal Axis", "horizontal", h_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    set_fields(true, vertical);
    set_fields(false, horizontal);
}

AxisDialogFields AxesDialog::fields(bool vertical) const {
    const Group& g = vertical ? v_ : h_;
    // Returns the raw texts, "AUTO" included when shown; apply_axis_fields decides which of them
    // set a bound.
    return {g.max->text().toStdString(), g.min->text().toStdString(), g.autoscale->isChecked()};
}

void AxesDialog::set_fields(bool vertical, const AxisDialogFields& f) {
    const Group& g = vertical ? v_ : h_;
    // Checking first lets the toggled handler write "AUTO"; the two setText calls then replace it,
    // so the fields end up showing f.max and f.min.
    g.autoscale->setChecked(f.autoscale);
    g.max->setText(qs(f.max));
    g.min->setText(qs(f.min));
}

PlotStyleDialog::PlotStyleDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Define plot style");
    setObjectName("definePlotStyle");
    auto* layout = new QVBoxLayout(this);
    auto* marks = new QGroupBox("Data marks", this);
    auto* mf = new QFormLayout(marks);
    mf->addRow("Mark style", new QComboBox(marks));
    layout->addWidget(marks);
    auto* lines = new QGroupBox("Line style", this);
    auto* lf = new QFormLayout(lines);
    lf->addRow("Colour", new QComboBox(lines));
    lf->addRow("Line style", new QComboBox(lines));
    layout->addWidget(lines);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// ---------------------------------------------------------------------------
// The view.

PlotView::PlotView(std::string_view x_name, std::string_view y_name, QWidget* parent)
    : QWidget(parent), plot_(x_name, y_name) {
    // The paint event fills the whole rect white itself, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 80);
    // Gives the plot a size before the first resize or paint reaches it.
    plot_.set_client_size(width(), height());
    // What the frame hears of this view.
    ensdf::qt::DataSetRequests& r = requests();
    connect(this, &PlotView::title_changed, &r, &ensdf::qt::DataSetRequests::title_changed);
    // Each request signal is forwarded as command_requested with its command id; the order matches
    // the context menu's entries after Undo.
    const std::pair<void (PlotView::*)(), int> asks[] = {{&PlotView::select_dataset_requested, cmd::SelectDataSet},
                                                         {&PlotView::reset_selection_requested, cmd::ResetSelection},
                                                         {&PlotView::select_levels_requested, cmd::SelectLevels},
                                                         {&PlotView::select_bands_requested, cmd::SelectBands},
                                                         {&PlotView::view_level_requested, cmd::ViewLevel},
                                                         {&PlotView::view_table_requested, cmd::ViewTable}};
    // id = id copies the command id into the lambda, so each connection keeps its own id after the
    // loop ends.
    for (const auto& [signal, id] : asks) connect(this, signal, &r, [&r, id = id] { emit r.command_requested(id); });
}

void PlotView::UpdateDS(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection*,
                        bool) {
    // A new data set makes the kept copy stale, so undo is dropped; narrowed_ enables the menu's
    // reset entry for any filter but the complete data set.
    before_.reset();
    narrowed_ = filter.Flag != ensdf::FilterKind::CompleteDS;
    set_dataset(data, filter);
}

void PlotView::UpdateBand(const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection*) {
    before_.reset();
    narrowed_ = filter.Flag != ensdf::FilterKind::CompleteDS;
    // Rebuilds with the data set already held in data_, which is null until UpdateDS has given
    // one.
    set_filter(filter);
}

// Undo is offered to the frame only while a copy is kept.
bool PlotView::handles(int id) const { return id == cmd::LevelUndo && before_.has_value(); }

bool PlotView::installed(int id) const { return id == cmd::LevelUndo; }

void PlotView::command(int id) {
    if (id == cmd::LevelUndo) undo();
}

// Without a data set there is nothing to print and no dsid for the file line.
std::optional<ensdf::qt::PrintJob> PlotView::print_job(const std::string& file_path) {
    if (!data_) return std::nullopt;
    ensdf::qt::PrintJob job;
    // The content holds plot_ by reference, resizes it while printing and restores this size when
    // destroyed, so the job must not outlive this view.
    job.content = std::make_unique<PlotPrintContent>(plot_, width(), height(), file_path, data_->dsid());
    job.kind = print::PrintKind::PlotView;
    job.title = plot_.title();
    return job;
}

// Copies the whole plot, series and axes included, over any earlier copy, so only one step can be
// undone.
void PlotView::keep_for_undo() { before_ = plot_; }

bool PlotView::undo() {
    if (!before_) return false;
    // The swap leaves the replaced plot in before_, so a second undo returns to it; the restored
    // copy carries the size it had when kept, hence the resize.
    std::swap(plot_, *before_);
    plot_.set_client_size(width(), height());
    changed();
    return true;
}

void PlotView::set_dataset(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter) {
    // Kept so that set_filter can rebuild from the same data set; the plot's UpdateBand selects
    // the levels itself.
    data_ = data;
    plot_.UpdateBand(data, filter);
    changed();
}

void PlotView::set_filter(const ensdf::SelectLevelFilter& filter) { set_dataset(data_, filter); }

void PlotView::set_creation_text(std::string_view text) {
    plot_.set_creation_text(text);
    changed();
}

void PlotView::changed() {
    // The title is emitted on every change, even when it is the same text.
    emit title_changed(qs(plot_.title()));
    update();
}

void PlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    gfx::QtCanvas canvas(painter, false);
    // The size is set again before each paint because an undo or a print job may have left plot_
    // at another size.
    plot_.set_client_size(width(), height());
    plot_.paint(canvas);
}

void PlotView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    plot_.set_client_size(width(), height());
}

void PlotView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Menus pop up at the screen position, while the hit test uses the widget-local position.
    const QPoint global = event->globalPosition().toPoint();
    {
        // Hits are tested against the layout of the current size.
        QImage probe(1, 1, QImage::Format_RGB32);
        QPainter painter(&probe);
        gfx::QtCanvas canvas(painter, false);
        plot_.set_client_size(width(), height());
        // The one-pixel image gives a canvas for measuring text outside a paint event; nothing of
        // it is shown.
        plot_.lay_out(canvas);
    }
    const PlotHit h = plot_.hit(point_of(event->position()));
    switch (h.kind) {
    // The y title opens the y quantity menu, an axis opens Define Axes for both axes, a series
    // opens the style dialog.
    case PlotHit::Kind::YTitle: quantity_menu(true, global); break;
    case PlotHit::Kind::XTitle: quantity_menu(false, global); break;
    case PlotHit::Kind::Axis: define_axes(); break;
    case PlotHit::Kind::Series: define_plot_style(); break;
    case PlotHit::Kind::None: break;
    }
}

void PlotView::mouseReleaseEvent(QMouseEvent* event) {
    // The context menu opens on release, and that release is not passed on to QWidget.
    if (event->button() == Qt::RightButton) {
        context_menu(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QMenu* PlotView::quantity_menu(bool vertical, QPoint global) {
    auto* menu = new QMenu(this);
    menu->setObjectName(vertical ? "yQuantityMenu" : "xQuantityMenu");
    // The menu deletes itself when closed; each action's handler holds its own copy of the chosen
    // name.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto names = vertical ? plot_.y_menu() : plot_.x_menu();
    const std::string_view current = vertical ? name(plot_.y()) : name(plot_.x());
    for (const std::string_view n : names) {
        QAction* a = menu->addAction(qs(n));
        a->setCheckable(true);
        a->setChecked(n == current);
        const std::string chosen(n);
        connect(a, &QAction::triggered, this, [this, vertical, chosen] {
            // The copy is taken before the change, whether or not set_x or set_y accepts the
            // quantity.
            keep_for_undo();
            if (vertical)
                plot_.set_y(y_quantity(chosen));
            else
                plot_.set_x(x_quantity(chosen));
            // Repaints only; no title is emitted for a quantity change.
            update();
        });
    }
    menu->popup(global);
    return menu;
}

QMenu* PlotView::context_menu(QPoint global) {
    auto* menu = new QMenu(this);
    menu->setObjectName("plotContextMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Undo is the plot's own; the other entries go to the frame.
    void (PlotView::*const requests[])() = {nullptr,
                                            &PlotView::select_dataset_requested,
                                            &PlotView::reset_selection_requested,
                                            &PlotView::select_levels_requested,
                                            &PlotView::select_bands_requested,
                                            &PlotView::view_level_requested,
                                            &PlotView::view_table_requested};
    for (std::size_t i = 0; i < kContextMenu.size(); ++i) {
        QAction* a = menu->addAction(qs(kContextMenu[i]));
        const auto request = requests[i];
        if (!request) {
            // Undo is enabled only while a copy is kept.
            a->setEnabled(before_.has_value());
            connect(a, &QAction::triggered, this, [this] { undo(); });
            continue;
        }
        // Only a narrowed plot can be reset to every level.
        if (request == &PlotView::reset_selection_requested) a->setEnabled(narrowed_);
        // this->*request picks the signal member, and emit raises it toward the frame connections
        // made in the constructor.
        connect(a, &QAction::triggered, this, [this, request] { emit(this->*request)(); });
    }
    menu->popup(global);
    return menu;
}

AxesDialog* PlotView::define_axes() {
    auto* d = new AxesDialog(plot_.axis_fields(true), plot_.axis_fields(false), this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QDialog::accepted, this, [this, d] { apply_axes(*d); });
    // open() shows the dialog window-modal and returns at once; the result arrives only through
    // the accepted handler.
    d->open();
    return d;
}

PlotStyleDialog* PlotView::define_plot_style() {
    auto* d = new PlotStyleDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    return d;
}

void PlotView::apply_axes(const AxesDialog& d) {
    // One undo copy covers the changes to both axes.
    keep_for_undo();
    plot_.apply_axis_fields(true, d.fields(true));
    plot_.apply_axis_fields(false, d.fields(false));
    update();
}

}  // namespace kestrova::plot::qt
