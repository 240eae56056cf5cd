/*
 * Couples the displays view model, which the widget owns, with a form that can be rebuilt when its
 * rows change.
 */
#pragma once

#include <memory>

#include "Ovra/ViewModels/Settings/DisplaysPane.hpp"
#include "Ovra/Interface/Settings/FormHost.hpp"

namespace ovra {

class DisplaysPaneWidget : public FormHost {
public:
    DisplaysPaneWidget(std::unique_ptr<DisplaysPane> pane, QWidget* parent = nullptr);
    ~DisplaysPaneWidget() override;

    DisplaysPane& model() { return *pane_; }

private:
    std::unique_ptr<DisplaysPane> pane_;
};

}  // namespace ovra
