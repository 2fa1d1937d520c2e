/*
 * A Qt scroll area that shows a level scheme held in scheme_ and turns window events into calls on
 * it. Painting lays the scheme out lazily through prepare() and then draws it; the scroll bars
 * mirror the scheme's scroll position, with syncing_ stopping the feedback loop. In the level
 * mode, mouse clicks drive gamma gating; in the band mode, they drag bands and title edges; in
 * either mode, column handles and hand scrolling are available. Commands come from the
 * level_commands() registry. Every change ends in changed() or gated(), which repaint and notify
 * listeners through requests() signals or gating_changed.
 */
#include "levelscheme/qt/level_view.hpp"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <array>
#include <cstdlib>
#include <memory>

#include "common/command_ids.hpp"
#include "gfx/qt/qt_canvas.hpp"
#include "levelscheme/hit_test.hpp"
#include "levelscheme/qt/level_commands.hpp"
#include "levelscheme/scheme_printout.hpp"
#include "levelscheme/view_status.hpp"

namespace kestrova::levelscheme::qt {

namespace {

// Passes the length explicitly, so the view need not be null-terminated.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A number typed into one of the view's dialogs, read as atoi reads it.
bool ask_number(QWidget* parent, std::string_view title, const QString& prompt, int current, int& value) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, qs(title), prompt, QLineEdit::Normal, QString::number(current), &ok);
    // Cancel leaves value untouched and returns false, so callers keep their current setting.
    if (!ok) return false;
    value = common::parse_int(text.toStdString());
    return true;
}

// One arrow step on either scroll bar, in the scroll bar's value units, which scrollContentsBy
// hands to scheme_.scroll_to.
constexpr int kScrollStep = 20;

// Chooses a gate's button when the user clicks or tabs into one of its
// fields (not when the dialog merely opens with the focus there).
class FocusChoosesGate : public QObject {
public:
    FocusChoosesGate(QRadioButton* radio, QObject* parent) : QObject(parent), radio_(radio) {}

protected:
    // Always returns false, so the focus event still reaches the line edit; focus given for any
    // other reason, such as the dialog's first focus, leaves the choice alone.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
            if (r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason)
                radio_->setChecked(true);
        }
        return false;
    }

private:
    // Not owned; the filter itself is parented to the edit, so both are deleted with the dialog.
    QRadioButton* radio_;
};

}  // namespace

LevelView::LevelView(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const common::Settings* settings,
                     QWidget* parent, DiagnosticSink* sink)
    : QAbstractScrollArea(parent), scheme_(data, filter, settings, sink) {
    viewport()->setBackgroundRole(QPalette::Base);
    // The background is not auto-filled because paintEvent fills each exposed rectangle white
    // itself.
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);  // the status line follows the mouse
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
    scheme_.set_parent_room(kParentBoxRoom);
}

QSize LevelView::sizeHint() const { return QSize(scheme_.settings().view_width, scheme_.settings().view_height); }

// The crowding check is armed only for a non-null data set shown with the CompleteDS filter;
// laid_out() consumes it after the next layout.
void LevelView::set_dataset(ensdf::Ensdf* data) {
    scheme_.set_dataset(data);
    crowding_pending_ = data && scheme_.filter().Flag == ensdf::FilterKind::CompleteDS;
    sync_scroll_bars();
    changed();
}

void LevelView::set_filter(const ensdf::SelectLevelFilter& filter) {
    scheme_.set_filter(filter);
    changed();
}

void LevelView::UpdateDS(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection*,
                         bool handed) {
    // A new data set resets the scheme (layer, legend, parent box) and
    // takes the filter; one handed over by another view is kept as given,
    // however crowded.
    narrowed_text_.clear();
    // Clearing the data set before the filter and the new set are applied makes the scheme start
    // from its defaults rather than carry state over.
    scheme_.set_dataset(nullptr);
    scheme_.set_filter(filter);
    set_dataset(data);
    // Must follow set_dataset, which has just armed the crowding check that a handed-over set
    // cancels.
    if (handed) crowding_pending_ = false;
}

// The data set stays; only the filter changes, and the old narrowing note is dropped so the status
// shows the layer text alone.
void LevelView::UpdateBand(const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection*) {
    narrowed_text_.clear();
    set_filter(filter);
    send_status(resting_status());
}

void LevelView::set_font_sizes(const common::ViewFontSizes& sizes) {
    // The defaults: font sizes and the columns where the layout puts them.
    scheme_.reset_columns();
    set_font_sizes(sizes.level, sizes.gamma, sizes.decay);
}

// Always reports success.
bool LevelView::save_own_size() {
    scheme_.save_view_size();
    return true;
}

// Delegates to the shared registry: a command is handled only while its predicate holds, for most
// of them while a data set is loaded.
bool LevelView::handles(int id) const { return level_commands().enabled(id, *this); }

void LevelView::command(int id) { level_commands().run(id, *this); }

bool LevelView::installed(int id) const { return level_commands().contains(id); }

std::optional<bool> LevelView::checked(int id) const { return level_commands().checked(id, *this); }

// Without a data set there is nothing to print and the result is nullopt.
std::optional<ensdf::qt::PrintJob> LevelView::print_job(const std::string& file_path) {
    if (!scheme_.dataset()) return std::nullopt;
    ensdf::qt::PrintJob job;
    job.content = std::make_unique<print::SchemePrintContent>(scheme_, file_path);
    job.kind = print::PrintKind::LevelView;
    job.title = scheme_.title();
    return job;
}

// Joins the two parts of the status line; for example, narrowed "N" and layer "L" give "N; L", and
// either part alone is shown unchanged.
QString LevelView::resting_status() const {
    if (narrowed_text_.isEmpty()) return layer_text_;
    if (layer_text_.isEmpty()) return narrowed_text_;
    return narrowed_text_ + "; " + layer_text_;
}

// Emits only when the text differs, so mouse moves over the same spot do not resend the same
// status.
void LevelView::send_status(const QString& text) {
    if (text == status_) return;
    status_ = text;
    emit requests().status_text(text);
}

// Writes straight into the layout's font sizes, unlike ask_font_size, which goes through
// scheme_.set_font_size.
void LevelView::set_font_sizes(int level, int gamma, int decay) {
    FontSizes& f = scheme_.layout().fonts;
    f.level = level;
    f.gamma = gamma;
    f.decay = decay;
    changed();
}

// Only schedules a repaint; the layout itself is redone lazily by prepare() in paintEvent.
void LevelView::changed() {
    emit requests().title_changed(QString::fromStdString(scheme_.title()));
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Painting and scrolling.

void LevelView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect r = event->rect();
    painter.fillRect(r, Qt::white);
    gfx::QtCanvas canvas(painter, false);
    // The client size is set before prepare() so that any new layout uses the current viewport
    // size.
    scheme_.set_client_size(viewport()->width(), viewport()->height());
    // prepare() returning true means a new layout was made.
    if (scheme_.prepare(canvas)) {
        // A new layout: the scroll bars follow, and the whole window is
        // drawn again; this region is drawn with the new layout now.
        sync_scroll_bars();
        // The event may cover only part of the window, but a new layout changes all of it.
        viewport()->update();
        laid_out();
    }
    // QRect's right() and bottom() are inclusive, so adding 1 gives the far edges; a rect at x 10
    // with width 5 has right() 14 and yields 10 to 15.
    const gfx::Rect region{static_cast<double>(r.left()), static_cast<double>(r.top()),
                           static_cast<double>(r.right() + 1), static_cast<double>(r.bottom() + 1)};
    canvas.set_clip(region);
    scheme_.paint(canvas, region);
    // A drag in progress is drawn over the scheme.
    const SchemeLayout& L = scheme_.layout();
    if (L.band_mode) {
        // The document point of the viewport's corner; passing its negation shifts document
        // coordinates into window coordinates for the overlays.
        const gfx::Point origin = scheme_.to_document({0, 0});
        draw_band_mover(canvas, mover_, {-origin.x, -origin.y});
        // The selected title, and while an edge is dragged the box it will take.
        if (title_selected_ >= 0)
            draw_title_selection(canvas, L, title_selected_, title_edge_, title_drag_x_, {-origin.x, -origin.y});
    } else if (handle_) {
        // The guide is drawn at the pointer's viewport x across the full viewport height while a
        // column handle is dragged.
        draw_handle_guide(canvas, handle_x_, viewport()->height());
    }
}

// After a new layout: the status line's layer text, and for a whole data
// set just opened whether it is too crowded to read.
void LevelView::laid_out() {
    const QString layer = QString::fromStdString(layer_status_text(scheme_.layout()));
    // Resends the status only when the layer text actually changed.
    if (layer != layer_text_) {
        layer_text_ = layer;
        send_status(resting_status());
    }
    if (!crowding_pending_) return;
    // The check runs once per arming, so later relayouts of the same data set do not narrow it
    // again.
    crowding_pending_ = false;
    if (auto lowest = lowest_levels_that_fit(scheme_.layout())) {
        // Not from within the paint: the receiver selects anew.
        QTimer::singleShot(0, this, [this, l = *lowest] {
            const QString text = QString::fromStdString(lowest_levels_text(l));
            // Chosen for the user, so the selection's remarks on the data
            // stay quiet.
            DiagnosticSink* sink = scheme_.sink();
            // The sink is detached only for the duration of the emit and restored immediately
            // afterwards.
            scheme_.set_sink(nullptr);
            emit requests().narrowed(l.filter, text);
            scheme_.set_sink(sink);
            // Set after the emit: if the receiver resets the view through UpdateBand or UpdateDS,
            // which both clear this text, the note survives.
            narrowed_text_ = text;
            send_status(resting_status());
        });
    }
}

void LevelView::sync_scroll_bars() {
    // Each setValue below can call scrollContentsBy; without this guard, scroll_to would run with
    // the horizontal value already new and the vertical one still old.
    syncing_ = true;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, scheme_.scroll_range_x());
    // The page step equals the visible size, so a page click moves by one window.
    h->setPageStep(viewport()->width());
    h->setValue(scheme_.scroll_x());
    v->setRange(0, scheme_.scroll_range_y());
    v->setPageStep(viewport()->height());
    v->setValue(scheme_.scroll_y());
    syncing_ = false;
}

void LevelView::scrollContentsBy(int dx, int dy) {
    if (syncing_) return;
    // Both bars are read, so dx and dy serve only for the pixel shift below.
    scheme_.scroll_to(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The legend and the parent box stay in the visible area, so with
    // either shown the whole picture changes.
    if (scheme_.legend_shown() || scheme_.parent_shown())
        viewport()->update();
    else
        viewport()->scroll(dx, dy);
}

void LevelView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Kept in step with the viewport at once, not only at the next paint.
    scheme_.set_client_size(viewport()->width(), viewport()->height());
    viewport()->update();
}

void LevelView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // A wheel event with only a horizontal delta has y equal to 0; it is accepted but changes
        // nothing.
        if (event->angleDelta().y() > 0)
            increase_scale();
        else if (event->angleDelta().y() < 0)
            decrease_scale();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void LevelView::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        // Ctrl+= zooms in as well as Ctrl++, which needs Shift on many keyboards.
        case Qt::Key_Equal: increase_scale(); return;
        case Qt::Key_Minus: decrease_scale(); return;
        case Qt::Key_0: auto_scale(); return;
        default: break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

QMenu* LevelView::context_menu() {
    // Built once on first use and cached; it is parented to the view, so it is deleted with it.
    if (menu_) return menu_;
    menu_ = new QMenu(this);
    // Undo is the view's own (the last gamma operation); the selection
    // commands go to the frame.
    QAction* undo = menu_->addAction(tr("&Undo"), this, &LevelView::undo_gating);
    undo->setStatusTip(tr("Undo last operation"));
    const auto request = [this](const QString& text, int id) {
        // These entries do not act themselves; they send the command id to the frame.
        return menu_->addAction(text, this, [this, id] { emit requests().command_requested(id); });
    };
    request(tr("Select &DataSet ..."), cmd::SelectDataSet);
    // Only a narrowed scheme can be reset to every level.
    QAction* reset = request(tr(" &Reset selection to all levels"), cmd::ResetSelection);
    connect(menu_, &QMenu::aboutToShow, reset,
            [this, reset] { reset->setEnabled(scheme_.filter().Flag != ensdf::FilterKind::CompleteDS); });
    request(tr(" Select &Levels ..."), cmd::SelectLevels);
    request(tr(" Select &Band(s)..."), cmd::SelectBands);
    menu_->addAction(tr("&Set Scale..."), this, &LevelView::set_scale);
    menu_->addAction(tr("Set &Layer..."), this, &LevelView::set_layer);
    QMenu* fonts = menu_->addMenu(tr("Set &font size"));
    fonts->addAction(tr("Set &level fontsize..."), this, &LevelView::set_level_font_size);
    fonts->addAction(tr("Set &gamma fontsize..."), this, &LevelView::set_gamma_font_size);
    fonts->addAction(tr("Set &decay fontsize..."), this, &LevelView::set_decay_font_size);
    QMenu* gating = menu_->addMenu(tr("&Gammas"));
    gating->addAction(tr("Energy &gate..."), this, &LevelView::energy_gate)
        ->setStatusTip(tr("Opens dialog box for energy gates"));
    gating->addAction(tr("&Coincidences..."), this, &LevelView::coincidences)
        ->setStatusTip(tr("Displays coincidences"));
    gating->addAction(tr("&Memory operations..."), this, &LevelView::memory_operations)
        ->setStatusTip(tr("Opens dialog box for logical operations"));
    QAction* undo_gamma = gating->addAction(tr("&Undo gamma operation"), this, &LevelView::undo_gating);
    undo_gamma->setStatusTip(tr("Undo last operation"));
    // Both undo entries only while there is something to undo.
    connect(menu_, &QMenu::aboutToShow, this, [this, undo, undo_gamma] {
        // Uses the registry's LevelUndo predicate, so the menu and the shell enable undo under the
        // same rule.
        const bool can = level_commands().enabled(cmd::LevelUndo, *this);
        undo->setEnabled(can);
        undo_gamma->setEnabled(can);
    });
    gating->addAction(tr("&Store..."), this, &LevelView::store_display)
        ->setStatusTip(tr("Stores current set of selected-gammas to a storage memory"));
    gating->addAction(tr("E&xchange..."), this, &LevelView::exchange_display)
        ->setStatusTip(tr("Exchanges spectrum in \"Display\" memory and a storage memory"));
    gating->addAction(tr("&Or..."), this, &LevelView::or_display)
        ->setStatusTip(tr("Logical operation OR, to operate spectrums in \"Display\" memory and a storage memory"));
    // The checkable action's triggered(bool) carries the new checked state into set_hand_mode.
    QAction* hand = gating->addAction(tr("&Hand mode"), this, &LevelView::set_hand_mode);
    hand->setCheckable(true);
    hand->setStatusTip(tr("Change cursor to hand mode"));
    // Mirrors hand_mode_ on each showing, since the cursor commands can also change it.
    connect(menu_, &QMenu::aboutToShow, hand, [this, hand] { hand->setChecked(hand_mode_); });
    return menu_;
}

// ---------------------------------------------------------------------------
// Commands.

void LevelView::increase_scale() {
    scheme_.increase_scale();
    changed();
}

void LevelView::decrease_scale() {
    scheme_.decrease_scale();
    changed();
}

void LevelView::auto_scale() {
    scheme_.auto_scale();
    changed();
}

void LevelView::set_scale() {
    int n = 0;
    // The dialog opens showing the current scale entry; Cancel leaves the scale unchanged.
    if (!ask_number(this, kScaleTitle, qs(kScalePrompt), scheme_.scale_entry(), n)) return;
    scheme_.set_scale_entry(n);
    changed();
}

void LevelView::set_layer() {
    int n = 0;
    // The prompt is built from the layer count and the current layer is offered as the default.
    if (!ask_number(this, kLayerTitle, QString::fromStdString(layer_prompt(scheme_.layout().nLayer)),
                    scheme_.layout().iLayer, n))
        return;
    scheme_.set_layer(n);
    changed();
}

void LevelView::hide_gammas() {
    scheme_.hide_gammas();
    changed();
}

void LevelView::show_all_gammas() {
    scheme_.show_all_gammas();
    changed();
}

void LevelView::lower_layer() {
    scheme_.lower_layer();
    changed();
}

void LevelView::higher_layer() {
    scheme_.higher_layer();
    changed();
}

void LevelView::ask_font_size(FontKind kind) {
    int n = 0;
    if (!ask_number(this, font_dialog_title(kind), qs(kFontSizePrompt), scheme_.font_size(kind), n)) return;
    // Repaints only when the scheme reports that the size was set.
    if (scheme_.set_font_size(kind, n)) changed();
}

void LevelView::set_level_font_size() { ask_font_size(FontKind::Level); }
void LevelView::set_gamma_font_size() { ask_font_size(FontKind::Gamma); }
void LevelView::set_decay_font_size() { ask_font_size(FontKind::Decay); }

void LevelView::toggle_legend() {
    scheme_.toggle_legend();
    changed();
}

void LevelView::toggle_parent() {
    scheme_.toggle_parent();
    changed();
}

// Only stores the size and does not repaint.
void LevelView::save_view_size() { scheme_.save_view_size(); }

void LevelView::reset_columns() {
    scheme_.reset_columns();
    changed();
}

}  // namespace kestrova::levelscheme::qt

// ---------------------------------------------------------------------------
// Mouse: gating in the level mode, rearrangement in the band mode, column
// handles, and scrolling by hand. The work is done by gating.hpp,
// hit_test.hpp and band_drag.hpp; here events become their calls.

namespace kestrova::levelscheme::qt {

gfx::Point LevelView::document_point(const QPointF& p) const { return scheme_.to_document({p.x(), p.y()}); }

// After a band change, the scheme rebuilds its band layout before the repaint.
void LevelView::relayout_bands() {
    scheme_.bands_rearranged();
    viewport()->update();
}

void LevelView::set_hand_mode(bool on) {
    hand_mode_ = on;
    // Clearing the drag flag keeps a drag begun in one mode from finishing in the other.
    hand_dragging_ = false;
    if (on)
        viewport()->setCursor(Qt::OpenHandCursor);
    else
        viewport()->unsetCursor();
}

void LevelView::mousePressEvent(QMouseEvent* event) {
    // Only a left click with a data set laid out is handled here; everything else goes to the base
    // class.
    if (event->button() != Qt::LeftButton || !scheme_.layout().ds) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    SchemeLayout& L = scheme_.layout();
    const gfx::Point doc = document_point(event->position());
    if (!L.band_mode) {
        // The handle row first, then hand mode.
        if (const int h = handle_at(L, doc)) {
            handle_ = h;
            handle_x_ = event->position().x();
            viewport()->setCursor(Qt::SizeHorCursor);
            viewport()->update();
            return;
        }
        // Beside a handle the click does nothing: the Display stays.
        if (!hand_mode_ && in_handle_row(L, doc)) return;
    }
    if (hand_mode_) {
        hand_press_ = event->position().toPoint();
        hand_dragging_ = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (L.band_mode) {
        // With a title selected, a press on one of its edges starts an edge drag; a press anywhere
        // else deselects it and falls through to the band mover.
        if (title_selected_ >= 0) {
            title_edge_ = title_edge_at(L, title_selected_, doc);
            title_drag_x_ = doc.x;
            if (title_edge_ >= 0) return;
            title_selected_ = -1;
        }
        mover_.press(L, doc);
        if (mover_.dragging)
            viewport()->setCursor(Qt::SizeAllCursor);
        else
            viewport()->unsetCursor();
        viewport()->update();
        return;
    }
    Gating& G = scheme_.gating();
    // An exact comparison: Ctrl combined with Shift or another key counts as a plain click.
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    // A level hit gates on that level with Ctrl and toggles its highlight without. A gamma hit
    // toggles that gamma either way. An empty spot resets to normal only without Ctrl.
    if (const int level = hit_level(L, doc); level >= 0) {
        if (ctrl)
            G.level_gate(level);
        else
            G.toggle_level_highlight(level);
    } else if (const int g = hit_gamma(L, doc); g >= 0) {
        G.toggle_gamma(g);
    } else if (!ctrl) {
        G.set_normal();
    }
    // Called even when the click changed nothing.
    gated();
}

void LevelView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Acts only while the last gating operation was a gamma click, in the level mode and out of
    // hand mode; the presses of the double click have already gone through mousePressEvent.
    if (event->button() == Qt::LeftButton && !hand_mode_ && !scheme_.layout().band_mode &&
        scheme_.gating().op() == OpGammaClick) {
        scheme_.gating().keep_marked();
        gated();
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void LevelView::mouseMoveEvent(QMouseEvent* event) {
    const SchemeLayout& L = scheme_.layout();
    if (!L.ds) return;
    const gfx::Point doc = document_point(event->position());
    // With no button held, only the cursor shape and the status line change.
    if (event->buttons() == Qt::NoButton) {
        if (L.band_mode && title_selected_ >= 0 && title_edge_at(L, title_selected_, doc) >= 0)
            viewport()->setCursor(Qt::SizeHorCursor);
        else if (L.band_mode && mover_.selected >= 0 && mover_.rect.contains(doc))
            viewport()->setCursor(Qt::SizeAllCursor);
        else if (!hand_mode_ && handle_ == 0)
            viewport()->unsetCursor();
        // Over a gamma its values; elsewhere what the view says at rest.
        const int g = gamma_under(L, doc);
        send_status(g >= 0 ? QString::fromStdString(gamma_hover_text(*L.ds, g)) : resting_status());
        return;
    }
    // Leaving the window cancels a handle drag; otherwise the guide follows the pointer.
    if (handle_ && !viewport()->rect().contains(event->position().toPoint())) {
        handle_ = 0;  // out of the window: the handle move is cancelled
        viewport()->unsetCursor();
        viewport()->update();
    } else if (handle_) {
        handle_x_ = event->position().x();  // the guide follows the pointer
        viewport()->update();
    } else if (L.band_mode && mover_.dragging) {
        mover_.pointer = doc;  // the outline follows the pointer
        viewport()->update();
    } else if (L.band_mode && title_selected_ >= 0 && title_edge_ >= 0) {
        title_drag_x_ = doc.x;  // the title's new edge follows the pointer
        viewport()->update();
    }
}

void LevelView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The context menu opens on release rather than press, at the pointer's screen position.
        context_menu()->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || !scheme_.layout().ds) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    SchemeLayout& L = scheme_.layout();
    const gfx::Point doc = document_point(event->position());
    if (handle_) {
        // The handle lands at the document x of the release point, and bands_rearranged() redoes
        // the layout.
        move_handle(L, handle_, static_cast<int>(doc.x));
        handle_ = 0;
        viewport()->unsetCursor();
        scheme_.bands_rearranged();
        viewport()->update();
        return;
    }
    if (hand_mode_ && hand_dragging_) {
        hand_dragging_ = false;
        const QPoint r = event->position().toPoint();
        // The drag is converted into whole steps of the layout's units xU and yU, so the scheme
        // scrolls by current position plus steps times unit on each axis.
        const int sx = hand_scroll_steps(hand_press_.x(), r.x(), L.xU);
        const int sy = hand_scroll_steps(hand_press_.y(), r.y(), L.yU);
        scheme_.scroll_to(scheme_.scroll_x() + sx * L.xU, scheme_.scroll_y() + sy * L.yU);
        // A vertical hand scroll hides a shown legend or parent box, except in the GammaDecay
        // decay mode.
        if (sy != 0 && (scheme_.legend_shown() || scheme_.parent_shown()) && L.decay_mode != GammaDecay) {
            if (scheme_.legend_shown()) scheme_.toggle_legend();
            if (scheme_.parent_shown()) scheme_.toggle_parent();
        }
        // The scroll bars are synced after the scheme has moved; syncing_ stops the resulting
        // valueChanged calls from scrolling again.
        sync_scroll_bars();
        viewport()->setCursor(Qt::OpenHandCursor);
        viewport()->update();
        return;
    }
    // In the level mode, a left release has no further work.
    if (!L.band_mode) return;
    // A 1x1 image gives the band helpers a canvas outside a paint event; nothing drawn on it is
    // shown.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&probe);
    gfx::QtCanvas canvas(painter, false);
    if (title_selected_ >= 0 && title_edge_ >= 0) {
        drag_title_edge(L, title_selected_, title_edge_, static_cast<int>(doc.x), canvas);
        title_edge_ = -1;
        relayout_bands();
        return;
    }
    if (mover_.dragging) {
        int dx = 0;
        // The selected band is read before release(), which may change the mover's state.
        const int k = mover_.selected;
        switch (mover_.release(L, doc, dx)) {
        case BandMover::Release::AskSwap: {
            // A set ask_swap_ replaces the message box with its own answer.
            const bool swap = ask_swap_ ? ask_swap_()
                                        : QMessageBox::question(this, tr("Move Band"),
                                                                tr("Click \"YES\" to switch band position or "
                                                                   "\"NO\" to adjust band spacing"),
                                                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
            if (swap)
                switch_band_order(L, k, dx, canvas);
            else
                adjust_band_spacing(L, k, dx);
            // After either answer the drag ends and the bands are laid out again.
            mover_.cancel();
            viewport()->unsetCursor();
            relayout_bands();
            break;
        }
        case BandMover::Release::Spacing:
            adjust_band_spacing(L, k, dx);
            mover_.cancel();
            viewport()->unsetCursor();
            relayout_bands();
            break;
        // Any other outcome only repaints with the mover's updated state.
        default: viewport()->update(); break;
        }
        return;
    }
    // A click that did not leave a band selected tries to select a title box instead.
    if (mover_.selected < 0) {
        title_selected_ = hit_title_box(L, doc);
        viewport()->update();
    }
}

void LevelView::focusOutEvent(QFocusEvent* event) {
    // Losing focus drops a band drag and any title selection; a handle drag or a hand drag is not
    // reset here.
    mover_.cancel();
    viewport()->update();
    title_selected_ = title_edge_ = -1;
    QAbstractScrollArea::focusOutEvent(event);
}

void LevelView::energy_gate() {
    Gating& G = scheme_.gating();
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Set Energy Gate"));
    auto* grid = new QGridLayout(&dialog);
    std::array<QRadioButton*, 8> radios{};
    std::array<QLineEdit*, 16> fields{};
    // Stays 0 while no gate's button is checked, and that 0 is what reaches set_gate.
    int chosen = 0;
    grid->addWidget(new QLabel(tr("min"), &dialog), 0, 1);
    grid->addWidget(new QLabel(tr("max"), &dialog), 0, 2);
    grid->addWidget(new QLabel(tr("centre"), &dialog), 5, 1);
    grid->addWidget(new QLabel(tr("+/-"), &dialog), 5, 2);
    for (int g = 0; g < 8; ++g) {
        // Gates G1 to G4 take rows 1 to 4, row 5 holds the centre and +/- headings, and G5 to G8
        // take rows 6 to 9; for example, g = 4 gives row 6.
        const int row = g < 4 ? g + 1 : g + 2;
        radios[static_cast<std::size_t>(g)] = new QRadioButton(QStringLiteral("G%1").arg(g + 1), &dialog);
        grid->addWidget(radios[static_cast<std::size_t>(g)], row, 0);
        // chosen is captured by reference, which holds because exec() below is modal and returns
        // before this function does.
        connect(radios[static_cast<std::size_t>(g)], &QRadioButton::toggled, &dialog, [&chosen, g](bool on) {
            if (on) chosen = g + 1;
        });
        for (int f = 0; f < 2; ++f) {
            const GateTexts& t = G.gate_texts[static_cast<std::size_t>(g)];
            auto* edit = new QLineEdit(QString::fromStdString(f == 0 ? t.a : t.b), &dialog);
            fields[static_cast<std::size_t>(2 * g + f)] = edit;
            grid->addWidget(edit, row, f + 1);
            // Typing in a gate's field chooses that gate.
            QRadioButton* radio = radios[static_cast<std::size_t>(g)];
            connect(edit, &QLineEdit::textEdited, radio, [radio] { radio->setChecked(true); });
            connect(edit, &QLineEdit::selectionChanged, radio, [radio] { radio->setChecked(true); });
            edit->installEventFilter(new FocusChoosesGate(radio, edit));
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    grid->addWidget(buttons, 10, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return;  // Cancel: nothing changes
    // All eight gates' texts are stored, not just the chosen one; chosen is 1-based.
    std::array<GateTexts, 8> texts;
    for (std::size_t g = 0; g < 8; ++g)
        texts[g] = {fields[2 * g]->text().toStdString(), fields[2 * g + 1]->text().toStdString()};
    G.set_gate(chosen, texts);
    gated();
}

void LevelView::memory_operations() {
    // Only one instance exists: when the dialog is already open, it is brought to the front.
    if (memory_dialog_) {
        memory_dialog_->raise();
        memory_dialog_->activateWindow();
        return;
    }
    auto* d = new QDialog(this);
    memory_dialog_ = d;
    // Modeless and deleted when closed, so nothing here outlives it but the connections it owns.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(tr("Logical Operation"));
    d->setObjectName(QStringLiteral("Memory Operation"));
    auto* grid = new QGridLayout(d);
    auto* display = new QLineEdit(d);
    grid->addWidget(new QLabel(tr("Description"), d), 0, 0);
    grid->addWidget(display, 0, 1, 1, 5);
    grid->addWidget(new QLabel(tr("Memory ID"), d), 1, 0);
    grid->addWidget(new QLabel(tr("Description"), d), 1, 1);
    std::array<QLineEdit*, 4> memo{};
    std::array<QPushButton*, 4> ids{};
    for (int k = 0; k < 4; ++k) {
        ids[static_cast<std::size_t>(k)] = new QPushButton(QString(QChar('A' + k)), d);
        memo[static_cast<std::size_t>(k)] = new QLineEdit(d);
        grid->addWidget(ids[static_cast<std::size_t>(k)], k + 2, 0);
        grid->addWidget(memo[static_cast<std::size_t>(k)], k + 2, 1, 1, 5);
    }
    grid->addWidget(new QLabel(tr("< need to select Memory below >"), d), 6, 0, 1, 6);
    // Shared by the button lambdas: the name of an operation waiting for a memory button; it is
    // empty when none waits.
    auto pending = std::make_shared<QString>();
    auto fill = [this, display, memo] {
        const Gating& G = scheme_.gating();
        display->setText(QString::fromStdString(G.description(0)));
        for (int k = 0; k < 4; ++k)
            memo[static_cast<std::size_t>(k)]->setText(QString::fromStdString(G.description(k + 1)));
    };
    // Runs an operation: the typed descriptions first go into the slots.
    auto run = [this, d, display, memo, fill, pending](const QString& op, int ist) {
        d->unsetCursor();
        Gating& G = scheme_.gating();
        G.set_description(0, display->text().toStdString());
        for (int k = 0; k < 4; ++k) G.set_description(k + 1, memo[static_cast<std::size_t>(k)]->text().toStdString());
        if (op == "And")
            G.op_and(ist);
        else if (op == "Or")
            G.op_or(ist);
        else if (op == "Diff")
            G.op_xor(ist);
        else if (op == "Recall")
            G.recall(ist);
        else if (op == "Store")
            G.store(ist);
        else if (op == "Exch")
            G.exchange(ist);
        else if (op == "Reset")
            G.set_normal();
        else if (op == "Gate")
            energy_gate();
        else if (op == "Coin")
            coincidences();
        else if (op == "Undo")
            G.undo();
        // gated() also emits gating_changed, which refreshes the fields a second time through the
        // connection below.
        fill();
        pending->clear();
        gated();
    };
    int col = 0;
    for (const char* name : {"Store", "Recall", "And", "Or", "Diff", "Exch"}) {
        auto* b = new QPushButton(QString::fromLatin1(name), d);
        grid->addWidget(b, 7, col++);
        // The first step of a two-step operation: the name is remembered and the cursor signals
        // that a memory button A to D must be clicked.
        connect(b, &QPushButton::clicked, d, [d, pending, name] {
            *pending = QString::fromLatin1(name);  // waits for a memory
            d->setCursor(Qt::PointingHandCursor);
        });
    }
    col = 0;
    for (const char* name : {"Undo", "Reset", "Gate", "Coin"}) {
        auto* b = new QPushButton(QString::fromLatin1(name), d);
        grid->addWidget(b, 8, col++);
        // These operations run at once with memory 0.
        connect(b, &QPushButton::clicked, d, [run, name] { run(QString::fromLatin1(name), 0); });
    }
    for (int k = 0; k < 4; ++k)
        connect(ids[static_cast<std::size_t>(k)], &QPushButton::clicked, d, [run, pending, k] {
            // A memory button with no operation pending does nothing; k + 1 makes A memory 1 and D
            // memory 4.
            if (!pending->isEmpty()) run(*pending, k + 1);
        });
    auto* ok = new QPushButton(tr("OK"), d);
    grid->addWidget(ok, 8, 5);
    connect(ok, &QPushButton::clicked, d, &QDialog::close);
    fill();
    // Operations from the menus and the mouse show in the dialog too.
    connect(this, &LevelView::gating_changed, d, fill);
    d->show();
}

void LevelView::undo_gating() {
    scheme_.gating().undo();
    gated();
}

std::optional<int> LevelView::ask_memory(const QString& operation) {
    const QStringList memories{"A", "B", "C", "D"};
    bool ok = false;
    // The list is not editable, so an accepted choice is always one of the four and indexOf yields
    // 0 to 3, returned as 1 to 4.
    const QString m = QInputDialog::getItem(this, operation, tr("Storage memory:"), memories, 0, false, &ok);
    if (!ok) return std::nullopt;
    return static_cast<int>(memories.indexOf(m)) + 1;
}

void LevelView::store_display() {
    if (const auto ist = ask_memory(tr("Store"))) {
        scheme_.gating().store(*ist);
        gated();
    }
}

void LevelView::exchange_display() {
    if (const auto ist = ask_memory(tr("Exchange"))) {
        scheme_.gating().exchange(*ist);
        gated();
    }
}

void LevelView::or_display() {
    if (const auto ist = ask_memory(tr("Or"))) {
        scheme_.gating().op_or(*ist);
        gated();
    }
}

void LevelView::gated() {
    // Every gating change repaints and notifies, which keeps the memory dialog in step.
    viewport()->update();
    emit gating_changed();
}

void LevelView::coincidences() {
    Gating& G = scheme_.gating();
    // The preset decides which radio button starts checked; if it matches neither mode, neither is
    // checked.
    const auto preset = G.coincidence_preset();
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Coincidence"));
    auto* form = new QFormLayout(&dialog);
    auto* time = new QLineEdit(QString::fromStdString(G.time_text), &dialog);
    auto* unit = new QComboBox(&dialog);
    for (const auto u : kTimeUnits) unit->addItem(QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size())));
    unit->setCurrentIndex(G.time_unit);
    auto* and_button = new QRadioButton(tr("And"), &dialog);
    auto* or_button = new QRadioButton(tr("Or"), &dialog);
    and_button->setChecked(preset.mode == CoinAnd);
    or_button->setChecked(preset.mode == CoinOr);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(tr("Time"), time);
    form->addRow(tr("Unit"), unit);
    form->addRow(and_button, or_button);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return;  // Cancel: nothing changes
    // The typed time and unit are kept even when the text is not a number.
    G.time_text = time->text().toStdString();
    G.time_unit = unit->currentIndex();
    // strtod gives 0 for non-numeric text; otherwise, for example, "5" with a unit factor f gives
    // 5 times f.
    const double delT = std::strtod(G.time_text.c_str(), nullptr) * time_unit_factor(G.time_unit);
    // With neither button checked, the mode stays empty and calc_coincidence receives nullopt.
    std::optional<int> mode;
    if (and_button->isChecked())
        mode = CoinAnd;
    else if (or_button->isChecked())
        mode = CoinOr;
    G.calc_coincidence(delT, mode);
    gated();
}

}  // namespace kestrova::levelscheme::qt
