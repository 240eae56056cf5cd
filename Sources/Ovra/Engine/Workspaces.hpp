#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/VerticalDirection.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "LayoutEngine/WorkspaceStack.hpp"
#include "Ovra/Engine/SpaceKey.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/Engine/WorkspaceSlide.hpp"
#include "Ovra/WindowSystem/Display.hpp"

namespace ovra {

class WindowManagerEngine;

// Every Space of a display has a vertical stack of workspaces, one strip each, one shown.
// Switching slides the old workspace's windows down out of the display and the new one's up
// into it; the windows of hidden workspaces stay parked beyond the display's right edge. Main
// thread only.
class Workspaces {
public:
    // The slide: departures fall, then arrivals rise.
    static constexpr double departureDuration = 0.2;
    static constexpr double arrivalDelay = 0.2;
    static constexpr double arrivalDuration = 0.28;

    explicit Workspaces(WindowManagerEngine& engine);

    // The commands: the workspace above or below the current strip's, shown alone or with the
    // focused column carried along.
    void focus(VerticalDirection direction);
    void moveColumn(VerticalDirection direction);
    // Makes the key's workspace the shown one; answers the key, possibly renumbered.
    StripKey show(const StripKey& key);

    // 0 for a Space without a recorded one.
    int shownWorkspace(const SpaceKey& space) const;
    std::optional<int> recordedShownWorkspace(const SpaceKey& space) const;
    // Records the shown workspace as it is, without compacting the stack.
    void setShownWorkspace(const SpaceKey& space, int workspace);
    // The Space is gone.
    void forgetSpace(const SpaceKey& space);
    // The shown workspace and those whose strips hold windows.
    WorkspaceStack stack(const SpaceKey& space) const;

    // Starts the slides a change of the shown workspace recorded; a layout pass calls it.
    void startSlide();
    // Parks the windows of the hidden workspaces of every active Space. `inTransition`: the
    // applications in transition, which the frame pass has at hand.
    void parkHidden(const std::set<std::int32_t>& inTransition);
    // While a slide lasts, the frame pass parks the hidden workspaces too; the slide ends with
    // the animation that carries it.
    void parkWhileSliding(const std::set<std::int32_t>& inTransition);
    bool isSliding() const { return isSliding_; }
    // A change of the shown workspace recorded a slide the next layout pass has not started.
    bool hasPendingSlide() const { return !slide_.empty(); }

    // Back to the freshly-built state: every Space shows workspace 0, nothing slides.
    void end();

private:
    std::map<int, int> compact(const SpaceKey& space);
    void slide(const std::vector<WindowIdentifier>& departing, const std::vector<WindowIdentifier>& arriving);
    std::optional<Rect> bottomFrame(const Rect& frame, const Display& on) const;
    // The strips of the other workspaces of every active Space, in registry order.
    std::vector<StripKey> hiddenStripKeys() const;

    WindowManagerEngine& engine_;
    // A Space without an entry shows workspace 0.
    std::map<SpaceKey, int> shownWorkspaces_;
    // Recorded by a change of the shown workspace; the next layout pass starts and empties them.
    std::map<WindowIdentifier, WorkspaceSlide> slide_;
    bool isSliding_ = false;
};

}  // namespace ovra
