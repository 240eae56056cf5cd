#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

// The core keyboard's XKB keymap and layout group, kept current: what each key types and
// where the bindings' key positions are. Main thread only.
class X11Keymap {
public:
    enum class Change { keymap, group };

    explicit X11Keymap(std::shared_ptr<X11Connection> connection);
    ~X11Keymap();
    X11Keymap(const X11Keymap&) = delete;
    X11Keymap& operator=(const X11Keymap&) = delete;

    // False when the server offers no XKB: then no key is known.
    bool isAvailable() const { return keymap_ != nullptr; }

    std::optional<xcb_keycode_t> keycode(std::uint32_t macKeyCode) const;
    std::optional<std::uint32_t> macKeyCode(xcb_keycode_t keycode) const;
    // What the key types in the current group with nothing held down; empty for none.
    std::string unmodifiedText(xcb_keycode_t keycode) const;
    // The symbol and text of a key press whose core state is `state`, counting only Shift and
    // the group of that state.
    xkb_keysym_t keysymWithShiftOnly(xcb_keycode_t keycode, std::uint16_t state) const;
    std::string textWithShiftOnly(xcb_keycode_t keycode, std::uint16_t state) const;
    // The core modifier bit Num Lock sets; 0 when no key is Num Lock.
    std::uint16_t numLockMask() const { return numLockMask_; }
    std::string currentLayoutName() const;

    // Called after the server changed the keymap or the user switched the group.
    void setOnChange(std::function<void(Change)> handler) { onChange_ = std::move(handler); }

private:
    void load();
    void selectEvents();
    void handle(const xcb_generic_event_t& event);
    void readNumLockMask();

    std::shared_ptr<X11Connection> connection_;
    std::int32_t device_ = -1;
    std::uint8_t firstEvent_ = 0;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    std::uint16_t numLockMask_ = 0;
    std::function<void(Change)> onChange_;
    std::shared_ptr<void> eventToken_;
};

}  // namespace ovra::x11
