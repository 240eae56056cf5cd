#pragma once

#include <QObject>

#include <memory>

#include "Ovra/Interface/Settings/FormHost.hpp"
#include "Ovra/ViewModels/Settings/ShortcutsPane.hpp"

namespace ovra {

// The shortcuts list. While a row records, every key press of the application's windows
// comes here first (the application-wide event filter) and is consumed.
class ShortcutsPaneWidget : public FormHost {
public:
    ShortcutsPaneWidget(std::unique_ptr<ShortcutsPane> pane, QWidget* parent = nullptr);
    ~ShortcutsPaneWidget() override;

    ShortcutsPane& model() { return *pane_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRow(FormBuilder& form, QWidget* section, const Command& command);

    std::unique_ptr<ShortcutsPane> pane_;
};

}  // namespace ovra
