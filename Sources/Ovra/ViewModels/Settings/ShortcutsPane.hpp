#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Ovra/Input/CommandGroup.hpp"
#include "Ovra/Input/KeyCombination.hpp"
#include "Ovra/ViewModels/Settings/ObservedPreferences.hpp"
#include "Ovra/ViewModels/Settings/ShortcutRecordingHost.hpp"

namespace ovra {

// Every command under its group with its key combinations: recording, removing and restoring
// the built-in bindings. At most one row records at a time: starting in one row ends any
// other, and the host's recording flag is cleared whenever the recording ends, also when the
// pane goes away.
class ShortcutsPane {
public:
    static constexpr std::uint64_t recordedModifiers = 0x1E0000;
    static constexpr std::uint32_t escapeKeyCode = 53;
    static constexpr const char* removeHelp = "Remove this shortcut";
    static constexpr const char* restoreTitle = "Restore the Default Shortcuts";

    ShortcutsPane(PreferencesStore& store, ShortcutRecordingHost& host);
    ~ShortcutsPane();
    ShortcutsPane(const ShortcutsPane&) = delete;
    ShortcutsPane& operator=(const ShortcutsPane&) = delete;

    ObservedPreferences& preferences() { return preferences_; }

    // The five window-action groups, then the window manager's.
    static const std::vector<CommandGroup>& groups();
    // A group's rows: its commands, then its numbered commands.
    static std::vector<Command> rows(const CommandGroup& group);
    // The key names joined without separator ("⌃⌥H").
    static std::string label(const KeyCombination& combination);

    // The command's stored list; empty when it has no entry.
    std::vector<KeyCombination> combinations(const Command& command) const;
    // Stored under the command's identifier; an empty list stays stored as empty.
    void setCombinations(const Command& command, std::vector<KeyCombination> combinations);
    // Removes every equal combination from the command's list.
    void removeCombination(const Command& command, const KeyCombination& combination);
    // The first command (in command order) whose list holds the combination.
    std::optional<Command> owner(const KeyCombination& combination) const;
    void restoreDefaults();

    const std::optional<Command>& recordingCommand() const { return recording_; }
    bool isRecording(const Command& command) const { return recording_ == command; }
    // "Add", or "Press keys…" while the row records.
    std::string addTitle(const Command& command) const;
    // The row's last conflict, kept until its next recording starts.
    std::optional<std::string> conflict(const Command& command) const;

    // The row's "Add" / "Press keys…" button: starts, or cancels a second time.
    void pressAdd(const Command& command);
    void startRecording(const Command& command);
    void stopRecording();
    // One key-down while recording; ends the recording whatever its outcome. False when no row
    // records (the event is then not the pane's).
    bool handleKeyDown(std::uint32_t keyCode, std::uint64_t modifierFlags);

private:
    ObservedPreferences preferences_;
    ShortcutRecordingHost& host_;
    std::optional<Command> recording_;
    std::map<Command, std::string> conflicts_;
};

}  // namespace ovra
