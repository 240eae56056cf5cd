/*
 * Registers key combinations with the hot-key service under fresh ids and finds the command again
 * when a press reports its id. registerBindings() fills two collections: the references needed to
 * unregister, and the commands by id. A press goes from the service to handleEvent(), then
 * dispatch(), then the handler.
 */
#include "Ovra/Input/HotkeyCenter.hpp"

#include <string>

namespace ovra {
namespace {

// Logs one combination, not the whole command, which may still be reachable through its others.
void logRefusal(const KeyCombination& combination, const Command& command, platform::LogSink& log) {
    std::string names;
    for (const auto& name : combination.keyNames()) names += name;
    log.append("Could not register " + names + " for " + command.identifier());
}

}  // namespace

HotkeyCenter::HotkeyCenter(std::shared_ptr<platform::HotKeyService> service, std::function<void(Command)> handler,
                           std::shared_ptr<platform::LogSink> log)
    : service_(std::move(service)), handler_(std::move(handler)), log_(std::move(log)) {
    // The subscription ends with the centre, so the handler never sees a dangling `this`.
    eventHandler_ = service_->installEventHandler(
        platform::HotKeyEventKind::pressed, [this](const platform::HotKeyEvent& event) { return handleEvent(event); });
}

// Runs while all members are alive. The event subscription is declared last, so it is the first
// member destroyed afterwards, before the handler and the maps it leads to.
HotkeyCenter::~HotkeyCenter() { unregisterAll(); }

// Carbon uses other bit positions than the event flags, so each flag is translated separately. 0
// means none of the four was set.
std::uint32_t HotkeyCenter::carbonModifiers(std::uint64_t modifiers) {
    std::uint32_t carbon = 0;
    if (modifiers & ModifierFlags::control) carbon |= platform::CarbonModifiers::control;
    if (modifiers & ModifierFlags::option) carbon |= platform::CarbonModifiers::option;
    if (modifiers & ModifierFlags::shift) carbon |= platform::CarbonModifiers::shift;
    if (modifiers & ModifierFlags::command) carbon |= platform::CarbonModifiers::command;
    return carbon;
}

void HotkeyCenter::registerBindings(const std::map<Command, std::vector<KeyCombination>>& bindings) {
    // The old keys are released first, so a combination present in both maps does not compete with
    // its own earlier registration.
    unregisterAll();
    for (const auto& [command, combinations] : bindings) {
        for (const auto& combination : combinations) {
            // Taken before the checks, so a refused combination uses up its id: if 5 is refused,
            // the next one gets 6.
            const std::uint32_t id = nextId_;
            // Wrapping around after four billion ids would take a lifetime of re-registrations;
            // skipping 0 keeps every id meaningful anyway.
            nextId_ = nextId_ == UINT32_MAX ? 1 : nextId_ + 1;
            const std::uint32_t modifiers = carbonModifiers(combination.modifiers);
            if (modifiers == 0) {
                logRefusal(combination, command, *log_);
                continue;
            }
            auto registration = service_->registerHotKey(combination.keyCode, modifiers, {signature, id});
            // Success without a reference counts as a refusal too, as there would be nothing to
            // unregister later.
            if (registration.status != platform::HotKeyStatus::noError || !registration.reference) {
                logRefusal(combination, command, *log_);
                continue;
            }
            // Both collections grow only after success, so a refused combination leaves no trace
            // in either.
            registrations_.push_back(std::move(registration.reference));
            commands_.insert_or_assign(id, command);
        }
    }
}

void HotkeyCenter::unregisterAll() {
    for (const auto& reference : registrations_) service_->unregisterHotKey(reference);
    registrations_.clear();
    // A press still queued now finds no command in dispatch() and is dropped.
    commands_.clear();
}

void HotkeyCenter::dispatch(std::uint32_t id) {
    auto found = commands_.find(id);
    if (found == commands_.end()) return;
    // A copy: the handler may register again, which empties the map.
    const Command command = found->second;
    // Calling an empty std::function would throw.
    if (handler_) handler_(command);
}

std::int32_t HotkeyCenter::handleEvent(const platform::HotKeyEvent& event) {
    // Only an event without an id is reported as an error; an id no longer registered still
    // answers noError.
    if (!event.hotKeyID) return platform::HotKeyStatus::parameterNotFound;
    dispatch(event.hotKeyID->id);
    return platform::HotKeyStatus::noError;
}

}  // namespace ovra
