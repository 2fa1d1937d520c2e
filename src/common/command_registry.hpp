#pragma once
// Command handlers keyed by command id, for one kind of target (a view).
//
// Each subsystem's qt/ side installs the commands its view carries out
// (zoom, layers, font sizes...) into a registry; the shell asks the registry
// of the focused view whether a command is enabled and runs it. So the main
// window stays a host: it knows the ids (common/command_ids.hpp), not what
// each view does with them.

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

template <class Target>
class CommandRegistry {
public:
    using Enabled = std::function<bool(const Target&)>;
    using Run = std::function<void(Target&)>;

    using Checked = std::function<bool(const Target&)>;

    // Installs the handler of `id`, replacing any earlier one. An empty
    // `enabled` means always enabled; a `checked` makes the command a
    // switch whose menu entry shows a check mark while it is on.
    void add(int id, Run run, Enabled enabled = {}, Checked checked = {}) {
        entries_[id] = Entry{std::move(run), std::move(enabled), std::move(checked)};
    }

    bool contains(int id) const { return entries_.count(id) != 0; }

    // Installed, and enabled for this target.
    bool enabled(int id, const Target& t) const {
        const auto it = entries_.find(id);
        return it != entries_.end() && (!it->second.enabled || it->second.enabled(t));
    }

    // For a switch, whether it is on for this target; nothing otherwise.
    std::optional<bool> checked(int id, const Target& t) const {
        const auto it = entries_.find(id);
        if (it == entries_.end() || !it->second.checked) return std::nullopt;
        return it->second.checked(t);
    }

    // Runs the handler when it is installed and enabled; whether it ran.
    bool run(int id, Target& t) const {
        if (!enabled(id, t)) return false;
        entries_.at(id).run(t);
        return true;
    }

    // The installed ids, ascending.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& e : entries_) out.push_back(e.first);
        return out;
    }

private:
    struct Entry {
        Run run;
        Enabled enabled;
        Checked checked;
    };
    std::map<int, Entry> entries_;
};

}  // namespace kestrova
