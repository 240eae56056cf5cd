#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"
#include "LayoutEngine/CenteringMode.hpp"
#include "Ovra/Input/KeyCombination.hpp"
#include "Ovra/Preferences/ApplicationRule.hpp"
#include "Ovra/Preferences/UpdateChannel.hpp"

namespace ovra {

// Every user setting, in one plain value. The JSON key of each field is its name. The record
// checks no ranges: the settings window limits what can be entered and the users of a value
// limit it where they use it.
struct Preferences {
    std::int64_t version = 1;
    double innerGap = 8.0;
    double outerGap = 8.0;
    std::vector<double> widthPresets = {0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75};
    double defaultColumnProportion = 0.5;
    bool remembersApplicationWidths = true;
    CenteringMode centeringMode = CenteringMode::never;
    bool animationsEnabled = true;
    bool keepsWindowsClearOfDock = false;
    bool keepsFloatingWindowsAbove = true;
    bool focusBorderEnabled = false;
    double focusBorderWidth = 3.0;
    std::string focusBorderColor = "#3B82F6";
    bool dimmingEnabled = false;
    double dimmingOpacity = 0.25;
    bool minimapEnabled = true;
    bool focusFollowsMouse = false;
    bool mouseFollowsFocus = false;
    // 0 turns strip swipes off.
    std::int64_t swipeFingerCount = 3;
    std::vector<std::string> disabledDisplays;
    bool managesDisplayArrangement = false;
    std::vector<ApplicationRule> applicationRules;
    // By command identifier. A missing key: the command never had bindings; an empty list:
    // the user removed them all.
    std::map<std::string, std::vector<KeyCombination>> bindings;
    bool hasCompletedGuidedStart = false;
    UpdateChannel updateChannel = UpdateChannel::stable;
    bool modelContextServerEnabled = false;
    std::int64_t modelContextServerPort = 7475;

    // `bindings` by command; identifiers that name no command are left out.
    std::map<Command, std::vector<KeyCombination>> commandBindings() const;

    // The first rule for exactly this bundle identifier (letter case counts); none for none.
    std::optional<ApplicationRule> rule(const std::optional<std::string>& bundleIdentifier) const;

    // An object with all 27 keys. Numbers that are not finite are kept in the value; the JSON
    // writer refuses them.
    Json toJson() const;
    // Every key is required; a missing key, a null, a wrong type or an unknown enumeration
    // text fails the whole decoding. Unknown keys are ignored.
    static Preferences fromJson(const JsonReader& reader);

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

}  // namespace ovra
