/*
 * Exercises the shortcuts pane's view model without widgets: key codes and modifier bits go
 * straight into handleKeyDown, and the results are read from the store, from the pane's conflict
 * text and from the recording host. A row is put into recording by pressAdd or startRecording, and
 * the next key then stores a combination, cancels or reports a conflict; in each case the
 * recording ends. The host's list of changes shows the order in which recording was switched on
 * and off. Further tests cover how bindings survive a new store and how defaults are restored.
 */
#include <gtest/gtest.h>

#include "Ovra/Input/DefaultBindings.hpp"
#include "Ovra/ViewModels/Settings/ShortcutsPane.hpp"
#include "Platform/UserDefaults.hpp"
#include "Settings/SettingsFixture.hpp"

namespace ovra {
namespace {

constexpr std::uint64_t control = ModifierFlags::control;
constexpr std::uint64_t option = ModifierFlags::option;
constexpr std::uint64_t shift = ModifierFlags::shift;
constexpr std::uint64_t command = ModifierFlags::command;
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint32_t keyH = 4;
constexpr std::uint32_t keyX = 7;
constexpr std::uint32_t escape = 53;

// Each test starts from the same small set of bindings, which keeps the built-in shortcuts from
// causing conflicts.
class ShortcutsPaneTests : public ::testing::Test, protected test::SettingsFixture {
protected:
    // The assignment replaces the whole map: focus-left holds one combination, focus-right is
    // present but empty, and other commands have no entry at all.
    ShortcutsPaneTests() {
        store.change([](Preferences& preferences) {
            preferences.bindings = {{"focus-left", {{keyH, control | option}}}, {"focus-right", {}}};
        });
    }
    // This initializer runs before the constructor's body, so the pane already exists when the
    // bindings change and must read them from the store as they are now. The pointer lets a test
    // destroy the pane early.
    std::unique_ptr<ShortcutsPane> pane = std::make_unique<ShortcutsPane>(*store, recordingHost);
};

TEST_F(ShortcutsPaneTests, GroupsListEveryCommandOnce) {
    const auto& groups = ShortcutsPane::groups();
    ASSERT_EQ(groups.size(), 6u);
    EXPECT_EQ(groups.back().title, "Window manager");
    std::vector<Command> rows;
    for (const auto& group : groups) {
        // The rows of all groups are gathered in one list, so a command missing from its group or
        // added to one changes the total.
        for (const auto& row : ShortcutsPane::rows(group)) rows.push_back(row);
    }
    EXPECT_EQ(rows.size(), 53u);
    EXPECT_EQ(ShortcutsPane::rows(groups[0]).at(7), Command::focusColumn(*ColumnNumber::make(1)));
    // The symbols come in a fixed order, control, option, shift, command, followed by the key.
    EXPECT_EQ(ShortcutsPane::label({keyH, control | option | shift | command}), "⌃⌥⇧⌘H");
}

TEST_F(ShortcutsPaneTests, RecordingAppendsAKeyAndEndsWithIt) {
    const Command row = Command::focusRight;
    EXPECT_EQ(pane->addTitle(row), "Add");
    pane->pressAdd(row);
    EXPECT_TRUE(pane->isRecording(row));
    EXPECT_EQ(pane->addTitle(row), "Press keys…");
    EXPECT_TRUE(recordingHost.isRecording());
    // Bits other than the four modifiers are dropped before storing, so this press is kept as
    // control and X. Otherwise caps lock would make a different shortcut.
    EXPECT_TRUE(pane->handleKeyDown(keyX, control | capsLock | 0x800000));
    EXPECT_EQ(store->preferences().bindings.at("focus-right"), (std::vector<KeyCombination>{{keyX, control}}));
    EXPECT_FALSE(pane->isRecording(row));
    EXPECT_EQ(recordingHost.changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(pane->handleKeyDown(keyX, command));  // not recording: not the pane's key
}

TEST_F(ShortcutsPaneTests, KeysThatRecordNothingStillEndTheRecording) {
    struct Row {
        const char* name;
        Command row;
        KeyCombination pressed;
        std::vector<KeyCombination> expected;
    };
    // Each entry gives the row that records, the key pressed and the combinations the row must
    // hold afterwards. Pressing a combination the row already has neither doubles it nor counts as
    // a conflict.
    const std::vector<Row> rows = {
        {"its own combination", Command::focusLeft, {keyH, control | option}, {{keyH, control | option}}},
        {"escape alone cancels", Command::focusRight, {escape, 0}, {}},
        {"escape with caps lock cancels", Command::focusRight, {escape, capsLock}, {}},
        {"escape with a modifier records", Command::focusRight, {escape, shift}, {{escape, shift}}},
        {"a plain letter records", Command::focusUp, {keyX, 0}, {{keyX, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pane->startRecording(row.row);
        pane->handleKeyDown(row.pressed.keyCode, row.pressed.modifiers);
        EXPECT_FALSE(pane->recordingCommand());
        EXPECT_EQ(pane->combinations(row.row), row.expected);
        EXPECT_EQ(pane->conflict(row.row), std::nullopt);
        // The cases share one pane and store, so focus-right is emptied again; a combination
        // recorded by one case would otherwise show up in the next.
        if (row.row == Command::focusRight) store.change([](Preferences& p) { p.bindings["focus-right"] = {}; });
    }
}

TEST_F(ShortcutsPaneTests, AConflictIsReportedUntilTheRowRecordsAgain) {
    pane->pressAdd(Command::moveLeft);
    pane->handleKeyDown(keyH, control | option);
    EXPECT_EQ(pane->conflict(Command::moveLeft), "⌃⌥H is already the shortcut to focus the column on the left.");
    // A conflict changes neither side: the recording row stays empty and focus-left keeps its
    // combination.
    EXPECT_EQ(pane->combinations(Command::moveLeft), std::vector<KeyCombination>{});
    EXPECT_EQ(pane->combinations(Command::focusLeft), (std::vector<KeyCombination>{{keyH, control | option}}));
    EXPECT_FALSE(recordingHost.isRecording());

    // Starting over clears the old message at once, before any key is pressed.
    pane->pressAdd(Command::moveLeft);
    EXPECT_EQ(pane->conflict(Command::moveLeft), std::nullopt);
    pane->pressAdd(Command::moveLeft);  // a second press cancels
    EXPECT_FALSE(pane->recordingCommand());
    EXPECT_EQ(recordingHost.changes, (std::vector<bool>{true, false, true, false}));

    // Escape held by another command is a conflict, not a cancellation.
    store.change([](Preferences& p) { p.bindings["toggle-overview"] = {{escape, 0}}; });
    pane->startRecording(Command::moveLeft);
    pane->handleKeyDown(escape, 0);
    EXPECT_EQ(pane->conflict(Command::moveLeft), "⎋ is already the shortcut to " +
                                                     [] {
                                                         std::string title = Command::toggleOverview.title();
                                                         // The message puts the title in the middle of a
                                                         // sentence, so its first letter is lowered here to
                                                         // match.
                                                         title[0] = static_cast<char>(std::tolower(title[0]));
                                                         return title;
                                                     }() +
                                                     ".");
}

TEST_F(ShortcutsPaneTests, StartingAnotherRowEndsTheFirstAndLeavingThePaneClearsTheFlag) {
    pane->startRecording(Command::focusUp);
    pane->startRecording(Command::focusDown);
    EXPECT_FALSE(pane->isRecording(Command::focusUp));
    EXPECT_TRUE(pane->isRecording(Command::focusDown));
    // The host hears the end of the first recording before the start of the second, so starts and
    // ends stay paired.
    EXPECT_EQ(recordingHost.changes, (std::vector<bool>{true, false, true}));
    pane->handleKeyDown(keyX, command);
    EXPECT_EQ(pane->combinations(Command::focusDown), (std::vector<KeyCombination>{{keyX, command}}));
    EXPECT_TRUE(pane->combinations(Command::focusUp).empty());

    pane->startRecording(Command::focusUp);
    // Destroying the pane during a recording must clear the host's flag, because no further key
    // can end it.
    pane.reset();
    EXPECT_FALSE(recordingHost.isRecording());
}

TEST_F(ShortcutsPaneTests, OwnerFindsTheCommandHoldingACombination) {
    EXPECT_EQ(pane->owner({keyH, control | option}), Command::focusLeft);
    EXPECT_EQ(pane->owner({keyH, control}), std::nullopt);
    // Bindings may hold identifiers that match no command. Such an entry owns nothing, so its
    // combination counts as free.
    store.change([](Preferences& p) { p.bindings["no-such-command"] = {{keyX, 0}}; });
    EXPECT_EQ(pane->owner({keyX, 0}), std::nullopt);
}

TEST_F(ShortcutsPaneTests, RemovingTheLastCombinationStaysRemovedAfterARestart) {
    test::TemporaryDirectory folder;
    // Both stores below use these defaults in a temporary folder, so building the second one plays
    // the part of a restart.
    auto defaults = platform::UserDefaults::open("com.tolvanix.Ovra", folder.path());
    {
        PreferencesStore first(defaults, test::discardedLog());
        ShortcutsPane shortcuts(first, recordingHost);
        const KeyCombination combination = shortcuts.combinations(Command::focusLeft).at(0);
        // The same combination is passed twice, and a single removal must still leave none.
        shortcuts.setCombinations(Command::focusLeft, {combination, combination});
        shortcuts.removeCombination(Command::focusLeft, combination);
        // The entry stays in the map with an empty list. Were it missing, at() would throw, and a
        // removed shortcut could not be told from one that was never set.
        EXPECT_EQ(first.preferences().bindings.at("focus-left"), std::vector<KeyCombination>{});
    }
    PreferencesStore second(defaults, test::discardedLog());
    EXPECT_EQ(second.preferences().bindings.at("focus-left"), std::vector<KeyCombination>{});
}

TEST_F(ShortcutsPaneTests, RestoringGivesEveryCommandItsBuiltInCombinations) {
    store.change([](Preferences& p) { p.bindings["no-such-command"] = {{keyX, 0}}; });
    pane->restoreDefaults();
    std::map<std::string, std::vector<KeyCombination>> expected;
    for (const auto& [command, combinations] : DefaultBindings::make()) expected[command.identifier()] = combinations;
    // The whole map is compared, so the entry for the unknown command has to be gone as well.
    EXPECT_EQ(store->preferences().bindings, expected);
}

}  // namespace
}  // namespace ovra
