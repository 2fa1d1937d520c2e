#pragma once
// The hand-over slot: what a view passes to the next view it opens (data
// set, selection, names, the document). The application keeps one; the new
// view takes it, which leaves it empty.

#include <optional>
#include <string>
#include <vector>

#include "ensdf/selection.hpp"

namespace kestrova::shell::qt {

class Document;

struct ViewHandover {
    std::optional<int> ds_index;
    std::optional<ensdf::SelectLevelFilter> filter;
    std::optional<std::vector<int>> level_marks;
    std::optional<std::vector<int>> gamma_marks;
    std::optional<std::string> dsname;    // at most 64 characters
    std::optional<std::string> bandname;  // at most 64 characters
    std::optional<std::string> special;   // at most 64 characters
    Document* document = nullptr;
    const void* requester = nullptr;
};

}  // namespace kestrova::shell::qt
