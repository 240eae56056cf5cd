#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>

#include "Ovra/ViewModels/GuidedStart/FinishStep.hpp"
#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/Preferences/Preferences.hpp"

namespace ovra {

// The last page: four suggestions as cards with their shortcuts, and the way to the settings.
class FinishStepView : public QWidget {
public:
    FinishStepView(const Preferences& preferences, std::function<void()> showShortcuts, GuidedStartStyle style,
                   QWidget* parent = nullptr);

    QPushButton* shortcutsLink() const { return link_; }

private:
    QPushButton* link_ = nullptr;
};

}  // namespace ovra
