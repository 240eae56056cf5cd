/*
 * Puts requests to one application on its serial queue and merges frame writes that are still
 * waiting. A frame goes into a map under a lock, and a queued job later takes it out and writes
 * it. Jobs capture the shared state instead of this object, so they can run after it is gone.
 * Timing recorded around each request feeds the slowness test, which may be asked from another
 * thread.
 */
#include "Ovra/Accessibility/ApplicationRequestQueue.hpp"

namespace ovra {

std::string ApplicationRequestQueue::label(std::int32_t processIdentifier) {
    return "com.tolvanix.Ovra.application." + std::to_string(processIdentifier);
}

ApplicationRequestQueue::ApplicationRequestQueue(std::int32_t processIdentifier,
                                                 std::shared_ptr<platform::SerialQueue> queue,
                                                 platform::RunLoop& mainRunLoop,
                                                 std::shared_ptr<const platform::Clock> clock)
    : state_(std::make_shared<State>()), queue_(std::move(queue)) {
    state_->processIdentifier = processIdentifier;
    state_->mainRunLoop = &mainRunLoop;
    state_->clock = std::move(clock);
}

void ApplicationRequestQueue::send(std::function<void()> job) {
    auto state = state_;
    queue_->async([state, job = std::move(job)]() mutable {
        // Tested when the job starts, not when it is queued, so discarding also stops jobs already
        // waiting.
        if (!state->isDiscarded) state->timed(job);
    });
}

void ApplicationRequestQueue::setFrame(const Rect& frame, const AccessibilityElement& element,
                                       FrameChange change) {
    const bool resizes = change == FrameChange::moveAndResize;
    bool startsBurst = false;
    {
        std::lock_guard lock(state_->pendingFramesLock);
        auto found = state_->pendingFrames.find(element);
        if (found == state_->pendingFrames.end()) {
            state_->pendingFrames.emplace(element, FrameRequest{frame, resizes});
            startsBurst = true;
        } else {
            // Resize to A, then move to B, leaves one waiting write: B, still as a resize.
            found->second = FrameRequest{frame, resizes || found->second.resizes};
        }
    }
    if (!startsBurst) return;
    auto state = state_;
    queue_->async([state, element] { state->writePendingFrame(element); });
}

void ApplicationRequestQueue::State::writePendingFrame(const AccessibilityElement& element) {
    if (isDiscarded) return;
    std::optional<FrameRequest> request;
    {
        std::lock_guard lock(pendingFramesLock);
        auto found = pendingFrames.find(element);
        if (found == pendingFrames.end()) return;
        request = found->second;
        // The entry is removed before the write, so a frame that arrives meanwhile queues a job of
        // its own. The lock is free by then, and setFrame need not wait for the application.
        pendingFrames.erase(found);
    }
    auto write = [&] { element.setFrame(request->frame, request->resizes ? FrameChange::moveAndResize : FrameChange::move); };
    timed(write);
}

bool ApplicationRequestQueue::isSlow() const { return state_->isSlow(); }

bool ApplicationRequestQueue::State::isSlow() const {
    std::lock_guard lock(responsivenessLock);
    if (responsiveness.lastRequestWasSlow) return true;
    if (!responsiveness.currentRequestStart) return false;
    // A request started at 10.0 counts as slow from 10.25 on, even before it finishes.
    return !(clock->monotonicTime() - *responsiveness.currentRequestStart < slowThreshold);
}

}  // namespace ovra
