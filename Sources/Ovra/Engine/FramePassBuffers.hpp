#pragma once

#include <optional>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "LayoutEngine/TabBarPlacement.hpp"
#include "LayoutEngine/WindowPlacement.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/WindowSystem/Display.hpp"
#include "Ovra/Engine/Presentation/MinimapPresentation.hpp"
#include "Ovra/Engine/Presentation/OverlayPresentation.hpp"

namespace ovra {

// The working storage of the frame pass, which runs sixty times a second during animations:
// kept from pass to pass so that a pass at rest allocates (almost) nothing.
struct FramePassBuffers {
    std::vector<WindowPlacement> placements;
    std::vector<TabBarPlacement> tabBars;
    // The frames of the displays other than `otherDisplayFramesFor`.
    std::vector<Rect> otherDisplayFrames;
    const Display* otherDisplayFramesFor = nullptr;
    // The system setting, read with the frames.
    bool displaysHaveSeparateSpaces = true;
    // Only a frame pass may reuse `otherDisplayFrames`: the displays do not change during one.
    bool isInFramePass = false;
    // The windows found in view in this pass, sorted at its end.
    std::vector<WindowIdentifier> windowsInView;
    // The presentation being built; its minimap lives in `minimap` between passes.
    OverlayPresentation presentation;
    MinimapPresentation minimap;
    // The strip the minimap may show in this pass, and whether it was laid out.
    std::optional<StripKey> minimapKey;
    bool hasMinimap = false;
};

}  // namespace ovra
