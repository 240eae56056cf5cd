/*
 * Builds a table from Mac key code to the text that key types and installs it as the current
 * layout, once at construction and again on each change the keymap reports. The destructor puts
 * back the layout saved at construction.
 */
#include "Platform/X11/X11KeyboardLayout.hpp"

#include <map>

#include "Platform/X11/MacKeyPositions.hpp"

namespace ovra::x11 {

X11KeyboardLayout::X11KeyboardLayout(std::shared_ptr<X11Connection> connection)
    : keymap_(std::move(connection)), previous_(platform::KeyboardLayout::current()) {
    // Both kinds of change lead to a full reread, since a new group alters the texts as much as a
    // new keymap does.
    keymap_.setOnChange([this](X11Keymap::Change) { publish(); });
    publish();
}

X11KeyboardLayout::~X11KeyboardLayout() { platform::KeyboardLayout::setCurrent(previous_); }

std::shared_ptr<const platform::KeyboardLayout> X11KeyboardLayout::read() const {
    if (!keymap_.isAvailable()) return nullptr;
    std::map<std::uint16_t, std::string> characters;
    for (const std::uint32_t macKeyCode : MacKeyPositions()) {
        const auto keycode = keymap_.keycode(macKeyCode);
        if (!keycode) continue;
        if (auto text = keymap_.unmodifiedText(*keycode); !text.empty()) {
            characters.emplace(static_cast<std::uint16_t>(macKeyCode), std::move(text));
        }
    }
    return std::make_shared<const platform::KeyboardLayout>(keymap_.currentLayoutName(), std::move(characters));
}

// Without XKB there is no layout to read, which the key names already handle.
void X11KeyboardLayout::publish() { platform::KeyboardLayout::setCurrent(read()); }

}  // namespace ovra::x11
