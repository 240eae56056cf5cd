/*
 * Declares the page that shows one lesson. It owns the lesson's model and keeps plain pointers to
 * the widgets it updates, which belong to Qt's parent and child tree.
 */
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/Interface/GuidedStart/KeycapRowView.hpp"
#include "Ovra/Interface/GuidedStart/LessonGoalLine.hpp"
#include "Ovra/ViewModels/GuidedStart/LessonStep.hpp"
#include "Ovra/Interface/GuidedStart/PracticeStripView.hpp"

namespace ovra {

// A lesson page: heading, goal line, the practice strip and the lesson's keys.
class LessonStepView : public QWidget {
public:
    // The practice strip, store and run loop are taken by reference and have to outlive the page.
    LessonStepView(Lesson lesson, PracticeStrip& practice, PreferencesStore& store, platform::RunLoop& runLoop,
                   GuidedStartStyle style, QWidget* parent = nullptr);
    ~LessonStepView() override;

    LessonStep& model() { return *model_; }
    LessonGoalLine* goalLine() const { return goal_; }
    const std::vector<KeycapRowView*>& keycaps() const { return keycaps_; }

private:
    void showState();

    std::unique_ptr<LessonStep> model_;
    GuidedStartStyle style_;
    LessonGoalLine* goal_ = nullptr;
    QLabel* goalText_ = nullptr;
    // Null except in the trackpad lesson.
    QLabel* swipeText_ = nullptr;
    // One entry per key, in the model's order.
    std::vector<KeycapRowView*> keycaps_;
};

}  // namespace ovra
