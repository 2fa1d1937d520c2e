/*
 * Opens NSR references for the main window through a reference window and an author search dialog,
 * each created on first use with main_ as parent. Whether a key reference comes from the reference
 * server or a local NsrLibrary depends on core_.use_internet_nsr() at the time of the call. Author
 * search needs an author list and its dictionary. In internet mode, when these are missing,
 * author_search starts fetch_authors_ and waits. author_list_arrived then builds the dictionary
 * and calls author_search again. Picking an author in the dialog leads to author_chosen, which
 * either queries the server or shows the key reference.
 */
#include "shell/qt/reference_frame.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/paths.hpp"
#include "nsr/author_list.hpp"
#include "nsr/byte_source.hpp"
#include "nsr/nsr_library.hpp"
#include "nsr/nsr_printout.hpp"
#include "nsr/qt/author_search_dialog.hpp"
#include "nsr/qt/reference_window.hpp"
#include "print/qt/print_commands.hpp"
#include "remote/keys.hpp"
#include "remote/remote_files.hpp"
#include "shell/app_core.hpp"
#include "shell/qt/internet_source.hpp"
#include "shell/qt/message_presenter.hpp"

namespace kestrova::shell::qt {

namespace {

constexpr const char* kAuthorCaption = "Kestrova -- NSR Author Search";
constexpr const char* kNoLocalList =
    "Can not do Author search. If you are \r\nusing local database, please make sure\r\nyou open \"authors.lis\" in "
    "correct \r\ndirectory.";
// author_search puts "Can not" or "Waiting to" in front of this text.
constexpr const char* kWaiting =
    " do Author search. If you are using\r\ninternet database, either the file transfer or\r\nthe making of "
    "dictionary has not yet completed.\r\nClick on Cancel, will cancel the file transfer.\r\nSee message on status "
    "bar at the bottom of the\r\nscreen.";

}  // namespace

// Having main as its QObject parent means the frame is deleted along with the main window.
ReferenceFrame::ReferenceFrame(AppCore& core, MessagePresenter& presenter, DiagnosticSink& sink, QWidget* main)
    : QObject(main), core_(core), presenter_(presenter), sink_(sink), main_(main) {}

// delete on a null pointer does nothing, so a window or dialog that was never opened costs nothing
// here.
ReferenceFrame::~ReferenceFrame() {
    delete window_.data();
    delete dialog_.data();
}

// Created once, as a top-level window even though main_ is its parent. It covers nine tenths of
// the screen's width and eight tenths of its height, set in by a twentieth and a tenth. On a
// 1920x1080 screen that gives x 96, y 108, size 1728x864. The screen is main_'s, or the primary
// one when main_ is null.
nsr::qt::ReferenceWindow& ReferenceFrame::ensure_window() {
    if (!window_) {
        window_ = new nsr::qt::ReferenceWindow(main_);
        window_->setWindowFlag(Qt::Window);
        window_->setObjectName("referenceWindow");
        if (QScreen* s = main_ ? main_->screen() : QGuiApplication::primaryScreen()) {
            const QRect g = s->geometry();
            window_->setGeometry(g.width() / 20, g.height() / 10, g.width() * 9 / 10, g.height() * 8 / 10);
        }
        connect(window_, &nsr::qt::ReferenceWindow::keyRefRequested, this,
                [this](const QString& k) { show_keyref(k.toStdString()); });
        connect(window_, &nsr::qt::ReferenceWindow::authorSearchRequested, this, [this] { author_search(); });
        connect(window_, &nsr::qt::ReferenceWindow::printRequested, this, &ReferenceFrame::print);
    }
    return *window_;
}

// Does nothing until the window exists. The printout takes the listing texts in the window's
// order.
void ReferenceFrame::print(bool preview) {
    if (!window_) return;
    // The entries as the window lists them, each followed by the separator.
    std::vector<std::string> lines;
    for (const std::string& t : window_->listing().texts) lines.push_back(t);
    nsr::NsrPrintContent content(std::move(lines));
    const char* title = "NSR References";
    if (preview)
        print::show_print_preview(window_, content, print::PrintKind::NSR, title, core_.settings(), &sink_);
    else
        print::print_with_dialog(window_, content, print::PrintKind::NSR, title, core_.settings(), &sink_);
}

// The listing is shown whether or not writing the reply to the last-query file succeeds. The
// write's message in why is not used.
void ReferenceFrame::ask_server(const std::string& request) {
    // A refusal is shown as the server's message; nothing is kept or listed.
    const auto reply = ask_line_server(core_.settings(), remote::kReferenceQuery, request, sink_);
    if (!reply) return;
    // The reply is kept as the file of the last reference query.
    std::string why;
    if (const auto path = remote::local_target(remote::kReferenceQuery, core_.app_dir(), ""))
        (void)nsr::write_file_atomic(*path, *reply, why);
    ensure_window().setListing(nsr::parse_nsr_result(*reply));
}

// An empty key gives an error listing. A local lookup reads from nsr_dir, or from app_dir when
// that is unset. In every case the window is then shown, raised and activated.
void ReferenceFrame::show_keyref(const std::string& keyref) {
    auto& w = ensure_window();
    if (keyref.empty()) {
        nsr::Listing l;
        l.error = true;
        w.setListing(l);
    } else if (core_.use_internet_nsr()) {
        ask_server(nsr::keys_request(keyref));
    } else {
        nsr::NsrLibrary lib(core_.nsr_dir().value_or(core_.app_dir()));
        w.setListing(lib.read_keyref(keyref));
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// The dialog is made once. Closing it clears the window's search-shown state, and a requested key
// reference passes on the selected name and both years. Returns whether the dialog opened the two
// files.
bool ReferenceFrame::open_author_files(const std::string& list, const std::string& dic) {
    if (!dialog_) {
        dialog_ = new nsr::qt::AuthorSearchDialog(main_);
        dialog_->setObjectName("authorSearch");
        connect(dialog_, &QDialog::finished, this, [this] {
            if (window_) window_->setAuthorSearchShown(false);
        });
        connect(dialog_, &nsr::qt::AuthorSearchDialog::keyRefRequested, this, [this](const QString& keyref) {
            author_chosen(dialog_->selectedName(), dialog_->year1()->value(), dialog_->year2()->value(), keyref);
        });
    }
    return dialog_->open(QString::fromStdString(list), QString::fromStdString(dic));
}

// In internet mode, missing files or a failed open start fetch_authors_ only once:
// waiting_for_authors_ stops a second fetch. The box reads "Waiting to" on the first try and "Can
// not" on later ones. In local mode a failure warns, hides the dialog and offers choose_folder_.
// The retry happens only if the folder changed.
bool ReferenceFrame::author_search() {
    if (core_.use_internet_nsr()) {
        const std::string list = join_path(core_.app_dir(), "authors0.lis");
        const std::string dic = join_path(core_.app_dir(), "authors0.dic");
        if (!std::filesystem::exists(list) || !std::filesystem::exists(dic) || !open_author_files(list, dic)) {
            const bool already = waiting_for_authors_;
            if (!already && fetch_authors_) {
                waiting_for_authors_ = true;
                fetch_authors_();
            }
            // Cancel stops the transfer, as the box says.
            const Answer a = presenter_.ask(Question{
                kAuthorCaption, std::string(already ? "Can not" : "Waiting to") + kWaiting, Buttons::OkCancel});
            if (a == Answer::Cancel && waiting_for_authors_ && cancel_fetch_) cancel_fetch_();
            return false;
        }
    } else {
        const std::string dir = core_.nsr_dir().value_or(core_.app_dir());
        if (!open_author_files(join_path(dir, "authors.lis"), join_path(dir, "authors.dic"))) {
            sink_.report(kAuthorCaption, kNoLocalList, Severity::Warning);
            if (dialog_) dialog_->hide();
            // The reference folder is offered; with the list found there the
            // search opens.
            if (!choose_folder_) return false;
            choose_folder_();
            const std::string chosen = core_.nsr_dir().value_or(core_.app_dir());
            if (chosen == dir || !open_author_files(join_path(chosen, "authors.lis"), join_path(chosen, "authors.dic")))
                return false;
        }
    }
    show_author_dialog();
    return true;
}

void ReferenceFrame::show_author_dialog() {
    dialog_->show();
    dialog_->raise();
    // The window's "Search Author" shows whether the search is open.
    if (window_) window_->setAuthorSearchShown(true);
}

// Clears the waiting state, then builds authors0.dic from the list at path. A status message and a
// wait cursor are shown while it runs. Make_Auth_DIC must return 0 and the write must succeed. On
// failure the partial dictionary is removed. On success author_search runs again and now finds
// both files.
void ReferenceFrame::author_list_arrived(const QString& path) {
    waiting_for_authors_ = false;
    const std::string dic = join_path(core_.app_dir(), "authors0.dic");
    std::ifstream list(path.toStdString(), std::ios::binary);
    std::ostringstream out;
    std::string error;
    if (auto* w = qobject_cast<QMainWindow*>(main_)) w->statusBar()->showMessage("Creating authors0.dic");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool built =
        list && nsr::Make_Auth_DIC(list, out, &error) == 0 && nsr::write_file_atomic(dic, out.str(), error);
    QApplication::restoreOverrideCursor();
    if (auto* w = qobject_cast<QMainWindow*>(main_)) w->statusBar()->clearMessage();
    if (!built) {
        std::filesystem::remove(dic);
        sink_.report("Kestrova -- Problem",
                     "Failed to make the dictionary needed for\nNSR author search. Please send bug report to the "
                     "authors.",
                     Severity::Error);
        return;
    }
    author_search();
}

// In internet mode the server is asked by author name and year range, and an empty name does
// nothing. In local mode the key reference chosen in the dialog is shown instead.
void ReferenceFrame::author_chosen(const QString& name, int year1, int year2, const QString& keyref) {
    if (core_.use_internet_nsr()) {
        if (name.isEmpty()) return;
        auto& w = ensure_window();
        ask_server(nsr::author_request(name.toStdString(), year1, year2));
        w.show();
        w.raise();
        return;
    }
    show_keyref(keyref.toStdString());
}

}  // namespace kestrova::shell::qt
