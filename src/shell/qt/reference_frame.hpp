#pragma once
// The one reference window of the run ("Nuclear Science References") and
// its author search: keynumbers are looked up in the local reference files
// of "NSRDir" or, with the Internet references, sent to the reference
// server as one line ("NSR KEYN=..." / "NSR AUTH=... YEAR=..."); the reply
// fills the window. The frame is made on the first request and kept.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

#include "common/diagnostics.hpp"
#include "nsr/qt/author_search_dialog.hpp"
#include "nsr/qt/reference_window.hpp"

namespace kestrova::shell {
class AppCore;
}

namespace kestrova::shell::qt {

class MessagePresenter;

class ReferenceFrame final : public QObject {
    Q_OBJECT
public:
    ReferenceFrame(AppCore& core, MessagePresenter& presenter, DiagnosticSink& sink, QWidget* main);
    ~ReferenceFrame() override;

    // Looks up a key text (keynumbers one after the other) and shows the
    // window with what was found.
    void show_keyref(const std::string& keyref);
    // The author search (command 310): opens the dialog over the local
    // author list, or over the fetched "authors0.lis" with the Internet
    // references; false when the list is not at hand. With the Internet
    // references and no list yet, `fetch_authors` is asked to fetch it and
    // the dialog opens when it has arrived (author_list_arrived).
    bool author_search();
    // "authors0.lis" arrived: its dictionary is built and the search opens.
    void author_list_arrived(const QString& path);
    // Its transfer failed (the message was given): a later search asks again.
    void author_list_failed() { waiting_for_authors_ = false; }
    void set_fetch_authors(std::function<void()> fetch) { fetch_authors_ = std::move(fetch); }
    // Stops the transfer of the author list (Cancel of the waiting box).
    void set_cancel_fetch(std::function<void()> cancel) { cancel_fetch_ = std::move(cancel); }
    // Offers the choice of the reference folder (the local author list is
    // not where the settings point).
    void set_choose_folder(std::function<void()> choose) { choose_folder_ = std::move(choose); }

    nsr::qt::ReferenceWindow* window() const { return window_; }
    // Print or Print Preview of the entries listed in the window.
    void print(bool preview);
    nsr::qt::AuthorSearchDialog* author_dialog() const { return dialog_; }

private:
    nsr::qt::ReferenceWindow& ensure_window();
    void ask_server(const std::string& request);
    void author_chosen(const QString& name, int year1, int year2, const QString& keyref);
    bool open_author_files(const std::string& list, const std::string& dic);

    AppCore& core_;
    MessagePresenter& presenter_;
    DiagnosticSink& sink_;
    QWidget* main_;
    QPointer<nsr::qt::ReferenceWindow> window_;
    QPointer<nsr::qt::AuthorSearchDialog> dialog_;
    std::function<void()> fetch_authors_;
    std::function<void()> cancel_fetch_;
    std::function<void()> choose_folder_;
    void show_author_dialog();
    bool waiting_for_authors_ = false;
};

}  // namespace kestrova::shell::qt
