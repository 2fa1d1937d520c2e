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
//
// "&Build chart" runs in this thread and lets events run after every mass
// chain, so Cancel, menus and repaints work meanwhile. The window may be
// deleted during those events: the build then holds the chart itself, stops
// at the next chain and touches nothing of the window again.

#include <QAbstractScrollArea>
#include <QListWidget>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart.hpp"
#include "chart/chart_build.hpp"
#include "chart/chart_view.hpp"
#include "chart/qt/small_chart.hpp"
#include "common/diagnostics.hpp"

class QMenu;

namespace kestrova::chart::qt {

// The question asked when the first nuclide without an ENSDF file is met
// (Yes skips every such nuclide, No ends the build).
std::string MissingNuclidesText(const ChartNuclide& n, const std::string& path);

// How a double-clicked nuclide is to be opened.
enum class OpenKind { Draw, Table, Plot };

class ChartWindow : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr, DiagnosticSink* sink = nullptr);
    ~ChartWindow() override;

    // Opens a chart file with its databases in `db_dir` (empty: the file's
    // own directory, then the folders of set_database_folders). False when
    // the file cannot be read.
    bool open(const std::string& path, const std::string& db_dir = {});
    // Where chart databases are looked for after the chart's own folder: the
    // application directory, then the installed charts folder.
    void set_database_folders(std::vector<std::string> folders) { database_folders_ = std::move(folders); }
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
    // Changed since it was opened or saved: built, or its title, colours,
    // bins, field, font sizes or the places of legend and title edited
    // (zoom and scroll do not count).
    bool modified() const { return modified_; }
    void set_modified(bool on) { modified_ = on; }

    // Where a build reads its nuclides' data: the store root (the directory
    // of "catalog.log").
    void set_store_root(std::string root) { store_root_ = std::move(root); }
    const std::string& store_root() const { return store_root_; }
    // Cancel was asked for and the build has not yet stopped.
    bool cancel_pending() const { return cancel_; }
    // What the last build of this window came to.
    const BuildResult& last_build() const { return last_build_; }
    // The first and last mass chain a build of the chart goes through.
    std::pair<int, int> build_range() const;

    // The lines list of the last click (null when none is open).
    QListWidget* list_window() const { return list_; }
    SmallChart* navigation() const { return navigation_; }

    // Where dialogs come from: tests replace them. Each returns false on
    // Cancel. The colour chooser gets the entry's colour and sets the choice.
    std::function<bool(Rgb&)> choose_colour;
    std::function<bool(const QString& title, const QString& prompt, QString& text)> ask_text;
    std::function<bool()> colour_scheme_dialog;
    // The questions of a build: nuclides without a file (asked once), and a
    // data set or band that cannot be selected (true goes on).
    std::function<MissingChoice(const ChartNuclide& n, const std::string& path)> ask_missing;
    std::function<bool(const std::string& text)> ask_continue;

    // The host's "Chart" menu, which the right button shows at the cursor
    // when it is set and gives one; otherwise the window's own menu of its
    // commands (a window shown on its own has no host).
    std::function<QMenu*()> host_menu;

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
    // A build is about to begin: the last moment to set the store root.
    void about_to_build();
    // A build began over mass chains `first`..`last`.
    void build_started(int first, int last);
    // "Processing %d%s": nuclide of mass `a` is being built.
    void build_status(int a, const QString& text);
    // Mass chain `a` is built.
    void chain_built(int a);
    // The build ended (done, cancelled or aborted); the chart shows it.
    void build_finished();

public slots:
    void build();
    void cancel_build();
    void zoom_in();
    void zoom_out();
    void set_scale();
    void select_colour_scheme();
    void select_field();
    void toggle_decay_chain();
    void toggle_hide_data();
    void toggle_navigation();
    // A line of a nuclide's list chosen: the quantity it names ("LogT=...")
    // colours the chart (the same one again only after a question).
    void colour_by_line(const QString& line);
    void show_navigation();
    // The chart's own tool windows (navigation, the nuclide's lines) show
    // while the chart is the active view and step back while another is;
    // what was open comes back.
    void set_tool_windows_shown(bool shown);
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
    // The chart was edited: repainted, marked modified, chart_changed.
    void edited();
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
    // Shared with a running build, which keeps it alive should the window go.
    std::shared_ptr<Chart> chart_;
    std::unique_ptr<ChartView> view_;
    std::vector<std::string> database_folders_;
    bool modified_ = false;
    bool building_ = false;
    bool cancel_ = false;
    std::string store_root_;
    BuildResult last_build_;
    bool pressed_ = false;
    bool syncing_ = false;
    QPointer<QListWidget> list_;
    QPointer<SmallChart> navigation_;
    bool navigation_hidden_ = false;  // stepped back for another view; shown again with the chart
};

}  // namespace kestrova::chart::qt
