// Measurement: reading back the frames windows really took, re-sending misplaced frames and
// adopting widths that applications refused.
#include "Ovra/Engine/Measurement.hpp"

#include <algorithm>
#include <cmath>

#include "Ovra/Engine/FrameCollection.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {
namespace {

// Inclusive, and shared by two judgements: isInPlace compares frames with it, and finish hands it
// to the strip's width adoption. With an applied width of 800, a read width of 802 is in place and
// 803 is not.
constexpr double placementTolerance = 2.0;
// Counted per window and reset once a read finds it in place. The limit keeps an application that
// insists on its own frame from causing endless layout passes.
constexpr int maximumRepositionAttempts = 2;

bool isInPlace(const Rect& read, const Rect& applied) {
    // The height is left out: applications size their title bars and toolbars as they like.
    return std::abs(read.minX() - applied.minX()) <= placementTolerance &&
           std::abs(read.minY() - applied.minY()) <= placementTolerance &&
           std::abs(read.width() - applied.width()) <= placementTolerance;
}

}  // namespace

Measurement::Measurement(WindowManagerEngine& engine)
    : engine_(engine) {}

Measurement::~Measurement() {
    if (timer_) timer_->cancel();
}

// Each call replaces the pending timer, so a burst of calls leads to one measurement, `delay`
// seconds after the last of them.
void Measurement::schedule() {
    if (timer_) timer_->cancel();
    timer_ = engine_.services.mainRunLoop.scheduleTimer(
        delay, false, platform::TimerModes::defaultOnly,
        lifetime_.guard([](Measurement& measurement) { measurement.adoptMeasuredWidths(); }));
}

void Measurement::recordCompletion(bool requestedFramesAgain) {
    ++completedMeasurements_;
    lastMeasurementRequestedFramesAgain_ = requestedFramesAgain;
}

// Answers under way carry a number of 1 or more, so none matches the 0 set here. Counting then
// starts over, and a repeated number is told apart by the session check in the read's completion.
void Measurement::end() {
    if (timer_) timer_->cancel();
    timer_.reset();
    measurementNumber_ = 0;
}

// While any of these holds, frames may still be changing, and a read would be compared with a
// frame that is about to be replaced.
bool Measurement::mustWait() const {
    if (!engine_.isRunning || engine_.animator().isTicking()) return true;
    if (engine_.isPrimaryButtonDown() || engine_.pointerGestures().scrollingStrip()) return true;
    return !engine_.applicationsInTransition().empty();
}

// Works in two halves: this one notes what was sent and asks each application once for all its
// windows; finish judges the answers after the last application has replied.
void Measurement::adoptMeasuredWidths() {
    if (mustWait()) {
        schedule();
        return;
    }
    // The frames as sent when the reads start. finish compares them with the current ones to
    // notice a layout pass in between; shared because the answers arrive after this method has
    // returned.
    auto snapshot = std::make_shared<std::map<WindowIdentifier, Rect>>();
    std::map<std::int32_t, std::vector<std::pair<WindowIdentifier, AccessibilityElement>>> groups;
    for (const auto& key : engine_.activeStripKeys()) {
        const Strip* strip = engine_.session->strips.find(key);
        if (!strip) continue;
        for (const auto& column : strip->columns) {
            for (const auto identifier : column.windows) {
                const auto window = engine_.managedWindow(identifier);
                if (!window || !window->appliedFrame) continue;
                snapshot->insert_or_assign(identifier, *window->appliedFrame);
                // A slow application is not asked this time; its windows still count below.
                if (engine_.applicationRequests[window->processIdentifier].isSlow()) continue;
                groups[window->processIdentifier].emplace_back(identifier, window->element);
            }
        }
    }
    // With no application to ask, no answer would ever trigger finish, so it is called directly
    // and the measurement still counts as completed.
    if (groups.empty()) {
        finish({}, *snapshot);
        return;
    }

    const int number = ++measurementNumber_;
    auto collection = std::make_shared<FrameCollection>();
    // Set in full before the first read goes out. With windows of three applications, finish runs
    // on the third answer.
    collection->remainingApplications = static_cast<int>(groups.size());
    // Weak, so that a slow answer does not keep an ended session alive.
    std::weak_ptr<EngineSession> weakSession = engine_.session;
    for (auto& [processIdentifier, windows] : groups) {
        // This closure owns its list of windows and touches neither the engine nor the
        // measurement; it only returns values.
        engine_.applicationRequests[processIdentifier].read(
            [windows = std::move(windows)] {
                std::vector<std::pair<WindowIdentifier, Rect>> frames;
                for (const auto& [identifier, element] : windows) {
                    // A window whose frame cannot be read is left out, and finish then skips it.
                    if (const auto frame = element.frame()) frames.emplace_back(identifier, *frame);
                }
                return frames;
            },
            [collection, finish = lifetime_.guard([weakSession, collection, number, snapshot](Measurement& measurement) {
                 const WindowManagerEngine& engine = measurement.engine_;
                 const auto started = weakSession.lock();
                 // Answers of an older measurement, or of an ended session, are stale.
                 if (!engine.isRunning || !started || started != engine.session ||
                     measurement.measurementNumber_ != number) {
                     return;
                 }
                 measurement.finish(collection->frames, *snapshot);
             })](const std::vector<std::pair<WindowIdentifier, Rect>>& frames) {
                // Each measurement has its own collection, so late answers cannot mix with those
                // of a newer one.
                collection->add(frames);
                if (collection->isComplete()) finish();
            });
    }
}

void Measurement::finish(const std::map<WindowIdentifier, Rect>& frames,
                         const std::map<WindowIdentifier, Rect>& appliedFrames) {
    for (const auto& [identifier, applied] : appliedFrames) {
        const auto window = engine_.managedWindow(identifier);
        // Also true for a window that is gone or whose applied frame was cleared. One such window
        // postpones the whole measurement, and no completion is recorded.
        if (!window || window->appliedFrame != applied) {
            // Other frames went out while the reads were under way: judge them next time.
            schedule();
            return;
        }
    }

    bool requestedFramesAgain = false;
    bool changedStrip = false;
    for (const auto& key : engine_.activeStripKeys()) {
        const Strip* strip = engine_.session->strips.find(key);
        if (!strip) continue;
        const auto shownOn = engine_.display(key);
        if (!shownOn) continue;

        // Column index to the width its windows really took; columns without a usable read stay
        // out.
        std::map<int, double> measured;
        for (std::size_t index = 0; index < strip->columns.size(); ++index) {
            bool reRequested = false;
            std::optional<double> widest;
            for (const auto identifier : strip->columns[index].windows) {
                const auto window = engine_.managedWindow(identifier);
                if (!window || !window->appliedFrame) continue;
                const auto read = frames.find(identifier);
                if (read == frames.end()) continue;
                window->measuredSize = read->second.size;
                if (isInPlace(read->second, *window->appliedFrame)) {
                    window->repositionAttempts = 0;
                } else if (window->repositionAttempts < maximumRepositionAttempts) {
                    ++window->repositionAttempts;
                    // A window read at 803 instead of 800 is sent again on the first and second
                    // measurement; on the third it is left alone and 803 counts as its width.
                    window->appliedFrame.reset();
                    reRequested = true;
                }
                // The widest window speaks for the column: reads of 600 and 640 give 640.
                widest = std::max(widest.value_or(read->second.width()), read->second.width());
            }
            requestedFramesAgain = requestedFramesAgain || reRequested;
            // A column whose frame goes out again keeps its width rule this time.
            if (!reRequested && widest) measured[static_cast<int>(index)] = *widest;
        }

        const LayoutConfiguration layoutConfiguration = engine_.configuration(*shownOn);
        const Rect& area = shownOn->visibleFrame;
        // The edit stands left of the `||` on purpose: the other way round, one changed strip
        // would keep all later strips from being edited.
        changedStrip = engine_.session->strips.edit(key, [&](Strip& edited) {
            if (!edited.adoptMeasuredWidths(measured, layoutConfiguration, area, placementTolerance)) return false;
            // New widths shift the columns, so the offset is worked out again from the edited
            // strip to keep the focused column in view.
            edited.viewOffset =
                StripGeometry(edited, layoutConfiguration, area).viewOffsetRevealingFocusedColumn();
            return true;
        }) || changedStrip;
    }

    recordCompletion(requestedFramesAgain);
    // One pass is enough when both flags are set, because it also sends the frames cleared above.
    if (changedStrip) {
        engine_.layout(LayoutAnimation::animated);
    } else if (requestedFramesAgain) {
        engine_.layout(LayoutAnimation::immediate);
    }
    // Comes last because the prepared frames depend on the column widths and offsets that may just
    // have changed.
    engine_.minimizeTransitions().prepareMinimizedWindows();
}

}  // namespace ovra
