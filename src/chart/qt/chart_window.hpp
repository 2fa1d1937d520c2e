#pragma once
// The chart window: a scroll area, scrolled in whole boxes, whose viewport
// paints a ChartView through the Qt surface. Everything it shows is
// computed by chart/chart_view.hpp; this class turns events into its
// commands and dialogs.
//
// A click on a nuclide lists its lines (a small list window and the
// `nuclide_listed` signal, for the status bar); a double click asks, by
// `open_nuclide_requested`, for its data in a level drawing, table or band
// plot, which whoever embeds the window carries out. Clicks on the legend
// edit the colours and the bins, on the title the title.

#include <QAbstractScrollArea>
#include <QListWidget>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "chart/chart.hpp"
#include "chart/chart_view.hpp"
#include "chart/qt/small_chart.hpp"
#include "common/diagnostics.hpp"

class QMenu;

namespace kestrova::chart::qt {

// How a double-clicked nuclide is to be opened.
enum class OpenKind { Draw, Table, Plot };

class ChartWindow : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr, DiagnosticSink* sink = nullptr);
    ~ChartWindow() override;

    // Opens a chart file with its databases in `db_dir` (empty: the file's
    // own directory). False when the file cannot be read.
    bool open(const std::string& path, const std::string& db_dir = {});
    // Takes a chart already read.
    void set_chart(std::unique_ptr<Chart> chart);

    Chart& chart() { return *chart_; }
    const Chart& chart() const { return *chart_; }
    ChartView& view() { return *view_; }
    const ChartView& view() const { return *view_; }

    // While a build runs the chart may not be saved (it would be half built).
    void set_building(bool on);
    bool building() const { return building_; }
    bool can_save() const { return !building_; }

    // The lines list of the last click (null when none is open).
    QListWidget* list_window() const { return list_; }
    SmallChart* navigation() const { return navigation_; }

    // Where dialogs come from: tests replace them. Each returns false on
    // Cancel. The colour chooser gets the entry's colour and sets the choice.
    std::function<bool(Rgb&)> choose_colour;
    std::function<bool(const QString& title, const QString& prompt, QString& text)> ask_text;
    std::function<bool()> colour_scheme_dialog;

    QSize sizeHint() const override;
    QMenu* context_menu();

    // After the view's scroll position or geometry changed elsewhere (the
    // navigation window): scroll bars, picture and navigation again.
    void sync_from_view();

    // The point of the viewport where the box of (A, Z) is, if it shows.
    QPoint box_centre(int a, int z) const;

signals:
    void nuclide_listed(int a, int z, const QString& text);
    void open_nuclide_requested(int a, int z, kestrova::chart::qt::OpenKind kind, const QString& special);
    void chart_changed();

public slots:
    void zoom_in();
    void zoom_out();
    void set_scale();
    void select_colour_scheme();
    void select_field();
    void toggle_decay_chain();
    void toggle_hide_data();
    void toggle_navigation();
    void show_navigation();
    void set_id_font_size();
    void set_title_font_size();
    void set_data_font_size();
    void set_legend_title_font_size();
    void set_legend_font_size();
    // The colouring quantity's values, bins and legend again; repaints.
    void recolour();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void geometry_changed();
    void sync_scroll_bars();
    void click(QPoint at);
    void list_nuclide(const ChartNuclide& n, QPoint at);
    void edit_legend_colour(int i);
    void edit_bin_value(int i);
    void edit_title();
    bool font_prompt(const char* caption, const char* prompt, int current, int& value);
    void repaint_all();

    DiagnosticSink* sink_;
    NullSink null_sink_;
    std::unique_ptr<Chart> chart_;
    std::unique_ptr<ChartView> view_;
    bool building_ = false;
    bool pressed_ = false;
    bool syncing_ = false;
    QPointer<QListWidget> list_;
    QPointer<SmallChart> navigation_;
};

}  // namespace kestrova::chart::qt
