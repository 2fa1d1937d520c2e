#pragma once
// The table window: the header window (comment panes side by side, the
// title and the column headers) above the table, which paints a TableModel
// through the Qt surface with a TableLayout. Everything shown is computed
// by table/table_model.hpp and table/table_layout.hpp; this class turns
// events into their commands.
//
// It stands on its own: give it a data set and the marks of a level
// selection. Status-bar texts (header hints, the comment under a marker)
// and the commands that belong to whoever embeds it leave as signals.

#include <QAbstractScrollArea>
#include <QWidget>

#include <memory>

#include "common/settings.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/qt/dataset_view.hpp"
#include "ensdf/selection.hpp"
#include "table/table_layout.hpp"
#include "table/table_model.hpp"

class QMenu;
class QSplitter;

namespace kestrova::table::qt {

class TableView;

// The table itself: rows under the header.
class TableBody : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TableBody(TableView& view);
    void sync_scroll_bars();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TableView& view_;
    gfx::Rect highlight_{};
    bool highlighted_ = false;
};

// The title and the column headers, scrolled with the table.
class TableHeaderRow : public QWidget {
    Q_OBJECT
public:
    explicit TableHeaderRow(TableView& view);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TableView& view_;
    int dragging_ = -1;  // column whose right border is dragged
};

// One comment pane: an underlined title and its entries.
class CommentPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    CommentPane(TableView& view, std::string title);
    void set_entries(const std::vector<std::string>* entries);
    void scroll_to_entry(int entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    TableView& view_;
    std::string title_;
    const std::vector<std::string>* entries_ = nullptr;
    std::vector<int> tops_;
    int height_ = 0;
};

class TableView : public QWidget, public ensdf::qt::DataSetView {
    Q_OBJECT
public:
    // `data` may be null. The selection (null: everything) must outlive the
    // view or be replaced with set_selection first.
    TableView(const ensdf::Ensdf* data, const ensdf::LevelSelection* selection, bool restricting,
              QWidget* parent = nullptr);
    ~TableView() override;

    TableModel& model() { return *model_; }
    const TableModel& model() const { return *model_; }
    const TableLayout& layout() const { return layout_; }
    TableGeometry& geometry() { return geometry_; }
    const TableGeometry& geometry() const { return geometry_; }
    TableBody* body() const { return body_; }
    TableHeaderRow* header_row() const { return header_; }
    int scroll_x() const;
    int scroll_y() const;

    // The settings file the font size and column width commands write to
    // (null: they change only this view).
    void set_settings(const common::Settings* settings) { settings_ = settings; }
    void set_selection(const ensdf::LevelSelection* selection, bool restricting);
    // Another data set (null: none), shown as a new view shows it.
    void set_dataset(const ensdf::Ensdf* data, const ensdf::LevelSelection* selection, bool restricting);
    // Whether the view carries out a command number of the table commands
    // (modes, sort keys, panes, widths, font size, "Save &As..."), and
    // doing it.
    bool handles(int command) const override;
    void command(int command) override;
    bool installed(int command) const override;
    // For the mode and pane commands, whether they are on.
    std::optional<bool> checked(int command) const override;

    // The face of a data-set view: a new data set starts the table afresh;
    // a new selection keeps its mode, comment style, panes and widths.
    QWidget* widget() override { return this; }
    void UpdateDS(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection* selection,
                  bool handed) override;
    void UpdateBand(const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection* selection) override;
    void set_font_sizes(const common::ViewFontSizes& sizes) override;
    std::optional<ensdf::qt::PrintJob> print_job(const std::string& file_path) override;
    // Lays out again (at the next paint) after a change of rows, order,
    // widths or font.
    void relayout();
    // Lays out now when a change is pending (on `canvas`, or on a probe
    // image).
    void relayout_if_needed(gfx::Canvas& canvas);
    void layout_now();
    void repaint_all();

    // The "&Sorting" menu of the current mode.
    QMenu* sort_menu(QWidget* parent);
    QMenu* context_menu();

    bool pane_open(int pane) const;  // 0 general, 1 cross-references, 2 footnotes
    bool pane_available(int pane) const;

public slots:
    // Mode commands 137, 138, 177, 176, 175: the column dialog, then the
    // mode.
    void choose_mode(int mode);
    // Without the dialog.
    void set_mode(int mode, unsigned mask);
    void sort_by(int key);
    void switch_comment_style();
    void set_font_size();            // command 25
    void set_column_widths();        // command 24
    void fit_column_widths();        // command 233
    void reset();                    // command 170
    void toggle_general_comments();  // 231
    void toggle_footnotes();         // 230
    void toggle_xreferences();       // 232
    void save_as();                  // "Save &As..."
    // Header click on a column (sort or switch the comment style).
    void header_clicked(int col);
    // The mouse rests on a marker with this key (-1: none).
    void marker_hovered(int key);
    void marker_clicked(int key, int col);

signals:
    void status_message(const QString& text);
    void title_changed(const QString& title);
    // Context-menu entries the embedding frame carries out.
    void select_dataset_requested();
    void select_levels_requested();
    void select_bands_requested();
    void reset_selection_requested();

private:
    void rebuild_panes();
    void toggle_pane(int pane);

    std::unique_ptr<TableModel> model_;
    TableLayout layout_;
    TableGeometry geometry_;
    const common::Settings* settings_ = nullptr;
    QSplitter* panes_ = nullptr;
    CommentPane* pane_[3] = {nullptr, nullptr, nullptr};
    bool open_[3] = {true, true, true};
    bool closed_by_user_[3] = {false, false, false};
    TableHeaderRow* header_ = nullptr;
    TableBody* body_ = nullptr;
    bool dirty_ = true;
};

}  // namespace kestrova::table::qt
