/*
 * Maps the settings record to and from one JSON object and answers lookups in its bindings and
 * application rules. toJson and fromJson name the same keys, and nested rules and key combinations
 * convert themselves. Bindings are held by identifier text and only become commands in
 * commandBindings, so an identifier that names no command still survives loading and saving.
 */
#include "Ovra/Preferences/Preferences.hpp"

namespace ovra {
namespace {

// Keeps the order of the JSON array. An element that fails to decode ends the whole list, as the
// exception from read is not caught here. Callers name Element explicitly because it cannot be
// deduced from the arguments.
template <typename Element, typename Read>
std::vector<Element> readList(const JsonReader& reader, Read read) {
    std::vector<Element> result;
    for (const auto& element : reader.elements()) result.push_back(read(element));
    return result;
}

}  // namespace

std::map<Command, std::vector<KeyCombination>> Preferences::commandBindings() const {
    std::map<Command, std::vector<KeyCombination>> result;
    for (const auto& [identifier, combinations] : bindings) {
        // An empty list is passed on as an entry, so a command whose bindings were all removed
        // differs from one that is absent.
        if (auto command = Command::fromIdentifier(identifier)) result.emplace(*command, combinations);
    }
    return result;
}

std::optional<ApplicationRule> Preferences::rule(const std::optional<std::string>& bundleIdentifier) const {
    if (!bundleIdentifier) return std::nullopt;
    for (const auto& candidate : applicationRules) {
        // The order of applicationRules decides between duplicates: a later rule for the same
        // application has no effect.
        if (candidate.bundleIdentifier == *bundleIdentifier) return candidate;
    }
    return std::nullopt;
}

Json Preferences::toJson() const {
    Json rules = Json::array();
    for (const auto& applicationRule : applicationRules) rules.push_back(applicationRule.toJson());
    Json bindingsObject = Json::object();
    // Empty lists are written too. PreferencesStore adds default bindings for each identifier that
    // is missing, so dropping an empty list here would bring removed bindings back at the next
    // start.
    for (const auto& [identifier, combinations] : bindings) {
        Json list = Json::array();
        for (const auto& combination : combinations) list.push_back(combination.toJson());
        bindingsObject[identifier] = std::move(list);
    }
    // PreferencesStore starts from this object, filled with defaults, and tries the stored keys on
    // it one at a time. A key that fromJson requires but this list lacks would make those attempts
    // fail and lose readable settings. The centering mode's toJson needs its namespace because the
    // member function hides it.
    return Json{
        {"version", version},
        {"innerGap", innerGap},
        {"outerGap", outerGap},
        {"widthPresets", widthPresets},
        {"defaultColumnProportion", defaultColumnProportion},
        {"remembersApplicationWidths", remembersApplicationWidths},
        {"centeringMode", ovra::toJson(centeringMode)},
        {"animationsEnabled", animationsEnabled},
        {"keepsWindowsClearOfDock", keepsWindowsClearOfDock},
        {"keepsFloatingWindowsAbove", keepsFloatingWindowsAbove},
        {"focusBorderEnabled", focusBorderEnabled},
        {"focusBorderWidth", focusBorderWidth},
        {"focusBorderColor", focusBorderColor},
        {"dimmingEnabled", dimmingEnabled},
        {"dimmingOpacity", dimmingOpacity},
        {"minimapEnabled", minimapEnabled},
        {"focusFollowsMouse", focusFollowsMouse},
        {"mouseFollowsFocus", mouseFollowsFocus},
        {"swipeFingerCount", swipeFingerCount},
        {"disabledDisplays", disabledDisplays},
        {"managesDisplayArrangement", managesDisplayArrangement},
        {"applicationRules", std::move(rules)},
        {"bindings", std::move(bindingsObject)},
        {"hasCompletedGuidedStart", hasCompletedGuidedStart},
        {"updateChannel", rawValue(updateChannel)},
        {"modelContextServerEnabled", modelContextServerEnabled},
        {"modelContextServerPort", modelContextServerPort},
    };
}

// Builds the record in a local value, so a failure part way returns nothing half filled. A new
// field needs a line here as well as in toJson; without it the stored value is ignored and the
// field keeps its default.
Preferences Preferences::fromJson(const JsonReader& reader) {
    Preferences p;
    // The version is carried along like any other number; no decision here depends on it.
    p.version = reader["version"].int64();
    p.innerGap = reader["innerGap"].number();
    p.outerGap = reader["outerGap"].number();
    p.widthPresets = readList<double>(reader["widthPresets"], [](const JsonReader& r) { return r.number(); });
    p.defaultColumnProportion = reader["defaultColumnProportion"].number();
    p.remembersApplicationWidths = reader["remembersApplicationWidths"].boolean();
    p.centeringMode = centeringModeFromJson(reader["centeringMode"]);
    p.animationsEnabled = reader["animationsEnabled"].boolean();
    p.keepsWindowsClearOfDock = reader["keepsWindowsClearOfDock"].boolean();
    p.keepsFloatingWindowsAbove = reader["keepsFloatingWindowsAbove"].boolean();
    p.focusBorderEnabled = reader["focusBorderEnabled"].boolean();
    p.focusBorderWidth = reader["focusBorderWidth"].number();
    // Kept as plain text: a string that is no valid colour still decodes here.
    p.focusBorderColor = reader["focusBorderColor"].string();
    p.dimmingEnabled = reader["dimmingEnabled"].boolean();
    p.dimmingOpacity = reader["dimmingOpacity"].number();
    p.minimapEnabled = reader["minimapEnabled"].boolean();
    p.focusFollowsMouse = reader["focusFollowsMouse"].boolean();
    p.mouseFollowsFocus = reader["mouseFollowsFocus"].boolean();
    p.swipeFingerCount = reader["swipeFingerCount"].int64();
    p.disabledDisplays =
        readList<std::string>(reader["disabledDisplays"], [](const JsonReader& r) { return r.string(); });
    p.managesDisplayArrangement = reader["managesDisplayArrangement"].boolean();
    p.applicationRules = readList<ApplicationRule>(reader["applicationRules"], ApplicationRule::fromJson);
    p.bindings.clear();
    for (const auto& [identifier, list] : reader["bindings"].entries()) {
        // The identifier is not checked against the known commands, but one malformed combination
        // fails the entire record.
        p.bindings.emplace(identifier, readList<KeyCombination>(list, KeyCombination::fromJson));
    }
    p.hasCompletedGuidedStart = reader["hasCompletedGuidedStart"].boolean();
    p.updateChannel = decodeUpdateChannel(reader["updateChannel"]);
    p.modelContextServerEnabled = reader["modelContextServerEnabled"].boolean();
    p.modelContextServerPort = reader["modelContextServerPort"].int64();
    return p;
}

}  // namespace ovra
