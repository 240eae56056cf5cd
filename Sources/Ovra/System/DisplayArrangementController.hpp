#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/DisplayArrangement.hpp"
#include "Platform/DisplayConfiguration.hpp"
#include "Platform/DisplayList.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/Pointer.hpp"
#include "Platform/PointerEventTaps.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/Published.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// Puts the staircase arrangement into effect while enabled and at least two displays are
// connected: the displays' real origins meet only corner to corner, so that a window parked
// beside its display cannot show on a neighbour, and a pointer tap warps the pointer so that
// it crosses between displays as in the user's own arrangement. Disabling gives the displays
// their permanent arrangement back. Main thread only.
class DisplayArrangementController {
public:
    struct Services {
        platform::RunLoop& mainRunLoop;
        std::shared_ptr<platform::DisplayConfiguration> displayConfiguration;
        // Tells of display changes.
        std::shared_ptr<platform::DisplayList> displayList;
        std::shared_ptr<platform::PointerEventTaps> pointerEventTaps;
        std::shared_ptr<platform::Pointer> pointer;
        std::shared_ptr<platform::LogSink> log;
    };

    // After a warp, pointer events are not corrected for this long (nanoseconds).
    static constexpr std::uint64_t warpSettlingTime = 30'000'000;
    static constexpr std::uint32_t displayCapacity = 16;

    explicit DisplayArrangementController(Services services);
    ~DisplayArrangementController();
    DisplayArrangementController(const DisplayArrangementController&) = delete;
    DisplayArrangementController& operator=(const DisplayArrangementController&) = delete;

    // Repeated calls with the same value change nothing.
    void setEnabled(bool enabled);

    bool isEnabled() const { return observation_.has_value(); }
    bool isActive() const { return arrangement_.has_value(); }
    // Whether the real origins of the staircase were applied; pointer correction needs them.
    bool isArrangementInEffect() const { return isArrangementInEffect_; }
    const std::optional<DisplayArrangement>& arrangement() const { return arrangement_; }

private:
    struct DisplayFrame {
        std::uint32_t identifier = 0;
        Rect bounds;
    };

    void activate();
    void deactivate();
    void displaysDidChange();
    // `frames`: the displays as just read for the arrangement.
    void applyRealArrangement(const std::map<std::string, DisplayFrame>& frames);
    // True when the configuration took effect.
    bool configure(const std::map<std::uint32_t, Point>& origins);
    std::map<std::string, DisplayFrame> displayFrames() const;
    void startPointerTap();
    void stopPointerTap();
    void handle(platform::PointerEvent& event);
    void correctPointer(platform::PointerEvent& event);

    Services services_;
    std::optional<DisplayArrangement> arrangement_;
    std::set<std::string> displayUUIDs_;
    std::shared_ptr<platform::EventTapPort> tap_;
    std::optional<Point> lastPointerLocation_;
    std::optional<std::uint64_t> lastWarpTimestamp_;
    std::unique_ptr<platform::EventSource> warpEventSource_;
    std::optional<platform::Subscription> observation_;
    bool isArrangementInEffect_ = false;
    // Callbacks hold this weakly and do nothing once the controller is gone.
    platform::LifetimeToken<DisplayArrangementController> lifetime_{*this};
};

}  // namespace ovra
