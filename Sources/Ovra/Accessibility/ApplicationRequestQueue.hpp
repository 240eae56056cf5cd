#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "Foundation/Geometry.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Platform/Clock.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SerialQueue.hpp"

namespace ovra {

class ApplicationRequestQueues;

// The serial queue of one application. Every accessibility call blocks until the application
// answers, so writes and bulk reads go here, off the main thread: a hung application then only
// delays its own requests. Bursts of frame writes to one window collapse into one write of the
// newest frame, and every request is timed so that the engine can tell a slow application.
class ApplicationRequestQueue {
public:
    // A request that takes at least this long (seconds) makes the application count as slow.
    static constexpr double slowThreshold = 0.25;

    static std::string label(std::int32_t processIdentifier);

    // `mainRunLoop` receives the handlers of `read` and must outlive every job of this queue;
    // `clock`'s monotonic time measures the requests.
    ApplicationRequestQueue(std::int32_t processIdentifier, std::shared_ptr<platform::SerialQueue> queue,
                            platform::RunLoop& mainRunLoop, std::shared_ptr<const platform::Clock> clock);
    ApplicationRequestQueue(const ApplicationRequestQueue&) = delete;
    ApplicationRequestQueue& operator=(const ApplicationRequestQueue&) = delete;

    std::int32_t processIdentifier() const { return state_->processIdentifier; }

    // Activation, raising, focus requests.
    void send(std::function<void()> job);

    // Computes `body` on the queue and hands its value to `then` on the main run loop.
    template <typename Body, typename Handler>
    void read(Body body, Handler then) {
        using Value = std::decay_t<std::invoke_result_t<Body&>>;
        static_assert(std::is_copy_constructible_v<Value>, "a read's value crosses threads by copy");
        auto state = state_;
        queue_->async([state, body = std::move(body), then = std::move(then)]() mutable {
            if (state->isDiscarded) return;
            Value value = state->timed(body);
            if (state->isDiscarded) return;
            state->mainRunLoop->post([then, value]() mutable { then(std::move(value)); });
        });
    }

    // Queues a frame write; while one for the same element is still waiting, it only replaces
    // that write's frame (a pending resize is never downgraded to a move).
    void setFrame(const Rect& frame, const AccessibilityElement& element, FrameChange change);

    // The last finished request took 0.25 s or more, or the one running now has taken that long.
    bool isSlow() const;

private:
    friend class ApplicationRequestQueues;

    struct FrameRequest {
        Rect frame;
        bool resizes = false;
    };

    struct Responsiveness {
        std::optional<double> currentRequestStart;
        bool lastRequestWasSlow = false;
    };

    // Shared with the queued jobs, which may outlive this object.
    struct State {
        std::int32_t processIdentifier = 0;
        platform::RunLoop* mainRunLoop = nullptr;
        // Set when the application quits: jobs that have not begun do nothing.
        std::atomic<bool> isDiscarded = false;
        std::shared_ptr<const platform::Clock> clock;

        std::mutex pendingFramesLock;
        std::unordered_map<AccessibilityElement, FrameRequest> pendingFrames;

        mutable std::mutex responsivenessLock;
        Responsiveness responsiveness;

        template <typename Body>
        auto timed(Body& body) {
            const double start = clock->monotonicTime();
            {
                std::lock_guard lock(responsivenessLock);
                responsiveness.currentRequestStart = start;
            }
            struct Finish {
                State& state;
                double start;
                ~Finish() {
                    const double elapsed = state.clock->monotonicTime() - start;
                    std::lock_guard lock(state.responsivenessLock);
                    state.responsiveness.lastRequestWasSlow = !(elapsed < slowThreshold);
                    state.responsiveness.currentRequestStart.reset();
                }
            } finish{*this, start};
            return body();
        }

        void writePendingFrame(const AccessibilityElement& element);
        bool isSlow() const;
    };

    // Runs `job` on the queue as it is, untimed.
    void enqueue(std::function<void()> job) { queue_->async(std::move(job)); }

    std::shared_ptr<State> state_;
    std::shared_ptr<platform::SerialQueue> queue_;
};

}  // namespace ovra
