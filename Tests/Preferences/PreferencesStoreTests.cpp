/*
 * Follows settings from stored JSON through a PreferencesStore to its observers and back to disk.
 * A test that needs earlier settings puts them into the domain before launch(), because the store
 * reads them when it is constructed. The start also fills in bindings that are missing, so a
 * launched store is compared with firstStart() or builtIn(), while the static preferencesFrom() is
 * compared with plain Preferences(). What was saved is judged by storedPreferences(), which reads
 * a copy of the file and not the store's own value.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "Foundation/JsonWriter.hpp"
#include "Ovra/Input/DefaultBindings.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "SettingsFixture.hpp"

namespace ovra {
namespace {

constexpr std::uint64_t CO = ModifierFlags::control | ModifierFlags::option;

// Stores made by launch() share the fixture's defaults object, so a second launch() in a test
// stands for the next start of the application.
class PreferencesStoreTests : public SettingsFixture {
protected:
    std::unique_ptr<PreferencesStore> launch() { return std::make_unique<PreferencesStore>(defaults, log); }

    // The settings as a fresh reader finds them on disk.
    Preferences storedPreferences() const {
        // Without a stored entry the result has no bindings at all, so a comparison with
        // firstStart() also fails when the start saved nothing.
        const auto data = reopened()->data("preferences");
        return data ? PreferencesStore::preferencesFrom(data->bytes, *log) : Preferences();
    }

    // What a start with nothing stored gives.
    Preferences firstStart() {
        Preferences expected;
        expected.bindings = builtIn();
        return expected;
    }

    // A stored record: the defaults with some keys replaced (or removed, for a null Json()).
    std::string storedRecord(const Json& changes) {
        Json object = Preferences().toJson();
        for (const auto& [key, value] : changes.items()) object[key] = value;
        return writeJson(object);
    }

    // Spells out the whole log line. The comparison works because loggedMessages() has already cut
    // off the time stamp.
    static std::string unreadable(const std::string& key) {
        return "The stored preference " + key + " could not be read, so it has its default value";
    }

    // Keyed by identifier text, as Preferences::bindings is, and not by Command. That form is what
    // lets an identifier without a command survive loading and saving.
    std::map<std::string, std::vector<KeyCombination>> builtIn() {
        std::map<std::string, std::vector<KeyCombination>> result;
        for (const auto& [command, combinations] : DefaultBindings::make()) result[command.identifier()] = combinations;
        return result;
    }
};

TEST_F(PreferencesStoreTests, AnUnreadableSettingKeepsItsDefaultAndIsLogged) {
    store("preferences", R"({"innerGap": "wide", "outerGap": 12})");
    auto store = launch();
    // Keys absent from the record take their defaults without a log line, so innerGap is the only
    // one reported, and its damage does not stop outerGap from being read.
    Preferences expected = firstStart();
    expected.outerGap = 12;
    EXPECT_EQ(store->preferences(), expected);
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{unreadable("innerGap")});
}

TEST_F(PreferencesStoreTests, LogLinesComeInAscendingKeyOrder) {
    // The text names outerGap before dimmingOpacity but the log must not, which shows that lines
    // follow the sorted keys and not the order in the record. A null counts as unreadable, unlike
    // a missing key.
    const auto loaded = PreferencesStore::preferencesFrom(
        R"({"outerGap": null, "swipeFingerCount": 4, "dimmingOpacity": [0.5], "centeringMode": "always"})", *log);
    EXPECT_EQ(loaded.swipeFingerCount, 4);
    EXPECT_EQ(loaded.centeringMode, CenteringMode::always);
    EXPECT_EQ(loaded.outerGap, 8.0);
    EXPECT_EQ(loaded.dimmingOpacity, 0.25);
    EXPECT_EQ(loggedMessages(), (std::vector<std::string>{unreadable("dimmingOpacity"), unreadable("outerGap")}));
}

TEST_F(PreferencesStoreTests, EachKindOfDamageFallsBackForItsKeyOnly) {
    // One bad element costs the whole value of its key: the null in widthPresets discards the 0.5
    // beside it. The first rule lacks its slot, the second has an id that is no UUID, the binding
    // lacks its modifiers, and 1e20 is beyond a 64-bit integer.
    const std::pair<const char*, Json> damaged[] = {
        {"version", 1.5},
        {"focusBorderEnabled", "yes"},
        {"centeringMode", "sometimes"},
        {"updateChannel", nullptr},
        {"widthPresets", Json::array({0.5, nullptr})},
        {"applicationRules", Json::array({Json{{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
                                               {"bundleIdentifier", "com.apple.Music"},
                                               {"behavior", "float"}}})},
        {"applicationRules", Json::array({Json{{"id", "E621E1F8"}, {"bundleIdentifier", "x"},
                                               {"behavior", "float"}, {"slot", 1}}})},
        {"bindings", Json{{"focus-left", Json::array({Json{{"keyCode", 4}}})}}},
        {"modelContextServerPort", 1e20},
    };
    for (const auto& [key, value] : damaged) {
        // hasCompletedGuidedStart is set to a value other than its default, so a record thrown
        // away as a whole would fail the comparison below.
        const auto loaded =
            PreferencesStore::preferencesFrom(storedRecord(Json{{key, value}, {"hasCompletedGuidedStart", true}}), *log);
        Preferences expected;
        expected.hasCompletedGuidedStart = true;
        EXPECT_EQ(loaded, expected) << key;
        // The log grows from case to case, so the last line belongs to this one. The count after
        // the loop shows that no case logged more than a single line.
        EXPECT_EQ(loggedMessages().back(), unreadable(key));
    }
    EXPECT_EQ(loggedMessages().size(), std::size(damaged));
}

TEST_F(PreferencesStoreTests, DataThatIsNoJsonObjectGivesTheDefaultsSilently) {
    // Some of these are valid JSON, such as null and the array, but there is no object to take
    // keys from, so no single preference can be named in the log.
    for (const char* text : {"[1, 2]", "not json", "", "null", "\"text\"", "{\"innerGap\": 1,}"}) {
        EXPECT_EQ(PreferencesStore::preferencesFrom(text, *log), Preferences()) << text;
    }
    // Nothing stored, or a value that is not data.
    EXPECT_EQ(launch()->preferences(), firstStart());
    ASSERT_TRUE(defaults->set("preferences", std::string(R"({"innerGap": 20})")));
    // The entry is now a string and not data, so it counts as nothing stored and its innerGap of
    // 20 must not appear.
    EXPECT_EQ(launch()->preferences(), firstStart());
    EXPECT_TRUE(loggedMessages().empty());
}

// Writing every default over it unseen would turn the MCP server off and reset every binding.
TEST_F(PreferencesStoreTests, AnUnreadableSettingsFileIsSetAsideAndLoggedBeforeAnythingIsWritten) {
    // The settings of scripts/run, {"modelContextServerEnabled":true}, damaged in three ways.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"preferences": {"data": "eyJtb2RlbENvbnRleHRTZXJ2ZXJFbmFibGVkIjp0cnVlfQ!="}})",
         "the entry preferences holds no value of a known type"},
        {R"({"preferences": {"data": 5}})", "the entry preferences holds no value of a known type"},
        {R"([{"preferences": {"data": "eyJtb2RlbENvbnRleHRTZXJ2ZXJFbmFibGVkIjp0cnVlfQ=="}}])", "not a JSON object"},
    };
    const auto file = directory / "com.tolvanix.Ovra.json";
    const auto aside = directory / "com.tolvanix.Ovra.json.unreadable";
    // The first two cases damage one entry, which the log line names. The third has an array at
    // the top level, so the file as a whole is refused.
    for (const auto& [text, problem] : cases) {
        SCOPED_TRACE(text);
        // A domain has one live instance, so it is released before the file changes; open() below
        // then reads the damaged text afresh.
        defaults.reset();
        // A copy left by the previous case could otherwise pass for one made now.
        std::filesystem::remove(aside);
        std::ofstream(file, std::ios::binary) << text;
        defaults = platform::UserDefaults::open("com.tolvanix.Ovra", directory);
        // Counted after open() and before launch(), so the one extra line expected below comes
        // from the start of the store.
        const auto logged = loggedMessages().size();

        auto store = launch();
        EXPECT_EQ(store->preferences(), firstStart());
        std::ifstream copy(aside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), text);
        const auto messages = loggedMessages();
        ASSERT_EQ(messages.size(), logged + 1);
        EXPECT_EQ(messages.back(), "The settings file could not be read (" + problem +
                                       "); it was set aside as com.tolvanix.Ovra.json.unreadable");
        // The start then saved the bindings into a fresh file.
        EXPECT_EQ(storedPreferences(), firstStart());
    }
}

TEST_F(PreferencesStoreTests, UnknownAndMissingKeysAreSilentAndUnknownOnesAreDroppedAtTheNextSave) {
    store("preferences", R"({"innerGap": 4, "retiredSetting": true})");
    auto store = launch();
    EXPECT_EQ(store->preferences().innerGap, 4.0);
    Preferences changed = store->preferences();
    changed.outerGap = 2;
    store->setPreferences(changed);
    const auto saved = parseJson(stored("preferences"));
    ASSERT_TRUE(saved.value);
    EXPECT_FALSE(saved.value->contains("retiredSetting"));
    // A save writes the complete set of 27 keys, although the record that was read held only one
    // known key.
    EXPECT_EQ(saved.value->size(), 27u);
    EXPECT_EQ(PreferencesStore::preferencesFrom(stored("preferences"), *log), changed);
    EXPECT_TRUE(loggedMessages().empty());
}

TEST_F(PreferencesStoreTests, AssigningPublishesFirstThenStoresAndSavesOnlyAChangedValue) {
    auto store = launch();
    std::vector<Preferences> published;
    std::vector<bool> heldWhenPublished, savedWhenPublished;  // dimming on in the store, on disk
    auto subscription = store->preferencesPublisher().sink([&](const Preferences& value) {
        published.push_back(value);
        // Reading the store inside the delivery still gives the old value, so an observer has to
        // use the value it is handed.
        heldWhenPublished.push_back(store->preferences().dimmingEnabled);
        savedWhenPublished.push_back(storedPreferences().dimmingEnabled);
    });
    ASSERT_EQ(published.size(), 1u);  // the current value on subscription

    Preferences changed = store->preferences();
    changed.dimmingEnabled = true;
    store->setPreferences(changed);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1], changed);
    EXPECT_FALSE(heldWhenPublished[1]) << "stored before the observers heard of it";
    EXPECT_FALSE(savedWhenPublished[1]) << "saved before the observers heard of it";
    EXPECT_EQ(store->preferences(), changed);
    EXPECT_EQ(storedPreferences(), changed);

    // The same value again: published, not written.
    std::filesystem::remove(defaults->fileURL());
    store->setPreferences(changed);
    EXPECT_EQ(published.size(), 3u);
    // The file was deleted before the assignment, so a save would have created it again. Observers
    // still heard the repeated value, which makes three deliveries.
    EXPECT_FALSE(std::filesystem::exists(defaults->fileURL()));
}

TEST_F(PreferencesStoreTests, AnObserverThatAssignsAgainWinsForEveryoneAndOnDisk) {
    auto store = launch();
    // The first observer keeps the inner gap at 20 at most; the second only watches.
    auto limiting = store->preferencesPublisher().sink([&](const Preferences& value) {
        // This return also ends the recursion: the nested assignment delivers 20 to this same
        // observer, which then leaves it alone.
        if (value.innerGap <= 20) return;
        Preferences limited = value;
        limited.innerGap = 20;
        store->setPreferences(limited);
    });
    std::vector<double> watched;
    auto watching = store->preferencesPublisher().sink([&](const Preferences& value) { watched.push_back(value.innerGap); });

    Preferences wide = store->preferences();
    wide.innerGap = 30;
    store->setPreferences(wide);
    // The 8 came on subscription. Assigning 30 reaches the limiting observer first, its nested
    // call delivers 20 to both, and the outer delivery of 30 must then stop. The outer call must
    // not store its 30 either, or it would undo the nested result.
    EXPECT_EQ(watched, (std::vector<double>{8, 20}));
    EXPECT_EQ(store->preferences().innerGap, 20.0);
    EXPECT_EQ(storedPreferences().innerGap, 20.0);

    // Reverting to the stored value during delivery leaves the stored settings as they were.
    auto reverting = store->preferencesPublisher().sink([&](const Preferences& value) {
        if (!value.dimmingEnabled) return;
        Preferences reverted = value;
        reverted.dimmingEnabled = false;
        store->setPreferences(reverted);
    });
    std::filesystem::remove(defaults->fileURL());
    Preferences dimmed = store->preferences();
    dimmed.dimmingEnabled = true;
    // The nested call assigns what the store still holds, so it has nothing to write, and the
    // outer call must give up its own value. Neither of them may recreate the file.
    store->setPreferences(dimmed);
    EXPECT_FALSE(store->preferences().dimmingEnabled);
    EXPECT_FALSE(std::filesystem::exists(defaults->fileURL())) << "the reverted value was written";
}

TEST_F(PreferencesStoreTests, AValueThatCannotBeEncodedIsNeverWritten) {
    auto store = launch();
    Preferences good = store->preferences();
    good.innerGap = 10;
    store->setPreferences(good);
    const std::string before = stored("preferences");

    Preferences bad = good;
    // JSON has no form for NaN or infinity, so this value cannot be turned into a record.
    bad.innerGap = std::numeric_limits<double>::quiet_NaN();
    bad.widthPresets.push_back(std::numeric_limits<double>::infinity());
    store->setPreferences(bad);
    // The store does take the value in memory; only the disk keeps the last good one. NaN is
    // unequal to itself, hence isnan() here and the comparison of stored text below.
    EXPECT_TRUE(std::isnan(store->preferences().innerGap));
    EXPECT_EQ(stored("preferences"), before);
    EXPECT_EQ(storedPreferences(), good);
}

TEST_F(PreferencesStoreTests, TheFirstStartGivesEveryCommandItsBuiltInBindingsAndALaterStartWritesNothing) {
    auto first = launch();
    EXPECT_EQ(first->preferences().bindings, builtIn());
    EXPECT_EQ(storedPreferences(), firstStart());

    // Every command has its key now: the next start has nothing to add.
    std::filesystem::remove(defaults->fileURL());
    // The file is gone but the shared defaults object still holds the record, so this start finds
    // the bindings complete. Had it found none, it would have added them and saved.
    auto second = launch();
    EXPECT_EQ(second->preferences(), firstStart());
    EXPECT_FALSE(std::filesystem::exists(defaults->fileURL()));
}

TEST_F(PreferencesStoreTests, RemovedBindingsStayRemovedUntilTheDefaultsAreRestored) {
    // An empty list and a missing key mean different things: toggle-overview stays without keys,
    // while commands not named here receive their built-in ones.
    store("preferences", storedRecord(Json{{"bindings", Json{{"toggle-overview", Json::array()},
                                                             {"focus-left", Json::array({Json{{"keyCode", 1}, {"modifiers", CO}}})},
                                                             {"retired-command", Json::array({Json{{"keyCode", 2}, {"modifiers", CO}}})}}}}));
    auto store = launch();
    auto expected = builtIn();
    expected["toggle-overview"] = {};
    expected["focus-left"] = {{1, CO}};
    expected["retired-command"] = {{2, CO}};
    EXPECT_EQ(store->preferences().bindings, expected);
    // The unknown identifier is kept and written back, but names no command.
    EXPECT_EQ(storedPreferences().bindings, expected);
    // The map holds 54 identifiers, the 53 of the commands and retired-command, which is left out
    // here.
    EXPECT_EQ(store->preferences().commandBindings().size(), 53u);
    EXPECT_TRUE(store->preferences().commandBindings().at(Command::toggleOverview).empty());

    // Restoring replaces the map as a whole, so retired-command disappears as well.
    store->restoreDefaultBindings();
    EXPECT_EQ(store->preferences().bindings, builtIn());
    EXPECT_EQ(storedPreferences().bindings, builtIn());
}

TEST_F(PreferencesStoreTests, DamagedBindingsFallBackAndAreCompletedAtStart) {
    store("preferences", storedRecord(Json{{"bindings", Json{{"focus-left", Json::array({Json{{"keyCode", 4}}})}}},
                                           {"innerGap", 6}}));
    // The binding without modifiers makes the whole map unreadable. It falls back to empty, and
    // the start then completes it just as on a first start.
    auto store = launch();
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{unreadable("bindings")});
    EXPECT_EQ(store->preferences().bindings, builtIn());
    EXPECT_EQ(store->preferences().innerGap, 6.0);
}

TEST_F(PreferencesStoreTests, ApplicationRulesAreKeptAndLookedUp) {
    auto store = launch();
    ApplicationRule music;
    music.bundleIdentifier = "com.apple.Music";
    music.behavior = ApplicationRule::Behavior::fixedSlot;
    music.slot = 2;
    ApplicationRule finder;
    finder.bundleIdentifier = "com.apple.finder";
    Preferences changed = store->preferences();
    changed.applicationRules = {music, finder};
    store->setPreferences(changed);

    auto relaunched = launch();
    EXPECT_EQ(relaunched->preferences().applicationRules, (std::vector<ApplicationRule>{music, finder}));
    EXPECT_EQ(relaunched->preferences().rule("com.apple.Music"), music);
    EXPECT_EQ(relaunched->preferences().rule("com.apple.finder")->behavior, ApplicationRule::Behavior::floating);
    // The lookup is case-sensitive: the stored rule is for com.apple.finder.
    EXPECT_FALSE(relaunched->preferences().rule("com.apple.Finder"));
}

TEST_F(PreferencesStoreTests, TheStoreLoadsTheWidthMemoryAtStart) {
    store("applicationWidths", R"({"com.apple.Safari":{"proportion":{"_0":0.75}}})");
    auto store = launch();
    EXPECT_EQ(store->applicationWidths().width("com.apple.Safari"), ColumnWidth::proportion(0.75));
    // record() reaches the disk without an assignment to the store. The copy read below then has
    // two widths, the loaded one for Safari and this one.
    store->applicationWidths().record(ColumnWidth::fixed(500), "com.apple.Notes");
    // Both live in one domain without overwriting each other.
    auto reloaded = reopened();
    EXPECT_EQ(ApplicationWidthMemory(reloaded).widths().size(), 2u);
    EXPECT_EQ(storedPreferences().bindings, builtIn());
}

}  // namespace
}  // namespace ovra
