#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/HotKeyService.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra::sim {

// The system's hot-key service on the simulated desktop. It refuses combinations it is told
// to refuse, reports those another application holds (or this one holds already) as taken,
// and delivers key presses and releases of registered combinations on the main run loop,
// each carrying the identity the combination was registered with at the time of the press.
class SimulatedHotKeyService final : public platform::HotKeyService {
public:
    struct Registered {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        platform::HotKeyID identity;
        friend bool operator==(const Registered&, const Registered&) = default;
    };

    // The run loop must outlive the service.
    explicit SimulatedHotKeyService(platform::RunLoop& mainRunLoop);
    ~SimulatedHotKeyService() override;

    platform::Subscription installEventHandler(platform::HotKeyEventKind kind, EventHandler handler) override;
    platform::HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                platform::HotKeyID identity) override;
    std::int32_t unregisterHotKey(const std::shared_ptr<platform::HotKeyReference>& reference) override;

    // The user presses or releases the combination; true when it is registered here, and
    // the event is then on its way to the handlers.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers);
    bool release(std::uint32_t keyCode, std::uint32_t modifiers);
    // Any event, malformed ones included.
    void deliver(platform::HotKeyEvent event);

    // Another application holds the combination (or lets it go).
    void setTakenByOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers, bool taken);
    // The system refuses the combination with hotKeyInvalid.
    void setRefused(std::uint32_t keyCode, std::uint32_t modifiers, bool refused);

    // What this application holds now, in registration order.
    std::vector<Registered> registered() const;
    // The statuses the handlers answered, in delivery order.
    std::vector<std::int32_t> handlerStatuses() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    platform::RunLoop& runLoop_;
};

}  // namespace ovra::sim
