#pragma once

#include <string>

#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// One tab of a tab bar; the window is the tab's identity.
struct TabPresentation {
    WindowIdentifier window;
    // As last read; empty when unknown.
    std::string title;

    friend bool operator==(const TabPresentation&, const TabPresentation&) = default;
};

}  // namespace ovra
