/*
 * Gives each lesson its texts, starting arrangement, shown commands and completion test, with one
 * switch for each question; a lesson without a case gets the fallback after the switch. The parts
 * depend on one another: the goal describes what the test looks for, and the arrangement has to
 * leave that test unmet at the start. Completion is computed afresh on each call, partly from the
 * strip's present state, so a passed lesson can become incomplete again.
 */
#include "Ovra/ViewModels/GuidedStart/Lesson.hpp"

#include <algorithm>

namespace ovra {
namespace {

// Both directions count, here and for popping out, though the lesson page shows only the stack to
// the left and the pop to the right.
bool isStack(const Command& command) {
    return command == Command::stackIntoLeftColumn || command == Command::stackIntoRightColumn;
}

bool isPop(const Command& command) { return command == Command::popOutLeft || command == Command::popOutRight; }

}  // namespace

std::string LessonText::title(Lesson lesson) {
    switch (lesson) {
    case Lesson::focus: return "Move between windows";
    case Lesson::move: return "Arrange the strip";
    case Lesson::width: return "Change the width";
    case Lesson::stack: return "Stack windows";
    case Lesson::trackpad: return "Scroll with the trackpad";
    }
    return "";
}

std::string LessonText::introduction(Lesson lesson) {
    switch (lesson) {
    case Lesson::focus:
        return "Your windows sit side by side on a strip that continues past the edges of the display. Focus the "
               "next window, and the strip scrolls to show it.";
    case Lesson::move: return "Move the focused window along the strip to put related windows next to each other.";
    case Lesson::width:
        return "Each column keeps its own width. Step through the preset widths, or give one window the whole display.";
    case Lesson::stack:
        return "Put two windows in one column, one above the other. Pop a window out to give it its own column again.";
    case Lesson::trackpad:
        return "Swipe to look along the strip without changing the focus. When you let go, the strip stops at a window.";
    }
    return "";
}

std::string LessonText::goal(Lesson lesson) {
    switch (lesson) {
    case Lesson::focus: return "Focus the Notes window at the end of the strip.";
    case Lesson::move: return "Move the Music window to the start of the strip.";
    case Lesson::width: return "Change the width, then make the column full width.";
    case Lesson::stack: return "Stack a window into the column on its left, then pop it out.";
    case Lesson::trackpad: return "Swipe along the strip.";
    }
    return "";
}

// The start leaves something to do: focus begins at index 0 of 5 windows with the end as its goal,
// move at index 2 of 4 with the start as its goal.
LessonArrangement arrangement(Lesson lesson) {
    switch (lesson) {
    case Lesson::focus: return {5, 0.5, 0};
    case Lesson::move: return {4, 0.4, 2};
    case Lesson::width: return {3, 1.0 / 3.0, 0};
    case Lesson::stack: return {4, 0.4, 2};
    case Lesson::trackpad: return {6, 0.4, 0};
    }
    return {5, 0.5, 0};
}

std::vector<LessonKey> lessonCommands(Lesson lesson) {
    switch (lesson) {
    case Lesson::focus: return {{Command::focusLeft, "Focus left"}, {Command::focusRight, "Focus right"}};
    case Lesson::move: return {{Command::moveLeft, "Move left"}, {Command::moveRight, "Move right"}};
    case Lesson::width: return {{Command::cycleWidth, "Next preset width"}, {Command::toggleFullWidth, "Full width"}};
    case Lesson::stack:
        return {{Command::stackIntoLeftColumn, "Stack into left column"}, {Command::popOutRight, "Pop out to the right"}};
    case Lesson::trackpad: return {};
    }
    return {};
}

bool isComplete(Lesson lesson, const PracticeStrip& practice) {
    const Strip& strip = practice.strip().value();
    const std::vector<Command>& history = practice.history().value();
    switch (lesson) {
    // An empty strip never passes; with five columns the last index is 4.
    case Lesson::focus: return !strip.columns.empty() && strip.focusedColumnIndex == strip.count() - 1;
    // Window 3 may stand alone in the first column or be stacked there with others; both pass. The
    // empty check must come first, as front() needs a column.
    case Lesson::move:
        return !strip.columns.empty() && strip.columns.front().windows.size() > 0 &&
               std::find(strip.columns.front().windows.begin(), strip.columns.front().windows.end(),
                         WindowIdentifier(3)) != strip.columns.front().windows.end();
    // The preset step may lie anywhere in the history, but full width is read from the focused
    // column as it is now, so leaving it makes the lesson incomplete again.
    case Lesson::width: {
        const auto focused = strip.focusedColumn();
        return std::find(history.begin(), history.end(), Command::cycleWidth) != history.end() && focused &&
               focused->isFullWidth;
    }
    case Lesson::stack: {
        // Only the history counts: a stack that changed nothing still counts.
        const auto stack = std::find_if(history.begin(), history.end(), isStack);
        // The pop must come after the first stack: stack then pop passes, pop then stack does not.
        // Without a stack the first test fails, so stack + 1 never steps past the end.
        return stack != history.end() && std::find_if(stack + 1, history.end(), isPop) != history.end();
    }
    // Strictly more: exactly 320 does not pass.
    case Lesson::trackpad: return practice.scrolledDistance().value() > 320;
    }
    return false;
}

}  // namespace ovra
