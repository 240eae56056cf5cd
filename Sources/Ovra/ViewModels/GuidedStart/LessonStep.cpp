/*
 * Keeps the state a lesson page shows and reports when it may need redrawing. Changed preferences,
 * performed commands and movements of the practice strip arrive through subscriptions and end in
 * changed(), which calls onChange if it is set. Completion, goal text and key caps are computed
 * afresh from the lesson, the practice strip and the stored preferences.
 */
#include "Ovra/ViewModels/GuidedStart/LessonStep.hpp"

namespace ovra {

LessonStep::LessonStep(Lesson lesson, PracticeStrip& practice, PreferencesStore& store, platform::RunLoop& runLoop)
    : lesson_(lesson),
      practice_(practice),
      runLoop_(runLoop),
      preferences_(store.preferences()) {
    // keys() and swipeInstruction() read this copy, so it has to be replaced before changed() lets
    // the view ask again.
    subscriptions_.push_back(store.preferencesPublisher().sink([this](const Preferences& value) {
        preferences_ = value;
        changed();
    }));
    // The history is stored before the count changes; the first value is the count of before.
    subscriptions_.push_back(practice_.commandCount().publisher().dropFirst().sink([this](auto) { commandPerformed(); }));
    // Published values reach their sinks before they are stored: redraw on a later turn.
    subscriptions_.push_back(practice_.strip().publisher().receiveOn(runLoop_).sink([this](const auto&) { changed(); }));
    subscriptions_.push_back(
        practice_.scrolledDistance().publisher().receiveOn(runLoop_).sink([this](auto) { changed(); }));
}

// The qualifier is needed: inside the class the member of the same name hides the free function.
bool LessonStep::isComplete() const { return ovra::isComplete(lesson_, practice_); }

std::string LessonStep::goalText() const { return isComplete() ? wellDone : LessonText::goal(lesson_); }

std::vector<LessonStep::Key> LessonStep::keys() const {
    std::vector<Key> result;
    for (const auto& key : lessonCommands(lesson_)) {
        result.push_back({key.command, key.label,
                          KeycapRow{KeycapRow::shownCombination(preferences_, key.command), litCommand_ == key.command}});
    }
    return result;
}

std::string LessonStep::swipeInstruction() const {
    return "Swipe left or right with " + std::to_string(preferences_.swipeFingerCount) + " fingers";
}

void LessonStep::commandPerformed() {
    const auto& history = practice_.history().value();
    // An empty history lights nothing and puts out a light still on.
    const std::optional<Command> lit = history.empty() ? std::nullopt : std::optional<Command>(history.back());
    litCommand_ = lit;
    changed();
    // The guard ties the delayed call to this step's lifetime.
    runLoop_.postAfter(lightDuration, lifetime_.guard([lit](LessonStep& step) {
        // A newer, different command keeps its own light.
        if (step.litCommand_ != lit) return;
        step.litCommand_.reset();
        step.changed();
    }));
}

void LessonStep::changed() {
    if (onChange) onChange();
}

}  // namespace ovra
