#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "LayoutEngine/HorizontalDirection.hpp"
#include "Platform/Clock.hpp"

namespace ovra {

// Turns trackpad samples (finger count and centroid) into horizontal scroll steps: each
// gesture is decided once as horizontal or vertical, every horizontal step is reported with
// its velocity, and the end of a horizontal gesture is reported. It also remembers the last
// swipe made with another finger count of three or more: the system's own Space switch.
// Main thread only.
class SwipeTracker {
public:
    enum class Axis { undetermined, horizontal, vertical };

    struct Centroid {
        float x = 0;
        float y = 0;
    };

    struct OtherSwipe {
        HorizontalDirection direction = HorizontalDirection::left;
        // Monotonic seconds: the age of a swipe must not jump with the wall clock.
        double time = 0;
    };

    // Movement beyond which a gesture's axis is decided.
    static constexpr float axisThreshold = 0.015f;
    // Travel beyond which a swipe with another finger count counts as a Space switch.
    static constexpr float otherSwipeThreshold = 0.05f;
    // How long such a swipe explains a change of the active Space.
    static constexpr double otherSwipeWindow = 2.0;
    // A step's travel in viewport widths per unit of trackpad width.
    static constexpr double deltaScale = 1.6;
    static constexpr double minimumInterval = 0.001;

    explicit SwipeTracker(std::shared_ptr<const platform::Clock> clock);

    // Fingers that scroll the strip; 0 or less turns swiping off. Takes effect with the next
    // sample.
    std::int64_t fingerCount = 3;
    // One step: the travel as a fraction of the viewport width, positive when the fingers
    // move to the left, and that travel per second.
    std::function<void(double delta, double velocity)> onScroll;
    std::function<void()> onEnd;

    // One sample. A sample with a coordinate or time that is not finite is dropped.
    void track(std::int64_t count, std::optional<Centroid> centroid, double timestamp);
    // Ends the current gesture as if the fingers had lifted: a horizontal one reports onEnd.
    void endGesture();

    Axis axis() const { return axis_; }
    const std::optional<OtherSwipe>& lastOtherSwipe() const { return lastOtherSwipe_; }
    // The direction of the last other swipe while it is younger than the window, else none.
    std::optional<HorizontalDirection> recentOtherSwipeDirection() const;

private:
    void recordOtherSwipe(std::int64_t count, const std::optional<Centroid>& centroid);

    struct Previous {
        float x = 0;
        double timestamp = 0;
    };
    struct OtherSwipeOrigin {
        std::int64_t count = 0;
        float x = 0;
    };

    std::shared_ptr<const platform::Clock> clock_;
    Axis axis_ = Axis::undetermined;
    std::optional<Centroid> origin_;
    std::optional<Previous> previous_;
    std::optional<OtherSwipeOrigin> otherSwipeOrigin_;
    std::optional<OtherSwipe> lastOtherSwipe_;
};

}  // namespace ovra
