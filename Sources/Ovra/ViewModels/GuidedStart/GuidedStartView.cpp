/*
 * Walks through the pages by an index into a step list that is recomputed from the preferences on
 * each use. Moves between pages and preference changes both go through one check, which sets up
 * the shown page only when the step or index is new, and then report the change to the navigation
 * bar. Preferences and setup checks are local copies updated by the subscriptions, so the pages
 * follow the run loop's deliveries and not the store directly. The practice host is left alone
 * until the view appears.
 */
#include "Ovra/ViewModels/GuidedStart/GuidedStartView.hpp"

#include <algorithm>

#include "Ovra/ViewModels/GuidedStart/SetupStep.hpp"

namespace ovra {

GuidedStartView::GuidedStartView(GuidedStartEnvironment environment, std::function<void()> finish,
                                 std::function<void()> showShortcuts)
    : environment_(environment),
      finish_(std::move(finish)),
      showShortcuts_(std::move(showShortcuts)),
      preferences_(environment.store.preferences()),
      checks_(environment.setupMonitor.checks()) {
    platform::RunLoop& loop = environment_.runLoop;
    // Delivered on a later turn, when the store holds the value: whoever registers the hot keys
    // then reads the settings that caused the change.
    subscriptions_.push_back(environment_.store.preferencesPublisher().receiveOn(loop).sink([this](const Preferences& value) {
        preferences_ = value;
        // Runs before the change callback, so that onChange finds the new step already set up.
        // False keeps a lesson's progress when the edited preference leaves the shown step as it
        // was.
        showStepIfChanged(false);
        changed();
    }));
    subscriptions_.push_back(environment_.setupMonitor.checksPublisher().receiveOn(loop).sink(
        [this](const std::vector<SystemSetupCheck>& checks) {
            checks_ = checks;
            changed();
        }));
    // The lessons' buttons follow the completion tests.
    subscriptions_.push_back(practice_.commandCount().publisher().receiveOn(loop).sink([this](auto) { changed(); }));
    subscriptions_.push_back(practice_.scrolledDistance().publisher().receiveOn(loop).sink([this](auto) { changed(); }));
    subscriptions_.push_back(practice_.strip().publisher().receiveOn(loop).sink([this](const auto&) { changed(); }));
}

GuidedStartView::~GuidedStartView() {
    // Dropped first, since the sinks capture this.
    subscriptions_.clear();
    disappear();
}

// The page index survives a close, but passing true sets the page up again, so a lesson reopened
// halfway starts from its first arrangement.
void GuidedStartView::appear() {
    isShown_ = true;
    handledStep_.reset();
    showStepIfChanged(true);
}

void GuidedStartView::disappear() {
    // The destructor calls this too, so after a close the host is not told a second time.
    if (!isShown_) return;
    isShown_ = false;
    environment_.practiceHost.setPracticeStrip(nullptr);
    environment_.practiceHost.registerHotkeys();
}

std::vector<GuidedStartStep> GuidedStartView::steps() const {
    std::vector<GuidedStartStep> result = {GuidedStartStep::welcome(), GuidedStartStep::setup()};
    for (Lesson lesson : allLessons) {
        // With swipes on there are eight steps and index 6 is the trackpad lesson; with swipes off
        // there are seven and index 6 is the finish page.
        if (lesson == Lesson::trackpad && preferences_.swipeFingerCount < 1) continue;
        result.push_back(GuidedStartStep::lessonStep(lesson));
    }
    result.push_back(GuidedStartStep::finish());
    return result;
}

GuidedStartStep GuidedStartView::shownStep() const {
    const auto all = steps();
    return all[static_cast<std::size_t>(std::min<int>(static_cast<int>(all.size()) - 1, stepIndex_))];
}

void GuidedStartView::go(int delta) {
    movesForward_ = delta > 0;
    const int last = static_cast<int>(steps().size()) - 1;
    // Clamped to the list: going back from index 0 stays at 0, leaves indexChanged false and so
    // does not reset the page.
    const int next = std::min(last, std::max(stepIndex_ + delta, 0));
    const bool indexChanged = next != stepIndex_;
    stepIndex_ = next;
    showStepIfChanged(indexChanged);
    changed();
}

GuidedStartButton GuidedStartView::primaryButton() const {
    const GuidedStartStep step = shownStep();
    switch (step.kind) {
    case GuidedStartStep::Kind::welcome: return {"Get Started", GuidedStartButton::Style::borderedProminent, true};
    case GuidedStartStep::Kind::setup: return SetupStep::continueButton(checks_);
    case GuidedStartStep::Kind::lesson:
        if (isComplete(step.lesson, practice_)) return {"Continue", GuidedStartButton::Style::borderedProminent, true};
        // Not the default action, so Return does nothing until the lesson is complete, though
        // pressing the button still moves on.
        return {"Skip", GuidedStartButton::Style::bordered, false};
    case GuidedStartStep::Kind::finish: return {"Start Using Ovra", GuidedStartButton::Style::borderedProminent, true};
    }
    return {};
}

void GuidedStartView::pressPrimary() {
    if (shownStep().kind == GuidedStartStep::Kind::finish) {
        if (finish_) finish_();
        return;
    }
    go(1);
}

void GuidedStartView::pressReturn() {
    if (primaryButton().isDefaultAction) pressPrimary();
}

void GuidedStartView::showShortcuts() const {
    if (showShortcuts_) showShortcuts_();
}

// Not only a new index: a step list that grew or shrank under the same index (swipes switched
// on or off) shows another step too, which must be set up like any other.
void GuidedStartView::showStepIfChanged(bool indexChanged) {
    if (!isShown_) return;
    const GuidedStartStep step = shownStep();
    if (!indexChanged && handledStep_ == step) return;
    // Stored before onStepChange runs, so a nested call for the same step and index returns early.
    handledStep_ = step;
    stepDidChange();
    if (onStepChange) onStepChange();
}

void GuidedStartView::stepDidChange() {
    const GuidedStartStep step = shownStep();
    PracticeStripHost& host = environment_.practiceHost;
    if (step.kind == GuidedStartStep::Kind::lesson) {
        const LessonArrangement start = arrangement(step.lesson);
        // Reset before the host gets the strip, so the first command it receives meets the
        // lesson's own arrangement.
        practice_.reset(start.windowCount, start.width, start.focusedIndex);
        host.setPracticeStrip(&practice_);
    } else {
        host.setPracticeStrip(nullptr);
    }
    host.registerHotkeys();
}

void GuidedStartView::changed() {
    if (onChange) onChange();
}

}  // namespace ovra
