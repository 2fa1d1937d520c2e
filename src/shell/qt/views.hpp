#pragma once
// The views of the window program. Each lives in a child frame of the main
// window and shows one document.
//
// ViewBase: the kind, the document, the title, the commands it answers.
// CommonView: the frame of a data-set view (level scheme, table or band
// plot, made by a table of factories): the data set it is bound to, its
// level filter and selection, the selection and view-switch commands, and
// the one place where a data-set view's requests are heard.
// ChartView: the chart window (chart/qt) over a chart file.

#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ensdf/selection.hpp"
#include "shell/app_core.hpp"
#include "shell/qt/document.hpp"
#include "shell/qt/message_presenter.hpp"
#include "shell/qt/view_handover.hpp"
#include "shell/templates.hpp"
#include "table/table_model.hpp"

namespace kestrova::ensdf::qt {
class DataSetView;
}
namespace kestrova::table::qt {
class TableView;
}
namespace kestrova::chart::qt {
class ChartWindow;
enum class OpenKind;
}  // namespace kestrova::chart::qt

class QMenu;

namespace kestrova::shell::qt {

class ViewBase;

// What a view needs from the main window.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    virtual AppCore& core() = 0;
    virtual DiagnosticSink& sink() = 0;
    virtual MessagePresenter& presenter() = 0;
    virtual QWidget* main_widget() = 0;
    // A new view of `doc` with template `template_index`, framed and shown,
    // given what the view that opened it hands over.
    virtual ViewBase* open_view(Document* doc, std::size_t template_index, ViewHandover h = {}) = 0;
    // Opens a file as the request says (a new document and its view).
    virtual ViewBase* open_file(const OpenRequest& request, ViewHandover h = {}) = 0;
    // The first view of `doc` whose name begins with `prefix`.
    virtual ViewBase* find_view(Document* doc, std::string_view prefix) = 0;
    virtual void focus_view(ViewBase* view) = 0;
    // The view's title changed.
    virtual void title_changed(ViewBase* view) = 0;
    // The reference window with the entries of a key text (keynumbers one
    // after the other).
    virtual void show_references(const std::string& keyref) = 0;
    // Opens a file by name, as the command line does.
    virtual void open_file(const std::string& path) = 0;
    // The menu of a kind of view (the "Chart" menu), for its right button;
    // nothing when there is none.
    virtual QMenu* view_menu(ViewKind kind) = 0;
};

class ViewBase : public QWidget {
    Q_OBJECT
public:
    ViewBase(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent = nullptr);
    ~ViewBase() override;

    ViewKind kind() const { return kTemplates[template_index_].view; }
    std::string_view name() const { return view_name(kind()); }
    std::size_t template_index() const { return template_index_; }
    Document& document() { return *doc_; }
    const QString& title() const { return title_; }

    // Binds the view to its document with what the view that opened it
    // handed over. Called once, after the view is framed.
    virtual void setup_window(ViewHandover h) = 0;

    // Whether the view carries out command `id`, and doing it.
    virtual bool handles(int id) const;
    virtual void command(int id);
    // Whether the view has a handler for command `id` at all, enabled now
    // or not.
    virtual bool installed(int) const { return false; }
    // For a command that switches something on and off, whether it is on.
    virtual std::optional<bool> checked(int) const { return std::nullopt; }
    // The entries of the "&Sorting" menu (none: the view does not sort).
    virtual std::vector<table::MenuItem> sort_items() const { return {}; }

    // "Reset to default settings": the view's font sizes.
    virtual void set_font_sizes(const ViewFontSizes&) {}
    // "Save the size of the current view" when the view keeps more than its
    // frame's size; false: the frame's size is saved.
    virtual bool save_own_size() { return false; }

    // Whether the view may close (the editor asks about unsaved changes).
    virtual bool may_close() { return true; }
    // The view became the active one, or another did: tool windows that
    // belong to it show only while it is.
    virtual void set_active(bool) {}

protected:
    void set_view_title(const QString& title);
    // A text in the main window's status bar.
    void show_status(const QString& text);

    ViewHost& host_;
    Document* doc_;

private:
    std::shared_ptr<Document> doc_owner_;  // the document lives at least as long as the view
    std::size_t template_index_;
    QString title_;
};

class CommonView : public ViewBase {
    Q_OBJECT
public:
    CommonView(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent = nullptr);
    ~CommonView() override;
    // The view inside, as its kind (null when it is another kind).
    table::qt::TableView* table_view() const;
    ensdf::qt::DataSetView* dataset_view() const { return view_; }

    void setup_window(ViewHandover h) override;
    bool handles(int id) const override;
    void command(int id) override;
    bool installed(int id) const override;
    std::optional<bool> checked(int id) const override;
    std::vector<table::MenuItem> sort_items() const override;
    void set_font_sizes(const ViewFontSizes& f) override;
    bool save_own_size() override;

    // Binding: the data set (parsed on first use), a band named by text,
    // and whether a filter is handed over; then the hand-over's filter and
    // marks applied. A new selection of the same data set.
    void UpdateDS(int iDS, std::optional<std::string_view> bandname, bool filter_handed);
    void bind(const ViewHandover& h);
    void UpdateBand(const std::optional<ensdf::SelectLevelFilter>& filter);

    int ds_index() const { return iDS_; }
    const ensdf::Ensdf* ensdf() const { return ensdf_; }
    const ensdf::SelectLevelFilter& filter() const { return filter_; }
    const ensdf::LevelSelection& selection() const { return selection_; }
    const ViewFontSizes& font_sizes() const { return fonts_; }
    const std::string& special() const { return special_; }

    // Outcomes of the selection dialogs (the dialogs call these on OK).
    void apply_dataset(int iDS, bool new_window);
    void apply_filter(const ensdf::SelectLevelFilter& filter, bool new_window);
    // View Level / Table / Plot.
    void switch_view(int command);
    // Add a new window (139).
    void add_window();
    // The "NSR" keynumber list (16).
    QWidget* keynumber_window() const { return nsr_window_; }

private:
    void release_dataset();
    // The selection of `filter`; its remarks go to `sink` (null: as usual).
    void select(const ensdf::SelectLevelFilter& filter, DiagnosticSink* sink);
    void UpdateBand(const ensdf::SelectLevelFilter& filter, DiagnosticSink* sink);
    // The data set's title under the filter, as the frame shows it.
    std::string view_title() const;
    void open_same_kind(ViewHandover h);
    void show_keynumbers();
    void print(int id);

    int iDS_ = -1;
    ensdf::Ensdf* ensdf_ = nullptr;
    bool in_use_ = false;
    ensdf::SelectLevelFilter filter_;
    ensdf::LevelSelection selection_;
    ViewFontSizes fonts_;
    std::string special_;
    QPointer<QListWidget> nsr_window_;
    // The level scheme, table or band plot shown, made by its kind's
    // factory; owned by this frame as its child widget.
    ensdf::qt::DataSetView* view_ = nullptr;
};

class ChartView : public ViewBase {
    Q_OBJECT
public:
    ChartView(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent = nullptr);
    ~ChartView() override;
    // While the chart builds the view does not close: the build is cancelled
    // and the view closes after the current mass chain.
    bool may_close() override;
    void set_active(bool active) override;
    bool building() const;
    void setup_window(ViewHandover h) override;
    bool handles(int id) const override;
    void command(int id) override;
    bool installed(int id) const override;
    std::optional<bool> checked(int id) const override;
    const std::vector<std::string>& lines() const { return lines_; }
    chart::qt::ChartWindow* chart_window() const;

    // A double-clicked nuclide's data file opened as a drawing, table or
    // band plot, with the chart's data set, band and special text handed to
    // the new view.
    void open_nuclide(int A, int Z, chart::qt::OpenKind kind, const QString& special);

signals:
    // A build of this view's chart ended (done, cancelled or aborted).
    void build_finished();

private:
    void build_started(int first, int last);
    void build_ended();
    // Saves the chart over its file; false (after a message) when it cannot.
    bool save();

    std::vector<std::string> lines_;
    QPointer<chart::qt::ChartWindow> chart_;
    // The build's progress in the main window's status bar.
    QPointer<QProgressBar> progress_;
    bool close_after_build_ = false;
};

}  // namespace kestrova::shell::qt
