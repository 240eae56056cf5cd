/*
 * Declares the widget that owns the general pane's view model and the form showing it.
 */
#pragma once

#include <QWidget>

#include <memory>

#include "Ovra/Interface/Settings/FormBuilder.hpp"
#include "Ovra/ViewModels/Settings/GeneralPane.hpp"

namespace ovra {

class GeneralPaneWidget : public QWidget {
public:
    GeneralPaneWidget(std::unique_ptr<GeneralPane> pane, QWidget* parent = nullptr);
    ~GeneralPaneWidget() override;

    GeneralPane& model() { return *pane_; }

private:
    void buildCommandLineRow(QWidget* section);
    void showState();

    // Declared before form_, so it is built first and destroyed last.
    std::unique_ptr<GeneralPane> pane_;
    FormBuilder form_;
};

}  // namespace ovra
