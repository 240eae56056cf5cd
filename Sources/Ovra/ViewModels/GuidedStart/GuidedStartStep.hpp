#pragma once

#include "Ovra/ViewModels/GuidedStart/Lesson.hpp"

namespace ovra {

// One page of the guided start's sequence.
struct GuidedStartStep {
    enum class Kind { lesson, welcome, setup, finish };

    Kind kind = Kind::welcome;
    // Only for a lesson step.
    Lesson lesson = Lesson::focus;

    static GuidedStartStep welcome() { return {Kind::welcome, Lesson::focus}; }
    static GuidedStartStep setup() { return {Kind::setup, Lesson::focus}; }
    static GuidedStartStep finish() { return {Kind::finish, Lesson::focus}; }
    static GuidedStartStep lessonStep(Lesson lesson) { return {Kind::lesson, lesson}; }

    friend bool operator==(const GuidedStartStep&, const GuidedStartStep&) = default;
};

}  // namespace ovra
