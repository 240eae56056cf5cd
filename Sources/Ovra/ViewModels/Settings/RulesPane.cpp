/*
 * Edits the list of application rules and offers the running applications to choose from. The
 * setters all go through `changeRule`, which finds a rule by identifier in the store's value and
 * writes the whole preferences back as one change. The list of running applications is built from
 * the workspace and never touches the store.
 */
#include "Ovra/ViewModels/Settings/RulesPane.hpp"

#include <algorithm>

#include "Foundation/Clamp.hpp"
#include "Foundation/UnicodeText.hpp"

namespace ovra {

RulesPane::RulesPane(PreferencesStore& store, const platform::Workspace& workspace)
    : preferences_(store), workspace_(workspace) {}

void RulesPane::addRule() {
    preferences_.change([](Preferences& changed) { changed.applicationRules.push_back(ApplicationRule()); });
}

void RulesPane::removeRule(const UUID& id) {
    preferences_.change([&](Preferences& changed) {
        auto& rules = changed.applicationRules;
        // `remove_if` moves the kept rules forward in their order and `erase` cuts off the rest.
        // An unknown identifier removes nothing, but the preferences are still assigned.
        rules.erase(std::remove_if(rules.begin(), rules.end(), [&](const ApplicationRule& rule) { return rule.id == id; }),
                    rules.end());
    });
}

template <typename Change>
void RulesPane::changeRule(const UUID& id, Change change) {
    const auto& rules = preferences_.store().preferences().applicationRules;
    // `change` assigns the preferences even when its callback alters nothing. Checking first
    // avoids that write when the rule is already gone.
    if (std::none_of(rules.begin(), rules.end(), [&](const ApplicationRule& rule) { return rule.id == id; })) return;
    preferences_.change([&](Preferences& changed) {
        for (auto& rule : changed.applicationRules) {
            if (rule.id == id) {
                change(rule);
                // Leaves only the inner callback, after the first match; the changed copy is then
                // stored.
                return;
            }
        }
    });
}

void RulesPane::setBundleIdentifier(const UUID& id, const std::string& bundleIdentifier) {
    changeRule(id, [&](ApplicationRule& rule) { rule.bundleIdentifier = bundleIdentifier; });
}

void RulesPane::setBehavior(const UUID& id, ApplicationRule::Behavior behavior) {
    changeRule(id, [&](ApplicationRule& rule) { rule.behavior = behavior; });
}

void RulesPane::setSlot(const UUID& id, std::int64_t slot) {
    // A slot of 0 is stored as 1 and a slot of 12 as 9.
    changeRule(id, [&](ApplicationRule& rule) { rule.slot = raisedThenLowered(slot, minimumSlot, maximumSlot); });
}

std::vector<RulesPane::RunningApplicationEntry> RulesPane::runningApplications() const {
    std::vector<RunningApplicationEntry> entries;
    for (const auto& application : workspace_.runningApplications()) {
        if (application.activationPolicy != platform::ActivationPolicy::regular) continue;
        // An entry is identified by its bundle identifier, so an application without one can't be
        // offered.
        if (!application.bundleIdentifier) continue;
        // An application without a localized name is listed, and sorted, under its bundle
        // identifier.
        entries.push_back({*application.bundleIdentifier, application.localizedName.value_or(*application.bundleIdentifier)});
    }
    // Names that differ only in letter case compare as equal, and the stable sort leaves them in
    // the workspace's order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
        return lowercased(left.name) < lowercased(right.name);
    });
    return entries;
}

std::string RulesPane::behaviorTitle(ApplicationRule::Behavior behavior) {
    return behavior == ApplicationRule::Behavior::fixedSlot ? "Fixed slot" : "Float";
}

}  // namespace ovra
