#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/ViewModels/GuidedStart/ViewAnimation.hpp"

namespace ovra {

// The navigation bar's row of capsules, one per step: the current one long and in the accent
// colour, the others short in the rule colour. A new current step grows its capsule and
// shrinks the old one on a spring.
class StepCapsulesView : public QWidget {
public:
    static constexpr SpringCurve spring{0.3, 0.825};
    static constexpr double currentWidth = 20;
    static constexpr double otherWidth = 7;
    static constexpr double capsuleHeight = 7;
    static constexpr double spacing = 6;

    StepCapsulesView(platform::RunLoop& runLoop, GuidedStartStyle style, QWidget* parent = nullptr);

    // Shows `count` capsules with the one at `current` marked (none when it is out of range);
    // another current index on as many capsules is animated, anything else shown at once.
    void setSteps(int count, int current);

    // The capsules as drawn now, in order.
    std::vector<double> widths() const;
    std::vector<QColor> colors() const;
    ViewAnimation& animation() { return animation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // How far each capsule is from a short one (0) to the current one (1), now.
    double emphasis(std::size_t index) const;

    GuidedStartStyle style_;
    ViewAnimation animation_;
    std::vector<double> from_;
    std::vector<double> to_;
    int current_ = -1;
};

}  // namespace ovra
