#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ovra/ViewModels/GuidedStart/KeycapRow.hpp"
#include "Ovra/ViewModels/GuidedStart/Lesson.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// A lesson's page: its goal, the practice strip and the keys to press. The key caps of the
// command just performed light up for a moment. Main thread only.
class LessonStep {
public:
    static constexpr double lightDuration = 0.22;
    static constexpr const char* wellDone = "Well done.";

    struct Key {
        Command command;
        std::string label;
        KeycapRow keycaps;
    };

    LessonStep(Lesson lesson, PracticeStrip& practice, PreferencesStore& store, platform::RunLoop& runLoop);
    LessonStep(const LessonStep&) = delete;
    LessonStep& operator=(const LessonStep&) = delete;

    Lesson lesson() const { return lesson_; }
    PracticeStrip& practice() { return practice_; }
    bool isComplete() const;
    // "Well done." once complete, else the lesson's goal.
    std::string goalText() const;
    const std::optional<Command>& litCommand() const { return litCommand_; }
    // Empty for the trackpad lesson.
    std::vector<Key> keys() const;
    // The trackpad lesson's instruction, with the swipe finger count.
    std::string swipeInstruction() const;

    // Runs after anything shown changed (the practice strip, the light, the settings).
    std::function<void()> onChange;

private:
    void commandPerformed();
    void changed();

    Lesson lesson_;
    PracticeStrip& practice_;
    platform::RunLoop& runLoop_;
    Preferences preferences_;
    std::optional<Command> litCommand_;
    std::vector<platform::Subscription> subscriptions_;
    platform::LifetimeToken<LessonStep> lifetime_{*this};
};

}  // namespace ovra
