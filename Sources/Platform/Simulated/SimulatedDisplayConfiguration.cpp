/*
 * Reads and rearranges the displays of the shared desktop state. A rearrangement is staged:
 * beginConfiguration hands out a change object, setOrigin collects origins in it, and nothing
 * moves until complete applies them together under the lock. Origins completed as permanent are
 * the ones restorePermanentConfiguration later returns to. Both ways of moving displays fill an
 * Outbox under the lock and send it afterwards.
 */
#include "Platform/Simulated/SimulatedDisplayConfiguration.hpp"

#include <map>
#include <utility>

namespace ovra::sim {

namespace {

class SimulatedChange final : public platform::DisplayConfiguration::Change {
public:
    explicit SimulatedChange(std::weak_ptr<DesktopState> state) : state_(std::move(state)) {}

    void setOrigin(std::uint32_t display, std::int32_t x, std::int32_t y) override {
        // The last origin set for a display wins. Nothing is validated here; unknown display
        // numbers are skipped in complete.
        origins_.insert_or_assign(display, Point{static_cast<double>(x), static_cast<double>(y)});
    }

    std::int32_t complete(platform::DisplayConfigurationOption option) override {
        auto state = state_.lock();
        // With the desktop gone there is nothing to apply, and the nonzero result tells the caller
        // so.
        if (!state) return 1001;
        Outbox outbox;
        std::int32_t error = 0;
        {
            std::lock_guard lock(state->mutex);
            error = state->completeConfigurationError;
            // A forced error applies none of the origins and adds no entry to the completed
            // configurations.
            if (error == 0) {
                bool moved = false;
                for (const auto& [number, origin] : origins_) {
                    DisplayRecord* display = state->findDisplay(number);
                    if (!display) continue;
                    // Compared before moveDisplay, which would otherwise make the two origins
                    // equal. One display that really moves is enough to set the flag for the whole
                    // change.
                    moved = moved || display->frame.origin != origin;
                    state->moveDisplay(*display, origin, outbox);
                    // Other options leave permanentOrigin alone. A display moved from x 0 to x 100
                    // without this option goes back to 0 on restore.
                    if (option == platform::DisplayConfigurationOption::permanently) display->permanentOrigin = origin;
                }
                // Logged even when nothing moved, with the origins as requested, including those
                // of unknown displays.
                state->completedConfigurations.push_back({option, origins_});
                // A configuration that moves nothing changes no screen parameter.
                if (moved) state->postScreenParametersChanged(outbox);
            }
        }
        state->send(outbox);
        return error;
    }

private:
    std::weak_ptr<DesktopState> state_;
    std::map<std::uint32_t, Point> origins_;
};

}  // namespace

SimulatedDisplayConfiguration::SimulatedDisplayConfiguration(std::shared_ptr<DesktopState> state)
    : state_(std::move(state)) {}

std::optional<std::vector<std::uint32_t>> SimulatedDisplayConfiguration::activeDisplays(std::uint32_t capacity) const {
    std::lock_guard lock(state_->mutex);
    if (state_->failsActiveDisplayList) return std::nullopt;
    std::vector<std::uint32_t> numbers;
    for (const auto& display : state_->displays) {
        // Tested before adding, so a capacity of 0 gives an empty list, which differs from the
        // empty optional of a failed query. Three displays with a capacity of 2 give the first
        // two.
        if (numbers.size() >= capacity) break;
        numbers.push_back(display.number);
    }
    return numbers;
}

bool SimulatedDisplayConfiguration::mirrorsAnotherDisplay(std::uint32_t display) const {
    std::lock_guard lock(state_->mutex);
    const DisplayRecord* record = state_->findDisplay(display);
    // A mirrorOf of 0 means the display mirrors none. An unknown display also answers false.
    return record && record->mirrorOf != 0;
}

std::optional<std::string> SimulatedDisplayConfiguration::displayUUID(std::uint32_t display) const {
    std::lock_guard lock(state_->mutex);
    const DisplayRecord* record = state_->findDisplay(display);
    if (!record) return std::nullopt;
    return record->uuid;
}

Rect SimulatedDisplayConfiguration::bounds(std::uint32_t display) const {
    std::lock_guard lock(state_->mutex);
    const DisplayRecord* record = state_->findDisplay(display);
    return record ? record->frame : Rect();
}

std::unique_ptr<platform::DisplayConfiguration::Change> SimulatedDisplayConfiguration::beginConfiguration() {
    std::lock_guard lock(state_->mutex);
    if (state_->failsBeginConfiguration) return nullptr;
    // The change holds the desktop weakly, so it may outlive it. Dropping it without calling
    // complete discards the staged origins.
    return std::make_unique<SimulatedChange>(state_);
}

void SimulatedDisplayConfiguration::restorePermanentConfiguration() {
    Outbox outbox;
    {
        std::lock_guard lock(state_->mutex);
        // Counts calls, including those that find every display already in place.
        ++state_->permanentRestorations;
        bool moved = false;
        for (auto& display : state_->displays) {
            // Skipping displays already in place keeps moved false when nothing changes, so no
            // screen-parameter change is posted.
            if (display.frame.origin == display.permanentOrigin) continue;
            state_->moveDisplay(display, display.permanentOrigin, outbox);
            moved = true;
        }
        if (moved) state_->postScreenParametersChanged(outbox);
    }
    state_->send(outbox);
}

}  // namespace ovra::sim
