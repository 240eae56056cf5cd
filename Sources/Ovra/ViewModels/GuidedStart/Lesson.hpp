#pragma once

#include <array>
#include <string>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Ovra/ViewModels/PracticeStrip.hpp"

namespace ovra {

// One lesson of the guided start, in the order they are taught.
enum class Lesson { focus, move, width, stack, trackpad };

inline constexpr std::array<Lesson, 5> allLessons = {Lesson::focus, Lesson::move, Lesson::width, Lesson::stack,
                                                     Lesson::trackpad};

// The arrangement a lesson's practice strip starts from.
struct LessonArrangement {
    int windowCount = 0;
    double width = 0;
    int focusedIndex = 0;
};

// A command whose key caps a lesson page shows, with the label under them.
struct LessonKey {
    Command command;
    std::string label;
};

struct LessonText {
    static std::string title(Lesson lesson);
    static std::string introduction(Lesson lesson);
    static std::string goal(Lesson lesson);
};

LessonArrangement arrangement(Lesson lesson);
// Empty for the trackpad lesson, which shows the swipe instead.
std::vector<LessonKey> lessonCommands(Lesson lesson);
// Read from the practice strip's published fields only.
bool isComplete(Lesson lesson, const PracticeStrip& practice);

}  // namespace ovra
