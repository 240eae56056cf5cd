#pragma once

#include <QWidget>

#include <memory>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/Interface/GuidedStart/PracticeStripView.hpp"
#include "Ovra/ViewModels/GuidedStart/WelcomeStep.hpp"

namespace ovra {

// The welcome page: the application's icon, the greeting and the self-running demonstration.
class WelcomeStepView : public QWidget {
public:
    WelcomeStepView(platform::RunLoop& runLoop, GuidedStartStyle style, QWidget* parent = nullptr);

    WelcomeStep& model() { return *model_; }
    PracticeStripView* strip() const { return strip_; }

private:
    std::unique_ptr<WelcomeStep> model_;
    PracticeStripView* strip_ = nullptr;
};

}  // namespace ovra
