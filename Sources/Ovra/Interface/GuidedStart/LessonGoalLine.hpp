#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/Interface/GuidedStart/SymbolReplacement.hpp"

namespace ovra {

// A lesson's goal line: its symbol and sentence on a rounded, lightly tinted band. Completing
// the lesson (or undoing it) turns the band from the accent to the success tint on a spring and
// replaces the target with a check mark.
class LessonGoalLine : public QWidget {
public:
    static constexpr SpringCurve spring{0.3, 0.825};

    LessonGoalLine(platform::RunLoop& runLoop, GuidedStartStyle style, bool complete, QWidget* parent = nullptr);

    void setComplete(bool complete);
    bool isComplete() const { return complete_; }
    QLabel* label() const { return label_; }
    const SymbolReplacement& symbol() const { return symbol_; }
    // The band's fill as drawn now.
    QColor band() const;
    ViewAnimation& bandAnimation() { return bandAnimation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint(bool complete) const;
    static std::string symbolName(bool complete);
    QColor symbolColor(bool complete) const;

    GuidedStartStyle style_;
    QLabel* label_ = nullptr;
    bool complete_ = false;
    QColor bandFrom_;
    ViewAnimation bandAnimation_;
    SymbolReplacement symbol_;
};

}  // namespace ovra
