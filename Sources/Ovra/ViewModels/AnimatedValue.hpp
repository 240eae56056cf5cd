#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "Foundation/Geometry.hpp"
#include "Ovra/ViewModels/Interpolation.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

enum class TimingCurve { linear, easeOut, easeInEaseOut };

// Progress along the curve for a time fraction t in 0...1.
double timingProgress(TimingCurve curve, double t);


// A value that can be set at once or animated on the run loop at 60 steps a second, as a
// view's animator does. A new animation or a direct set takes over from a running one, whose
// completion then runs at once with `finished` false; the value never jumps back.
template <typename Value>
class AnimatedValue {
public:
    using Completion = std::function<void(bool finished)>;

    AnimatedValue(platform::RunLoop& runLoop, Value initial, std::function<void(const Value&)> apply)
        : runLoop_(runLoop), state_(std::make_shared<State>(std::move(initial), std::move(apply))) {}
    ~AnimatedValue() { interrupt(); }
    AnimatedValue(const AnimatedValue&) = delete;
    AnimatedValue& operator=(const AnimatedValue&) = delete;

    const Value& value() const { return state_->value; }
    // The value a running animation ends at, else the value.
    const Value& target() const { return state_->animating ? state_->to : state_->value; }
    bool isAnimating() const { return state_->animating; }

    void set(const Value& value) {
        interrupt();
        state_->assign(value);
    }

    void animate(const Value& to, double duration, TimingCurve curve, Completion completion = {}) {
        interrupt();
        if (!(duration > 0)) {
            state_->assign(to);
            if (completion) completion(true);
            return;
        }
        auto state = state_;
        state->animating = true;
        state->from = state->value;
        state->to = to;
        state->completion = std::move(completion);
        const double start = runLoop_.clock().monotonicTime();
        std::weak_ptr<State> weak = state;
        platform::RunLoop& loop = runLoop_;
        state->timer = runLoop_.scheduleTimer(1.0 / 60, true, platform::TimerModes::common,
                                              [weak, start, duration, curve, &loop] {
                                                  auto live = weak.lock();
                                                  if (!live || !live->animating) return;
                                                  const double t = (loop.clock().monotonicTime() - start) / duration;
                                                  if (t >= 1) {
                                                      live->finish(true);
                                                      return;
                                                  }
                                                  live->assign(interpolate(live->from, live->to,
                                                                           timingProgress(curve, t < 0 ? 0 : t)));
                                              });
    }

private:
    struct State {
        State(Value initial, std::function<void(const Value&)> applier)
            : value(std::move(initial)), apply(std::move(applier)) {}
        void assign(const Value& next) {
            value = next;
            if (apply) apply(value);
        }
        // Ends the animation at its target when finished, where it stands when interrupted.
        void finish(bool finished) {
            if (!animating) return;
            animating = false;
            if (timer) timer->cancel();
            timer.reset();
            if (finished) assign(to);
            auto done = std::move(completion);
            completion = {};
            if (done) done(finished);
        }
        Value value;
        std::function<void(const Value&)> apply;
        bool animating = false;
        Value from{};
        Value to{};
        Completion completion;
        std::shared_ptr<platform::Cancellable> timer;
    };

    void interrupt() { state_->finish(false); }

    platform::RunLoop& runLoop_;
    std::shared_ptr<State> state_;
};

}  // namespace ovra
