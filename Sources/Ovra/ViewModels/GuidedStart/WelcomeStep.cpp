#include "Ovra/ViewModels/GuidedStart/WelcomeStep.hpp"

namespace ovra {

WelcomeStep::WelcomeStep(platform::RunLoop& runLoop) : lifetime_(std::make_shared<WelcomeStep*>(this)) {
    std::weak_ptr<WelcomeStep*> page = lifetime_;
    timer_ = runLoop.scheduleTimer(interval, true, platform::TimerModes::common, [page] {
        if (auto alive = page.lock()) (*alive)->step();
    });
}

WelcomeStep::~WelcomeStep() {
    if (timer_) timer_->cancel();
}

void WelcomeStep::step() {
    const Strip& strip = demo_.strip().value();
    demo_.perform(strip.focusedColumnIndex == strip.count() - 1 ? Command::focusFirst : Command::focusRight);
}

}  // namespace ovra
