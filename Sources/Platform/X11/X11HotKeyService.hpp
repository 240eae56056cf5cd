#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/HotKeyService.hpp"
#include "Platform/X11/X11Keymap.hpp"

namespace ovra::x11 {

// Hot keys as passive key grabs on the root window. A combination is grabbed with and without
// Num Lock and Caps Lock, so it works whatever the locks are; a grab another client holds
// (BadAccess) is a combination taken by another application. Presses and releases arrive as
// hot-key events on the main run loop; a changed keymap moves every grab to the keys that
// now sit at the bound positions. Main thread only.
class X11HotKeyService final : public platform::HotKeyService {
public:
    explicit X11HotKeyService(std::shared_ptr<X11Connection> connection);
    ~X11HotKeyService() override;

    platform::Subscription installEventHandler(platform::HotKeyEventKind kind, EventHandler handler) override;
    platform::HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                platform::HotKeyID identity) override;
    std::int32_t unregisterHotKey(const std::shared_ptr<platform::HotKeyReference>& reference) override;

    // Whether a key press with this state is one of the hot keys registered now.
    bool isHotKey(xcb_keycode_t keycode, std::uint16_t state) const { return registration(keycode, state) != nullptr; }

    // The core modifier bits of Carbon modifiers: Control, Mod1 (Alt), Shift and Mod4 (Super).
    static std::uint16_t coreModifiers(std::uint32_t carbonModifiers);

private:
    struct Registration {
        std::shared_ptr<platform::HotKeyReference> reference;
        std::uint32_t keyCode = 0;
        std::uint16_t modifiers = 0;
        platform::HotKeyID identity;
        // None while the keymap has no key at the position.
        std::optional<xcb_keycode_t> grabbed;
        // The lock masks it was grabbed with: Num Lock may move with the keymap.
        std::vector<std::uint16_t> variants;
    };
    struct Handlers;

    // The lock combinations each grab is repeated with.
    std::vector<std::uint16_t> lockVariants() const;
    std::int32_t grab(xcb_keycode_t keycode, std::uint16_t modifiers, const std::vector<std::uint16_t>& variants);
    void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers, const std::vector<std::uint16_t>& variants);
    void ungrab(Registration& registration);
    void regrabAll();
    void handle(const xcb_generic_event_t& event);
    void deliver(platform::HotKeyEventKind kind, platform::HotKeyID identity);
    const Registration* registration(xcb_keycode_t keycode, std::uint16_t state) const;

    std::shared_ptr<X11Connection> connection_;
    X11Keymap keymap_;
    std::vector<Registration> registrations_;
    std::shared_ptr<Handlers> handlers_;
    // The identity each held key was pressed with, so its release matches whatever modifiers
    // were let go first.
    std::map<xcb_keycode_t, platform::HotKeyID> pressed_;
    std::shared_ptr<void> eventToken_;
};

}  // namespace ovra::x11
