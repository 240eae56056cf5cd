/*
 * Keeps a staircase of displays in step with the connected ones. Enabling subscribes to display
 * changes and activates; activation reads the real frames, derives the arrangement from them,
 * writes the real origins and starts the pointer tap. Later changes either refresh the sizes or,
 * with other displays, tear down and start over. Enabled, active and in effect are three separate
 * states: pointer correction runs only in the last, while the tap may already exist before it.
 */
#include "Ovra/System/DisplayArrangementController.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace ovra {

namespace {

// Movement arrives as a drag type while a button is held, so the three drag types are needed
// beside the plain move for the pointer to cross displays during a drag.
constexpr std::uint64_t pointerEventMask =
    platform::eventMaskBit(platform::PointerEventType::mouseMoved) |
    platform::eventMaskBit(platform::PointerEventType::leftMouseDragged) |
    platform::eventMaskBit(platform::PointerEventType::rightMouseDragged) |
    platform::eventMaskBit(platform::PointerEventType::otherMouseDragged);

// Truncated toward zero, as the window server takes display origins; none when the value has
// no such form.
std::optional<std::int32_t> displayCoordinate(double value) {
    // NaN and the infinities would slip through or break the range test and the cast below, so
    // they go first.
    if (!std::isfinite(value)) return std::nullopt;
    // Truncated before the range test, so the test sees the very number that is cast: -1919.9
    // becomes -1919.
    const double truncated = std::trunc(value);
    if (truncated < std::numeric_limits<std::int32_t>::min() || truncated > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(truncated);
}

// The bounds may come in either order, as a leftward or upward movement gives them, and one unit
// of slack is allowed at both ends: for 10 and 6 the range is 5 to 11.
bool liesBetween(double value, double a, double b) {
    return value >= std::min(a, b) - 1 && value <= std::max(a, b) + 1;
}

}  // namespace

DisplayArrangementController::DisplayArrangementController(Services services)
    : services_(std::move(services)) {
    warpEventSource_ = services_.pointerEventTaps->makeCombinedSessionEventSource();
    // A warp then holds back none of the user's own pointer events.
    if (warpEventSource_) warpEventSource_->setLocalEventsSuppressionInterval(0);
}

DisplayArrangementController::~DisplayArrangementController() {
    // Ends the callbacks first, so that none reaches a controller that is being taken apart.
    lifetime_.end();
    stopPointerTap();
}

void DisplayArrangementController::setEnabled(bool enabled) {
    if (enabled) {
        if (!observation_) {
            observation_ = services_.displayList->observeScreenParameters(
                lifetime_.guard([](DisplayArrangementController& controller) { controller.displaysDidChange(); }));
        }
        // Also reached on a repeated call, where activate returns at once if an arrangement
        // exists.
        activate();
        return;
    }
    // Dropped before the permanent configuration comes back, so that this change does not lead to
    // a new activation.
    observation_.reset();
    deactivate();
}

void DisplayArrangementController::activate() {
    if (arrangement_) return;
    const auto frames = displayFrames();
    // With fewer than two displays the controller stays enabled but inactive; the next display
    // change tries again.
    if (frames.size() < 2) return;
    std::map<std::string, Rect> virtualFrames;
    displayUUIDs_.clear();
    for (const auto& [uuid, frame] : frames) {
        virtualFrames.emplace(uuid, frame.bounds);
        displayUUIDs_.insert(uuid);
    }
    arrangement_ = DisplayArrangement(virtualFrames);
    applyRealArrangement(frames);
    // Only an arrangement that took effect is reported as activated; a failure has its own line.
    if (isArrangementInEffect_) services_.log->append("Display arrangement activated");
    // Started even when the origins were refused: events then pass uncorrected, and a later
    // display change may still bring the arrangement into effect.
    startPointerTap();
}

void DisplayArrangementController::deactivate() {
    if (!arrangement_) return;
    // The tap stops before the displays move back, since its corrections assume the staircase
    // origins.
    stopPointerTap();
    services_.displayConfiguration->restorePermanentConfiguration();
    arrangement_.reset();
    isArrangementInEffect_ = false;
    services_.log->append("Display arrangement deactivated");
}

void DisplayArrangementController::displaysDidChange() {
    if (!arrangement_) {
        activate();
        return;
    }
    const auto frames = displayFrames();
    std::set<std::string> uuids;
    for (const auto& entry : frames) uuids.insert(entry.first);
    // Compares the identities only. A failed read gives an empty set, which differs too and so
    // ends in deactivation.
    if (uuids != displayUUIDs_) {
        deactivate();
        // Reads the permanent arrangement just restored as the user's new one.
        activate();
        return;
    }
    // Same displays: the user's origins stay, the sizes are the displays' current ones.
    std::map<std::string, Rect> virtualFrames;
    for (const auto& placement : arrangement_->placements) {
        const auto found = frames.find(placement.identifier);
        if (found == frames.end()) continue;
        virtualFrames.insert_or_assign(placement.identifier,
                                       Rect(placement.virtualFrame.origin, found->second.bounds.size));
    }
    // Rebuilt from the kept virtual origins, not from the bounds just read: those already hold the
    // staircase and would be mistaken for the user's own arrangement.
    arrangement_ = DisplayArrangement(virtualFrames);
    applyRealArrangement(frames);
}

void DisplayArrangementController::applyRealArrangement(const std::map<std::string, DisplayFrame>& frames) {
    if (!arrangement_) return;
    std::map<std::uint32_t, Point> origins;
    for (const auto& [uuid, frame] : frames) {
        const auto origin = arrangement_->realOrigin(uuid);
        // Displays already in place are left out, so a change report that finds every origin right
        // writes nothing and starts no further configuration.
        if (!origin || *origin == frame.bounds.origin) continue;
        origins.emplace(frame.identifier, *origin);
    }
    if (origins.empty()) {
        isArrangementInEffect_ = true;
        return;
    }
    isArrangementInEffect_ = configure(origins);
}

bool DisplayArrangementController::configure(const std::map<std::uint32_t, Point>& origins) {
    // No real display has an origin without a 32-bit form; one that has none is left where it
    // is, and the staircase is then not in effect.
    std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> written;
    for (const auto& [display, origin] : origins) {
        const auto x = displayCoordinate(origin.x);
        const auto y = displayCoordinate(origin.y);
        if (x && y) written.emplace(display, std::pair{*x, *y});
    }
    // One display without a usable origin makes the result false even if the others are placed.
    // With two origins, one of them at x = 3,000,000,000, a single display is written and 1 is not
    // 2.
    const bool placesEveryDisplay = written.size() == origins.size();
    if (written.empty()) return false;
    auto change = services_.displayConfiguration->beginConfiguration();
    if (!change) return false;
    for (const auto& [display, origin] : written) change->setOrigin(display, origin.first, origin.second);
    const std::int32_t error = change->complete(platform::DisplayConfigurationOption::forThisApplicationOnly);
    if (error == 0) return placesEveryDisplay;
    services_.log->append("Could not arrange the displays: error " + std::to_string(error));
    return false;
}

std::map<std::string, DisplayArrangementController::DisplayFrame> DisplayArrangementController::displayFrames() const {
    std::map<std::string, DisplayFrame> frames;
    const auto& configuration = *services_.displayConfiguration;
    // Reads at most displayCapacity displays. A failed read looks like having no display at all.
    const auto displays = configuration.activeDisplays(displayCapacity);
    if (!displays) return frames;
    for (const auto display : *displays) {
        // A mirroring display shows another one's picture and needs no place of its own in the
        // staircase.
        if (configuration.mirrorsAnotherDisplay(display)) continue;
        auto uuid = configuration.displayUUID(display);
        if (!uuid) continue;
        frames.insert_or_assign(std::move(*uuid), DisplayFrame{display, configuration.bounds(display)});
    }
    return frames;
}

void DisplayArrangementController::startPointerTap() {
    if (tap_) return;
    // Without its controller the event passes unchanged.
    tap_ = services_.pointerEventTaps->createActiveTap(
        pointerEventMask,
        lifetime_.guard([](DisplayArrangementController& controller, platform::PointerEvent& event) { controller.handle(event); }));
    if (!tap_) {
        services_.log->append("Could not create the pointer event tap");
        return;
    }
    // The tap is attached to the run loop before it is enabled, and stopPointerTap undoes the
    // steps in reverse.
    tap_->schedule(services_.mainRunLoop);
    tap_->setEnabled(true);
}

void DisplayArrangementController::stopPointerTap() {
    if (!tap_) return;
    tap_->setEnabled(false);
    tap_->unschedule();
    tap_->invalidate();
    tap_.reset();
    // Forgotten with the tap, so that a later tap does not measure its first movement from an old
    // position or wait out an old warp.
    lastPointerLocation_.reset();
    lastWarpTimestamp_.reset();
}

void DisplayArrangementController::handle(platform::PointerEvent& event) {
    // The system switches a tap off when it answers too slowly or on certain user input, and says
    // so through the tap itself. Without enabling it again, corrections would end for good. Such
    // an event carries no movement to correct.
    if (event.type == platform::EventType::tapDisabledByTimeout ||
        event.type == platform::EventType::tapDisabledByUserInput) {
        if (tap_) tap_->setEnabled(true);
        return;
    }
    correctPointer(event);
}

void DisplayArrangementController::correctPointer(platform::PointerEvent& event) {
    // Against a staircase that is not in effect a correction would send the pointer astray.
    if (!arrangement_ || !isArrangementInEffect_) return;
    const Point location = event.location;
    if (lastWarpTimestamp_) {
        // During and just after a warp the events only tell where the pointer is.
        lastPointerLocation_ = location;
        // Times are those of the events, in nanoseconds. After a warp at 100,000,000, an event at
        // 130,000,000 is only recorded; one at 130,000,001 clears the mark but is not corrected
        // itself, and the next one is.
        if (event.timestamp > *lastWarpTimestamp_ + warpSettlingTime) lastWarpTimestamp_.reset();
        return;
    }
    const Point delta{static_cast<float>(event.deltaX), static_cast<float>(event.deltaY)};
    Point start{location.x - delta.x, location.y - delta.y};
    if (lastPointerLocation_) {
        const Point last = *lastPointerLocation_;
        // An edge can stop the pointer short of its full movement, and location minus delta would
        // then give a wrong start. From x = 1900 with a delta of 50, a pointer stopped at 1919
        // lies within 1899 to 1951, so 1900 is the start and not 1869. A location outside that
        // range means the last position is out of date, and the computed start stays. Both axes
        // must agree.
        if (liesBetween(location.x, last.x, last.x + delta.x) && liesBetween(location.y, last.y, last.y + delta.y)) {
            start = last;
        }
    }
    const auto target = arrangement_->pointerCorrection(start, delta, location);
    if (!target) {
        lastPointerLocation_ = location;
        return;
    }
    if (warpEventSource_) warpEventSource_->setLocalEventsSuppressionInterval(0);
    services_.pointer->warp(*target);
    services_.pointerEventTaps->associateMouseAndCursor(true);
    // The event travels on after the tap, so it has to carry the corrected position like the
    // pointer itself.
    event.location = *target;
    lastPointerLocation_ = *target;
    // Opens the settling time, during which the events caused by the warp cannot set off another
    // one.
    lastWarpTimestamp_ = event.timestamp;
}

}  // namespace ovra
