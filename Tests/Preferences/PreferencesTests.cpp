/*
 * Tests the Preferences value and its ApplicationRule entries on their own, without a store:
 * defaults, written JSON, decoding, equality and lookups. Most failure cases take the JSON of a
 * default value, change one key and decode it again, with failureKind() turning the thrown error
 * into a kind that can be compared. Decoding is strict here, so one missing or damaged key makes
 * the whole decode throw. Falling back key by key is the work of
 * PreferencesStore::preferencesFrom(), not of fromJson().
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Foundation/JsonWriter.hpp"
#include "Ovra/Preferences/Preferences.hpp"

namespace ovra {
namespace {

constexpr std::uint64_t CO = ModifierFlags::control | ModifierFlags::option;

ApplicationRule makeRule(const char* uuid, std::string bundleIdentifier, ApplicationRule::Behavior behavior,
                         std::int64_t slot) {
    ApplicationRule rule;
    // The result is dereferenced unchecked, so callers must pass a well-formed UUID. A fixed id,
    // in place of the fresh one a new rule gets, keeps the written JSON predictable.
    rule.id = *UUID::fromString(uuid);
    rule.bundleIdentifier = std::move(bundleIdentifier);
    rule.behavior = behavior;
    rule.slot = slot;
    return rule;
}

// Takes a built Json value and no text, so a test can hand over numbers such as -1e300 without
// going through the parser.
Preferences decode(const Json& object) { return Preferences::fromJson(JsonReader(object)); }

// Catches DecodingError alone; an exception of another type escapes and fails the test.
DecodingError::Kind failureKind(const Json& object) {
    try {
        decode(object);
    } catch (const DecodingError& error) {
        return error.kind();
    }
    // The kind returned below may be the very one the caller expects, so a decode that wrongly
    // succeeds has to be reported here.
    ADD_FAILURE() << object.dump() << " decoded";
    return DecodingError::Kind::dataCorrupted;
}

TEST(PreferencesTests, DefaultsOfAllTwentySevenSettings) {
    const Preferences p;
    EXPECT_EQ(p.version, 1);
    EXPECT_EQ(p.innerGap, 8.0);
    EXPECT_EQ(p.outerGap, 8.0);
    // Compared exactly, which holds because the thirds are computed by the same division and not
    // typed as rounded decimals.
    EXPECT_EQ(p.widthPresets, (std::vector<double>{0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75}));
    EXPECT_EQ(p.defaultColumnProportion, 0.5);
    EXPECT_TRUE(p.remembersApplicationWidths);
    EXPECT_EQ(p.centeringMode, CenteringMode::never);
    EXPECT_TRUE(p.animationsEnabled);
    EXPECT_FALSE(p.keepsWindowsClearOfDock);
    EXPECT_TRUE(p.keepsFloatingWindowsAbove);
    EXPECT_FALSE(p.focusBorderEnabled);
    EXPECT_EQ(p.focusBorderWidth, 3.0);
    EXPECT_EQ(p.focusBorderColor, "#3B82F6");
    EXPECT_FALSE(p.dimmingEnabled);
    EXPECT_EQ(p.dimmingOpacity, 0.25);
    EXPECT_TRUE(p.minimapEnabled);
    EXPECT_FALSE(p.focusFollowsMouse);
    EXPECT_FALSE(p.mouseFollowsFocus);
    EXPECT_EQ(p.swipeFingerCount, 3);
    EXPECT_TRUE(p.disabledDisplays.empty());
    EXPECT_FALSE(p.managesDisplayArrangement);
    EXPECT_TRUE(p.applicationRules.empty());
    // A plain value has no bindings. The built-in ones are added when a PreferencesStore starts.
    EXPECT_TRUE(p.bindings.empty());
    EXPECT_FALSE(p.hasCompletedGuidedStart);
    EXPECT_EQ(p.updateChannel, UpdateChannel::stable);
    EXPECT_FALSE(p.modelContextServerEnabled);
    EXPECT_EQ(p.modelContextServerPort, 7475);

    // Keys are written in ascending order and whole doubles without a fraction, so 8.0 becomes 8,
    // while a third takes 16 decimals. A new setting or a changed default has to be entered in
    // this text too.
    EXPECT_EQ(writeJson(p.toJson()),
              R"({"animationsEnabled":true,"applicationRules":[],"bindings":{},"centeringMode":"never",)"
              R"("defaultColumnProportion":0.5,"dimmingEnabled":false,"dimmingOpacity":0.25,)"
              R"("disabledDisplays":[],"focusBorderColor":"#3B82F6","focusBorderEnabled":false,)"
              R"("focusBorderWidth":3,"focusFollowsMouse":false,"hasCompletedGuidedStart":false,"innerGap":8,)"
              R"("keepsFloatingWindowsAbove":true,"keepsWindowsClearOfDock":false,"managesDisplayArrangement":false,)"
              R"("minimapEnabled":true,"modelContextServerEnabled":false,"modelContextServerPort":7475,)"
              R"("mouseFollowsFocus":false,"outerGap":8,"remembersApplicationWidths":true,"swipeFingerCount":3,)"
              R"("updateChannel":"stable","version":1,"widthPresets":[0.25,0.3333333333333333,0.5,)"
              R"(0.6666666666666666,0.75]})");
}

TEST(PreferencesTests, RoundTripsThroughJson) {
    Preferences changed;
    changed.innerGap = 12.5;
    changed.widthPresets = {0.4, 0.6};
    changed.centeringMode = CenteringMode::onOverflow;
    changed.disabledDisplays = {"37D8832A-2D66-02CA-B9F7-8F30A301B230"};
    changed.applicationRules = {
        makeRule("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "com.apple.Music", ApplicationRule::Behavior::fixedSlot, 3),
        makeRule("0D0E9B54-4E1F-4C3A-9B7A-6A2E3C1D0F99", "com.apple.Finder", ApplicationRule::Behavior::floating, 1),
    };
    // Two entries that are easy to lose: a command with an empty list and an identifier that names
    // no command. Both must come back unchanged.
    changed.bindings = {{"focus-left", {{4, CO}, {123, CO}}}, {"toggle-overview", {}}, {"removed-command", {{1, CO}}}};
    changed.updateChannel = UpdateChannel::beta;
    changed.modelContextServerPort = 9000;
    for (const Preferences& p : {Preferences(), changed}) {
        const auto text = writeJson(p.toJson());
        // Goes through written text and the parser, so a double that lost digits on the way would
        // break the equality.
        EXPECT_EQ(decodeJson(text, Preferences::fromJson), p) << text;
    }
    const auto rule = changed.toJson()["applicationRules"][0];
    EXPECT_EQ(writeJson(rule),
              R"({"behavior":"fixedSlot","bundleIdentifier":"com.apple.Music","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","slot":3})");
}

TEST(PreferencesTests, EveryKeyIsRequiredAndUnknownKeysAreIgnored) {
    const Json defaults = Preferences().toJson();
    // Guards the loop below, which takes its keys from this object and would not notice a setting
    // missing from toJson().
    ASSERT_EQ(defaults.size(), 27u);
    for (const auto& [key, value] : defaults.items()) {
        Json missing = defaults;
        missing.erase(key);
        // A missing key and a null are told apart: erasing gives keyNotFound, while null gives
        // valueNotFound.
        EXPECT_EQ(failureKind(missing), DecodingError::Kind::keyNotFound) << key;
        Json null = defaults;
        null[key] = nullptr;
        EXPECT_EQ(failureKind(null), DecodingError::Kind::valueNotFound) << key;
    }
    Json extra = defaults;
    extra["somethingNew"] = {1, 2, 3};
    EXPECT_EQ(decode(extra), Preferences());
}

TEST(PreferencesTests, DecodingFailsOnAWrongTypeOrAnUnknownText) {
    // The rule holds below the top level too: a text inside widthPresets, or a single combination
    // where focus-left needs a list, is a mismatch like a wrong type for the key itself. Numbers
    // do not pass for flags, so 1 is refused for remembersApplicationWidths.
    const std::pair<const char*, Json> wrongTypes[] = {
        {"version", "1"},
        {"innerGap", "8"},
        {"widthPresets", 0.5},
        {"widthPresets", Json::array({0.5, "wide"})},
        {"remembersApplicationWidths", 1},
        {"centeringMode", 0},
        {"focusBorderColor", 3},
        {"disabledDisplays", Json::array({1})},
        {"applicationRules", Json::object()},
        {"bindings", Json::array()},
        {"bindings", Json{{"focus-left", Json{{"keyCode", 4}, {"modifiers", 0}}}}},
        {"updateChannel", true},
    };
    for (const auto& [key, value] : wrongTypes) {
        Json object = Preferences().toJson();
        object[key] = value;
        EXPECT_EQ(failureKind(object), DecodingError::Kind::typeMismatch) << key << " " << value.dump();
    }
    const Json rule = {{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
                       {"bundleIdentifier", "com.apple.Music"},
                       {"behavior", "float"},
                       {"slot", 1}};
    // Builds a full record whose single rule is a fresh copy of the one above with one change
    // applied, so the cases do not affect each other.
    auto withRule = [&](const std::function<void(Json&)>& change) {
        Json object = Preferences().toJson();
        Json changed = rule;
        change(changed);
        object["applicationRules"] = Json::array({changed});
        return object;
    };
    // The unchanged rule must decode, or the failures below could come from the rule itself and
    // not from the change.
    EXPECT_NO_THROW(decode(withRule([](Json&) {})));
    EXPECT_EQ(failureKind(withRule([](Json& r) { r.erase("slot"); })), DecodingError::Kind::keyNotFound);
    // The type is right but the text is unknown, which counts as corrupted data and not as a
    // mismatch. Case matters: float is accepted, Float is not.
    EXPECT_EQ(failureKind(withRule([](Json& r) { r["behavior"] = "Float"; })), DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(failureKind(withRule([](Json& r) { r["id"] = "not-a-uuid"; })), DecodingError::Kind::dataCorrupted);

    const std::pair<const char*, const char*> unknownTexts[] = {
        {"centeringMode", "sometimes"}, {"centeringMode", "Never"}, {"updateChannel", "nightly"}};
    for (const auto& [key, text] : unknownTexts) {
        Json object = Preferences().toJson();
        object[key] = text;
        EXPECT_EQ(failureKind(object), DecodingError::Kind::dataCorrupted) << key << " " << text;
    }
}

TEST(PreferencesTests, IntegersDecodeFromWholeNumbersOnly) {
    Json object = Preferences().toJson();
    // A number with a decimal point is accepted for an integer as long as its fraction is zero.
    object["version"] = 2.0;
    object["swipeFingerCount"] = 4.0;
    const auto decoded = decode(object);
    EXPECT_EQ(decoded.version, 2);
    EXPECT_EQ(decoded.swipeFingerCount, 4);

    // The first has a fraction. The other two are whole but outside a signed 64-bit integer, which
    // ends near 9.22e18, so they must be refused before any conversion.
    const std::pair<const char*, Json> refused[] = {
        {"version", 1.5},
        {"modelContextServerPort", 1e19},
        {"swipeFingerCount", -1e300},
    };
    for (const auto& [key, value] : refused) {
        Json changed = Preferences().toJson();
        changed[key] = value;
        EXPECT_EQ(failureKind(changed), DecodingError::Kind::dataCorrupted) << key;
    }
    Json negativeKey = Preferences().toJson();
    // A whole number, but a key code may not be negative.
    negativeKey["bindings"] = Json{{"focus-left", Json::array({Json{{"keyCode", -4}, {"modifiers", 0}}})}};
    EXPECT_EQ(failureKind(negativeKey), DecodingError::Kind::dataCorrupted);
}

TEST(PreferencesTests, EqualityComparesEveryField) {
    // Each change is applied to a fresh default value, so a failure points to one field by its
    // index. The colour is compared as text: the lower-case form is a different value although it
    // reads as the same colour. An empty list under focus-left also differs from having no such
    // key.
    const std::vector<std::function<void(Preferences&)>> changes = {
        [](Preferences& p) { p.version = 2; },
        [](Preferences& p) { p.widthPresets.back() = 0.8; },
        [](Preferences& p) { p.centeringMode = CenteringMode::always; },
        [](Preferences& p) { p.focusBorderColor = "#3b82f6"; },
        [](Preferences& p) { p.disabledDisplays.push_back("A"); },
        [](Preferences& p) { p.applicationRules.push_back(ApplicationRule()); },
        [](Preferences& p) { p.bindings["focus-left"] = {}; },
        [](Preferences& p) { p.hasCompletedGuidedStart = true; },
        [](Preferences& p) { p.modelContextServerPort = 7476; },
    };
    for (std::size_t index = 0; index < changes.size(); ++index) {
        Preferences changed;
        changes[index](changed);
        EXPECT_NE(changed, Preferences()) << index;
    }
}

TEST(PreferencesTests, CommandBindingsLeaveOutIdentifiersThatNameNoCommand) {
    Preferences p;
    p.bindings = {{"focus-left", {{4, CO}}}, {"removed-command", {{5, CO}}}, {"toggle-overview", {}}};
    const auto commands = p.commandBindings();
    // Of three identifiers only removed-command is dropped. A command with an empty list stays, so
    // callers can tell it from one that has no entry.
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands.at(Command::focusLeft), (std::vector<KeyCombination>{{4, CO}}));
    EXPECT_TRUE(commands.at(Command::toggleOverview).empty());
}

TEST(PreferencesTests, TheFirstRuleForExactlyTheBundleIdentifierWins) {
    Preferences p;
    p.applicationRules = {
        makeRule("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "com.apple.Music", ApplicationRule::Behavior::fixedSlot, 2),
        makeRule("0D0E9B54-4E1F-4C3A-9B7A-6A2E3C1D0F99", "com.apple.Music", ApplicationRule::Behavior::floating, 1),
    };
    // Both rules match, so their order in the list decides and has to be preserved when rules are
    // edited or saved.
    EXPECT_EQ(p.rule("com.apple.Music"), p.applicationRules[0]);
    EXPECT_FALSE(p.rule("com.apple.music"));
    // No identifier at all is a valid question and finds no rule, so callers need not check for it
    // first.
    EXPECT_FALSE(p.rule(std::nullopt));
    EXPECT_FALSE(p.rule(""));
}

TEST(ApplicationRuleTests, ANewRuleFloatsInSlotOneWithAFreshIdentifier) {
    // Two new rules are never equal because their identifiers differ. The hash comparison below
    // therefore uses a copy.
    const ApplicationRule first;
    const ApplicationRule second;
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.bundleIdentifier, "");
    EXPECT_EQ(first.behavior, ApplicationRule::Behavior::floating);
    EXPECT_EQ(first.slot, 1);
    // The stored text is float although the enumerator is called floating. Writing the
    // enumerator's name would make stored rules unreadable.
    EXPECT_EQ(ApplicationRule::rawValue(ApplicationRule::Behavior::floating), "float");
    EXPECT_EQ(ApplicationRule::allBehaviors[1], ApplicationRule::Behavior::fixedSlot);
    ApplicationRule copy = first;
    EXPECT_EQ(std::hash<ApplicationRule>()(copy), std::hash<ApplicationRule>()(first));
    copy.slot = 2;
    EXPECT_NE(copy, first);
}

TEST(ApplicationRuleTests, TheSlotIndexNeverOverflows) {
    constexpr auto minimum = std::numeric_limits<std::int64_t>::min();
    constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
    // Slots count from 1 and indexes from 0, so slot 3 gives 2, and zero or less gives 0. The
    // lower limit has to apply before the subtraction, because the minimum less 1 does not fit in
    // 64 bits. The maximum needs no limit and simply loses 1.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {1, 0}, {3, 2}, {0, 0}, {-5, 0}, {minimum, 0}, {maximum, maximum - 1},
    };
    for (const auto& [slot, index] : cases) {
        ApplicationRule rule;
        rule.slot = slot;
        EXPECT_EQ(rule.slotIndex(), index) << slot;
    }
}

}  // namespace
}  // namespace ovra
