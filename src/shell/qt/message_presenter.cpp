/*
 * Implements the two presenters declared in message_presenter.hpp. DialogPresenter turns each
 * request into a modal Qt dialog over parent_, then maps the dialog's result to an Answer, an
 * optional or a list. ConsolePresenter writes to standard error and answers without waiting.
 * Helpers in the anonymous namespace build a file dialog's start path from a FileRequest and map
 * the filter the dialog returns back to an index into its filters. dialog_filters turns
 * pipe-separated description and pattern pairs into Qt filter strings.
 */
#include "shell/qt/message_presenter.hpp"

#include <cstdio>

#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

#include <QPushButton>
#include "ensdf/qt/selection_dialogs.hpp"

namespace kestrova::shell::qt {

namespace {

// A value outside the three cases falls back to the Critical icon.
QMessageBox::Icon icon_of(Severity s) {
    switch (s) {
    case Severity::Information: return QMessageBox::Information;
    case Severity::Warning: return QMessageBox::Warning;
    case Severity::Error: return QMessageBox::Critical;
    }
    return QMessageBox::Critical;
}

// An empty caption is replaced by kAppTitle.
QString caption_of(const std::string& caption) { return qs(caption.empty() ? kAppTitle : caption); }

// Gives the directory alone, the name alone, or both joined by "/"; for example, "/data" and
// "a.ens" give "/data/a.ens".
QString start_path(const FileRequest& r) {
    if (r.proposed_name.isEmpty()) return r.directory;
    return r.directory.isEmpty() ? r.proposed_name : r.directory + "/" + r.proposed_name;
}

// An empty path means the dialog was cancelled. A returned filter that is not in the list maps to
// index 0.
std::optional<ChosenFile> chosen(const QString& path, const QString& filter, const FileRequest& r) {
    if (path.isEmpty()) return std::nullopt;
    const int i = static_cast<int>(r.filters.indexOf(filter));
    return ChosenFile{path, i < 0 ? 0 : i};
}

}  // namespace

void DialogPresenter::show(const Diagnostic& d) {
    QMessageBox box(icon_of(d.severity), caption_of(d.caption), qs(d.text), QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);  // names of files are shown as written, never as markup
    box.exec();
}

// OkCancel questions get the warning icon and the others the question icon. Any result other than
// Yes, No or Ok, including Escape or closing the box, becomes Cancel.
Answer DialogPresenter::ask(const Question& q) {
    QMessageBox::StandardButtons buttons;
    switch (q.buttons) {
    case Buttons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    const QMessageBox::Icon icon = q.buttons == Buttons::OkCancel ? QMessageBox::Warning : QMessageBox::Question;
    QMessageBox box(icon, caption_of(q.caption), qs(q.text), buttons, parent_);
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: return Answer::Cancel;
    }
}

// Returns nothing on Cancel. An accepted empty text comes back as an empty string, not nullopt.
std::optional<std::string> DialogPresenter::ask_text(const std::string& caption, const std::string& label,
                                                     const std::string& initial) {
    bool ok = false;
    const QString t =
        QInputDialog::getText(parent_, caption_of(caption), qs(label), QLineEdit::Normal, qs(initial), &ok);
    if (!ok) return std::nullopt;
    return ss(t);
}

// value() gives an empty string for an out-of-range selected_filter, so no filter is preselected.
// Qt takes the filters joined by ";;".
std::optional<ChosenFile> DialogPresenter::open_file(const FileRequest& r) {
    QString filter = r.filters.value(r.selected_filter);
    const QString path = QFileDialog::getOpenFileName(parent_, r.caption, start_path(r), r.filters.join(";;"), &filter);
    return chosen(path, filter, r);
}

std::optional<ChosenFile> DialogPresenter::save_file(const FileRequest& r) {
    QString filter = r.filters.value(r.selected_filter);
    const QString path = QFileDialog::getSaveFileName(parent_, r.caption, start_path(r), r.filters.join(";;"), &filter);
    return chosen(path, filter, r);
}

QStringList DialogPresenter::open_files_or_folder(const FileRequest& r) {
    // Qt's own dialog, with a button that takes the folder shown.
    QFileDialog d(parent_, r.caption, start_path(r));
    // The non-native dialog is needed because the extra button is added to the dialog's own
    // layout. The button appears only when that layout is a QGridLayout.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setFileMode(QFileDialog::ExistingFiles);
    d.setNameFilters(r.filters);
    d.selectNameFilter(r.filters.value(r.selected_filter));
    QStringList folder;
    if (auto* grid = qobject_cast<QGridLayout*>(d.layout())) {
        auto* whole = new QPushButton("Import the whole folder", &d);
        whole->setObjectName("wholeFolder");
        // The button stores the folder being shown and rejects the dialog. exec then returns
        // Rejected with folder filled, while a plain Cancel returns the empty list.
        QObject::connect(whole, &QPushButton::clicked, &d, [&d, &folder] {
            folder = {d.directory().absolutePath()};
            d.reject();
        });
        grid->addWidget(whole, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
    }
    if (d.exec() == QDialog::Accepted) return d.selectedFiles();
    return folder;
}

std::optional<QString> DialogPresenter::choose_folder(const QString& caption, const QString& directory) {
    const QString dir = QFileDialog::getExistingDirectory(parent_, caption, directory);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
}

std::optional<int> DialogPresenter::choose_dataset(const std::vector<ensdf::DS>& index, std::string_view text,
                                                   int preselected) {
    ensdf::qt::DataSetDialog d(index, preselected, parent_, text);
    // A rejected dialog and a negative choice both give nothing.
    if (d.exec() != QDialog::Accepted || d.chosen() < 0) return std::nullopt;
    return d.chosen();
}

// Reads parts two at a time as description and patterns; an odd trailing part is ignored. A pair
// with an empty description is skipped along with its patterns. For example, "ENSDF
// (*.ens)|*.ENS;*.txt|" gives "ENSDF (*.ens *.ENS *.txt *.TXT)". The description is cut at " ("
// and each pattern is added in lower and then upper case. A pattern with no letters, such as "*",
// is added once.
QStringList dialog_filters(std::string_view pipe_filters) {
    QStringList out;
    const QStringList parts = qs(pipe_filters).split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) continue;
        QString description = parts[i];
        const qsizetype paren = description.indexOf(" (");
        if (paren >= 0) description.truncate(paren);
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            patterns << p.toLower();
            if (p.toUpper() != p.toLower()) patterns << p.toUpper();
        }
        out << description + " (" + patterns.join(' ') + ")";
    }
    return out;
}

void ConsolePresenter::show(const Diagnostic& d) {
    std::fprintf(stderr, "%s: %s\n", d.caption.c_str(), d.text.c_str());
}

Answer ConsolePresenter::ask(const Question& q) {
    std::fprintf(stderr, "%s: %s (answered no)\n", q.caption.c_str(), q.text.c_str());
    // Only YesNo questions are answered No. OkCancel and YesNoCancel questions are answered
    // Cancel.
    return q.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

}  // namespace kestrova::shell::qt
