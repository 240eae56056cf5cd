#pragma once

#include <optional>
#include <vector>

#include "Ovra/Engine/Presentation/MinimapPresentation.hpp"
#include "Ovra/Engine/Presentation/TabBarPresentation.hpp"
#include "Ovra/Engine/Presentation/WindowOutline.hpp"

namespace ovra {

// What the overlays show after one frame pass; built afresh by every pass.
struct OverlayPresentation {
    // The window with the focus border; none when no border is drawn.
    std::optional<WindowOutline> focus;
    // In the order the pass met them.
    std::vector<WindowOutline> dimmed;
    std::vector<TabBarPresentation> tabBars;
    std::optional<MinimapPresentation> minimap;
    // A one-shot request to make the minimap appear now.
    bool revealsMinimap = false;
};

}  // namespace ovra
