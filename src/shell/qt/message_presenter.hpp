#pragma once
// How the window program talks to the user: message boxes, questions, text
// input and file choosers. Everything goes through one presenter, so a test
// can answer in place of the user and never wait on a modal window.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "ensdf/dataset_index.hpp"
#include "shell/messages.hpp"

class QWidget;

namespace kestrova::shell::qt {

// A file to choose in an open or save dialog.
struct FileRequest {
    QString caption;
    QString directory;
    QString proposed_name;
    QStringList filters;  // "Description (*.a *.b)"
    int selected_filter = 0;
};

struct ChosenFile {
    QString path;
    int filter = 0;  // index into FileRequest::filters
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // A message box: caption, text, and the icon of its severity
    // (information, exclamation, stop).
    virtual void show(const Diagnostic& d) = 0;
    virtual Answer ask(const Question& q) = 0;
    virtual std::optional<std::string> ask_text(const std::string& caption, const std::string& label,
                                                const std::string& initial) = 0;
    virtual std::optional<ChosenFile> open_file(const FileRequest& r) = 0;
    virtual std::optional<ChosenFile> save_file(const FileRequest& r) = 0;
    // Several files, or one folder (its path alone); empty when cancelled.
    // By default the single file open_file gives.
    virtual QStringList open_files_or_folder(const FileRequest& r) {
        if (const auto c = open_file(r)) return {c->path};
        return {};
    }
    // The data set to open of a file of several nuclides (a mass chain),
    // listed with `text`, the file's text; nothing when cancelled. By
    // default `preselected`, without asking.
    virtual std::optional<int> choose_dataset(const std::vector<ensdf::DS>& index, std::string_view text,
                                              int preselected) {
        (void)index, (void)text;
        return preselected;
    }
    // A folder; nothing when cancelled.
    virtual std::optional<QString> choose_folder(const QString& caption, const QString& directory) {
        (void)caption, (void)directory;
        return std::nullopt;
    }
};

// The real thing: QMessageBox, QInputDialog and QFileDialog over `parent`.
class DialogPresenter final : public MessagePresenter {
public:
    explicit DialogPresenter(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }

    void show(const Diagnostic& d) override;
    Answer ask(const Question& q) override;
    std::optional<std::string> ask_text(const std::string& caption, const std::string& label,
                                        const std::string& initial) override;
    std::optional<ChosenFile> open_file(const FileRequest& r) override;
    std::optional<ChosenFile> save_file(const FileRequest& r) override;
    QStringList open_files_or_folder(const FileRequest& r) override;
    std::optional<QString> choose_folder(const QString& caption, const QString& directory) override;
    std::optional<int> choose_dataset(const std::vector<ensdf::DS>& index, std::string_view text,
                                      int preselected) override;

private:
    QWidget* parent_;
};

// For a run without a user (a listing): messages on standard error,
// questions answered No (Cancel where there is one), no files chosen.
class ConsolePresenter final : public MessagePresenter {
public:
    void show(const Diagnostic& d) override;
    Answer ask(const Question& q) override;
    std::optional<std::string> ask_text(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<ChosenFile> open_file(const FileRequest&) override { return std::nullopt; }
    std::optional<ChosenFile> save_file(const FileRequest&) override { return std::nullopt; }
};

// The sink the plain code reports to: every notice becomes a message box
// of the presenter.
class PresenterSink final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    explicit PresenterSink(MessagePresenter& p) : presenter_(&p) {}
    void set_presenter(MessagePresenter& p) { presenter_ = &p; }
    void report(const Diagnostic& d) override { presenter_->show(d); }
    // Messages for the record go to `log` (the debug log), when set.
    void set_record(std::function<void(const Diagnostic&)> log) { record_ = std::move(log); }
    void record(const Diagnostic& d) override {
        if (record_) record_(d);
    }

private:
    MessagePresenter* presenter_;
    std::function<void(const Diagnostic&)> record_;
};

// "Description (*.log)|*.LOG|" pairs as file-dialog filters; each pattern
// is offered in lower and upper case, since names here differ by case.
QStringList dialog_filters(std::string_view pipe_filters);

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace kestrova::shell::qt
