#pragma once

#include <memory>

#include "Platform/KeyboardLayout.hpp"

namespace ovra {

// Selects a keyboard layout for one test and puts the previous one back afterwards.
class SelectedKeyboardLayout {
public:
    explicit SelectedKeyboardLayout(std::shared_ptr<const platform::KeyboardLayout> layout)
        : saved_(platform::KeyboardLayout::current()) {
        platform::KeyboardLayout::setCurrent(std::move(layout));
    }
    ~SelectedKeyboardLayout() { platform::KeyboardLayout::setCurrent(saved_); }
    SelectedKeyboardLayout(const SelectedKeyboardLayout&) = delete;
    SelectedKeyboardLayout& operator=(const SelectedKeyboardLayout&) = delete;

private:
    std::shared_ptr<const platform::KeyboardLayout> saved_;
};

}  // namespace ovra
