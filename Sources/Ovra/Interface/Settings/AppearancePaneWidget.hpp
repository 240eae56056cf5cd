/*
 * Couples the appearance view model, which the widget owns, with the form that shows it.
 */
#pragma once

#include <QWidget>

#include <memory>

#include "Ovra/ViewModels/Settings/AppearancePane.hpp"
#include "Ovra/Interface/Settings/FormBuilder.hpp"

namespace ovra {

class AppearancePaneWidget : public QWidget {
public:
    AppearancePaneWidget(std::unique_ptr<AppearancePane> pane, QWidget* parent = nullptr);
    ~AppearancePaneWidget() override;

    AppearancePane& model() { return *pane_; }

private:
    // Declared before `form_`, so it is destroyed after the form.
    std::unique_ptr<AppearancePane> pane_;
    FormBuilder form_;
};

}  // namespace ovra
