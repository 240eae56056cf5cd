/*
 * Checks that strips written to the layout archive come back at the next start with their columns,
 * widths and focus, and that windows missing at that time can still claim their place later. Some
 * tests let the engine write the archive and then restart it; others save a hand-made archive
 * before start, because the engine reads the file while starting. Window identifiers are new after
 * each start, so layouts are compared by window-server number. Entries that find no window stay in
 * a pending list, which the tests inspect as well.
 */
#include <gtest/gtest.h>

#include "Ovra/Engine/LayoutArchive.hpp"
#include "Ovra/Engine/LayoutRequest.hpp"
#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

// A column as the user sees it, by window numbers.
struct ColumnShape {
    std::vector<std::uint32_t> windows;
    std::vector<double> heightShares;
    int activeWindowIndex = 0;
    ColumnWidth width;
    bool isFullWidth = false;
    ColumnPresentation presentation = ColumnPresentation::stacked;

    // Compares every member, so a single comparison of two shapes covers widths, height shares,
    // active window and presentation along with the windows.
    friend bool operator==(const ColumnShape&, const ColumnShape&) = default;
};

// Three windows of two applications are open before any engine starts, and the editor is active,
// so Notes and Drafts belong to the application in front.
class ArchiveRestorationTests : public EngineFixture {
protected:
    ArchiveRestorationTests() {
        editor = application("com.example.Editor")
                     .window("Notes", Rect(100, 100, 600, 500), notes)
                     .window("Drafts", Rect(200, 100, 600, 500), drafts);
        terminal = application("com.example.Terminal").window("Shell", Rect(300, 150, 700, 500), shell);
        desktop.activateApplication(editor);
    }

    // A strip that does not exist gives an empty list, the same as a strip without columns.
    std::vector<ColumnShape> shape(const StripKey& key) {
        std::vector<ColumnShape> result;
        const Strip* strip = session().strips.find(key);
        if (!strip) return result;
        for (const auto& column : strip->columns) {
            ColumnShape entry{{}, column.heightShares, column.activeWindowIndex, column.width, column.isFullWidth,
                              column.presentation};
            for (const auto identifier : column.windows) entry.windows.push_back(windowNumberOf(identifier));
            result.push_back(std::move(entry));
        }
        return result;
    }

    // Gives 0 both when there is no strip and when nothing in it is focused.
    std::uint32_t focusedWindowNumber() {
        const Strip* strip = session().strips.find(activeStrip());
        const auto focused = strip ? strip->focusedWindow() : std::nullopt;
        return focused ? windowNumberOf(*focused) : 0;
    }

    // The file the engine reads at its next start.
    void archive(std::vector<ArchivedColumn> columns, std::optional<std::uint32_t> focused = std::nullopt) {
        // A failed ASSERT_TRUE returns from this helper only, so the calling test carries on after
        // the failure has been recorded.
        ASSERT_TRUE(LayoutArchive({ArchivedStrip{activeStripBeforeStart(), focused, std::move(columns)}})
                        .save(engine().archiveRestoration().archiveFile()));
    }
    // Builds the key from the desktop's display list, since the engine has no active strip to ask
    // before it starts. The restart test asserts that it equals the real one, which the hand-made
    // archives depend on.
    StripKey activeStripBeforeStart() {
        const auto displays = Display::connected(*desktop.displayList());
        return {displays.front().uuid, 1, 0};
    }
    static ArchivedColumn column(std::vector<ArchivedWindow> windows, ColumnWidth width = ColumnWidth::fixed(500)) {
        return {width, false, ColumnPresentation::stacked, 0, std::move(windows)};
    }

    std::int32_t editor = 0;
    std::int32_t terminal = 0;
    std::uint32_t notes = 0;
    std::uint32_t drafts = 0;
    std::uint32_t shell = 0;
};

TEST_F(ArchiveRestorationTests, StoppingAndStartingAgainGivesBackTheStripsWidthsAndFocus) {
    start();
    ASSERT_EQ(activeStripBeforeStart(), activeStrip());
    const auto key = activeStrip();
    // Notes and Drafts tabbed in one wide column, the terminal at a fixed width, Drafts focused.
    session().strips.edit(key, [&](Strip& strip) {
        // The order matters. Focusing Drafts and stacking it to the left puts it in the column of
        // Notes, which moves the terminal from index 2 to index 1. Only then does the second width
        // below reach the terminal; before the stacking, index 1 was Drafts.
        strip.focus(*identifier(drafts));
        strip.stackFocusedWindow(HorizontalDirection::left);
        strip.toggleFocusedColumnPresentation();
        strip.setFocusedWindowHeightShare(0.7);
        strip.setWidth(ColumnWidth::proportion(0.75), 0);
        strip.setWidth(ColumnWidth::fixed(640), 1);
        return true;
    });
    engine().focus(*identifier(drafts));
    advance(1.5);
    const auto before = shape(key);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0].windows.size(), 2u);
    ASSERT_EQ(focusedWindowNumber(), drafts);
    // Kept to prove that the restart really made new identifiers, so that the equal shapes below
    // cannot come from state that simply survived.
    const auto firstIdentifier = identifier(drafts);

    engine().stop();
    start();
    // New identifiers, same windows in the same places (of the Space as it is numbered now).
    EXPECT_NE(identifier(drafts), firstIdentifier);
    EXPECT_EQ(shape(activeStrip()), before);
    EXPECT_EQ(focusedWindowNumber(), drafts);
    EXPECT_EQ(session().strips.find(activeStrip())->focusedColumnIndex, 0);
    EXPECT_TRUE(engine().archiveRestoration().pendingArchivedWindows().empty());
}

// Each archived column has a width of its own, so the width a window ends up with tells whether it
// took the entry. Notes matches despite its changed title, because number and bundle identifier
// agree.
TEST_F(ArchiveRestorationTests, AnEntryMatchesByNumberOnlyWhenTheBundleIdentifierAgrees) {
    // The number of Drafts now belongs to another application's window in the archive.
    archive({column({{notes, "com.example.Editor", "Old title", 1, std::nullopt}}, ColumnWidth::fixed(700)),
             column({{drafts, "com.example.Other", "Elsewhere", 1, std::nullopt}}, ColumnWidth::fixed(300))});
    start();
    const auto columns = shape(activeStrip());
    ASSERT_EQ(activeColumns().front(), std::vector<std::uint32_t>{notes});
    EXPECT_EQ(columns.front().width, ColumnWidth::fixed(700));
    for (const auto& entry : columns) {
        if (entry.windows == std::vector<std::uint32_t>{drafts}) {
            // Drafts has the number of the second entry but another bundle identifier, so it gets
            // the ordinary width of one half and not the archived 300.
            EXPECT_EQ(entry.width, ColumnWidth::proportion(0.5));
        }
    }
    // The unmatched entry is not dropped: it waits for a window of its own application.
    ASSERT_EQ(engine().archiveRestoration().pendingArchivedWindows().size(), 1u);
    EXPECT_EQ(engine().archiveRestoration().pendingArchivedWindows()[0].window.title, "Elsewhere");
}

TEST_F(ArchiveRestorationTests, ALaterWindowTakesItsArchivedPlaceAmongTheRestoredOnes) {
    struct Case {
        const char* name;
        bool launchedAfterStart;
        bool takesArchivedPlace;
    };
    // The archived number 9999 is not the number of the new window, so only application and title
    // can link the two. That looser match is granted to an application launched after the start
    // and not to one that was already running.
    for (const Case entry : {Case{"launched after the start", true, true},
                             Case{"running at the start: no title match", false, false}}) {
        SCOPED_TRACE(entry.name);
        EngineScene scene;
        const auto editor = scene.launch("com.example.Editor");
        const auto notes = scene.open(editor, "Notes", Rect(100, 100, 600, 500));
        const auto drafts = scene.open(editor, "Drafts", Rect(200, 100, 600, 500));
        // Zero marks the application as not launched yet; it is then launched further down, after
        // the engine has restored the strip.
        const std::int32_t mail = entry.launchedAfterStart ? 0 : scene.launch("com.example.Mail");
        scene.desktop.activateApplication(editor);
        const auto displays = Display::connected(*scene.desktop.displayList());
        const StripKey key{displays.front().uuid, 1, 0};
        ASSERT_TRUE(LayoutArchive({ArchivedStrip{key, drafts, {column({{notes, "com.example.Editor", "Notes", 1, {}}}),
                                                              column({{9999, "com.example.Mail", "Inbox", 1, {}}}),
                                                              column({{drafts, "com.example.Editor", "Drafts", 1, {}}})}}})
                        .save(scene.engine().archiveRestoration().archiveFile()));
        scene.start();
        // The place of the absent window leaves no gap: the two restored columns stand side by
        // side until it appears.
        ASSERT_EQ(scene.activeColumns(), (Columns{{notes}, {drafts}}));
        ASSERT_EQ(scene.session().strips.find(scene.activeStrip())->focusedWindow(), scene.identifier(drafts));

        const auto application = mail ? mail : scene.launch("com.example.Mail");
        scene.advance(0.2);
        // Opened in the background, so it takes no focus; its number is a new one.
        const auto inbox = scene.open(application, "Inbox", Rect(400, 100, 600, 500));
        scene.advance(0.1);
        if (entry.takesArchivedPlace) {
            EXPECT_EQ(scene.activeColumns(), (Columns{{notes}, {inbox}, {drafts}}));
            EXPECT_TRUE(scene.engine().archiveRestoration().pendingArchivedWindows().empty());
        } else {
            // Without a match the newcomer goes after the focused column, which is Drafts, and its
            // archived entry goes on waiting.
            EXPECT_EQ(scene.activeColumns(), (Columns{{notes}, {drafts}, {inbox}}));
            EXPECT_EQ(scene.engine().archiveRestoration().pendingArchivedWindows().size(), 1u);
        }
    }
}

TEST_F(ArchiveRestorationTests, WithoutAnArchiveTheOrdinaryRulesPlaceTheWindows) {
    start();
    EXPECT_EQ(activeColumns(), (Columns{{notes}, {drafts}, {shell}}));
    EXPECT_TRUE(engine().archiveRestoration().pendingArchivedWindows().empty());
    EXPECT_TRUE(loggedMessages() == std::vector<std::string>{"Engine started"});
}

TEST_F(ArchiveRestorationTests, TheArchiveIsWrittenOnceAfterABurstOfLayoutPassesAndAtStop) {
    start();
    const auto& file = engine().archiveRestoration().archiveFile();
    // Removes whatever has been written so far, so that a file found later must come from the
    // layout passes below.
    std::filesystem::remove(file);
    for (int pass = 0; pass < 5; ++pass) {
        engine().layout(LayoutAnimation::immediate);
        advance(0.2);
    }
    // One second has gone by since the first pass and there is still no file, so the passes do not
    // each write one. It appears only in the quiet second that follows.
    EXPECT_FALSE(std::filesystem::exists(file));
    advance(1.0);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Removed once more, and no time passes before the check after stop, so the file found there
    // must have been written by stop itself.
    std::filesystem::remove(file);
    engine().stop();
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto archived = LayoutArchive::read(file, ColumnWidth::proportion(0.5), *log);
    ASSERT_EQ(archived.strips.size(), 1u);
    EXPECT_EQ(archived.strips[0].columns.size(), 3u);
    EXPECT_EQ(archived.strips[0].columns[0].windows[0].windowNumber, notes);
}

// As in the demo: a music player on the external display is moved by a layout request to the
// built-in one; after a quit and a new start on the same desktop it is back where the archive
// put it, on the built-in display after the terminal, and not on the external display.
TEST_F(ArchiveRestorationTests, AWindowMovedToAnotherDisplayComesBackOnItAfterARestart) {
    desktop.addDisplay({"External Display", Rect(1440, 0, 1920, 1080), std::nullopt});
    const auto music = launch("com.example.Music");
    auto player = window("Music", Rect(1900, 300, 700, 600));
    player.minimumSize = Size{600, 400};
    const auto musicPlayer = open(music, player);
    const auto console = open(terminal, "Console", Rect(1600, 100, 700, 500));
    desktop.activateApplication(editor);
    start();
    const auto builtIn = engine().displays().at(0);
    const auto external = engine().displays().at(1);
    // Both windows start on the external display, with the console further left. This makes the
    // later move a real change of display.
    ASSERT_EQ(columns(engine().activeStripKey(external)), (Columns{{console}, {musicPlayer}}));

    LayoutRequest::StripRequest request;
    request.displayUUID = builtIn.uuid;
    // The columns follow the order of this list, which puts the music player after the terminal.
    // The console is not named, so it should stay where it is.
    for (const auto number : {notes, drafts, shell, musicPlayer}) {
        ColumnArrangement column;
        column.windows = {*identifier(number)};
        request.columns.push_back(column);
    }
    engine().applyLayout(LayoutRequest{{request}, std::nullopt, std::nullopt});
    // Besides letting the windows settle, this outlasts the delay before the archive is written,
    // so the file read below already holds the new arrangement.
    advance(1.5);
    const Columns expected{{notes}, {drafts}, {shell}, {musicPlayer}};
    ASSERT_EQ(columns(engine().activeStripKey(builtIn)), expected);
    const auto archived = LayoutArchive::read(engine().archiveRestoration().archiveFile(), ColumnWidth::proportion(0.5), *log);
    // One strip for each display: the console still keeps the external one occupied after the
    // music player has left.
    ASSERT_EQ(archived.strips.size(), 2u);

    // Quit as at the termination signal, and start a new engine on the same desktop.
    engine().stop();
    settle();
    destroyEngine();
    start();
    // The displays and their active strips are asked for again, because the earlier ones came from
    // the engine that has been destroyed.
    EXPECT_EQ(columns(engine().activeStripKey(engine().displays().at(0))), expected);
    EXPECT_EQ(columns(engine().activeStripKey(engine().displays().at(1))), (Columns{{console}}));
}

}  // namespace
}  // namespace ovra::test
