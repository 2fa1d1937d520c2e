/*
 * Turns names from the command line, a second start, menus, downloads and drops into open requests
 * for the window program. Each entry point finds a path, records it in current_file where asked,
 * and lets request_for pick the template. Every failure is reported through notify, which supplies
 * the program's title when no caption is given. PendingNames holds names until the window takes
 * them.
 */
#include "shell/open_by_name.hpp"

#include "common/paths.hpp"
#include "shell/messages.hpp"
#include "shell/templates.hpp"

namespace kestrova::shell {

std::string command_line_name(std::string_view arg) {
    // Only a pair at both ends is removed: "a b" in quotes gives a b, while a single quote
    // character of size one stays as given.
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
    return std::string(arg);
}

bool PendingNames::add(std::string name) {
    // The twelfth and later names are refused, the same limit a handover carries.
    if (names_.size() >= kMaxPendingNames) return false;
    names_.push_back(std::move(name));
    return true;
}

std::vector<std::string> PendingNames::take() {
    std::vector<std::string> out;
    // Swapping hands over the names and leaves the list empty in one step.
    out.swap(names_);
    return out;
}

void notify(DiagnosticSink& sink, std::string_view caption, std::string_view text, Severity severity) {
    sink.report(std::string(caption.empty() ? kAppTitle : caption), std::string(text), severity);
}

std::optional<OpenRequest> request_for(const std::string& path, std::string_view name, bool shift,
                                       DiagnosticSink& sink) {
    if (const auto choice = choose_template(path, shift)) return OpenRequest{path, choice->index};
    notify(sink, name, text::kUnknownKind, Severity::Warning);
    return std::nullopt;
}

std::optional<std::string> resolve_name(std::string_view name, std::string_view app_dir, std::string_view cwd) {
    if (name.empty()) return std::nullopt;
    std::string path = absolute_path(name, cwd);
    if (readable_file(path)) return path;
    const std::string_view base = last_component(name);
    // A name ending in a separator has no last part, so there is nothing to look for in the data
    // folder.
    if (base.empty()) return std::nullopt;
    path = join_path(app_dir, "data/" + std::string(base));
    if (readable_file(path)) return path;
    return std::nullopt;
}

std::vector<OpenRequest> open_pending(const std::vector<std::string>& names, std::string_view cwd, DiagnosticSink& sink,
                                      std::string& current_file) {
    std::vector<OpenRequest> out;
    for (const std::string& name : names) {
        const std::string path = absolute_path(name, cwd);
        if (!readable_file(path)) {
            notify(sink, name, text::kFailedToOpen, Severity::Warning);
            // The first unreadable name stops the loop, so the names after it are dropped.
            break;
        }
        // current_file is set before the template check, so a readable file of unknown kind still
        // becomes the current file.
        current_file = path;
        if (auto r = request_for(path, name, false, sink)) out.push_back(std::move(*r));
    }
    return out;
}

std::optional<OpenRequest> open_by_name(std::string_view name, bool shift, std::string_view app_dir,
                                        std::string_view cwd, DiagnosticSink& sink, std::string& current_file) {
    const auto path = resolve_name(name, app_dir, cwd);
    if (!path) {
        notify(sink, name, text::kCouldNotLocate, Severity::Warning);
        return std::nullopt;
    }
    current_file = *path;
    return request_for(*path, name, shift, sink);
}

std::vector<OpenRequest> open_dropped(const std::vector<std::string>& paths, DiagnosticSink& sink) {
    std::vector<OpenRequest> out;
    for (const std::string& p : paths)
        if (auto r = request_for(p, p, false, sink)) out.push_back(std::move(*r));
    return out;
}

}  // namespace kestrova::shell
