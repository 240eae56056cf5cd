#pragma once

#include <memory>

#include "Ovra/ViewModels/PracticeStrip.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// The welcome page's self-running demonstration: a strip of six windows whose focus walks to
// the right every 1.4 s and jumps back to the first. Not connected to the hot keys; the timer
// runs as long as the page exists.
class WelcomeStep {
public:
    static constexpr double interval = 1.4;
    static constexpr const char* title = "Welcome to Ovra";
    static constexpr const char* subtitle = "Let’s set up your Mac and learn how to use Ovra.";

    explicit WelcomeStep(platform::RunLoop& runLoop);
    ~WelcomeStep();
    WelcomeStep(const WelcomeStep&) = delete;
    WelcomeStep& operator=(const WelcomeStep&) = delete;

    PracticeStrip& demo() { return demo_; }

private:
    void step();

    PracticeStrip demo_{6, 0.42, 0};
    std::shared_ptr<platform::Cancellable> timer_;
    platform::LifetimeToken<WelcomeStep> lifetime_{*this};
};

}  // namespace ovra
