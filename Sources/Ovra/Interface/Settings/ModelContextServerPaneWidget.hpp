#pragma once

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>

#include "Ovra/Interface/Settings/FormBuilder.hpp"
#include "Ovra/ViewModels/Settings/ModelContextServerPane.hpp"

namespace ovra {

// A borderless button showing only the copy symbol: puts its value on the clipboard as plain
// text, replacing whatever it held.
class CopyButton : public QToolButton {
public:
    CopyButton(std::string value, const QColor& color, QWidget* parent = nullptr);
    void setValue(std::string value) { value_ = std::move(value); }
    const std::string& value() const { return value_; }

private:
    std::string value_;
};

class ModelContextServerPaneWidget : public QWidget {
public:
    ModelContextServerPaneWidget(std::unique_ptr<ModelContextServerPane> pane, QWidget* parent = nullptr);
    ~ModelContextServerPaneWidget() override;

    ModelContextServerPane& model() { return *pane_; }
    QLineEdit* portField() const { return portField_; }

private:
    std::unique_ptr<ModelContextServerPane> pane_;
    FormBuilder form_;
    QLineEdit* portField_ = nullptr;
};

}  // namespace ovra
