#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/ViewModels/GuidedStart/SetupStep.hpp"
#include "Ovra/Interface/GuidedStart/SymbolReplacement.hpp"

namespace ovra {

// The setup page: the progress over the checks and one row per check with its fix button.
// New checks from the monitor move the progress bar on a spring, and a check that changes
// replaces its symbol in its own row.
class SetupStepView : public QWidget {
public:
    static constexpr SpringCurve spring{0.35, 0.825};

    SetupStepView(SystemSetupMonitor& monitor, SetupActions& actions, platform::RunLoop& runLoop,
                  GuidedStartStyle style, QWidget* parent = nullptr);
    ~SetupStepView() override;

    SetupStep& model() { return *model_; }
    // The symbol of the row of the check with this title, or none.
    const SymbolReplacement* checkSymbol(const std::string& title) const;
    // The bar's share as drawn now.
    double shownProgress() const;

private:
    class CheckRow;

    void showChecks();

    std::unique_ptr<SetupStep> model_;
    platform::RunLoop& runLoop_;
    GuidedStartStyle style_;
    QWidget* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QWidget* rows_ = nullptr;
    // Identified by title, so a check that changes keeps its row.
    std::map<std::string, CheckRow*> checkRows_;
    std::vector<QWidget*> separators_;
};

}  // namespace ovra
