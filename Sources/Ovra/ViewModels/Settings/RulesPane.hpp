#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Ovra/ViewModels/Settings/FormControls.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

// The per-application rules. Every edit names its rule by identifier, so an edit that arrives
// after another row was removed can never change the wrong rule.
class RulesPane {
public:
    struct RunningApplicationEntry {
        std::string bundleIdentifier;
        std::string name;
        friend bool operator==(const RunningApplicationEntry&, const RunningApplicationEntry&) = default;
    };

    static constexpr const char* footer =
        "A floating application stays out of the strip. An application with a fixed slot always opens at "
        "that position on the strip.";
    static constexpr std::int64_t minimumSlot = 1;
    static constexpr std::int64_t maximumSlot = 9;

    RulesPane(PreferencesStore& store, const platform::Workspace& workspace);
    RulesPane(const RulesPane&) = delete;
    RulesPane& operator=(const RulesPane&) = delete;

    ObservedPreferences& preferences() { return preferences_; }
    const std::vector<ApplicationRule>& rules() const { return preferences_.current().applicationRules; }

    void addRule();
    // Removes every rule with this identifier.
    void removeRule(const UUID& id);
    void setBundleIdentifier(const UUID& id, const std::string& bundleIdentifier);
    void setBehavior(const UUID& id, ApplicationRule::Behavior behavior);
    // Limited to 1...9.
    void setSlot(const UUID& id, std::int64_t slot);

    // The regular applications with a bundle identifier, by name (letter case ignored), read
    // afresh on every call.
    std::vector<RunningApplicationEntry> runningApplications() const;

    static std::string behaviorTitle(ApplicationRule::Behavior behavior);

private:
    template <typename Change>
    void changeRule(const UUID& id, Change change);

    ObservedPreferences preferences_;
    const platform::Workspace& workspace_;
};

}  // namespace ovra
