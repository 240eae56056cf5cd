/*
 * Opens the overview on strips built by hand and checks the rows and tiles that the engine hands
 * to it. The tests write strips into the session, open the overview through toggle() and read the
 * presentation that the RecordingOverviewController has kept. Choices made in the overview travel
 * the other way, through the onSelection and onColumnMove callbacks of the engine's controller.
 * One command both opens and hides the overview, so a test hides it before opening it again.
 */
#include "EngineOperationsFixture.hpp"

namespace ovra::test {
namespace {

class OverviewRowTests : public EngineOperationsFixture {
protected:
    // The cast is not checked at run time: it relies on the engine's controller being a
    // RecordingOverviewController, as is the one that the last test hands in.
    RecordingOverviewController& overview() { return static_cast<RecordingOverviewController&>(*engine().overview); }

    // Starts from the active strip's key, so the display stays the same and only the Space and the
    // workspace differ.
    StripKey key(std::uint64_t space, int workspace) {
        StripKey result = activeStrip();
        result.space = space;
        result.workspace = workspace;
        return result;
    }
    // Writes a strip straight into the session, which also works for a Space that is not shown.
    // Each number must have an identifier, since it is dereferenced. The windows of a column get
    // equal shares and the first one is active.
    void put(const StripKey& into, const Columns& columns) {
        Strip strip;
        for (const auto& numbers : columns) {
            std::vector<WindowIdentifier> windows;
            for (const auto number : numbers) windows.push_back(*identifier(number));
            strip.columns.emplace_back(windows, std::vector<double>(windows.size(), 1.0), 0,
                                       ColumnWidth::proportion(0.5), false, ColumnPresentation::stacked);
        }
        session().strips.setStrip(into, std::move(strip));
    }
    // For opening only: the number of recorded presentations must grow by exactly one. Tests that
    // hide the overview, or expect nothing to be shown, call perform() themselves. The result
    // refers to the recorded entry, so read it before the next opening.
    const OverviewPresentation& toggle() {
        const auto before = overview().shown().size();
        engine().perform(Command::toggleOverview);
        EXPECT_EQ(overview().shown().size(), before + 1);
        return overview().shown().back();
    }
    static std::vector<StripKey> keys(const OverviewPresentation& presentation) {
        std::vector<StripKey> result;
        for (const auto& row : presentation.rows) result.push_back(row.key);
        return result;
    }
    std::vector<std::uint32_t> tileWindows(const OverviewRow& row) {
        std::vector<std::uint32_t> result;
        for (const auto& tile : row.tiles) result.push_back(windowNumberOf(tile.window));
        return result;
    }
};

TEST_F(OverviewRowTests, RowsFollowTheSpaceOrderThenTheWorkspaceAndOnlyTheCurrentRowHasDisplayFrames) {
    const auto numbers = startWithWindows(3);
    const std::uint64_t a = activeStrip().space;
    // b is the larger number but comes first in the order set below, so rows sorted by Space
    // number would fail the test.
    const std::uint64_t b = a + 1000;
    put(key(a, 1), {{numbers[1]}});
    put(key(b, 0), {{numbers[2]}});
    arrange({{numbers[0]}}, numbers[0]);
    engine().spacesAndDisplays().setSpaceOrder(activeStrip().displayUUID, SpaceOrder({b, a}));

    const auto& shown = toggle();
    EXPECT_EQ(keys(shown), (std::vector{key(b, 0), key(a, 0), key(a, 1)}));
    EXPECT_EQ(shown.frame, Rect(0, 0, 1440, 900));
    EXPECT_EQ(shown.columnGap, 8);
    for (const auto& row : shown.rows) {
        ASSERT_EQ(row.tiles.size(), 1u);
        EXPECT_EQ(row.tiles[0].displayFrame.has_value(), row.key == key(a, 0));
        EXPECT_EQ(row.tiles[0].key, row.key);
    }
    EXPECT_TRUE(shown.rows[1].tiles[0].isFocused);
    EXPECT_FALSE(shown.rows[0].tiles[0].isFocused);

    // The focused strip is on a Space that is not shown: the row under the pointer is current.
    session().focus.focusedWindow = identifier(numbers[2]);
    engine().perform(Command::toggleOverview);  // hides
    EXPECT_FALSE(overview().isVisible());
    EXPECT_EQ(overview().hideCount(), 1u);
    // The pointer is on the display that shows Space a, so row 1 gets the display frames, while
    // the focus mark stays on row 0, which holds numbers[2].
    desktop.movePointer({700, 400});
    const auto& again = toggle();
    EXPECT_TRUE(again.rows[1].tiles[0].displayFrame.has_value());
    EXPECT_FALSE(again.rows[0].tiles[0].displayFrame.has_value());
    EXPECT_TRUE(again.rows[0].tiles[0].isFocused);
}

TEST_F(OverviewRowTests, EachColumnGivesOneTileForItsActiveWindowPlacedWithinItsRow) {
    const auto numbers = startWithWindows(6);
    arrange({{numbers[0], numbers[1]}, {numbers[2], numbers[3], numbers[4]}, {numbers[5]}}, numbers[0], 400);
    // With the second tab active, numbers[3] is the one window of this column that gets a tile;
    // its other two windows get none.
    session().strips.edit(activeStrip(), [](Strip& strip) {
        strip.columns[1].presentation = ColumnPresentation::tabbed;
        strip.columns[1].activeWindowIndex = 1;
        return true;
    });
    advance(1);

    const auto& shown = toggle();
    ASSERT_EQ(shown.rows.size(), 1u);
    const auto& row = shown.rows[0];
    EXPECT_EQ(tileWindows(row), (std::vector{numbers[0], numbers[3], numbers[5]}));
    // Three columns of 708 and two gaps of 8 make 2,140. The height is that of the working area,
    // so the margins around the strip are not counted.
    EXPECT_EQ(row.contentSize, (Size{3 * 708 + 2 * 8, 796}));
    const auto& tile = row.tiles[1];
    EXPECT_EQ(tile.columnIndex, 1);
    EXPECT_EQ(tile.windowNumber, numbers[3]);
    EXPECT_EQ(tile.processIdentifier, editor);
    EXPECT_EQ(tile.title, "Window 4");
    // At view offset 400 the column stands at 8 + 716 − 400 = 324 on the display, its window
    // below the tab bar (26) and a gap (8).
    EXPECT_EQ(tile.displayFrame, Rect(324, 66, 708, 762));
    // The same tile without the view offset and the margins: x is 708 + 8 = 716, y is 26 + 8 = 34,
    // and 796 − 34 = 762 of the height is left.
    EXPECT_EQ(tile.stripFrame, Rect(716, 34, 708, 762));
    // Two windows and one gap fill the column: (796 − 8) / 2 = 394.
    EXPECT_EQ(row.tiles[0].stripFrame, Rect(0, 0, 708, 394)) << "the upper half of a stack";
}

TEST_F(OverviewRowTests, AFullScreenSpaceIsARowOfDisplaySizedTilesUnlessItHasAStrip) {
    const auto numbers = startWithWindows(4);
    arrange({{numbers[3]}}, numbers[3]);
    // A gap other than the usual 8 shows that the distance between full-screen tiles follows the
    // preference.
    changePreferences([](Preferences& preferences) { preferences.innerGap = 10; });
    settle();
    const StripKey fullScreen = key(activeStrip().space + 7, 0);
    // No strip is stored under this key yet, so the row can only come from the windows that carry
    // it.
    for (int index = 0; index < 3; ++index) managed(numbers[index])->fullScreenSpace = fullScreen;

    const auto& shown = toggle();
    ASSERT_EQ(keys(shown), (std::vector{activeStrip(), fullScreen})) << "a Space missing from the order comes last";
    const auto& row = shown.rows[1];
    EXPECT_EQ(tileWindows(row), (std::vector{numbers[0], numbers[1], numbers[2]}));
    // Three displays of 1,440 and two gaps of 10 make 4,340. The height is the whole 900 of the
    // display, not the 796 of the working area, and each tile starts 1,450 after the one before.
    EXPECT_EQ(row.contentSize, (Size{4340, 900}));
    std::vector<Rect> frames;
    for (const auto& tile : row.tiles) {
        frames.push_back(tile.stripFrame);
        EXPECT_FALSE(tile.displayFrame.has_value());
        EXPECT_EQ(tile.key, fullScreen);
    }
    EXPECT_EQ(frames, (std::vector{Rect(0, 0, 1440, 900), Rect(1450, 0, 1440, 900), Rect(2900, 0, 1440, 900)}));
    EXPECT_EQ(row.tiles[2].columnIndex, 2);

    // Hides the overview, so that toggle() below opens it again with the strip in place.
    engine().perform(Command::toggleOverview);
    put(fullScreen, {{numbers[0]}});
    const auto& strip = toggle();
    ASSERT_EQ(strip.rows.size(), 2u);
    // The three windows still carry the full-screen key, so a row that merged both sources would
    // list more than numbers[0].
    EXPECT_EQ(tileWindows(strip.rows[1]), std::vector{numbers[0]}) << "the strip's row, not the full-screen one";
}

TEST_F(OverviewRowTests, NothingIsShownWithoutRowsAndStoppingHidesTheOverview) {
    startWithWindows(0);
    // Not through toggle(), which would fail here because it expects a new presentation.
    engine().perform(Command::toggleOverview);
    EXPECT_TRUE(overview().shown().empty());

    const auto window = open(editor, "Window", Rect(100, 100, 600, 500));
    advance(1);
    ASSERT_TRUE(managed(window));
    toggle();
    EXPECT_TRUE(overview().isVisible());
    engine().stop();
    EXPECT_FALSE(overview().isVisible());
}

TEST_F(OverviewRowTests, ChoosingATileFocusesItsWindowAndDroppingMovesItsColumn) {
    const auto numbers = startWithWindows(3);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}}, numbers[0]);
    engine().useOverview(std::make_unique<RecordingOverviewController>());
    toggle();  // on the one handed in
    // The window stands for its whole column and 0 is the index it moves to; the columns before it
    // shift right by one.
    engine().overview->onColumnMove(*identifier(numbers[2]), 0);
    EXPECT_EQ(activeColumns(), (Columns{{numbers[2]}, {numbers[0]}, {numbers[1]}}));
    // A selection names a window, not a position, so it still finds numbers[1] now that its column
    // is the last.
    engine().overview->onSelection(*identifier(numbers[1]));
    EXPECT_EQ(focusedWindowOfStrip(), numbers[1]);
}

}  // namespace
}  // namespace ovra::test
