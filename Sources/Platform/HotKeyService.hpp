#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Published.hpp"

namespace ovra::platform {

// The modifier bits the hot-key service takes, which are not the event model's.
struct CarbonModifiers {
    static constexpr std::uint32_t command = 0x100;
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800;
    static constexpr std::uint32_t control = 0x1000;
};

// The statuses the service answers, as the platform numbers them.
struct HotKeyStatus {
    static constexpr std::int32_t noError = 0;
    static constexpr std::int32_t parameterError = -50;
    static constexpr std::int32_t eventNotHandled = -9874;
    static constexpr std::int32_t parameterNotFound = -9870;
    static constexpr std::int32_t hotKeyExists = -9878;
    static constexpr std::int32_t hotKeyInvalid = -9879;
};

// What a registration carries back with every press: a four-character signature and a number.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
};

enum class HotKeyEventKind { pressed, released };

// One hot-key event as the application's event handler receives it. The identity is a
// parameter of the event that can be missing.
struct HotKeyEvent {
    HotKeyEventKind kind = HotKeyEventKind::pressed;
    std::optional<HotKeyID> hotKeyID;
};

// A registered hot key; only the service that made it can unregister it.
class HotKeyReference {
public:
    virtual ~HotKeyReference() = default;
};

struct HotKeyRegistration {
    std::int32_t status = HotKeyStatus::noError;
    // Present exactly when the status is noError.
    std::shared_ptr<HotKeyReference> reference;
};

// System-wide hot keys: combinations of a virtual key code and Carbon modifiers that reach
// this application whichever application is in front. Main thread only; events are delivered
// on the main run loop.
class HotKeyService {
public:
    // Answers a status; anything but noError means the event was not handled.
    using EventHandler = std::function<std::int32_t(const HotKeyEvent& event)>;

    virtual ~HotKeyService() = default;
    // Calls `handler` for every hot-key event of the given kind until the subscription ends.
    virtual Subscription installEventHandler(HotKeyEventKind kind, EventHandler handler) = 0;
    // hotKeyExists when this or another application holds the combination already,
    // hotKeyInvalid or parameterError when the system refuses it.
    virtual HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID identity) = 0;
    // parameterError for a reference that is not registered (any more).
    virtual std::int32_t unregisterHotKey(const std::shared_ptr<HotKeyReference>& reference) = 0;
};

}  // namespace ovra::platform
