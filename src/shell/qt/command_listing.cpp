/*
 * Opens a file in the main window as one kind of view and reports the commands that window then
 * offers, as JSON. listed_view maps a name to a ListedView. open_for_listing handles references
 * and charts itself and sends data-set views through open_dataset_view, which reads and indexes
 * the ENSDF file before asking the window for the view. command_listing then reads either the
 * reference window's actions or the main window's command states.
 */
#include "shell/qt/command_listing.hpp"

#include <QAction>
#include <QApplication>
#include <QJsonObject>
#include <QJsonValue>

#include "common/paths.hpp"
#include "ensdf/dataset_entries.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/selection.hpp"
#include "nsr/qt/reference_window.hpp"
#include "shell/first_start.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/reference_frame.hpp"
#include "shell/qt/views.hpp"
#include "shell/templates.hpp"

namespace kestrova::shell::qt {

std::optional<ListedView> listed_view(std::string_view name) {
    static const std::pair<std::string_view, ListedView> kinds[] = {
        {"level", ListedView::Level}, {"band", ListedView::Band},   {"table", ListedView::Table},
        {"plot", ListedView::Plot},   {"chart", ListedView::Chart}, {"refs", ListedView::Refs}};
    // A linear search with exact, case-sensitive matching; any other name gives nothing.
    for (const auto& [n, k] : kinds)
        if (n == name) return k;
    return std::nullopt;
}

namespace {

bool open_dataset_view(MainWindow& window, ListedView kind, const std::string& file, std::optional<int> ds,
                       QString& error) {
    std::string text, why;
    if (file.empty() || !ensdf::read_file(file, text, why)) {
        error = QString::fromStdString(file.empty() ? "a data-set view needs an ENSDF file" : file + ": " + why);
        return false;
    }
    const std::vector<ensdf::DS> index = ensdf::scan_datasets(text);
    if (index.empty()) {
        error = QString::fromStdString(file + ": not an ENSDF file (no data set in it)");
        return false;
    }
    // Without --ds the first adopted data set is used, or data set 0 when first_adopted gives a
    // negative index. An explicit index is range-checked next: with three data sets, --ds 5 gives
    // "--ds 5: the file has data sets 0 to 2".
    const int i = ds.value_or(std::max(0, ensdf::first_adopted(index)));
    if (i < 0 || i >= static_cast<int>(index.size())) {
        error = QString("--ds %1: the file has data sets 0 to %2").arg(i).arg(index.size() - 1);
        return false;
    }
    // Level and Band both use the drawing template; Band differs only in the filter set below.
    const char* prefix = kind == ListedView::Table ? "Table" : kind == ListedView::Plot ? "Plot" : "Drawing";
    const auto t = template_by_description(prefix);
    if (!t) return false;
    ViewHandover h;
    h.ds_index = i;
    // The data-set index travels to the new view in the handover; a result that is not a
    // CommonView, or one without ENSDF data, counts as unreadable.
    auto* view = qobject_cast<CommonView*>(window.open_request(OpenRequest{file, *t}, std::move(h)));
    if (!view || !view->ensdf()) {
        error = QString::fromStdString(file + ": data set " + std::to_string(i) + " could not be read");
        return false;
    }
    if (kind == ListedView::Band) {
        // Band mode: every band of the data set.
        std::string flags;
        // Null band entries are skipped; the flags of all the others are joined into one string
        // for band_filter.
        for (const auto* b : view->ensdf()->bands())
            if (b) flags += ensdf::band_flags(*b);
        if (flags.empty()) {
            error = QString::fromStdString(file + ": the data set has no bands");
            return false;
        }
        view->UpdateBand(ensdf::band_filter(flags));
    }
    return true;
}

}  // namespace

bool open_for_listing(MainWindow& window, ListedView kind, const std::string& file, std::optional<int> ds,
                      QString& error) {
    switch (kind) {
    // The file name goes to show_keyref as given, and this case reports success whatever it holds.
    case ListedView::Refs: window.references().show_keyref(file); return true;
    case ListedView::Chart: {
        std::string path = file;
        if (path.empty()) {
            const auto dir = bundled_charts(common::directory_of(common::current_executable()));
            if (!dir) {
                error = "no chart file given and no bundled charts found";
                return false;
            }
            // With no file given, the bundled half-life chart is looked up from the running
            // executable's directory.
            path = common::join_path(*dir, "half-life.chr");
        }
        const auto t = template_by_description("Chart");
        if (!t || !window.open_request(OpenRequest{path, *t})) {
            error = QString::fromStdString(path + ": the chart could not be opened");
            return false;
        }
        return true;
    }
    default: return open_dataset_view(window, kind, file, ds, error);
    }
}

QJsonArray command_listing(MainWindow& window, ListedView kind) {
    QJsonArray out;
    if (kind == ListedView::Refs) {
        // The reference window's own commands.
        nsr::qt::ReferenceWindow* w = window.references().window();
        if (!w) return out;
        for (QAction* a : w->findChildren<QAction*>()) {
            if (a->isSeparator() || a->text().isEmpty()) continue;
            QJsonObject o;
            // The reference window's actions carry no command id, so "id" is null for each.
            o["id"] = QJsonValue::Null;
            o["text"] = a->text();
            o["shortcut"] = a->shortcut().toString();
            o["enabled"] = a->isEnabled();
            o["checked"] = a->isCheckable() ? QJsonValue(a->isChecked()) : QJsonValue();
            // The window makes each of its actions with its slot.
            o["handled"] = true;
            out.append(o);
        }
        return out;
    }
    for (const MainWindow::CommandState& c : window.command_states()) {
        QJsonObject o;
        o["id"] = c.id;
        o["text"] = c.text;
        o["shortcut"] = c.shortcut;
        o["enabled"] = c.enabled;
        // A command that is no switch has no checked value and gives JSON null.
        o["checked"] = c.checked ? QJsonValue(*c.checked) : QJsonValue();
        o["handled"] = c.handled;
        out.append(o);
    }
    return out;
}

}  // namespace kestrova::shell::qt
