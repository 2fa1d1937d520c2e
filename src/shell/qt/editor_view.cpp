/*
 * Shows a document's file as editable plain text and carries out edit, find, replace, save and
 * bug-report commands. setup_window loads the text and notes its line ends, which save_to uses
 * when writing back. installed lists the commands the editor offers, handles says which are
 * enabled now, and command runs them. may_close asks before modified text is discarded, and
 * send_bug_report saves, sends and opens the server's answer as a new file.
 */
#include "shell/qt/editor_view.hpp"

#include <QPointer>

#include <QFile>
#include <QFontMetricsF>
#include <QSaveFile>
#include <QVBoxLayout>

#include "common/paths.hpp"
#include "nsr/byte_source.hpp"
#include "remote/keys.hpp"
#include "remote/remote_files.hpp"
#include "shell/bug_report.hpp"
#include "shell/commands.hpp"
#include "shell/qt/internet_source.hpp"
#include "shell/view_support.hpp"

namespace kestrova::shell::qt {

namespace {
// 13 tab stops every 50 dialog units; a dialog unit is a quarter of the
// average character width.
constexpr double kTabDialogUnits = 50;
}  // namespace

EditorView::EditorView(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent)
    : ViewBase(host, doc, template_index, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName("editor");
    QFont f("Courier");
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(15);
    edit_->setFont(f);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    const double avg = QFontMetricsF(f).averageCharWidth();
    // For example, an average width of 8 px gives 50 × 8 / 4 = 100 px between tab stops; a width
    // of zero or less falls back to 7 px.
    edit_->setTabStopDistance(kTabDialogUnits * (avg > 0 ? avg : 7) / 4);
    layout->addWidget(edit_);
    setFocusProxy(edit_);
}

void EditorView::setup_window(ViewHandover) {
    // 8-bit text with its own line ends; written back the same way.
    const EditorText t = editor_text_of_file(doc_->text());
    crlf_ = t.crlf;
    edit_->setPlainText(QString::fromUtf8(t.utf8.data(), static_cast<qsizetype>(t.utf8.size())));
    // Loading must not count as an edit, or may_close would ask to save an untouched file.
    edit_->document()->setModified(false);
    set_view_title(qs(doc_->path()));
}

// The enabled state now; installed gives the same commands regardless of state.
bool EditorView::handles(int id) const {
    switch (id) {
    case cmd::EditUndo: return edit_->document()->isUndoAvailable();
    case cmd::EditCut:
    case cmd::EditCopy:
    case cmd::EditDelete: return edit_->textCursor().hasSelection();
    case cmd::EditPaste:
    case cmd::EditClear:
    case cmd::EditFind:
    case cmd::EditReplace:
    case cmd::FileSaveAs: return true;
    case cmd::EditFindNext: return !find_text_.isEmpty();
    case cmd::SendBugReport: return is_bug_report_file(doc_->path());
    default: return false;
    }
}

bool EditorView::installed(int id) const {
    switch (id) {
    case cmd::EditUndo:
    case cmd::EditCut:
    case cmd::EditCopy:
    case cmd::EditDelete:
    case cmd::EditPaste:
    case cmd::EditClear:
    case cmd::EditFind:
    case cmd::EditReplace:
    case cmd::FileSaveAs:
    case cmd::EditFindNext:
    case cmd::SendBugReport: return true;
    default: return false;
    }
}

void EditorView::command(int id) {
    switch (id) {
    case cmd::EditUndo: edit_->undo(); break;
    case cmd::EditCut: edit_->cut(); break;
    case cmd::EditCopy: edit_->copy(); break;
    case cmd::EditPaste: edit_->paste(); break;
    case cmd::EditDelete: edit_->textCursor().removeSelectedText(); break;
    case cmd::EditClear:
        // selectAll selects through the editor's cursor; the copy fetched next carries that
        // selection, and removing through it changes the document.
        edit_->selectAll();
        edit_->textCursor().removeSelectedText();
        break;
    case cmd::EditFind:
        if (auto t = host_.presenter().ask_text("Find", "Find what:", ss(find_text_))) {
            find_text_ = qs(*t);
            find_next();
        }
        break;
    case cmd::EditFindNext: find_next(); break;
    case cmd::EditReplace: replace_all(); break;
    case cmd::FileSaveAs: {
        FileRequest r{"Save As",
                      qs(directory_of(doc_->path())),
                      qs(last_component(doc_->path())),
                      {"Text files (*.txt)", "All files (*)"},
                      0};
        if (auto c = host_.presenter().save_file(r)) save_to(c->path, false);
        break;
    }
    case cmd::SendBugReport:
        // Only a bug-report file is sent; for any other document the command does nothing.
        if (handles(id)) send_bug_report();
        break;
    default: break;
    }
}

void EditorView::find_next() {
    if (find_text_.isEmpty()) return;
    // The search runs from the cursor; on a miss it restarts once from the top, so a match above
    // the cursor is still found, and only a second miss is reported.
    if (!edit_->find(find_text_)) {
        QTextCursor c = edit_->textCursor();
        c.movePosition(QTextCursor::Start);
        edit_->setTextCursor(c);
        if (!edit_->find(find_text_))
            host_.sink().report("Find", "\"" + ss(find_text_) + "\" was not found.", Severity::Information);
    }
}

void EditorView::replace_all() {
    const auto what = host_.presenter().ask_text("Replace", "Find what:", ss(find_text_));
    if (!what || what->empty()) return;
    const auto with = host_.presenter().ask_text("Replace", "Replace with:", "");
    if (!with) return;
    find_text_ = qs(*what);
    QTextCursor c = edit_->textCursor();
    c.movePosition(QTextCursor::Start);
    edit_->setTextCursor(c);
    // The edit block makes all the replacements a single undo step.
    c.beginEditBlock();
    while (edit_->find(find_text_)) edit_->textCursor().insertText(qs(*with));
    c.endEditBlock();
}

bool EditorView::save_to(const QString& path, bool bug_report_form) {
    const std::string text = ss(edit_->toPlainText());
    // A plain save converts back to the line ends recorded at load; the bug-report form comes from
    // bug_report_file_text instead.
    const std::string bytes = bug_report_form ? bug_report_file_text(text) : file_bytes_of_editor_text(text, crlf_);
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0 || !f.commit()) {
        std::string msg(text::kBugFileError);
        msg.replace(msg.find("%s"), 2, ss(path));
        host_.sink().report(std::string(text::kBugFileErrorCaption), msg, Severity::Error);
        return false;
    }
    // Saving under another name leaves the modified flag set, since the document's own file still
    // holds the old text.
    if (path == qs(doc_->path())) edit_->document()->setModified(false);
    return true;
}

void EditorView::send_bug_report() {
    const QString path = qs(join_path(host_.core().app_dir(), kBugReportName));
    if (!save_to(path, true)) return;
    // The text now sits in the saved report, so closing will not ask again to save it.
    edit_->document()->setModified(false);
    const Answer a = host_.presenter().ask(Question{"Report Bug", "Send the bug report?", Buttons::YesNoCancel});
    if (a != Answer::Yes) return;
    // The whole file goes to the news server; its answer is shown in the editor.
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly)) return;
    const std::string report = saved.readAll().toStdString();
    // If the view is deleted while the server request runs, the check of self after the call stops
    // the code there.
    const QPointer<EditorView> self(this);
    const auto reply = ask_line_server(host_.core().settings(), remote::kBugReport, report, host_.sink(),
                                       "\nThe report was saved as\n" + ss(path));
    if (!reply || !self) return;
    const std::string response = *remote::local_target(remote::kBugReport, host_.core().app_dir(), "");
    std::string error;
    // The reply is written atomically to the bug-report response target in the application
    // directory, then opened as a new document.
    if (!nsr::write_file_atomic(response, *reply, error)) {
        host_.sink().report("Kestrova - File error", error, Severity::Error);
        return;
    }
    host_.open_file(response);
}

bool EditorView::may_close() {
    if (!edit_->document()->isModified()) return true;
    const Answer a = host_.presenter().ask(
        Question{std::string(kAppTitle), "Save the changes to \"" + doc_->path() + "\"?", Buttons::YesNoCancel});
    if (a == Answer::Cancel) return false;
    // Yes saves under the document's own path, in bug-report form for a bug-report file, and
    // closes only if that succeeds; No closes without saving.
    if (a == Answer::Yes) return save_to(qs(doc_->path()), is_bug_report_file(doc_->path()));
    return true;
}

}  // namespace kestrova::shell::qt
