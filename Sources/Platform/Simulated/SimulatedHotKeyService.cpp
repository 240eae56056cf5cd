/*
 * Simulates system hot keys: it keeps a table of registered combinations and reports presses and
 * releases of them to installed handlers. press and release look a combination up and pass its
 * identity to deliver, which posts the event to the main run loop; the handlers run there and
 * their results are collected. Everything shared sits in State, which subscriptions and posted
 * events hold weakly. State has no mutex, so calls and run loop tasks must not overlap.
 */
#include "Platform/Simulated/SimulatedHotKeyService.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace ovra::sim {
namespace {

using Combination = std::pair<std::uint32_t, std::uint32_t>;

// The service's own key codes end at 127; anything beyond is no key.
constexpr std::uint32_t maximumKeyCode = 127;

// Carries no data. Its address alone identifies a registration, which unregisterHotKey compares.
class Reference final : public platform::HotKeyReference {};

}  // namespace

struct SimulatedHotKeyService::State {
    struct Entry {
        std::shared_ptr<platform::HotKeyReference> reference;
        Registered registered;
    };
    struct Handler {
        platform::HotKeyEventKind kind;
        EventHandler handler;
    };

    // Kept in order of registration, with at most one entry for a combination.
    std::vector<Entry> entries;
    std::set<Combination> takenByOthers;
    std::set<Combination> refused;
    // Identifiers only grow and the map is sorted by them, so handlers run in the order they were
    // installed.
    std::map<std::uint64_t, Handler> handlers;
    std::uint64_t nextHandler = 0;
    std::vector<std::int32_t> statuses;

    // Modifiers must match exactly; extra ones make a different combination. The pointer leads
    // into the vector, so it must not be kept across a registration or removal.
    const Entry* entry(Combination combination) const {
        for (const auto& entry : entries) {
            if (entry.registered.keyCode == combination.first && entry.registered.modifiers == combination.second) {
                return &entry;
            }
        }
        return nullptr;
    }
};

SimulatedHotKeyService::SimulatedHotKeyService(platform::RunLoop& mainRunLoop)
    : state_(std::make_shared<State>()), runLoop_(mainRunLoop) {}

SimulatedHotKeyService::~SimulatedHotKeyService() = default;

platform::Subscription SimulatedHotKeyService::installEventHandler(platform::HotKeyEventKind kind,
                                                                   EventHandler handler) {
    const std::uint64_t identifier = state_->nextHandler++;
    state_->handlers.emplace(identifier, State::Handler{kind, std::move(handler)});
    std::weak_ptr<State> weakState = state_;
    return platform::Subscription(std::shared_ptr<void>(nullptr, [weakState, identifier](void*) {
        if (auto state = weakState.lock()) state->handlers.erase(identifier);
    }));
}

platform::HotKeyRegistration SimulatedHotKeyService::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                                    platform::HotKeyID identity) {
    const Combination combination{keyCode, modifiers};
    // Comes before the hotKeyExists check, so a combination both refused and taken reports
    // hotKeyInvalid. Key code 127 can still be registered, 128 cannot.
    if (keyCode > maximumKeyCode || state_->refused.count(combination)) {
        return {platform::HotKeyStatus::hotKeyInvalid, nullptr};
    }
    if (state_->takenByOthers.count(combination) || state_->entry(combination)) {
        return {platform::HotKeyStatus::hotKeyExists, nullptr};
    }
    auto reference = std::make_shared<Reference>();
    state_->entries.push_back({reference, {keyCode, modifiers, identity}});
    return {platform::HotKeyStatus::noError, reference};
}

std::int32_t SimulatedHotKeyService::unregisterHotKey(const std::shared_ptr<platform::HotKeyReference>& reference) {
    auto& entries = state_->entries;
    // The test for a null reference makes null match nothing. Unregistering the same reference
    // twice gives noError, then parameterError.
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const State::Entry& entry) { return reference && entry.reference == reference; });
    if (found == entries.end()) return platform::HotKeyStatus::parameterError;
    entries.erase(found);
    return platform::HotKeyStatus::noError;
}

// The result says whether the combination is registered, not whether a handler took the event.
bool SimulatedHotKeyService::press(std::uint32_t keyCode, std::uint32_t modifiers) {
    const State::Entry* entry = state_->entry({keyCode, modifiers});
    if (!entry) return false;
    // The event gets its own copy of the identity, so it is still delivered if the hot key is
    // unregistered before the run loop reaches it.
    deliver({platform::HotKeyEventKind::pressed, entry->registered.identity});
    return true;
}

bool SimulatedHotKeyService::release(std::uint32_t keyCode, std::uint32_t modifiers) {
    const State::Entry* entry = state_->entry({keyCode, modifiers});
    if (!entry) return false;
    deliver({platform::HotKeyEventKind::released, entry->registered.identity});
    return true;
}

void SimulatedHotKeyService::deliver(platform::HotKeyEvent event) {
    std::weak_ptr<State> weakState = state_;
    runLoop_.post([weakState, event] {
        // Drops the event if the service has gone. Otherwise this reference keeps State alive
        // through the loop, even if a handler destroys the service.
        auto state = weakState.lock();
        if (!state) return;
        // Copied: a handler may install or remove handlers.
        auto handlers = state->handlers;
        for (const auto& [identifier, handler] : handlers) {
            // Checks the live map as well as the copy: if the first handler removes the second,
            // the second is skipped. A handler installed during delivery is not in the copy and
            // first sees the next event.
            if (handler.kind != event.kind || !state->handlers.count(identifier)) continue;
            state->statuses.push_back(handler.handler(event));
        }
    });
}

// Affects later registrations only. An existing entry for the combination stays and still answers
// press and release.
void SimulatedHotKeyService::setTakenByOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers, bool taken) {
    if (taken) {
        state_->takenByOthers.insert({keyCode, modifiers});
    } else {
        state_->takenByOthers.erase({keyCode, modifiers});
    }
}

void SimulatedHotKeyService::setRefused(std::uint32_t keyCode, std::uint32_t modifiers, bool refused) {
    if (refused) {
        state_->refused.insert({keyCode, modifiers});
    } else {
        state_->refused.erase({keyCode, modifiers});
    }
}

std::vector<SimulatedHotKeyService::Registered> SimulatedHotKeyService::registered() const {
    std::vector<Registered> result;
    for (const auto& entry : state_->entries) result.push_back(entry.registered);
    return result;
}

// Holds one status for each handler run, in order of running, so a press seen by two handlers adds
// two. The list is not cleared between events.
std::vector<std::int32_t> SimulatedHotKeyService::handlerStatuses() const { return state_->statuses; }

}  // namespace ovra::sim
