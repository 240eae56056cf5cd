#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Foundation/UUID.hpp"
#include "LayoutEngine/FocusTracker.hpp"
#include "LayoutEngine/SpaceOrder.hpp"
#include "LayoutEngine/StripRegistry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Engine/DisconnectedDisplay.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Ovra/Engine/SpaceKey.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/Engine/Vacancy.hpp"
#include "Platform/Published.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// Everything that exists only while windows are managed. Created empty at every start and
// ended and replaced at every stop, so a new start never sees what the last one left. Held by
// a shared pointer: deferred work and answers from other threads hold it weakly. Main thread
// only.
class EngineSession : public std::enable_shared_from_this<EngineSession> {
public:
    explicit EngineSession(platform::RunLoop& runLoop);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // The managed windows and their lookup by element. They change only through `addWindow` and
    // `removeWindow`, which keep the lookup by process in step with them.
    const std::map<WindowIdentifier, std::shared_ptr<ManagedWindow>>& windows() const { return windows_; }
    const std::unordered_map<AccessibilityElement, WindowIdentifier>& identifiersByElement() const {
        return identifiersByElement_;
    }
    StripRegistry<StripKey> strips;
    FocusTracker focus;
    bool revealsMinimapOnNextLayout = false;
    // Seconds: the next layout pass glides over that long instead of springing.
    std::optional<double> paceOfNextLayout;
    std::set<WindowIdentifier> windowsInView;

    // Runs `work` once on the main run loop after `delay` seconds, unless the session ends
    // first. The item holds the session weakly and forgets itself before it runs.
    void perform(double delay, std::function<void()> work);

    // Undoes everything the session set up: timers invalidated, deferred work cancelled.
    // Nothing the session installed delivers afterwards.
    void end();

    // Manages a window: in `windows`, found by its element and among its application's.
    void addWindow(const std::shared_ptr<ManagedWindow>& window);
    // Forgets a window everywhere `addWindow` put it. The element's entry stays when it names
    // another window by then.
    void removeWindow(const ManagedWindow& window);
    // The managed windows of one application, in the order of `windows`, so that admission
    // looks at an application's windows without walking everyone's.
    const std::set<WindowIdentifier>& windowsOfProcess(std::int32_t processIdentifier) const;
    // Whether the lookups by element and by process name exactly the windows in `windows`.
    bool lookupsMatchWindows() const;
    // One sentence for every invariant the session breaks; empty when it is sound. Besides the
    // strips' own and the lookups: a strip holds only managed windows and the closed windows of
    // the pending `vacancies`, a tiled window is neither a background tab nor minimised (unless it is
    // being restored), the focus names a window that still has a place, and every strip lies on
    // one of the connected displays.
    std::vector<std::string> violatedInvariants(const std::set<std::string>& connectedDisplays,
                                                const std::vector<Vacancy>& vacancies) const;

    bool hasEnded() const { return hasEnded_; }
    std::size_t pendingWorkCount() const { return deferredWork_.size(); }

private:
    platform::RunLoop& runLoop_;
    std::map<WindowIdentifier, std::shared_ptr<ManagedWindow>> windows_;
    std::unordered_map<AccessibilityElement, WindowIdentifier> identifiersByElement_;
    std::map<UUID, std::shared_ptr<platform::Cancellable>> deferredWork_;
    // Never holds an empty set.
    std::map<std::int32_t, std::set<WindowIdentifier>> windowsByProcess_;
    bool hasEnded_ = false;
};

}  // namespace ovra
