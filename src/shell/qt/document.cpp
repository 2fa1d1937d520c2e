/*
 * Indexes a document's data sets at most once and reads its text lazily, from the level document
 * when open, else straight from the file.
 */
#include "shell/qt/document.hpp"

#include "ensdf/dataset_index.hpp"

namespace kestrova::shell::qt {

Document::Document(std::string path, std::size_t template_index, DiagnosticSink& sink)
    : path_(std::move(path)), template_index_(template_index), level_(&sink) {}

bool Document::ensure_open() {
    if (!tried_) {
        // Setting tried_ first means a failed file is not opened again, so its reader reports only
        // once.
        tried_ = true;
        level_.Open(path_);
    }
    return level_.is_open();
}

const std::string& Document::text() {
    if (!text_read_) {
        text_read_ = true;
        if (level_.is_open()) {
            text_ = std::string(level_.text());
        } else {
            std::string error;
            if (!ensdf::read_file(path_, text_, error)) text_.clear();
        }
    }
    return text_;
}

}  // namespace kestrova::shell::qt
