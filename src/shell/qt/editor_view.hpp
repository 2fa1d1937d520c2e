#pragma once
// The text editor view: a plain multi-line editor over the document's file
// in a typewriter face, with the edit commands, find and replace, and the
// send command of the bug report.

#include <QPlainTextEdit>

#include "shell/qt/views.hpp"

namespace kestrova::shell::qt {

class EditorView final : public ViewBase {
    Q_OBJECT
public:
    EditorView(ViewHost& host, Document& doc, std::size_t template_index, QWidget* parent = nullptr);

    void setup_window(ViewHandover h) override;
    bool handles(int id) const override;
    bool installed(int id) const override;
    void command(int id) override;
    bool may_close() override;

    QPlainTextEdit* editor() const { return edit_; }
    // Saves the text to `path`; false (and a message) when it cannot be written.
    bool save_to(const QString& path, bool bug_report_form);

private:
    void find_next();
    void replace_all();
    void send_bug_report();

    QPlainTextEdit* edit_;
    QString find_text_;
    bool crlf_ = false;  // the file's lines end in CR LF
};

}  // namespace kestrova::shell::qt
