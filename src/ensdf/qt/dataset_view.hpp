#pragma once
// The face every data-set view shows its frame: the level scheme, the table
// and the band plot each show one data set under a level selection. The
// frame binds a view through this interface, asks it for its commands and
// its printout, and hears its requests through one signal object that is
// the same for every kind of view, so it wires them all in one place.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/selection.hpp"
#include "print/printout.hpp"

class QWidget;

namespace kestrova::ensdf::qt {

// What a data-set view asks of the frame that embeds it.
class DataSetRequests : public QObject {
    Q_OBJECT
signals:
    // A command the frame carries out: the selection commands (select a data
    // set, levels or bands, reset the selection), the view switches (View
    // Level, Table or Plot), the reference list (NSR).
    void command_requested(int id);
    // A text for the status line (empty: clear it).
    void status_text(const QString& text);
    // The view's title changed.
    void title_changed(const QString& title);
    // A whole data set too crowded to read was opened: `filter` keeps its
    // lowest levels, and `text` says so.
    void narrowed(const ensdf::SelectLevelFilter& filter, const QString& text);
};

// What Print and Print Preview print of a view.
struct PrintJob {
    std::unique_ptr<print::PrintContent> content;
    print::PrintKind kind = print::PrintKind::Others;
    std::string title;
};

class DataSetView {
public:
    virtual ~DataSetView() = default;

    // The widget to embed.
    virtual QWidget* widget() = 0;

    // A new data set (null: none), shown under `filter` with `selection`
    // (both must outlive the view or be replaced first). `handed`: the
    // filter came from the view that opened this one and is kept as given.
    virtual void UpdateDS(Ensdf* data, const SelectLevelFilter& filter, const LevelSelection* selection,
                          bool handed) = 0;
    // A new selection of the same data set: what the view shows of its own
    // choosing (a table's mode, panes and widths, a plot's quantities) stays.
    virtual void UpdateBand(const SelectLevelFilter& filter, const LevelSelection* selection) = 0;

    // "Reset to default settings": the view's font sizes (and whatever
    // else of its look the settings hold).
    virtual void set_font_sizes(const common::ViewFontSizes& sizes) = 0;
    // "Save the size of the current view" when the view keeps more than its
    // frame's size (a level scheme: its client size and column positions);
    // false: the frame's size is saved for it.
    virtual bool save_own_size() { return false; }
    // The text handed to a new view with its data ("x y intercept slope" of
    // a band plot from a slope chart); views without one ignore it.
    virtual void set_special_text(std::string_view) {}

    // The view's own commands, as its folder installed them.
    virtual bool handles(int id) const = 0;
    virtual void command(int id) = 0;
    // Whether the view has a handler for `id` at all (enabled or not now).
    virtual bool installed(int id) const = 0;
    // For a command that switches something on and off, whether it is on.
    virtual std::optional<bool> checked(int id) const = 0;

    // What Print and Print Preview print; nothing without data.
    virtual std::optional<PrintJob> print_job(const std::string& file_path) = 0;

    DataSetRequests& requests() { return requests_; }

    // How the view asks for the name of a file it writes (Save As): the
    // caption, the name offered and the filters ("Text files (*.txt)");
    // empty when cancelled. Unset, a file dialog of its own asks.
    using SaveChooser = std::function<std::string(const std::string& caption, const std::string& name,
                                                  const std::vector<std::string>& filters)>;
    void set_save_chooser(SaveChooser chooser) { save_chooser_ = std::move(chooser); }

protected:
    SaveChooser save_chooser_;

private:
    DataSetRequests requests_;
};

}  // namespace kestrova::ensdf::qt
