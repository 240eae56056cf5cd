/*
 * Moves a demonstration strip's focus one command per timer tick.
 */
#include "Ovra/ViewModels/GuidedStart/WelcomeStep.hpp"

namespace ovra {

WelcomeStep::WelcomeStep(platform::RunLoop& runLoop) {
    timer_ = runLoop.scheduleTimer(interval, true, platform::TimerModes::common,
                                   lifetime_.guard([](WelcomeStep& page) { page.step(); }));
}

WelcomeStep::~WelcomeStep() {
    if (timer_) timer_->cancel();
}

void WelcomeStep::step() {
    const Strip& strip = demo_.strip().value();
    // With six columns, index 5 is the last, so the next step returns to the first.
    demo_.perform(strip.focusedColumnIndex == strip.count() - 1 ? Command::focusFirst : Command::focusRight);
}

}  // namespace ovra
