/*
 * Declares the form host that owns the setup pane's view model and is rebuilt from it.
 */
#pragma once

#include <memory>

#include "Ovra/Interface/Settings/FormHost.hpp"
#include "Ovra/ViewModels/Settings/MacSetupPane.hpp"

namespace ovra {

class MacSetupPaneWidget : public FormHost {
public:
    MacSetupPaneWidget(std::unique_ptr<MacSetupPane> pane, QWidget* parent = nullptr);
    ~MacSetupPaneWidget() override;

    MacSetupPane& model() { return *pane_; }

private:
    std::unique_ptr<MacSetupPane> pane_;
};

}  // namespace ovra
