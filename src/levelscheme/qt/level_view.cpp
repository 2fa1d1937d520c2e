#include "levelscheme/qt/level_view.hpp"

#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "gfx/qt/qt_canvas.hpp"

namespace kestrova::levelscheme::qt {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A number typed into one of the view's dialogs, read as atoi reads it.
bool ask_number(QWidget* parent, std::string_view title, const QString& prompt, int current, int& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, qs(title), prompt, QLineEdit::Normal,
                                               QString::number(current), &ok);
    if (!ok) return false;
    value = common::parse_int(text.toStdString());
    return true;
}

constexpr int kScrollStep = 20;

}  // namespace

LevelView::LevelView(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const common::Settings* settings,
                     QWidget* parent, DiagnosticSink* sink)
    : QAbstractScrollArea(parent), scheme_(data, filter, settings, sink) {
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
}

QSize LevelView::sizeHint() const {
    return QSize(scheme_.settings().view_width, scheme_.settings().view_height);
}

void LevelView::set_dataset(ensdf::Ensdf* data) {
    scheme_.set_dataset(data);
    sync_scroll_bars();
    changed();
}

void LevelView::set_filter(const ensdf::SelectLevelFilter& filter) {
    scheme_.set_filter(filter);
    changed();
}

void LevelView::set_font_sizes(int level, int gamma, int decay) {
    FontSizes& f = scheme_.layout().fonts;
    f.level = level;
    f.gamma = gamma;
    f.decay = decay;
    changed();
}

void LevelView::changed() {
    emit title_changed(QString::fromStdString(scheme_.title()));
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Painting and scrolling.

void LevelView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect r = event->rect();
    painter.fillRect(r, Qt::white);
    gfx::QtCanvas canvas(painter, false);
    scheme_.set_client_size(viewport()->width(), viewport()->height());
    if (scheme_.prepare(canvas)) {
        // A new layout: the scroll bars follow, and the whole window is
        // drawn again; this region is drawn with the new layout now.
        sync_scroll_bars();
        viewport()->update();
    }
    const gfx::Rect region{static_cast<double>(r.left()), static_cast<double>(r.top()),
                           static_cast<double>(r.right() + 1), static_cast<double>(r.bottom() + 1)};
    canvas.set_clip(region);
    scheme_.paint(canvas, region);
}

void LevelView::sync_scroll_bars() {
    syncing_ = true;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, scheme_.scroll_range_x());
    h->setPageStep(viewport()->width());
    h->setValue(scheme_.scroll_x());
    v->setRange(0, scheme_.scroll_range_y());
    v->setPageStep(viewport()->height());
    v->setValue(scheme_.scroll_y());
    syncing_ = false;
}

void LevelView::scrollContentsBy(int dx, int dy) {
    if (syncing_) return;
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
    scheme_.set_client_size(viewport()->width(), viewport()->height());
    viewport()->update();
}

void LevelView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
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
            case Qt::Key_Equal: increase_scale(); return;
            case Qt::Key_Minus: decrease_scale(); return;
            case Qt::Key_0: auto_scale(); return;
            default: break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LevelView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        context_menu()->popup(event->globalPosition().toPoint());
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

QMenu* LevelView::context_menu() {
    if (menu_) return menu_;
    menu_ = new QMenu(this);
    menu_->addAction(tr("&Undo"), this, &LevelView::undo_requested);
    menu_->addAction(tr("Select &DataSet ..."), this, &LevelView::select_dataset_requested);
    menu_->addAction(tr(" &Reset selection to all levels"), this, &LevelView::reset_selection_requested);
    menu_->addAction(tr(" Select &Levels ..."), this, &LevelView::select_levels_requested);
    menu_->addAction(tr(" Select &Band(s)..."), this, &LevelView::select_bands_requested);
    menu_->addAction(tr("&Set Scale..."), this, &LevelView::set_scale);
    menu_->addAction(tr("Set &Layer..."), this, &LevelView::set_layer);
    QMenu* fonts = menu_->addMenu(tr("Set &font size"));
    fonts->addAction(tr("Set &level fontsize..."), this, &LevelView::set_level_font_size);
    fonts->addAction(tr("Set &gamma fontsize..."), this, &LevelView::set_gamma_font_size);
    fonts->addAction(tr("Set &decay fontsize..."), this, &LevelView::set_decay_font_size);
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
    if (!ask_number(this, kScaleTitle, qs(kScalePrompt), scheme_.scale_entry(), n)) return;
    scheme_.set_scale_entry(n);
    changed();
}

void LevelView::set_layer() {
    int n = 0;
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

void LevelView::save_view_size() { scheme_.save_view_size(); }

void LevelView::reset_columns() {
    scheme_.reset_columns();
    changed();
}

}  // namespace kestrova::levelscheme::qt
