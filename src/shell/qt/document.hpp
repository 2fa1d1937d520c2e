#pragma once
// A document of the window program: one file, opened with one template, and
// the views that show it. A level document indexes the file's data sets
// (ensdf::LevelDocument) the first time a data view needs them; the editor
// and the chart read the text themselves.

#include <QObject>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/diagnostics.hpp"
#include "ensdf/level_document.hpp"
#include "shell/templates.hpp"

namespace kestrova::shell::qt {

class ViewBase;

// Documents are held by shared pointers: the main window's list and each of
// the document's views. A view whose frame is closed but not yet deleted thus
// still has its document, whatever order the main window and the frames go in.
class Document : public std::enable_shared_from_this<Document> {
public:
    Document(std::string path, std::size_t template_index, DiagnosticSink& sink);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& path() const { return path_; }
    std::size_t template_index() const { return template_index_; }
    DocumentKind kind() const { return kTemplates[template_index_].document; }

    // The data sets of the file, indexed on the first call. False when the
    // file holds none or cannot be read (the reader gave its message the
    // first time).
    bool ensure_open();
    ensdf::LevelDocument& level() { return level_; }

    // The whole file as text (read on first use; empty when unreadable).
    const std::string& text();
    // The file changed on disk (the view saved it): its text is read again
    // on next use.
    void forget_text() {
        text_read_ = false;
        text_.clear();
    }

    std::vector<ViewBase*>& views() { return views_; }

    // Whether the received-files check ran for it at close.
    bool checked = false;

private:
    std::string path_;
    std::size_t template_index_;
    ensdf::LevelDocument level_;
    bool tried_ = false;
    bool text_read_ = false;
    std::string text_;
    std::vector<ViewBase*> views_;
};

}  // namespace kestrova::shell::qt
