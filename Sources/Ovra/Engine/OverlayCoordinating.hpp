#pragma once

#include <functional>

#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/Presentation/OverlayPresentation.hpp"
#include "Ovra/Preferences/Preferences.hpp"

namespace ovra {

// What the engine needs of its overlays (focus border, dimming, tab bars, minimap). The engine
// never touches a panel: it hands over one presentation per frame pass and hides everything
// when management stops. The overlays call back with the user's clicks and drags.
class OverlayCoordinating {
public:
    virtual ~OverlayCoordinating() = default;

    // A tab of a tab bar was clicked.
    std::function<void(WindowIdentifier)> onTabSelection;
    // A minimap column was clicked, with that column's active window.
    std::function<void(WindowIdentifier)> onMinimapColumnSelection;
    // A minimap column was dragged past the middle of another column, with the dragged column's
    // active window and that column's index.
    std::function<void(WindowIdentifier, int)> onMinimapColumnMove;

    // The end of every frame pass, with the settings of the moment.
    virtual void present(const OverlayPresentation& presentation, const Preferences& preferences) = 0;
    virtual void hideAll() = 0;
};

}  // namespace ovra
