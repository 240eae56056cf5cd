/*
 * Registers pointer taps in the shared desktop state and hands out ports that control them. A
 * tap's mask, callback and flags live in a record under a numeric identifier; the port knows the
 * identifier and refers to the desktop weakly. A tap is created, then scheduled and enabled
 * through its port, and its record goes when the port is invalidated or destroyed. The event
 * source and the cursor association just leave their values in the state.
 */
#include "Platform/Simulated/SimulatedPointerEventTaps.hpp"

#include <utility>

namespace ovra::sim {

namespace {

class Port final : public platform::EventTapPort {
public:
    Port(std::weak_ptr<DesktopState> state, std::uint64_t identifier) : state_(std::move(state)), identifier_(identifier) {}
    // Dropping the last reference to the port removes the tap, so whoever wants events must keep
    // the port.
    ~Port() override { invalidate(); }

    void setEnabled(bool enabled) override {
        // An invalid tap cannot be enabled again, whatever the caller asks.
        withRecord([enabled](PointerTapRecord& tap) { tap.isEnabled = enabled && tap.isValid; });
    }
    bool isEnabled() const override {
        bool enabled = false;
        withRecord([&enabled](PointerTapRecord& tap) { enabled = tap.isEnabled; });
        return enabled;
    }
    void schedule(platform::RunLoop&) override {
        // The run loop passed in is not used; the record notes only that the tap is scheduled.
        withRecord([](PointerTapRecord& tap) { tap.isScheduled = tap.isValid; });
    }
    void unschedule() override {
        withRecord([](PointerTapRecord& tap) { tap.isScheduled = false; });
    }
    void invalidate() override {
        auto state = state_.lock();
        if (!state) return;
        platform::PointerEventTaps::Callback released;
        {
            std::lock_guard lock(state->mutex);
            auto found = state->pointerTaps.find(identifier_);
            // A second call finds no record and returns, so an explicit invalidate() followed by
            // the destructor is harmless.
            if (found == state->pointerTaps.end()) return;
            // Released outside the lock: the callback may own what calls back into the desktop.
            released = std::move(found->second.callback);
            state->pointerTaps.erase(found);
        }
    }

private:
    // Runs the body on the tap's record under the desktop's mutex, or not at all once the tap or
    // the desktop is gone; isEnabled() then answers false.
    template <typename Body>
    void withRecord(Body body) const {
        auto state = state_.lock();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        auto found = state->pointerTaps.find(identifier_);
        if (found != state->pointerTaps.end()) body(found->second);
    }

    std::weak_ptr<DesktopState> state_;
    std::uint64_t identifier_;
};

class SimulatedEventSource final : public platform::EventSource {
public:
    explicit SimulatedEventSource(std::weak_ptr<DesktopState> state) : state_(std::move(state)) {}
    void setLocalEventsSuppressionInterval(double seconds) override {
        auto state = state_.lock();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        state->warpSuppressionInterval = seconds;
    }

private:
    std::weak_ptr<DesktopState> state_;
};

}  // namespace

SimulatedPointerEventTaps::SimulatedPointerEventTaps(std::shared_ptr<DesktopState> state) : state_(std::move(state)) {}

std::shared_ptr<platform::EventTapPort> SimulatedPointerEventTaps::createActiveTap(std::uint64_t eventMask,
                                                                                  Callback callback) {
    std::lock_guard lock(state_->mutex);
    // Callers must expect null. A refused request leaves no record behind and uses up no
    // identifier.
    if (state_->refusesPointerTaps || !callback) return nullptr;
    // Identifiers count upwards and are not handed back, so an old port cannot reach a newer tap's
    // record.
    const std::uint64_t identifier = state_->nextPointerTap++;
    PointerTapRecord record;
    record.mask = eventMask;
    record.callback = std::move(callback);
    state_->pointerTaps.emplace(identifier, std::move(record));
    return std::make_shared<Port>(state_, identifier);
}

std::unique_ptr<platform::EventSource> SimulatedPointerEventTaps::makeCombinedSessionEventSource() {
    std::lock_guard lock(state_->mutex);
    // Null here stands for a system that cannot supply a source.
    if (!state_->makesEventSources) return nullptr;
    return std::make_unique<SimulatedEventSource>(state_);
}

void SimulatedPointerEventTaps::associateMouseAndCursor(bool associated) {
    std::lock_guard lock(state_->mutex);
    // Only calls that join mouse and cursor are counted; a call with false changes nothing.
    if (associated) ++state_->mouseCursorAssociations;
}

}  // namespace ovra::sim
