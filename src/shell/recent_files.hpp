#pragma once
// The recently used files ("Recent Files" of the settings file: at most six
// full paths, File1 the most recent) and the files received from the server
// during this run.
//
// Paths compare exactly: file names on Linux differ by case.

#include <string>
#include <string_view>
#include <vector>

#include "shell/messages.hpp"

namespace kestrova::common {
class Settings;
}

namespace kestrova::shell {

using common::Settings;

inline constexpr int kMaxRecentFiles = 6;
inline constexpr int kRecentCommandBase = 38;  // File1 is command 38, File6 command 43

// Whether a recent-files value stands for no entry: empty or beginning with "-".
bool is_missing_entry(std::string_view value);

// Files received over the Internet during this run.
class RemoteList {
public:
    void add(std::string path);
    bool contains(std::string_view path) const;
    void remove(std::string_view path);
    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
};

// When a document is constructed: `current_file` leaves the list. Kept, in
// order, are the entries File1..FileN (N = NumberOfFiles clamped) that are
// present and differ from it; "NumberOfFiles" becomes their number and
// File1.. hold them.
void remove_recent(const Settings& s, std::string_view current_file);

enum class RemoteOutcome {
    Recorded,  // the path now stands at File1
    Deleted,   // received file the user did not keep: deleted, not recorded
    Skipped,   // no path, or one that cannot be written to the settings file
};

// When the main frame closes, for each open document in turn. A file
// received during this run is first offered for keeping ("This file was
// received over the Internet.\nDo you want to keep it on your harddisk?",
// caption: the path, Yes/No); No deletes it and leaves the list alone. It
// leaves the remote list either way. Otherwise the path goes first and the
// present entries that differ from it follow, six at most. Without an
// `ask`, received files are kept.
RemoteOutcome check_remote_list(const Settings& s, RemoteList& remote, std::string_view path, const Ask& ask);

// The files open in this run, kept in "[Open Files]" of the settings file
// (the last six opened): a file leaves the recent list while it is open and
// comes back when its document goes, so a run that is killed would lose it.
// A document made: its path is noted.
void note_open_file(const Settings& s, std::string_view path);
// Its document went (after check_remote_list): one note of the path goes.
void note_closed_file(const Settings& s, std::string_view path);
// At the start of the first instance: the files a run that did not close
// left open enter the recent list as at a close, in the order they were
// opened, and the notes go. Returns how many were recovered.
int recover_open_files(const Settings& s);

// One entry of the File menu.
struct RecentEntry {
    int command;  // 38 + index
    std::string path;
    std::string label;  // the part of the path after its last "/" or "\"
};

// The entries to show: File1..FileN in order (N = NumberOfFiles clamped to
// 0..6), ending before the first missing entry. A label may hold "&", which
// a menu must show as a character, not as a mnemonic.
std::vector<RecentEntry> recent_menu_entries(const Settings& s);

// The path of File`n` (1..6) for its menu command; "NONE" when absent.
std::string recent_file(const Settings& s, int n);

}  // namespace kestrova::shell
