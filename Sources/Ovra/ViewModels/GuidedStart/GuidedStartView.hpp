#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Ovra/ViewModels/GuidedStart/GuidedStartButton.hpp"
#include "Ovra/ViewModels/GuidedStart/GuidedStartEnvironment.hpp"
#include "Ovra/ViewModels/GuidedStart/GuidedStartStep.hpp"
#include "Ovra/ViewModels/PracticeStrip.hpp"

namespace ovra {

// The guided start's sequence of pages: welcome, the Mac's setup, the lessons on one practice
// strip, and a page of suggestions. While a lesson is shown the practice strip receives the hot
// keys and swipes. Main thread only.
class GuidedStartView {
public:
    // `finish` records the guided start as done and closes the window; `showShortcuts` opens
    // the settings on their Shortcuts pane.
    GuidedStartView(GuidedStartEnvironment environment, std::function<void()> finish,
                    std::function<void()> showShortcuts);
    // Hands hot keys and swipes back to the engine.
    ~GuidedStartView();
    GuidedStartView(const GuidedStartView&) = delete;
    GuidedStartView& operator=(const GuidedStartView&) = delete;

    // The window content is first shown.
    void appear();
    // The window closes: hot keys and swipes go back to the engine.
    void disappear();

    // Computed afresh: the trackpad lesson only while swipes are on.
    std::vector<GuidedStartStep> steps() const;
    int stepIndex() const { return stepIndex_; }
    bool movesForward() const { return movesForward_; }
    // steps[min(count − 1, stepIndex)], so a list that shrank never points past its end.
    GuidedStartStep shownStep() const;

    bool canGoBack() const { return stepIndex_ > 0; }
    void go(int delta);

    GuidedStartButton primaryButton() const;
    void pressPrimary();
    // The Return key: the primary button when it is the default action.
    void pressReturn();
    void showShortcuts() const;

    PracticeStrip& practice() { return practice_; }
    GuidedStartEnvironment& environment() { return environment_; }
    const Preferences& preferences() const { return preferences_; }

    // The page shown is replaced (another step, or another index).
    std::function<void()> onStepChange;
    // Something the navigation bar shows changed (capsules, primary button).
    std::function<void()> onChange;

private:
    void stepDidChange();
    void showStepIfChanged(bool indexChanged);
    void changed();

    GuidedStartEnvironment environment_;
    std::function<void()> finish_;
    std::function<void()> showShortcuts_;
    PracticeStrip practice_{5, 0.5, 0};
    Preferences preferences_;
    std::vector<SystemSetupCheck> checks_;
    int stepIndex_ = 0;
    bool movesForward_ = true;
    std::optional<GuidedStartStep> handledStep_;
    bool isShown_ = false;
    std::vector<platform::Subscription> subscriptions_;
};

}  // namespace ovra
