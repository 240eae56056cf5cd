/*
 * Shows the key combinations bound to each command and records new ones. `pressAdd` starts or
 * stops a recording, and the next key press given to `handleKeyDown` ends it with a stored
 * combination, a conflict message or no change. Bindings are read from the last published
 * preferences and written back as a whole list per command. While `recording_` is set, the host
 * has been told to suspend its hot keys, so both must change together.
 */
#include "Ovra/ViewModels/Settings/ShortcutsPane.hpp"

#include <algorithm>

#include "Foundation/UnicodeText.hpp"

namespace ovra {
namespace {

// The title with its first character in lower case, for the middle of a sentence.
std::string lowercasingFirstCharacter(const std::string& title) {
    if (title.empty()) return title;
    const auto lead = static_cast<unsigned char>(title[0]);
    // The lead byte of a UTF-8 character gives its length, so a multi-byte letter is lowered
    // whole: "É" starts with 0xC3 and takes 2 bytes. The `min` below keeps a cut-off character
    // within the string.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::size_t first = std::min(length, title.size());
    return lowercased(title.substr(0, first)) + title.substr(first);
}

}  // namespace

ShortcutsPane::ShortcutsPane(PreferencesStore& store, ShortcutRecordingHost& host) : preferences_(store), host_(host) {}

// Destroying the pane during a recording would otherwise leave the host without its hot keys. The
// host must therefore outlive the pane.
ShortcutsPane::~ShortcutsPane() { stopRecording(); }

const std::vector<CommandGroup>& ShortcutsPane::groups() {
    // Built on the first call and shared from then on, with the management group after the window
    // actions.
    static const std::vector<CommandGroup> groups = [] {
        std::vector<CommandGroup> result = CommandGroup::windowActions();
        result.push_back(CommandGroup::management());
        return result;
    }();
    return groups;
}

std::vector<Command> ShortcutsPane::rows(const CommandGroup& group) {
    std::vector<Command> result = group.commands;
    result.insert(result.end(), group.numberedCommands.begin(), group.numberedCommands.end());
    return result;
}

std::string ShortcutsPane::label(const KeyCombination& combination) {
    std::string result;
    for (const auto& part : combination.keyNames()) result += part;
    return result;
}

std::vector<KeyCombination> ShortcutsPane::combinations(const Command& command) const {
    const auto& bindings = preferences_.current().bindings;
    const auto entry = bindings.find(command.identifier());
    // A command without an entry and one with an empty list both give an empty result.
    return entry == bindings.end() ? std::vector<KeyCombination>() : entry->second;
}

void ShortcutsPane::setCombinations(const Command& command, std::vector<KeyCombination> combinations) {
    // Replaces the command's whole list, or creates its entry if there was none. Callers start
    // from `combinations` to keep the existing ones.
    preferences_.change([&](Preferences& changed) { changed.bindings[command.identifier()] = std::move(combinations); });
}

void ShortcutsPane::removeCombination(const Command& command, const KeyCombination& combination) {
    auto list = combinations(command);
    list.erase(std::remove(list.begin(), list.end(), combination), list.end());
    setCombinations(command, std::move(list));
}

std::optional<Command> ShortcutsPane::owner(const KeyCombination& combination) const {
    for (const auto& [command, list] : preferences_.current().commandBindings()) {
        // If several commands hold the combination, the first in the order of `commandBindings` is
        // returned.
        if (std::find(list.begin(), list.end(), combination) != list.end()) return command;
    }
    return std::nullopt;
}

void ShortcutsPane::restoreDefaults() { preferences_.store().restoreDefaultBindings(); }

std::string ShortcutsPane::addTitle(const Command& command) const { return isRecording(command) ? "Press keys…" : "Add"; }

std::optional<std::string> ShortcutsPane::conflict(const Command& command) const {
    const auto entry = conflicts_.find(command);
    if (entry == conflicts_.end()) return std::nullopt;
    return entry->second;
}

void ShortcutsPane::pressAdd(const Command& command) {
    // The same button cancels a running recording for its own row and takes the recording over
    // from another row.
    if (isRecording(command)) {
        stopRecording();
    } else {
        startRecording(command);
    }
}

void ShortcutsPane::startRecording(const Command& command) {
    // One recording at a time: the row that recorded before stops first.
    stopRecording();
    // A conflict message stays until its command is recorded again, so an old one must go before
    // the new attempt.
    conflicts_.erase(command);
    recording_ = command;
    host_.setRecordingShortcut(true);
}

void ShortcutsPane::stopRecording() {
    // Makes repeated calls harmless: the host hears false only when a recording was really
    // running.
    if (!recording_) return;
    recording_.reset();
    host_.setRecordingShortcut(false);
}

bool ShortcutsPane::handleKeyDown(std::uint32_t keyCode, std::uint64_t modifierFlags) {
    if (!recording_) return false;
    // Copied because `stopRecording` clears `recording_`.
    const Command command = *recording_;
    // Flags outside `recordedModifiers` are dropped, so they can't make equal combinations look
    // different in the comparisons below.
    const KeyCombination candidate{keyCode, modifierFlags & recordedModifiers};
    const auto holder = owner(candidate);
    // A combination held by another command is not taken over: both bindings stay, and the row
    // gets a message naming the holder.
    if (holder && *holder != command) {
        conflicts_[command] =
            label(candidate) + " is already the shortcut to " + lowercasingFirstCharacter(holder->title()) + ".";
    } else if (!(keyCode == escapeKeyCode && candidate.modifiers == 0)) {
        // Escape without recorded modifiers never gets here and so only cancels, while Escape with
        // one can be stored. A combination the command already has is not added twice.
        auto list = combinations(command);
        if (std::find(list.begin(), list.end(), candidate) == list.end()) {
            list.push_back(candidate);
            setCombinations(command, std::move(list));
        }
    }
    // Any key press ends the recording, also after a conflict. A new binding is stored before the
    // host is told that it may resume.
    stopRecording();
    return true;
}

}  // namespace ovra
