#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Ovra/Input/KeyCombination.hpp"
#include "Platform/HotKeyService.hpp"
#include "Platform/LogSink.hpp"

namespace ovra {

// Turns key combinations into system-wide hot keys and reports each press as its command.
// Main thread only.
class HotkeyCenter {
public:
    // The signature of every registration: the characters W, M, G, R.
    static constexpr std::uint32_t signature = 0x574D4752;

    // Installs the event handler for hot-key presses; nothing is registered yet.
    HotkeyCenter(std::shared_ptr<platform::HotKeyService> service, std::function<void(Command)> handler,
                 std::shared_ptr<platform::LogSink> log);
    // Unregisters every hot key, so no shortcut outlives the centre.
    ~HotkeyCenter();
    HotkeyCenter(const HotkeyCenter&) = delete;
    HotkeyCenter& operator=(const HotkeyCenter&) = delete;

    // Replaces every registration by those of the map, command by command in command order
    // (so of two commands sharing a combination the first keeps it), each command's
    // combinations in list order. A combination the system refuses, or one without any
    // modifier (it would swallow that key everywhere), is logged and skipped.
    void registerBindings(const std::map<Command, std::vector<KeyCombination>>& bindings);
    // After it no shortcut reaches the handler.
    void unregisterAll();
    // Passes the command registered under `id` to the handler; an unknown id does nothing.
    void dispatch(std::uint32_t id);

    // The Carbon modifier bits of event-model modifier flags; other bits are dropped.
    static std::uint32_t carbonModifiers(std::uint64_t modifiers);

    // The command of each registered id.
    const std::map<std::uint32_t, Command>& commands() const { return commands_; }
    std::size_t registrationCount() const { return registrations_.size(); }

private:
    std::int32_t handleEvent(const platform::HotKeyEvent& event);

    std::shared_ptr<platform::HotKeyService> service_;
    std::function<void(Command)> handler_;
    std::shared_ptr<platform::LogSink> log_;
    std::vector<std::shared_ptr<platform::HotKeyReference>> registrations_;
    std::map<std::uint32_t, Command> commands_;
    // Ids are never reused, so a press queued before a re-registration cannot run whatever
    // command took its old id.
    std::uint32_t nextId_ = 1;
    platform::Subscription eventHandler_;
};

}  // namespace ovra
