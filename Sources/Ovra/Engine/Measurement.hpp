#pragma once

#include <map>
#include <memory>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

class WindowManagerEngine;

// Reading back the frames windows really took, a while after a layout pass: misplaced frames
// are sent again (twice at most) and widths that applications refused are adopted. Main
// thread only.
class Measurement {
public:
    // After the last layout pass, before the frames are read back.
    static constexpr double delay = 0.3;

    explicit Measurement(WindowManagerEngine& engine);
    ~Measurement();
    Measurement(const Measurement&) = delete;
    Measurement& operator=(const Measurement&) = delete;

    // Measures `delay` seconds from now, replacing a measurement scheduled earlier.
    void schedule();
    // Reads the frames of the windows of the active strips, unless it must wait (then it
    // schedules itself again).
    void adoptMeasuredWidths();
    // Kept across stops: a wait for the layout to settle compares them with what it saw first.
    int completedMeasurements() const { return completedMeasurements_; }
    bool lastMeasurementRequestedFramesAgain() const { return lastMeasurementRequestedFramesAgain_; }
    // Counts one finished measurement.
    void recordCompletion(bool requestedFramesAgain);
    // Cancels the scheduled measurement and forgets the answers still under way.
    void end();

private:
    bool mustWait() const;
    void finish(const std::map<WindowIdentifier, Rect>& frames, const std::map<WindowIdentifier, Rect>& appliedFrames);

    WindowManagerEngine& engine_;
    // Answers of an older measurement are stale.
    int measurementNumber_ = 0;
    std::shared_ptr<platform::Cancellable> timer_;
    int completedMeasurements_ = 0;
    bool lastMeasurementRequestedFramesAgain_ = false;
    // Timers and answers do nothing once the measurement is gone.
    platform::LifetimeToken<Measurement> lifetime_{*this};
};

}  // namespace ovra
