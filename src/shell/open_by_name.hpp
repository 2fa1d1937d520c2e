#pragma once
// Opening files by name: the names of the command line and of a second
// start, names from the recent-files menu and from downloads, and dropped
// files. Each operation decides which file to open with which template and
// reports failures; the window program carries the decisions out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "shell/handover.hpp"

namespace kestrova::shell {

// "Open the file at `path` with template kTemplates[template_index]".
struct OpenRequest {
    std::string path;
    std::size_t template_index = 0;
    friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
};

// A command-line argument as a file name: the argument as given, without
// one pair of enclosing double quotes.
std::string command_line_name(std::string_view arg);

// File names waiting to be opened, at most kMaxPendingNames.
class PendingNames {
public:
    // False, and the name dropped, when the list is full.
    bool add(std::string name);
    std::vector<std::string> take();  // the names in order; the list is left empty
    std::size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }

private:
    std::vector<std::string> names_;
};

// A notice with the program's title as caption when `caption` is empty.
void notify(DiagnosticSink& sink, std::string_view caption, std::string_view text, Severity severity);

// The template for `path`, or the message "not a kind of file the program
// opens" (caption `name`) and nothing.
std::optional<OpenRequest> request_for(const std::string& path, std::string_view name, bool shift,
                                       DiagnosticSink& sink);

// Where a name given to be opened is found: the name itself (relative names
// against `cwd`) when it is a readable file, otherwise the file of the same
// name (the part after the last "/" or "\") in the "data" folder of the
// application directory. Nothing when neither is readable.
std::optional<std::string> resolve_name(std::string_view name, std::string_view app_dir, std::string_view cwd);

// The names of the command line (or of a second start), in order. A name
// that cannot be read gives "Failed to open file." (caption: the name) and
// ends the list; the names after it are dropped. `current_file` becomes the
// absolute path of each name taken.
std::vector<OpenRequest> open_pending(const std::vector<std::string>& names, std::string_view cwd, DiagnosticSink& sink,
                                      std::string& current_file);

// One name to open (recent-files entry, chart chosen in a dialog, finished
// download): resolved as resolve_name() does, or "Could not locate the
// file.\nOperation canceled." (caption: the name). With `shift` an ENSDF
// file opens as a table. `current_file` becomes the resolved path.
std::optional<OpenRequest> open_by_name(std::string_view name, bool shift, std::string_view app_dir,
                                        std::string_view cwd, DiagnosticSink& sink, std::string& current_file);

// Dropped files, in the order given: not resolved, not recorded.
std::vector<OpenRequest> open_dropped(const std::vector<std::string>& paths, DiagnosticSink& sink);

}  // namespace kestrova::shell
