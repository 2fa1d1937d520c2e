// Where the main window's data come from: the local database and the
// reference directory, the Internet source's transfers and line servers,
// and the way to data for a new user (start page, import, sample).

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QProgressDialog>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>

#include <ctime>

#include "common/command_ids.hpp"
#include "common/paths.hpp"
#include "ensdf/importer.hpp"
#include "ensdf/qt/nuclide_list_window.hpp"
#include "nsr/byte_source.hpp"
#include "remote/keys.hpp"
#include "remote/remote_files.hpp"
#include "shell/first_start.hpp"
#include "shell/keys.hpp"
#include "shell/qt/internet_source.hpp"
#include "shell/qt/main_window.hpp"
#include "shell/qt/reference_frame.hpp"
#include "shell/qt/start_page.hpp"
#include "shell/view_support.hpp"

namespace kestrova::shell::qt {

// Asks AppCore for the prompt and the dialog's folder, name and filter, shows the prompt, then
// lets the user pick a file. A cancelled dialog, or a path AppCore refuses, changes nothing.
// Otherwise the catalog in use becomes the newly opened one, or none if it fails to open, and an
// open nuclide window follows that change. The start page is hidden only when a catalog is in use
// afterwards.
void MainWindow::cm_show_database() {
    const DatabaseDialog d = core_.catalog_dialog();
    presenter_->show(Diagnostic{d.prompt_caption, d.prompt_text, Severity::Information});
    FileRequest r{"Open", qs(d.directory), qs(d.proposed_name), dialog_filters(d.filter), 0};
    const auto c = presenter_->open_file(r);
    if (!c) return;
    // Backslashes become forward slashes before the path reaches AppCore and the catalog.
    const std::string path = ss(QDir::fromNativeSeparators(c->path));
    if (!core_.choose_local_catalog(path, sink_)) return;
    auto catalog = std::make_unique<ensdf::Catalog>();
    if (catalog->Open(path, sink_)) {
        catalog_ = std::move(catalog);
    } else {
        catalog_.reset();
    }
    if (nuc_list_) nuc_list_->set_catalog(catalog_.get());
    if (catalog_) show_start_page(false);  // a database is in use now
}

// Same prompt and file dialog as cm_show_database, but the chosen path is only handed to AppCore;
// nothing is opened here, and a cancelled dialog does nothing.
void MainWindow::cm_show_nsr_database() {
    const DatabaseDialog d = core_.nsr_dialog();
    presenter_->show(Diagnostic{d.prompt_caption, d.prompt_text, Severity::Information});
    FileRequest r{"Open", qs(d.directory), qs(d.proposed_name), dialog_filters(d.filter), 0};
    if (const auto c = presenter_->open_file(r)) core_.choose_local_nsr(ss(QDir::fromNativeSeparators(c->path)));
}

// AppCore picks each step from whether a catalog is loaded and whether the database dialog already
// ran in this call. Only ChooseLocalDatabase loops, and it comes back with dialog_done set so
// AppCore can decide differently the second time; every other step ends the command.
void MainWindow::cm_select_nucleus() {
    bool dialog_done = false;
    for (;;) {
        const CatalogPlan plan = core_.select_nucleus(catalog_ != nullptr, dialog_done, sink_);
        switch (plan.step) {
        case CatalogStep::ShowNuclideList: show_nuclide_window(); return;
        case CatalogStep::OpenCatalog: {
            // The wait cursor is restored before the result is checked, so a failed open does not
            // leave it set.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            auto catalog = std::make_unique<ensdf::Catalog>();
            const bool ok = catalog->Open(plan.path, sink_);
            QApplication::restoreOverrideCursor();
            if (!ok) {
                core_.catalog_refused(plan.path);  // a bad fetched copy is fetched again next time
                return;
            }
            catalog_ = std::move(catalog);
            show_nuclide_window();
            return;
        }
        // The transfer runs on its own; when it arrives, transfer_arrived opens the catalog and
        // shows the nuclide window.
        case CatalogStep::RequestCatalog: internet().start(remote::kCatalog, plan.path); return;
        case CatalogStep::ChooseLocalDatabase:
            cm_show_database();
            dialog_done = true;
            continue;
        case CatalogStep::Cancelled: return;
        }
    }
}

// The window is made once, owned by this frame, and kept; later calls only point it at the catalog
// now in use before bringing it to the front.
void MainWindow::show_nuclide_window() {
    if (!nuc_list_) {
        nuc_list_ = new ensdf::qt::NuclideListWindow(catalog_.get(), sink_, this);
        // The mass number of the nuclide last opened, else the catalog's first.
        const int last = core_.settings().get_int(key::LastMassNumber);
        // For example, a stored 56 that lies within 1..kCatalogMaxMass gives 56; a stored 0 gives
        // the catalog's first listed mass, or 1 when no catalog is loaded.
        nuc_list_->set_mass_number(last >= 1 && last <= ensdf::kCatalogMaxMass ? last
                                   : catalog_                                  ? first_listed_mass(*catalog_, 0)
                                                                               : 1);
        connect(nuc_list_, &ensdf::qt::NuclideListWindow::chosen, this, &MainWindow::nuclide_chosen);
        // The new window is placed 40 pixels right of and 80 below the main window's top-left
        // corner.
        nuc_list_->move(geometry().topLeft() + QPoint(40, 80));
    } else {
        nuc_list_->set_catalog(catalog_.get());
    }
    nuc_list_->show();
    nuc_list_->raise();
    nuc_list_->activateWindow();
}

// The mass number is saved even if the file cannot be had. The store is rooted at the configured
// database, or at an empty path when there is none. Its define hook lets choose_nuclide ask for a
// database mid-choice and re-root the store if one is configured afterwards.
void MainWindow::nuclide_chosen(int A, int Z, int kind) {
    (void)core_.settings().set(key::LastMassNumber, std::to_string(A));
    ensdf::Store store(core_.catalog_dir().value_or(""));
    store.define = [this](ensdf::Store& s) {
        cm_show_database();
        if (core_.catalog_dir()) s.set_root(*core_.catalog_dir());
    };
    const ensdf::NuclideChoice c = ensdf::choose_nuclide(A, Z, kind, core_.use_internet_db(), store, sink_);
    switch (c.action) {
    // Shift held at this moment opens the file as a table.
    case ensdf::NuclideChoice::Action::Local: open_by_name(c.path, shift_held()); break;
    case ensdf::NuclideChoice::Action::Remote:
        // Asked for by the names of the server's tree, which are those of the
        // local database: a server on a file system that tells letter case
        // apart would not find the lower-cased names.
        fetch_data_file(ensdf::relative_path(kind, A, Z));
        break;
    case ensdf::NuclideChoice::Action::None: break;
    }
}

// The source and its status-bar Cancel button are made together on first use. The button shows on
// every progress report and hides on arrival, failure or cancel. A cancelled author list is also
// reported to the reference window, if one exists.
InternetSource& MainWindow::internet() {
    if (!internet_) {
        internet_ = new InternetSource(core_.settings(), this);
        connect(internet_, &InternetSource::progress, this,
                [this](const QString& text) { statusBar()->showMessage(text); });
        connect(internet_, &InternetSource::arrived, this, &MainWindow::transfer_arrived);
        connect(internet_, &InternetSource::failed, this, &MainWindow::transfer_failed);
        connect(internet_, &InternetSource::cancelled, this, [this](int kind) {
            statusBar()->showMessage(QStringLiteral("Transfer cancelled."), 5000);
            if (kind == remote::kAuthorList && references_) references_->author_list_failed();
            if (transfer_cancel_) transfer_cancel_->hide();
        });
        // A transfer can be stopped from the status bar while it runs.
        transfer_cancel_ = new QToolButton(this);
        transfer_cancel_->setObjectName("transferCancel");
        transfer_cancel_->setText(QStringLiteral("Cancel transfer"));
        transfer_cancel_->setToolTip(QStringLiteral("Stop the transfer from the data server"));
        transfer_cancel_->hide();
        statusBar()->addPermanentWidget(transfer_cancel_);
        // Clicking the button cancels whatever transfer is running.
        connect(transfer_cancel_, &QToolButton::clicked, internet_, &InternetSource::cancel);
        connect(internet_, &InternetSource::progress, transfer_cancel_, &QWidget::show);
        connect(internet_, &InternetSource::arrived, transfer_cancel_, &QWidget::hide);
        connect(internet_, &InternetSource::failed, transfer_cancel_, &QWidget::hide);
    }
    return *internet_;
}

// Made on first use. Its author-list fetch goes through the shared Internet source. Its cancel
// stops that source only while an author list is the running transfer, so a data-file transfer is
// left alone. Its folder choice is the NSR database dialog.
ReferenceFrame& MainWindow::references() {
    if (!references_) {
        references_ = new ReferenceFrame(core_, *presenter_, sink_, this);
        references_->set_fetch_authors([this] { internet().start(remote::kAuthorList, "authors0.lis"); });
        references_->set_cancel_fetch([this] {
            if (internet_ && internet_->kind() == remote::kAuthorList) internet_->cancel();
        });
        references_->set_choose_folder([this] { cm_show_nsr_database(); });
    }
    return *references_;
}

void MainWindow::show_references(const std::string& keyref) { references().show_keyref(keyref); }

void MainWindow::fetch_data_file(const std::string& remote) {
    // target is the local path the fetched file would be written to. When it is empty, no document
    // is checked against it.
    const std::string target = internet().target(remote::kDataFile, remote);
    // A file open in a document is never rewritten underneath it: its view
    // comes to the front instead.
    for (const auto& d : docs_)
        if (!target.empty() && d->path() == target && !d->views().empty()) {
            focus_view(d->views().front());
            return;
        }
    // Shift is read now, at request time, and kept for transfer_arrived, because the key may be
    // released before the file arrives.
    fetch_shift_ = shift_held();
    internet().start(remote::kDataFile, remote);
}

// Each arrival clears the status text and is handled by its kind; unknown kinds are ignored.
// update_actions runs afterwards so that commands depending on the catalog or documents are up to
// date.
void MainWindow::transfer_arrived(int kind, const QString& path) {
    statusBar()->clearMessage();
    const std::string p = ss(path);
    switch (kind) {
    case remote::kCatalog: {
        auto catalog = std::make_unique<ensdf::Catalog>();
        // A catalog that fails to open leaves the one in use unchanged, and this early return
        // skips update_actions.
        if (!catalog->Open(p, sink_)) return;
        catalog_ = std::move(catalog);
        show_nuclide_window();
        break;
    }
    case remote::kDataFile:
        // AppCore notes the received file before it is opened, with the Shift state kept when the
        // file was asked for.
        core_.note_received_file(p);
        open_by_name(p, fetch_shift_);
        break;
    case remote::kAuthorList: references().author_list_arrived(path); break;
    default: break;
    }
    update_actions();
}

// The reference window hears of a failed author list only if it already exists; the error is
// reported in every case.
void MainWindow::transfer_failed(int kind, const QString& message) {
    statusBar()->clearMessage();
    if (kind == remote::kAuthorList && references_) references_->author_list_failed();
    // A server's "-ERROR" answer is its own message, not a network failure.
    const bool refused = remote::refused_reply(ss(message)).has_value();
    sink_.report(refused ? std::string(remote::kRefusedCaption) : "Kestrova - Network Error", ss(message),
                 Severity::Error);
}

// Screen size and depth are sent only when the window has a screen; otherwise ScreenFacts keeps
// its defaults. AppCore may answer with a file to open, such as a report, which opens like any
// other request.
void MainWindow::cm_report_bug() {
    ScreenFacts facts;
    if (QScreen* s = screen()) {
        facts.width = s->geometry().width();
        facts.height = s->geometry().height();
        facts.bits_per_pixel = s->depth();
    }
    if (auto r = core_.report_bug(facts, std::time(nullptr), sink_)) open_request(*r);
}

// "Get News" on the line protocol: the answer of the news server is kept as
// "news.txt" in the application directory and shown in the editor. A refusal
// ("-ERROR...") is shown as the server's message and nothing is written.
void MainWindow::cm_get_news() {
    // No reply, whether refused or failed, ends the command; ask_line_server has already reported
    // it. The status text that the request left is cleared either way.
    const auto reply = ask_line_server(core_.settings(), remote::kNews, "Get News", sink_);
    statusBar()->clearMessage();
    if (!reply) return;
    const std::string path = *remote::local_target(remote::kNews, core_.app_dir(), "");
    std::string error;
    // The news file is written in one atomic step, so the editor never opens a half-written file;
    // a write error is reported with its text.
    if (!nsr::write_file_atomic(path, *reply, error)) {
        sink_.report("Kestrova - File error", error, Severity::Error);
        return;
    }
    open_by_name(path);
}

// ---------------------------------------------------------------------------
// The way to data: start page, import, sample

namespace {

// Used both as the progress dialog's title and as the caption of import reports.
constexpr const char* kImportCaption = "Import ENSDF files";

// Shows an import's progress in a dialog whose Cancel stops it.
class DialogObserver final : public ensdf::ImportObserver {
public:
    DialogObserver(QProgressDialog& dialog, MainWindow& window) : dialog_(dialog), window_(window) {}
    // For example, three files give a maximum of 4: reading moves the bar from 0 to 3, and the bar
    // reaches the end only after the database step.
    void started(std::size_t files) override {
        dialog_.setMaximum(static_cast<int>(files) + 1);  // the last step puts the database in place
        dialog_.setValue(0);
    }
    // The bar shows how many files have been read. importProgress repeats the same counts for
    // anyone connected to the window. The last argument is not used.
    void file_read(std::size_t done, std::size_t total, const std::string& path, long) override {
        dialog_.setLabelText(QString("Reading %1 (%2 of %3)")
                                 .arg(qs(common::last_component(path)))
                                 .arg(static_cast<qulonglong>(done))
                                 .arg(static_cast<qulonglong>(total)));
        dialog_.setValue(static_cast<int>(done));
        emit window_.importProgress(static_cast<int>(done), static_cast<int>(total));
    }
    bool cancel_requested() override {
        // The import runs on this thread, so events are processed here so that a click on Cancel
        // reaches the dialog before wasCanceled is asked.
        QCoreApplication::processEvents();
        return dialog_.wasCanceled();
    }

private:
    QProgressDialog& dialog_;
    MainWindow& window_;
};

}  // namespace

// The central widget is a stack; the start page counts as shown only while it is the current page.
bool MainWindow::start_page_shown() const { return central_->currentWidget() == start_page_; }

void MainWindow::show_start_page(bool show) {
    if (show) {
        // The reason is cleared when the database is usable, as when the page is opened from the
        // Help menu. The sample offer depends on the sample files being found beside the
        // executable.
        const DatabaseState st = database_state(core_);
        start_page_->set_reason(st.usable ? QString() : qs(st.reason));
        start_page_->set_sample_available(
            sample_sources(common::directory_of(common::current_executable())).has_value());
    }
    central_->setCurrentWidget(show ? static_cast<QWidget*>(start_page_) : mdi_);
}

void MainWindow::check_database() {
    // Open views are never hidden behind the start page.
    if (!database_state(core_).usable && views().empty()) show_start_page(true);
}

// AppCore must accept the path first; a refusal leaves the catalog in use untouched. A catalog
// that fails to open drops the one in use and clears the nuclide window's. On success, the source
// switches are updated to match.
bool MainWindow::use_catalog(const std::string& path) {
    if (!core_.choose_local_catalog(path, sink_)) return false;
    auto catalog = std::make_unique<ensdf::Catalog>();
    if (!catalog->Open(path, sink_)) {
        catalog_.reset();
        if (nuc_list_) nuc_list_->set_catalog(nullptr);
        return false;
    }
    catalog_ = std::move(catalog);
    if (nuc_list_) nuc_list_->set_catalog(catalog_.get());
    update_source_checks();
    return true;
}

void MainWindow::cm_import_ensdf() {
    FileRequest r;
    r.caption = "Import ENSDF files";
    // The chooser starts in the settings' working folder with "All files" (index 1) selected, and
    // accepts files or a folder.
    r.directory = qs(core_.settings().cwd());
    r.filters << "ENSDF files (ensdf.* *.ens *.ENS *.enx *.ENX *.dat *.DAT)"
              << "All files (*)";
    r.selected_filter = 1;
    const QStringList chosen = presenter_->open_files_or_folder(r);
    if (chosen.isEmpty()) return;
    std::vector<std::string> sources;
    for (const QString& c : chosen) sources.push_back(ss(QDir::fromNativeSeparators(c)));
    if (import_sources(sources)) show_nuclide_window();
}

bool MainWindow::import_sources(const std::vector<std::string>& sources, const std::string& root_or_empty) {
    // An empty root means the default root that import_root gives.
    const std::string root = root_or_empty.empty() ? import_root(core_) : root_or_empty;
    // Auto-close and auto-reset are off, so the dialog stays open when the bar reaches its maximum
    // before the import ends; a minimum duration of 0 shows it at once.
    QProgressDialog dialog("Reading the ENSDF files...", "Cancel", 0, 1, this);
    dialog.setObjectName("importProgress");
    dialog.setWindowTitle(kImportCaption);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.show();
    // The dialog lives on this stack frame, so the pointer tests see is cleared right after the
    // import returns.
    import_progress_ = &dialog;
    DialogObserver observer(dialog, *this);
    ensdf::ImportOptions options;
    options.sources = sources;
    options.root = root;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ensdf::ImportResult result = ensdf::import_ensdf(options, &observer);
    QApplication::restoreOverrideCursor();
    import_progress_ = nullptr;
    dialog.hide();
    switch (result.outcome) {
    case ensdf::ImportOutcome::Done: break;
    case ensdf::ImportOutcome::Cancelled:
        statusBar()->showMessage("Import cancelled; the database \"" + qs(result.root) + "\" is as it was");
        return false;
    case ensdf::ImportOutcome::Refused:
    case ensdf::ImportOutcome::IoFailed:
        sink_.report(kImportCaption, result.error + "; the database \"" + result.root + "\" is as it was",
                     Severity::Error);
        return false;
    case ensdf::ImportOutcome::NotPublished: sink_.report(kImportCaption, result.error, Severity::Error); return false;
    }
    // Notes are only recorded, not shown as messages.
    for (const std::string& note : result.notes) sink_.record(Diagnostic{kImportCaption, note, Severity::Information});
    // A successful import still fails here if the new database cannot be taken into use.
    if (!use_catalog(ensdf::catalog_file_of(result.root))) return false;
    statusBar()->showMessage(QString("Imported %1 data sets of %2 nuclides from %3 files into \"%4\"")
                                 .arg(result.datasets)
                                 .arg(static_cast<qulonglong>(result.nuclides))
                                 .arg(result.files)
                                 .arg(qs(result.root)));
    show_start_page(false);
    return true;
}

bool MainWindow::open_sample_database() {
    // An existing sample database is used as it is. Only when its catalog cannot be read are the
    // bundled sample sources imported into the sample root; import_sources then takes it into use
    // itself.
    const std::string root = sample_root(core_);
    const std::string catalog = ensdf::catalog_file_of(root);
    if (!common::readable_file(catalog)) {
        const auto sample = sample_sources(common::directory_of(common::current_executable()));
        if (!sample) {
            sink_.report(std::string(kAppTitle), "The sample files of Kestrova cannot be found.", Severity::Error);
            return false;
        }
        if (!import_sources({*sample}, root)) return false;
    } else if (!use_catalog(catalog)) {
        return false;
    }
    show_start_page(false);
    // The sample opens on the bundled half-life chart, as `make run` starts:
    // six Zoom Outs from the chart's 80-pixel boxes show the whole chart.
    if (const auto charts = bundled_charts(common::directory_of(common::current_executable()))) {
        const std::string chart = common::join_path(*charts, "half-life.chr");
        if (common::readable_file(chart)) {
            open_by_name(chart);
            // Zooming waits until the active view is a chart, so the ZoomOut commands never reach
            // another view when the chart did not open.
            if (ViewBase* v = active_view(); v && v->kind() == ViewKind::Chart)
                for (int i = 0; i < 6; ++i) command(cmd::ZoomOut);
        }
    }
    show_nuclide_window();
    return true;
}

void MainWindow::cm_choose_database_folder() {
    // The folder chooser starts in the configured database folder, or in the application directory
    // when none is configured.
    const std::string start = core_.catalog_dir().value_or(core_.app_dir());
    const auto dir = presenter_->choose_folder("Choose a database folder", qs(start));
    if (!dir) return;
    const std::string catalog = ensdf::catalog_file_of(ss(QDir::fromNativeSeparators(*dir)));
    // A folder without a readable catalog file is refused before AppCore is asked about it.
    if (!common::readable_file(catalog)) {
        sink_.report(std::string(kAppTitle),
                     "The folder \"" + ss(*dir) +
                         "\" holds no catalog.log: it is not a Kestrova database.\nImport ENSDF files into it to "
                         "make one.",
                     Severity::Error);
        return;
    }
    if (!use_catalog(catalog)) return;
    show_start_page(false);
    show_nuclide_window();
}

}  // namespace kestrova::shell::qt
