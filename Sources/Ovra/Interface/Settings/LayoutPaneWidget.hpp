/*
 * Declares the widget that owns the layout pane's view model, its form and a pointer to the
 * presets field.
 */
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <memory>

#include "Ovra/Interface/Settings/FormBuilder.hpp"
#include "Ovra/ViewModels/Settings/LayoutPane.hpp"

namespace ovra {

class LayoutPaneWidget : public QWidget {
public:
    LayoutPaneWidget(std::unique_ptr<LayoutPane> pane, QWidget* parent = nullptr);
    ~LayoutPaneWidget() override;

    LayoutPane& model() { return *pane_; }
    QLineEdit* presetField() const { return presetField_; }

private:
    void rebuildWidthPicker();

    std::unique_ptr<LayoutPane> pane_;
    FormBuilder form_;
    // Deleted with the other child widgets, so it must not be used after that.
    QLineEdit* presetField_ = nullptr;
};

}  // namespace ovra
