#pragma once

#include <functional>

#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/Presentation/OverviewPresentation.hpp"

namespace ovra {

// What the engine needs of the overview: show a presentation, hide it, and know whether it is
// visible. The engine builds every presentation; the overview calls back with the user's choice.
class OverviewControlling {
public:
    virtual ~OverviewControlling() = default;

    // A tile was chosen, with its window.
    std::function<void(WindowIdentifier)> onSelection;
    // A tile's column was dropped at another index of its strip.
    std::function<void(WindowIdentifier, int)> onColumnMove;

    virtual void show(const OverviewPresentation& presentation) = 0;
    // Nothing when it is not visible.
    virtual void hide() = 0;
    // From `show` until a `hide` has taken it away.
    virtual bool isVisible() const = 0;
};

}  // namespace ovra
