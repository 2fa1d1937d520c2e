/*
 * Keeps two lists in the settings file: the recent-files list (NumberOfFiles and File1..FileN) and
 * the notes of open files under "[Open Files]". Each change reads the present entries into a
 * vector, edits it and writes the whole list back in one write call. check_remote_list moves a
 * path to the front of the recent list, after offering to delete a received file.
 * recover_open_files replays the open notes through it at start-up and then clears them. Values
 * that are empty or begin with "-" count as missing everywhere.
 */
#include "shell/recent_files.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/paths.hpp"
#include "common/settings.hpp"

namespace kestrova::shell {

namespace {

// The present entries of File1..FileN, N = NumberOfFiles clamped.
std::vector<std::string> present_entries(const Settings& s) {
    std::vector<std::string> out;
    const int n = s.recent_count();
    for (int i = 0; i < n; ++i) {
        std::string v = s.get(key::RecentFile[static_cast<std::size_t>(i)]);
        // Missing entries are skipped, not treated as the end, so a gap such as File2 = "-" is
        // closed up when the list is written back.
        if (!is_missing_entry(v)) out.push_back(std::move(v));
    }
    return out;
}

// Writes only File1..File(size) and the new count, and leaves keys past the count untouched.
// Callers keep the list to at most six entries.
void write_list(const Settings& s, const std::vector<std::string>& entries) {
    const std::string count = std::to_string(entries.size());
    std::vector<IniAssignment> a;
    a.push_back({key::NumberOfFiles.section, key::NumberOfFiles.name, count});
    for (std::size_t i = 0; i < entries.size(); ++i)
        a.push_back({key::RecentFile[i].section, key::RecentFile[i].name, entries[i]});
    s.file().write(a);
}

// A carriage return, line feed or NUL cannot sit in a one-line INI value, so paths holding one are
// refused.
bool writable_value(std::string_view v) {
    return v.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

// For example "", "-" and "-old" are all missing, while "a-b" is an entry.
bool is_missing_entry(std::string_view value) { return value.empty() || value.front() == '-'; }

void RemoteList::add(std::string path) {
    // A repeated add is ignored, so each received path is listed once.
    if (!contains(path)) paths_.push_back(std::move(path));
}

bool RemoteList::contains(std::string_view path) const {
    return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
}

void RemoteList::remove(std::string_view path) { std::erase(paths_, path); }

void remove_recent(const Settings& s, std::string_view current_file) {
    std::vector<std::string> kept = present_entries(s);
    // Drops every entry equal to the path. When none is equal, the list is still rewritten without
    // its missing entries.
    std::erase(kept, current_file);
    write_list(s, kept);
}

RemoteOutcome check_remote_list(const Settings& s, RemoteList& remote, std::string_view path, const Ask& ask) {
    if (path.empty()) return RemoteOutcome::Skipped;
    if (remote.contains(path)) {
        // With no `ask`, the answer is Yes and the received file is kept.
        const Answer a =
            ask ? ask(Question{std::string(path), std::string(text::kKeepReceived), Buttons::YesNo}) : Answer::Yes;
        remote.remove(path);
        if (a == Answer::No) {
            std::error_code ec;
            // The error_code overload keeps a failed delete from throwing, and the outcome is
            // Deleted either way.
            std::filesystem::remove(std::string(path), ec);
            return RemoteOutcome::Deleted;
        }
    }
    // Checked after the remote step, so a received file whose path cannot be stored may still be
    // deleted.
    if (!writable_value(path) || is_missing_entry(path)) return RemoteOutcome::Skipped;
    std::vector<std::string> list{std::string(path)};
    // For present entries [A, P, B, C, D, E] and path P, the result is [P, A, B, C, D, E]. For [A,
    // B, C, D, E, F] it is [P, A, B, C, D, E], and F drops.
    for (std::string& e : present_entries(s)) {
        if (list.size() == static_cast<std::size_t>(kMaxRecentFiles)) break;
        if (e != path) list.push_back(std::move(e));
    }
    write_list(s, list);
    return RemoteOutcome::Recorded;
}

namespace {

constexpr std::string_view kOpenSection = "Open Files";

// Zero-based index to one-based key: i = 0 gives "File1".
std::string open_key(std::size_t i) { return "File" + std::to_string(i + 1); }

std::vector<std::string> open_notes(const Settings& s) {
    std::vector<std::string> out;
    // A missing count reads as "0", and the value is clamped to 0..6.
    const int n = std::clamp(parse_int(s.file().read(kOpenSection, "NumberOfFiles", "0")), 0, kMaxRecentFiles);
    for (int i = 0; i < n; ++i) {
        // An absent key defaults to "-", which counts as missing.
        std::string v = s.file().read(kOpenSection, open_key(static_cast<std::size_t>(i)), "-");
        if (!is_missing_entry(v)) out.push_back(std::move(v));
    }
    return out;
}

void write_open_notes(const Settings& s, const std::vector<std::string>& notes) {
    const std::string count = std::to_string(notes.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < notes.size(); ++i) names.push_back(open_key(i));
    for (std::size_t i = notes.size(); i < static_cast<std::size_t>(kMaxRecentFiles); ++i) names.push_back(open_key(i));
    std::vector<IniAssignment> a;
    a.push_back({kOpenSection, "NumberOfFiles", count});
    for (std::size_t i = 0; i < notes.size(); ++i) a.push_back({kOpenSection, names[i], notes[i]});
    // Notes past the count go: a file left open earlier is no note now.
    for (std::size_t i = notes.size(); i < names.size(); ++i) a.push_back({kOpenSection, names[i], {}, true});
    // Writes the count, the notes, and removals for all six keys past them.
    s.file().write(a);
}

}  // namespace

void note_open_file(const Settings& s, std::string_view path) {
    if (path.empty() || !writable_value(path) || is_missing_entry(path)) return;
    std::vector<std::string> notes = open_notes(s);
    // Opening the same file twice notes it twice, and each close removes one note.
    notes.emplace_back(path);
    // Keeps the last six: a seventh note pushes out the oldest.
    if (notes.size() > static_cast<std::size_t>(kMaxRecentFiles)) notes.erase(notes.begin());
    write_open_notes(s, notes);
}

void note_closed_file(const Settings& s, std::string_view path) {
    std::vector<std::string> notes = open_notes(s);
    // Only the first matching note is erased.
    const auto it = std::find(notes.begin(), notes.end(), path);
    if (it == notes.end()) return;
    notes.erase(it);
    write_open_notes(s, notes);
}

int recover_open_files(const Settings& s) {
    const std::vector<std::string> notes = open_notes(s);
    if (notes.empty()) return 0;
    RemoteList none;
    // An empty remote list and no `ask` mean no question and no deletion. Each note goes to the
    // front in turn, so the last one opened ends as File1.
    for (const std::string& p : notes) check_remote_list(s, none, p, nullptr);
    write_open_notes(s, {});
    // Counts every note read, whatever check_remote_list did with it.
    return static_cast<int>(notes.size());
}

std::vector<RecentEntry> recent_menu_entries(const Settings& s) {
    std::vector<RecentEntry> out;
    const int n = s.recent_count();
    for (int i = 0; i < n; ++i) {
        std::string v = s.get(key::RecentFile[static_cast<std::size_t>(i)]);
        // Unlike present_entries, stops at the first missing entry, so the menu never shows
        // entries after a gap.
        if (is_missing_entry(v)) break;
        std::string label(last_component(v));
        out.push_back(RecentEntry{kRecentCommandBase + i, std::move(v), std::move(label)});
    }
    return out;
}

std::string recent_file(const Settings& s, int n) {
    // An n outside 1..6, or an absent key, gives "NONE".
    if (n < 1 || n > kMaxRecentFiles) return "NONE";
    return s.get(key::RecentFile[static_cast<std::size_t>(n - 1)], "NONE");
}

}  // namespace kestrova::shell
