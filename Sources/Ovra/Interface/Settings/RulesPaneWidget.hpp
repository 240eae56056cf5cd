#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Ovra/Interface/Settings/FormHost.hpp"
#include "Ovra/ViewModels/Settings/RulesPane.hpp"

namespace ovra {

class RulesPaneWidget : public FormHost {
public:
    RulesPaneWidget(std::unique_ptr<RulesPane> pane, QWidget* parent = nullptr);
    ~RulesPaneWidget() override;

    RulesPane& model() { return *pane_; }

private:
    // What decides the rows: which rules there are and which of them show a slot.
    using Shape = std::vector<std::pair<UUID, ApplicationRule::Behavior>>;
    Shape shape() const;
    void buildRow(FormBuilder& form, QWidget* section, const ApplicationRule& rule);

    std::unique_ptr<RulesPane> pane_;
    Shape shownShape_;
};

}  // namespace ovra
