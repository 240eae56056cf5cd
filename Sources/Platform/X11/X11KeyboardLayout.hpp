#pragma once

#include <memory>

#include "Platform/KeyboardLayout.hpp"
#include "Platform/X11/X11Keymap.hpp"

namespace ovra::x11 {

// Makes the X server's keyboard layout the current one: what each key position types in the
// current group of the keymap, read again whenever the keymap or the group changes. The
// layout that was current before comes back when this goes. Main thread only.
class X11KeyboardLayout {
public:
    explicit X11KeyboardLayout(std::shared_ptr<X11Connection> connection);
    ~X11KeyboardLayout();
    X11KeyboardLayout(const X11KeyboardLayout&) = delete;
    X11KeyboardLayout& operator=(const X11KeyboardLayout&) = delete;

    // What the current layout was made of, read now; none without XKB.
    std::shared_ptr<const platform::KeyboardLayout> read() const;

private:
    void publish();

    X11Keymap keymap_;
    std::shared_ptr<const platform::KeyboardLayout> previous_;
};

}  // namespace ovra::x11
