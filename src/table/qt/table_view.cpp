/*
 * Shows an ENSDF data set as a table in a Qt widget and carries out the table's commands.
 * TableView owns the TableModel, TableGeometry and TableLayout; TableBody (the scrolling rows) and
 * TableHeaderRow (column titles and border drags) paint from them through a QtCanvas, and three
 * CommentPanes in a splitter above show the model's general comments, cross-references and
 * footnotes. A change calls relayout(), which only marks the layout dirty and schedules paints;
 * the next paint of body or header lays out once through relayout_if_needed and then draws.
 * Selection requests reach the frame as command ids through DataSetRequests.
 */
#include "table/qt/table_view.hpp"

#include "table/qt/table_commands.hpp"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include <array>

#include "common/command_ids.hpp"
#include "gfx/qt/qt_canvas.hpp"
#include "mtext/mtext.hpp"
#include "table/keys.hpp"
#include "table/table_printout.hpp"

namespace kestrova::table::qt {

using ensdf::qt::DataSetRequests;

namespace {

// QRect's right() and bottom() are inclusive, so 1 is added for the exclusive edge; e.g. a 10 by 5
// rect at 0,0 becomes 0,0 to 10,5.
gfx::Rect to_rect(const QRect& r) {
    return {static_cast<double>(r.left()), static_cast<double>(r.top()), static_cast<double>(r.right() + 1),
            static_cast<double>(r.bottom() + 1)};
}

// Marker key at a point of the body and its column.
int column_of_point(const TableLayout& layout, int x, int scroll_x) { return layout.column_at(x, scroll_x); }

}  // namespace

// ---------------------------------------------------------------------------
// Body.

TableBody::TableBody(TableView& view) : QAbstractScrollArea(&view), view_(view) {
    // Tracking delivers moves without a button pressed, which the marker highlight needs.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent fills the white background itself.
    viewport()->setAutoFillBackground(false);
}

void TableBody::sync_scroll_bars() {
    const TableLayout& l = view_.layout();
    // The range is the full layout size less the visible part, held at 0 when all fits;
    // horizontally 20 pixels of margin are added.
    verticalScrollBar()->setRange(0, std::max(0, l.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(view_.geometry().line_height());
    horizontalScrollBar()->setRange(0, std::max(0, l.table_width() + 20 - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

void TableBody::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    gfx::QtCanvas canvas(painter, false);
    const gfx::Rect region = to_rect(event->rect());
    canvas.set_clip(region);
    // Layout happens here, at paint time, so several relayout() calls in a row cost one layout.
    view_.relayout_if_needed(canvas);
    // layout() gives only a const reference and paint is not const, hence the const_cast.
    const_cast<TableLayout&>(view_.layout()).paint(canvas, view_.model(), region, view_.scroll_x(), view_.scroll_y());
    // The hovered marker is drawn by inverting its box over the painted rows.
    if (highlighted_) {
        canvas.set_invert(true);
        canvas.fill_rect(highlight_, gfx::kBlack);
        canvas.set_invert(false);
    }
}

void TableBody::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges depend on the viewport size.
    sync_scroll_bars();
}

void TableBody::scrollContentsBy(int, int dx_dy) {
    (void)dx_dy;
    // Scrolling repaints body and header instead of moving pixels; the highlight is dropped
    // because its box no longer matches the content.
    highlighted_ = false;
    viewport()->update();
    view_.header_row()->update();
}

void TableBody::mouseMoveEvent(QMouseEvent* event) {
    gfx::Rect box;
    const QPoint p = event->position().toPoint();
    // marker_at fills the marker's box and returns a negative key when the point hits no marker.
    const int key = view_.layout().marker_at({static_cast<double>(p.x()), static_cast<double>(p.y())}, &box);
    const bool was = highlighted_;
    highlighted_ = key >= 0;
    // Repaints only when the highlight appears, disappears or moves to another box.
    if (highlighted_ != was || (highlighted_ && !(box == highlight_))) {
        highlight_ = box;
        viewport()->update();
    }
    // Reported even for a negative key; marker_hovered ignores that.
    view_.marker_hovered(key);
}

void TableBody::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const int key = view_.layout().marker_at({static_cast<double>(p.x()), static_cast<double>(p.y())});
    // A click outside every marker does nothing.
    if (key < 0) return;
    highlighted_ = false;
    viewport()->update();
    // The column lets marker_clicked tell a cross-reference marker from a footnote marker.
    view_.marker_clicked(key, column_of_point(view_.layout(), p.x(), view_.scroll_x()));
}

void TableBody::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is built afresh on each request; deleteLater frees it once exec returns.
    QMenu* menu = view_.context_menu();
    menu->exec(event->globalPos());
    menu->deleteLater();
}

// ---------------------------------------------------------------------------
// Header row.

TableHeaderRow::TableHeaderRow(TableView& view) : QWidget(&view), view_(view) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TableHeaderRow::sizeHint() const {
    const int f = view_.geometry().font_size;
    // A title line of (f+2)*4/3 pixels plus 4, then the layout's header height but at least one
    // line, plus 4; e.g. font 13 with header height 30 gives 20+4+30+4 = 58.
    return {400, (f + 2) * 4 / 3 + 4 + std::max(view_.layout().header_height(), (f + 2) * 4 / 3) + 4};
}

void TableHeaderRow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(240, 240, 240));
    gfx::QtCanvas canvas(painter, false);
    view_.relayout_if_needed(canvas);
    // Drawn at y 0 and shifted by the body's horizontal scroll, so titles stay over their columns.
    const_cast<TableLayout&>(view_.layout()).paint_header(canvas, view_.model(), 0, view_.scroll_x());
}

void TableHeaderRow::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    // While a border is dragged, each move resizes that column at the content x (mouse x plus
    // scroll) and repaints; the full relayout waits for the release.
    if (dragging_ >= 0) {
        auto& layout = const_cast<TableLayout&>(view_.layout());
        layout.drag_border(static_cast<std::size_t>(dragging_), x + view_.scroll_x(), view_.model(), view_.geometry());
        view_.repaint_all();
        return;
    }
    // Over a border the cursor and status text offer a drag; elsewhere the column's hint shows in
    // the status bar.
    if (view_.layout().border_at(x, view_.scroll_x()) >= 0) {
        setCursor(Qt::SplitHCursor);
        emit view_.status_message(QStringLiteral("Hold down left mouse to move column bondary"));
        return;
    }
    unsetCursor();
    const int col = view_.layout().column_at(x, view_.scroll_x());
    if (col >= 0)
        emit view_.status_message(
            QString::fromStdString(std::string(view_.model().header_hint(static_cast<std::size_t>(col)))));
}

void TableHeaderRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int x = event->position().toPoint().x();
    const int border = view_.layout().border_at(x, view_.scroll_x());
    // A press on a border starts a drag; a press on a title acts on that column.
    if (border >= 0) {
        dragging_ = border;
        return;
    }
    const int col = view_.layout().column_at(x, view_.scroll_x());
    if (col >= 0) view_.header_clicked(col);
}

void TableHeaderRow::mouseReleaseEvent(QMouseEvent*) {
    if (dragging_ >= 0) {
        dragging_ = -1;
        // Ending a drag lays the table out again with the new widths.
        view_.relayout();
    }
}

// ---------------------------------------------------------------------------
// Comment panes.

CommentPane::CommentPane(TableView& view, std::string title)
    : QAbstractScrollArea(&view), view_(view), title_(std::move(title)) {
    // Minimum sizes keep the splitter from squeezing a pane to nothing.
    setMinimumWidth(50);
    setMinimumHeight(60);
}

void CommentPane::set_entries(const std::vector<std::string>* entries) {
    // Only the pointer is kept; the list belongs to the model, and rebuild_panes hands over a
    // fresh pointer whenever the model changes.
    entries_ = entries;
    // Clearing the entry tops makes the next paint measure again.
    tops_.clear();
    viewport()->update();
}

// Width changes rewrap the entries, so the next paint remeasures them and resets the scroll range.
void CommentPane::relayout() { tops_.clear(); }

void CommentPane::scroll_to_entry(int entry) {
    // Entry tops are known only after a measuring paint; before that, or for an unknown entry, the
    // request is ignored.
    if (entry >= 0 && static_cast<std::size_t>(entry) < tops_.size())
        verticalScrollBar()->setValue(tops_[static_cast<std::size_t>(entry)]);
}

void CommentPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void CommentPane::scrollContentsBy(int, int) { viewport()->update(); }

void CommentPane::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    gfx::QtCanvas canvas(painter, false);
    const int f = view_.geometry().font_size;
    // Line height is a third more than the font size, e.g. 13 gives 17.
    const int h = f * 4 / 3;
    const int width = std::max(60, viewport()->width() - 10);
    const int scroll = verticalScrollBar()->value();
    mtext::LayoutParams p;
    p.size = f;
    p.width = width;
    p.indent = 0;
    // With no tops recorded, this paint records each entry's top and the total height.
    const bool measure = tops_.empty();
    // The first entry starts one line and 4 pixels below the top, under the title.
    int y = h + 4;
    mtext::draw_markup_line(canvas, title_, 5, h - scroll, f);
    if (entries_)
        for (std::size_t i = 0; i < entries_->size(); ++i) {
            mtext::MText t((*entries_)[i]);
            t.layout(canvas, p);
            // The stored top is y - h - 4, so the first entry scrolls to 0, the pane's top.
            if (measure) tops_.push_back(y - h - 4);
            // Only entries overlapping the visible part are drawn; all are laid out, since their
            // heights set the following positions.
            if (y - scroll + t.height() >= 0 && y - scroll - h < viewport()->height())
                t.draw(canvas, 5, y - scroll + 2 * h / 3);
            // Entries are separated by a third of a line.
            y += t.height() + h / 3;
        }
    if (measure) {
        height_ = y;
        // The scroll range follows from the measured height.
        verticalScrollBar()->setRange(0, std::max(0, height_ - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
    }
}

// ---------------------------------------------------------------------------
// The view.

TableView::TableView(const ensdf::Ensdf* data, const ensdf::LevelSelection* selection, bool restricting,
                     QWidget* parent)
    : QWidget(parent), model_(std::make_unique<TableModel>(data, selection, restricting)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    panes_ = new QSplitter(Qt::Horizontal, this);
    panes_->setChildrenCollapsible(false);
    // The index of each pane (0 general comments, 1 cross-references, 2 footnotes) is the one
    // every pane method uses.
    pane_[0] = new CommentPane(*this, "{UGeneral Comments}");
    pane_[1] = new CommentPane(*this, "{UXreferences}");
    pane_[2] = new CommentPane(*this, "{UFootnotes}");
    for (auto* p : pane_) panes_->addWidget(p);
    header_ = new TableHeaderRow(*this);
    body_ = new TableBody(*this);
    // Panes and body share the height 1 to 4; the header keeps its fixed height.
    box->addWidget(panes_, 1);
    box->addWidget(header_, 0);
    box->addWidget(body_, 4);
    // Panes get their entries and visibility before the first paint; dirty_ makes that paint lay
    // out.
    rebuild_panes();
    dirty_ = true;
    // What the frame hears of this view.
    DataSetRequests& r = requests();
    connect(this, &TableView::status_message, &r, &DataSetRequests::status_text);
    connect(this, &TableView::title_changed, &r, &DataSetRequests::title_changed);
    const std::pair<void (TableView::*)(), int> asks[] = {{&TableView::select_dataset_requested, cmd::SelectDataSet},
                                                          {&TableView::select_levels_requested, cmd::SelectLevels},
                                                          {&TableView::select_bands_requested, cmd::SelectBands},
                                                          {&TableView::reset_selection_requested, cmd::ResetSelection}};
    // Each request signal becomes command_requested with its id, so the frame carries out
    // selection commands itself; the id is copied into the lambda.
    for (const auto& [signal, id] : asks) connect(this, signal, &r, [&r, id = id] { emit r.command_requested(id); });
}

TableView::~TableView() = default;

void TableView::UpdateDS(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter,
                         const ensdf::LevelSelection* selection, bool) {
    // Restricting whenever the filter is anything but the complete data set; the whole model is
    // replaced.
    set_dataset(data, selection, filter.Flag != ensdf::FilterKind::CompleteDS);
}

void TableView::UpdateBand(const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection* selection) {
    // Keeps the model and changes only its selection.
    set_selection(selection, filter.Flag != ensdf::FilterKind::CompleteDS);
}

void TableView::set_font_sizes(const common::ViewFontSizes& sizes) {
    // Only a size the geometry accepts resets the geometry and lays out again.
    if (geometry_.set_font_size(sizes.table)) reset();
}

std::optional<ensdf::qt::PrintJob> TableView::print_job(const std::string& file_path) {
    if (!model_->has_data()) return std::nullopt;
    // The panes print as the view shows them.
    std::array<bool, 4> shown{};
    shown[print::GeneralComments] = pane_open(0);
    shown[print::CrossReferences] = pane_open(1);
    shown[print::Footnotes] = pane_open(2);
    ensdf::qt::PrintJob job;
    job.content = std::make_unique<TablePrintContent>(*model_, geometry_, file_path, shown);
    job.kind = print::PrintKind::TableView;
    job.title = model_->title();
    return job;
}

// Both offsets are the body's scroll bar values; the header uses the same horizontal one.
int TableView::scroll_x() const { return body_->horizontalScrollBar()->value(); }
int TableView::scroll_y() const { return body_->verticalScrollBar()->value(); }

void TableView::relayout_if_needed(gfx::Canvas& canvas) {
    if (!dirty_) return;
    dirty_ = false;
    layout_.layout(canvas, *model_, geometry_);
    body_->sync_scroll_bars();
    // The header's sizeHint depends on the layout's header height, so its geometry is refreshed
    // after each layout.
    header_->updateGeometry();
}

void TableView::relayout() {
    dirty_ = true;
    repaint_all();
}

void TableView::layout_now() {
    // Lays out without a paint by drawing into a 1 by 1 image, so measuring uses a real painter.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    gfx::QtCanvas canvas(painter, false);
    relayout_if_needed(canvas);
}

void TableView::repaint_all() {
    body_->viewport()->update();
    header_->update();
}

void TableView::set_selection(const ensdf::LevelSelection* selection, bool restricting) {
    model_->set_selection(selection, restricting);
    rebuild_panes();
    relayout();
}

void TableView::set_dataset(const ensdf::Ensdf* data, const ensdf::LevelSelection* selection, bool restricting) {
    // A new data set brings back fitted widths and reopens panes the user had closed.
    model_ = std::make_unique<TableModel>(data, selection, restricting);
    geometry_.fitted = true;
    for (bool& c : closed_by_user_) c = false;
    rebuild_panes();
    relayout();
}

// The commands are looked up in the shared registry; enabled also answers whether this view
// handles the id.
bool TableView::handles(int id) const { return table_commands().enabled(id, *this); }

void TableView::command(int id) { table_commands().run(id, *this); }

bool TableView::installed(int id) const { return table_commands().contains(id); }

std::optional<bool> TableView::checked(int id) const { return table_commands().checked(id, *this); }

void TableView::rebuild_panes() {
    const std::vector<std::string>* lists[3] = {&model_->general_comments(), &model_->xreferences(),
                                                &model_->footnotes()};
    // A pane is open while it has entries and the user has not closed it.
    for (int i = 0; i < 3; ++i) {
        pane_[i]->set_entries(lists[i]);
        // A pane is open while it has entries and the user has not closed it.
        open_[i] = pane_available(i) && !closed_by_user_[i];
        pane_[i]->setVisible(open_[i]);
    }
    // The splitter is hidden when no pane is open.
    panes_->setVisible(open_[0] || open_[1] || open_[2]);
    // Open panes share the width equally.
    QList<int> sizes;
    // Equal weights of 1000 give open panes equal widths; closed ones get 0.
    for (int i = 0; i < 3; ++i) sizes << (open_[i] ? 1000 : 0);
    panes_->setSizes(sizes);
    // The title is sent again since a mode or selection change can change it.
    emit title_changed(QString::fromLatin1(model_->title().c_str()));
}

bool TableView::pane_available(int pane) const {
    switch (pane) {
    case 0: return !model_->general_comments().empty();
    // Cross-references show only in level mode.
    case 1: return model_->mode() == Mode::Level && !model_->xreferences().empty();
    case 2: return !model_->footnotes().empty();
    }
    return false;
}

bool TableView::pane_open(int pane) const { return pane >= 0 && pane < 3 && open_[pane]; }

void TableView::toggle_pane(int pane) {
    if (!pane_available(pane)) return;
    // Records what comes next: closing an open pane marks it closed by the user, opening a closed
    // one clears the mark.
    closed_by_user_[pane] = open_[pane];
    rebuild_panes();
}

void TableView::toggle_general_comments() { toggle_pane(0); }
void TableView::toggle_xreferences() { toggle_pane(1); }
void TableView::toggle_footnotes() { toggle_pane(2); }

void TableView::set_mode(int mode, unsigned mask) {
    // Out-of-range modes are ignored.
    if (mode < 0 || mode >= kModeCount) return;
    model_->select(static_cast<Mode>(mode), mask);
    geometry_.fitted = true;
    rebuild_panes();  // the panes the user closed stay closed
    relayout();
}

void TableView::choose_mode(int mode) {
    // A mode the data set cannot fill is ignored.
    if (mode < 0 || mode >= kModeCount || !model_->mode_available(static_cast<Mode>(mode))) return;
    const Mode m = static_cast<Mode>(mode);
    // Bits of the columns that hold data in this mode.
    const std::uint32_t available = model_->CheckEmptyFields(m);
    // The same mode proposes its current column choice; a new mode proposes every available
    // column.
    const std::uint32_t proposal = m == model_->mode() ? model_->selected() : available;
    QDialog dialog(this);
    dialog.setWindowTitle(
        QString::fromLatin1(mode_info(m).dialog_caption.data(), static_cast<int>(mode_info(m).dialog_caption.size())));
    auto* grid = new QGridLayout;
    std::vector<std::pair<QCheckBox*, std::uint32_t>> boxes;
    std::uint32_t selected = proposal;
    int i = 0;
    for (const ColumnCheckBox& cb : column_check_boxes(m)) {
        auto* box = new QCheckBox(QString::fromLatin1(cb.text.data(), static_cast<int>(cb.text.size())));
        // Check boxes fill a grid two to a row.
        grid->addWidget(box, i / 2, i % 2);
        ++i;
        boxes.emplace_back(box, cb.bit);
    }
    // Boxes without data show partly checked and disabled; the others follow selected. Their
    // signals are blocked while states are set.
    auto show = [&] {
        for (auto& [box, bit] : boxes) {
            const QSignalBlocker block(box);
            if (!(available & bit)) {
                box->setTristate(true);
                box->setCheckState(Qt::PartiallyChecked);
                box->setEnabled(false);
            } else {
                box->setCheckState((selected & bit) ? Qt::Checked : Qt::Unchecked);
            }
        }
    };
    show();
    for (auto& [box, bit] : boxes) {
        const std::uint32_t b = bit;
        connect(box, &QCheckBox::clicked, &dialog, [&, b] {
            // The new bit set comes from toggle_column_bit, and every box is refreshed from it.
            // The lambdas capture locals by reference, which holds because the dialog runs and
            // ends within this call.
            selected = toggle_column_bit(m, selected, available, b);
            show();
        });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* reset_button = buttons->addButton(QStringLiteral("Reset"), QDialogButtonBox::ResetRole);
    // Reset returns to the proposal the dialog opened with.
    connect(reset_button, &QPushButton::clicked, &dialog, [&] {
        selected = proposal;
        show();
    });
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* v = new QVBoxLayout(&dialog);
    v->addLayout(grid);
    v->addWidget(buttons);
    // Cancel leaves mode and columns as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    set_mode(mode, selected);
}

void TableView::sort_by(int key) {
    model_->sort(key);
    relayout();
}

void TableView::switch_comment_style() {
    model_->CmCommSwitchMode();
    relayout();
}

void TableView::header_clicked(int col) {
    const auto& columns = model_->columns();
    if (col < 0 || static_cast<std::size_t>(col) >= columns.size()) return;
    const Column& c = columns[static_cast<std::size_t>(col)];
    // A click on the comment column switches the comment style instead of sorting.
    if (c.kind == ColumnKind::Comments) {
        switch_comment_style();
        return;
    }
    // A column with sort key 2 sorts only in gamma mode; keys of 0 or less do not sort.
    if (c.sort_key == 2 && model_->mode() != Mode::Gamma) return;
    if (c.sort_key > 0) sort_by(c.sort_key);
}

void TableView::marker_hovered(int key) {
    // A negative key means no marker and leaves the status text alone.
    if (key < 0) return;
    emit status_message(QString::fromLatin1(model_->link_text(key).c_str()));
}

void TableView::marker_clicked(int key, int col) {
    // The hover text is cleared on any click.
    emit status_message(QString());
    const Link* l = model_->link(key);
    if (!l) return;
    const bool xref_column = col >= 0 && static_cast<std::size_t>(col) < model_->columns().size() &&
                             model_->columns()[static_cast<std::size_t>(col)].kind == ColumnKind::Xref;
    // A cross-reference marker scrolls the cross-reference pane to its entry; a comment link
    // scrolls the footnotes to the entry footnote_entry gives. Nothing happens when that pane is
    // closed.
    if (xref_column) {
        if (open_[1]) pane_[1]->scroll_to_entry(l->index);
    } else if (open_[2] && l->group == Link::Comment) {
        pane_[2]->scroll_to_entry(model_->footnote_entry(l->index));
    }
}

void TableView::set_font_size() {
    bool ok = false;
    // The dialog accepts -1000 to 1000; set_font_size decides what is taken.
    const int size =
        QInputDialog::getInt(this, QStringLiteral("Table Fontsize"), QStringLiteral("Enter the new size [1 to 28]:"),
                             geometry_.font_size, -1000, 1000, 1, &ok);
    if (!ok || !geometry_.set_font_size(size)) return;
    // Written only when the view has settings; the write's result is ignored.
    if (settings_) (void)write_font_size(*settings_, geometry_);
    relayout();
}

void TableView::set_column_widths() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Set column width"));
    auto* form = new QFormLayout(&dialog);
    auto* w = new QSpinBox;
    // The spin boxes take any number; set_widths decides what is kept.
    w->setRange(-100000, 100000);
    w->setValue(geometry_.column_width);
    auto* c = new QSpinBox;
    c->setRange(-100000, 100000);
    c->setValue(geometry_.comment_width);
    form->addRow(QStringLiteral("default:"), w);
    form->addRow(QStringLiteral("comment:"), c);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return;
    geometry_.set_widths(w->value(), c->value());
    if (settings_) (void)write_column_widths(*settings_, geometry_);
    relayout();
}

void TableView::fit_column_widths() {
    // Drops user widths for widths fitted to the content at the next layout.
    geometry_.fitted = true;
    relayout();
}

void TableView::reset() {
    geometry_.reset();
    relayout();
}

void TableView::save_as() {
    // A chooser set on the view replaces the Qt file dialog.
    const QString name = save_chooser_ ? QString::fromStdString(save_chooser_("Save As", "", {"Text Files (*.TXT)"}))
                                       : QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), QString(),
                                                                      QStringLiteral("Text Files (*.TXT)"));
    // An empty name means the user cancelled.
    if (name.isEmpty()) return;
    std::string error;
    // A failed write reports the error text in a message box.
    if (!save_text(name.toStdString(), model_->export_text(), error))
        QMessageBox::critical(this, QStringLiteral("TTableView::CmFileSaveAs()"), QString::fromStdString(error));
}

QMenu* TableView::sort_menu(QWidget* parent) {
    auto* menu = new QMenu(QStringLiteral("&Sorting"), parent);
    // Without data the submenu stays, but disabled and empty.
    if (!model_->has_data()) {
        menu->setEnabled(false);
        return menu;
    }
    for (const MenuItem& item : model_->sort_menu()) {
        const int key = item.key;
        // One action per item the current mode offers for sorting.
        menu->addAction(QString::fromStdString(item.label), this, [this, key] { sort_by(key); });
    }
    return menu;
}

QMenu* TableView::context_menu() {
    auto* menu = new QMenu(this);
    // Every mode is listed, the current one checked and those the data set cannot fill disabled.
    for (int m = 0; m < kModeCount; ++m) {
        const ModeInfo& info = mode_info(static_cast<Mode>(m));
        QAction* a =
            menu->addAction(QString::fromLatin1(info.command_text.data(), static_cast<int>(info.command_text.size())),
                            this, [this, m] { choose_mode(m); });
        a->setCheckable(true);
        a->setChecked(model_->mode() == static_cast<Mode>(m));
        a->setEnabled(model_->mode_available(static_cast<Mode>(m)));
    }
    menu->addSeparator();
    // The submenu's parent is this menu, so deleteLater on the menu frees both.
    menu->addMenu(sort_menu(menu));
    menu->addSeparator();
    const char* pane_names[3] = {"&General Comments", "&Xreferences", "&Footnotes"};
    for (int p = 0; p < 3; ++p) {
        QAction* a = menu->addAction(QString::fromLatin1(pane_names[p]), this, [this, p] { toggle_pane(p); });
        a->setCheckable(true);
        a->setChecked(open_[p]);
        a->setEnabled(pane_available(p));
    }
    menu->addAction(QStringLiteral("Column &width mode"), this, &TableView::fit_column_widths)
        ->setEnabled(table_commands().enabled(cmd::ColumnWidthMode, *this));
    menu->addAction(QStringLiteral("Set table &column width..."), this, &TableView::set_column_widths);
    menu->addAction(QStringLiteral("Set &table fontsize..."), this, &TableView::set_font_size);
    menu->addSeparator();
    // These signals go to the frame, which runs the selection commands.
    menu->addAction(QStringLiteral("Select &data set..."), this, &TableView::select_dataset_requested);
    menu->addAction(QStringLiteral("Select &levels..."), this, &TableView::select_levels_requested);
    menu->addAction(QStringLiteral("Select &bands..."), this, &TableView::select_bands_requested);
    // Only a narrowed table can be reset to the whole data set.
    menu->addAction(QStringLiteral("&Reset selection"), this, &TableView::reset_selection_requested)
        ->setEnabled(model_->restricting());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Save &As..."), this, &TableView::save_as);
    return menu;
}

}  // namespace kestrova::table::qt
