/*
 * Passes made-up events to event taps, each on its own run loop. The caller owns the port it gets
 * from createListenOnlyTap, while the trackpad keeps only a weak pointer, so a dropped port simply
 * stops receiving. touch builds a gesture event for send, which offers it to the ports; a port
 * filters it and posts its callback. A new port receives nothing until it has been both scheduled
 * and enabled.
 */
#include "Platform/Simulated/SimulatedTrackpad.hpp"

#include <algorithm>
#include <utility>

namespace ovra::sim {
namespace {

class Port;

}  // namespace

struct SimulatedTrackpad::State {
    std::vector<std::weak_ptr<Port>> ports;
    bool refusesTaps = false;
};

namespace {

// One tap. Invalidation is final: nothing sets valid_ again, and later calls to enable or schedule
// have no effect.
class Port final : public platform::EventTapPort, public std::enable_shared_from_this<Port> {
public:
    Port(std::uint64_t mask, platform::EventTaps::Callback callback) : mask_(mask), callback_(std::move(callback)) {}

    void setEnabled(bool enabled) override { enabled_ = enabled && valid_; }
    bool isEnabled() const override { return enabled_; }
    void schedule(platform::RunLoop& runLoop) override {
        if (valid_) runLoop_ = &runLoop;
    }
    void unschedule() override { runLoop_ = nullptr; }
    // Letting go of the callback also releases whatever it captured, even while the caller still
    // holds the port.
    void invalidate() override {
        valid_ = false;
        enabled_ = false;
        runLoop_ = nullptr;
        callback_ = nullptr;
    }
    bool isValid() const { return valid_; }

    // Delivers on the scheduled run loop; the system's own notifications reach a disabled
    // tap too, since they are what tells it that it was turned off.
    void offer(const platform::TapEvent& event, bool evenWhenDisabled) {
        // Judged when the event is offered: one that comes while the tap is disabled or
        // unscheduled is dropped, not kept for later.
        if (!valid_ || !runLoop_ || (!enabled_ && !evenWhenDisabled)) return;
        if (!evenWhenDisabled && !(mask_ & platform::eventMaskBit(event.type))) return;
        std::weak_ptr<Port> weakPort = shared_from_this();
        runLoop_->post([weakPort, event] {
            auto port = weakPort.lock();
            // Only validity is checked again here, so an event posted before the tap was disabled
            // still arrives, while one posted before it was invalidated does not.
            if (port && port->valid_ && port->callback_) {
                auto callback = port->callback_;  // the callback may invalidate the port
                callback(event);
            }
        });
    }

private:
    std::uint64_t mask_;
    platform::EventTaps::Callback callback_;
    bool enabled_ = false;
    bool valid_ = true;
    platform::RunLoop* runLoop_ = nullptr;
};

}  // namespace

SimulatedTrackpad::SimulatedTrackpad() : state_(std::make_shared<State>()) {}

SimulatedTrackpad::~SimulatedTrackpad() = default;

std::shared_ptr<platform::EventTapPort> SimulatedTrackpad::createListenOnlyTap(std::uint64_t eventMask,
                                                                              Callback callback) {
    if (state_->refusesTaps || !callback) return nullptr;
    auto port = std::make_shared<Port>(eventMask, std::move(callback));
    auto& ports = state_->ports;
    // Ports whose owners let go are cleared out here, so the list does not grow with every tap
    // ever made.
    ports.erase(std::remove_if(ports.begin(), ports.end(), [](const auto& weak) { return weak.expired(); }),
                ports.end());
    ports.push_back(port);
    return port;
}

void SimulatedTrackpad::touch(const std::vector<Point>& fingers, platform::TouchPhase phase, double timestamp) {
    std::vector<platform::Touch> touches;
    for (const Point& finger : fingers) touches.push_back({finger.x, finger.y, phase});
    // No fingers still make an event, with an empty list of touches rather than an absent one.
    send({platform::EventType::gesture, timestamp, std::move(touches)});
}

void SimulatedTrackpad::send(const platform::TapEvent& event) {
    for (const auto& weak : state_->ports) {
        if (auto port = weak.lock()) port->offer(event, false);
    }
}

void SimulatedTrackpad::timeOutTaps() {
    for (const auto& weak : state_->ports) {
        auto port = weak.lock();
        if (!port || !port->isValid()) continue;
        // The tap already reads as disabled when its notice runs, so a callback that enables it
        // again takes lasting effect. An unscheduled tap is turned off too but gets no notice.
        port->setEnabled(false);
        port->offer({platform::EventType::tapDisabledByTimeout, 0, std::nullopt}, true);
    }
}

void SimulatedTrackpad::setRefusesTaps(bool refuses) { state_->refusesTaps = refuses; }

std::size_t SimulatedTrackpad::liveTapCount() const {
    return static_cast<std::size_t>(std::count_if(state_->ports.begin(), state_->ports.end(), [](const auto& weak) {
        auto port = weak.lock();
        return port && port->isValid();
    }));
}

std::size_t SimulatedTrackpad::enabledTapCount() const {
    return static_cast<std::size_t>(std::count_if(state_->ports.begin(), state_->ports.end(), [](const auto& weak) {
        auto port = weak.lock();
        return port && port->isEnabled();
    }));
}

}  // namespace ovra::sim
