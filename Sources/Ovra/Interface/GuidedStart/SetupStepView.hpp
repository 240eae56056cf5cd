#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/Interface/GuidedStart/SetupStep.hpp"

namespace ovra {

// The setup page: the progress over the checks and one row per check with its fix button.
class SetupStepView : public QWidget {
public:
    SetupStepView(SystemSetupMonitor& monitor, SetupActions& actions, GuidedStartStyle style, QWidget* parent = nullptr);
    ~SetupStepView() override;

    SetupStep& model() { return *model_; }

private:
    void rebuildRows();

    std::unique_ptr<SetupStep> model_;
    GuidedStartStyle style_;
    QWidget* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QWidget* rows_ = nullptr;
};

}  // namespace ovra
