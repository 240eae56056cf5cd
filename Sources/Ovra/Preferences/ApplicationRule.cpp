/*
 * Turns an application rule into its stored JSON object and back, and its 1-based slot into a
 * column index. rawValue supplies the behaviour text that toJson writes, and fromJson compares
 * against the same two texts, so both must change together. The slot is read without a range check
 * because slotIndex limits it on use.
 */
#include "Ovra/Preferences/ApplicationRule.hpp"

#include <limits>

#include "Foundation/Clamp.hpp"

namespace ovra {

std::int64_t ApplicationRule::slotIndex() const {
    // A stored 3 gives 2; 0 and -7 are both raised to 1 and give 0.
    return raisedThenLowered<std::int64_t>(slot, 1, std::numeric_limits<std::int64_t>::max()) - 1;
}

std::string ApplicationRule::rawValue(Behavior behavior) {
    return behavior == Behavior::fixedSlot ? "fixedSlot" : "float";
}

Json ApplicationRule::toJson() const {
    return Json{
        {"id", id.uuidString()},
        {"bundleIdentifier", bundleIdentifier},
        {"behavior", rawValue(behavior)},
        {"slot", slot},
    };
}

ApplicationRule ApplicationRule::fromJson(const JsonReader& reader) {
    ApplicationRule rule;
    const auto idReader = reader["id"];
    const auto id = UUID::fromString(idReader.string());
    // The call has to leave the function by throwing, since the next line dereferences id.
    if (!id) idReader.failDataCorrupted("Attempted to decode UUID from invalid UUID string.");
    rule.id = *id;
    rule.bundleIdentifier = reader["bundleIdentifier"].string();
    const auto behaviorReader = reader["behavior"];
    const std::string behavior = behaviorReader.string();
    if (behavior == "float") {
        rule.behavior = Behavior::floating;
    } else if (behavior == "fixedSlot") {
        rule.behavior = Behavior::fixedSlot;
    } else {
        behaviorReader.failDataCorrupted(
            "Cannot initialize Behavior from invalid String value " + behavior);
    }
    rule.slot = reader["slot"].int64();
    return rule;
}

}  // namespace ovra
