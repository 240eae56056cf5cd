/*
 * Drives a small strip of windows through commands, scrolls and swipes, and checks the state it
 * publishes. perform() edits the strip and records the command in the history and the count;
 * scroll() moves the view and adds to the distance; settleAfterSwipe() changes view and focus
 * without recording. The expected offsets share one geometry: an area 640 points wide with margins
 * of 10 leaves a viewport of 620, and two half-width columns of 306 with a gap of 8 fill it, so
 * such columns start 314 apart.
 */
#include "Ovra/ViewModels/PracticeStrip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Ovra/ViewModels/PracticeWindow.hpp"

namespace ovra {
namespace {

// Column numbers count from 1 while focusedColumnIndex counts from 0, so column(3) focuses index
// 2. The result of make() is dereferenced unchecked: pass numbers it accepts.
Command column(int number) { return Command::focusColumn(*ColumnNumber::make(number)); }
Command moveTo(int number) { return Command::moveToColumn(*ColumnNumber::make(number)); }

// The windows of each column, left to right, as raw numbers.
std::vector<std::vector<std::uint32_t>> windowsByColumn(const Strip& strip) {
    std::vector<std::vector<std::uint32_t>> columns;
    for (const auto& column : strip.columns) {
        std::vector<std::uint32_t> windows;
        for (const auto& window : column.windows) windows.push_back(window.rawValue);
        columns.push_back(windows);
    }
    return columns;
}

TEST(PracticeStripTests, NewStripHasItsWindowsInHalfWidthColumnsAndNoRecord) {
    PracticeStrip practice(5, 0.5, 0);
    const Strip& strip = practice.strip().value();
    EXPECT_EQ(windowsByColumn(strip), (std::vector<std::vector<std::uint32_t>>{{1}, {2}, {3}, {4}, {5}}));
    for (const auto& each : strip.columns) EXPECT_EQ(each.width, ColumnWidth::proportion(0.5));
    EXPECT_EQ(strip.focusedColumnIndex, 0);
    EXPECT_EQ(strip.viewOffset, 0);
    EXPECT_TRUE(practice.history()->empty());
    EXPECT_EQ(practice.scrolledDistance().value(), 0);
    EXPECT_EQ(practice.commandCount().value(), 0);
}

TEST(PracticeStripTests, ResetFocusesAndRevealsTheGivenColumnOrFallsBackToTheFirst) {
    PracticeStrip practice(5, 0.5, 2);
    EXPECT_EQ(practice.strip()->focusedColumnIndex, 2);
    // Column 2 ends at 934; the 620-point viewport shows it from 314 on.
    EXPECT_EQ(practice.strip()->viewOffset, 314);

    // Index 7 does not exist among three columns, so the focus falls back to 0 rather than the
    // nearest column.
    practice.reset(3, 0.5, 7);
    EXPECT_EQ(practice.strip()->count(), 3);
    EXPECT_EQ(practice.strip()->focusedColumnIndex, 0);
    EXPECT_EQ(practice.strip()->viewOffset, 0);
}

TEST(PracticeStripTests, ResetClearsHistoryAndDistanceButTheCountGoesOn) {
    PracticeStrip practice(5, 0.5, 0);
    practice.perform(Command::focusRight);
    practice.perform(Command::focusRight);
    practice.scroll(0.25);
    practice.reset(4, 0.5, 1);
    EXPECT_TRUE(practice.history()->empty());
    EXPECT_EQ(practice.scrolledDistance().value(), 0);
    EXPECT_EQ(practice.commandCount().value(), 2);
}

TEST(PracticeStripTests, CommandsEditTheStripAndRevealTheFocusedColumn) {
    struct Case {
        std::string name;
        std::vector<Command> commands;
        std::vector<std::vector<std::uint32_t>> columns;
        int focused;
        double viewOffset;
    };
    // Three columns of 306 points from focused column 1; the content is 934 points wide, so
    // offsets run from 0 to 314.
    const Case cases[] = {
        {"focus right", {Command::focusRight}, {{1}, {2}, {3}}, 2, 314},
        {"focus first", {Command::focusLast, Command::focusFirst}, {{1}, {2}, {3}}, 0, 0},
        {"focus column 3", {column(3)}, {{1}, {2}, {3}}, 2, 314},
        {"focus column 9 is beyond the strip", {column(9)}, {{1}, {2}, {3}}, 1, 0},
        {"move left", {Command::moveLeft}, {{2}, {1}, {3}}, 0, 0},
        {"move last", {Command::moveLast}, {{1}, {3}, {2}}, 2, 314},
        {"move to column 9 goes to the end", {moveTo(9)}, {{1}, {3}, {2}}, 2, 314},
        {"move first", {Command::moveFirst}, {{2}, {1}, {3}}, 0, 0},
        {"stack into left", {Command::stackIntoLeftColumn}, {{1, 2}, {3}}, 0, 0},
        {"stack then focus down and move up",
         {Command::stackIntoRightColumn, Command::focusDown, Command::moveUp}, {{1}, {2, 3}}, 1, 0},
        {"stack then pop out right", {Command::stackIntoLeftColumn, Command::popOutRight}, {{1}, {2}, {3}}, 1, 0},
        {"pop out of a one-window column", {Command::popOutLeft}, {{1}, {2}, {3}}, 1, 0},
    };
    // A window stacked into a column joins at the bottom: 2 goes under 3, focusDown then has
    // nowhere to go, and moveUp lifts it to {2, 3}. Popping out needs company: a window alone in
    // its column stays put.
    for (const auto& each : cases) {
        // Column 1 spans 314 to 620 and just fits a view starting at 0. Column 2 ends at 934, so
        // revealing it needs 934 - 620 = 314.
        PracticeStrip practice(3, 0.5, 1);
        for (const auto& command : each.commands) practice.perform(command);
        EXPECT_EQ(windowsByColumn(*practice.strip()), each.columns) << each.name;
        EXPECT_EQ(practice.strip()->focusedColumnIndex, each.focused) << each.name;
        EXPECT_EQ(practice.strip()->viewOffset, each.viewOffset) << each.name;
        EXPECT_EQ(practice.history().value(), each.commands) << each.name;
        EXPECT_EQ(practice.commandCount().value(), static_cast<std::int64_t>(each.commands.size())) << each.name;
    }
}

TEST(PracticeStripTests, WidthAndHeightCommandsUseTheFixedSteps) {
    PracticeStrip practice(3, 0.5, 0);
    // One step is 0.05: 0.5 goes to 0.55, and two steps back give 0.45, from where cycleWidth
    // moves up to 0.5.
    practice.perform(Command::widen);
    EXPECT_NEAR(practice.strip()->columns[0].width.value, 0.55, 1e-9);
    practice.perform(Command::narrow);
    practice.perform(Command::narrow);
    EXPECT_NEAR(practice.strip()->columns[0].width.value, 0.45, 1e-9);
    practice.perform(Command::cycleWidth);
    EXPECT_NEAR(practice.strip()->columns[0].width.value, 0.5, 1e-9);
    practice.perform(Command::toggleFullWidth);
    EXPECT_TRUE(practice.strip()->columns[0].isFullWidth);

    // Window 1 was alone in column 0, so that column vanishes and the stack becomes the new
    // columns[0]. The moved window is at index 1, and taller raises its share from 0.5 to 0.6.
    practice.perform(Command::stackIntoRightColumn);
    practice.perform(Command::taller);
    const auto& stacked = practice.strip()->columns[0];
    ASSERT_EQ(stacked.windows.size(), 2u);
    EXPECT_NEAR(stacked.heightShares[1], 0.6, 1e-9);
    practice.perform(Command::equalizeHeights);
    EXPECT_NEAR(practice.strip()->columns[0].heightShares[1], 0.5, 1e-9);
    practice.perform(Command::toggleTabbedColumn);
    EXPECT_EQ(practice.strip()->columns[0].presentation, ColumnPresentation::tabbed);
}

TEST(PracticeStripTests, FocusLeftOnTheFirstColumnChangesNothingButRevealsItAgain) {
    PracticeStrip practice(5, 0.5, 0);
    // Scrolls column 0 out of sight, so the return to 0 can only come from the reveal after
    // focusLeft.
    practice.scroll(1.0);
    ASSERT_EQ(practice.strip()->viewOffset, 640);
    practice.perform(Command::focusLeft);
    EXPECT_EQ(practice.strip()->focusedColumnIndex, 0);
    EXPECT_EQ(practice.strip()->viewOffset, 0);
    EXPECT_EQ(practice.history().value(), std::vector<Command>{Command::focusLeft});
    EXPECT_EQ(practice.commandCount().value(), 1);
}

TEST(PracticeStripTests, CenterColumnKeepsTheUnclampedCentredOffset) {
    PracticeStrip practice(5, 0.5, 0);
    practice.perform(Command::centerColumn);
    // The column's centre at 153, less half the viewport.
    EXPECT_EQ(practice.strip()->viewOffset, 153 - 310);
}

TEST(PracticeStripTests, CommandsWithNothingToPractiseLeaveTheStripAsItIsAndAreRecorded) {
    const std::vector<Command> commands{
        Command::moveToNextDisplay, Command::focusWorkspaceUp,   Command::focusWorkspaceDown,
        Command::moveToWorkspaceUp, Command::moveToWorkspaceDown, Command::toggleManagement,
        Command::toggleOverview,    Command::toggleFloating,     Command::switchFocusBetweenFloatingAndTiled,
    };
    PracticeStrip practice(5, 0.5, 0);
    // At offset 64 the first column is cut off at the left. A command that revealed the focus
    // would move the view to 0, so an unchanged strip shows that none did.
    practice.scroll(0.1);
    const Strip before = practice.strip().value();
    for (const auto& command : commands) practice.perform(command);
    EXPECT_EQ(practice.strip().value(), before);
    EXPECT_EQ(practice.history().value(), commands);
    EXPECT_EQ(practice.commandCount().value(), 9);
}

TEST(PracticeStripTests, ScrollingMovesTheViewByAShareOfTheAreaAndAddsTheDistance) {
    PracticeStrip practice(5, 0.5, 0);
    // A quarter of the 640-point area is 160. The view may go below 0 here, and the distance adds
    // the size of a move whatever its direction: 4 x 160 = 640 in the end.
    practice.scroll(-0.25);
    EXPECT_EQ(practice.strip()->viewOffset, -160);
    EXPECT_EQ(practice.scrolledDistance().value(), 160);
    practice.scroll(0.25);
    practice.scroll(-0.25);
    practice.scroll(0.25);
    EXPECT_EQ(practice.strip()->viewOffset, 0);
    EXPECT_EQ(practice.scrolledDistance().value(), 640);
    EXPECT_TRUE(practice.history()->empty());
    EXPECT_EQ(practice.commandCount().value(), 0);
}

TEST(PracticeStripTests, NonFiniteScrollsAreIgnored) {
    PracticeStrip practice(5, 0.5, 0);
    practice.scroll(0.25);
    // 1e308 is finite, but times 640 it overflows to infinity, so the check has to cover the
    // product and not just the argument.
    for (double fraction : {std::nan(""), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1e308}) {
        practice.scroll(fraction);
        EXPECT_EQ(practice.strip()->viewOffset, 160) << fraction;
        EXPECT_EQ(practice.scrolledDistance().value(), 160) << fraction;
    }
    // Still usable afterwards.
    practice.perform(Command::focusRight);
    EXPECT_EQ(practice.strip()->focusedColumnIndex, 1);
}

TEST(PracticeStripTests, SettlingAfterASwipeRestsOnAColumnEdgeAndRecordsNothing) {
    PracticeStrip practice(5, 0.5, 0);
    // The view now stands at 320, and the nearest resting place is 314, the start of column 1.
    practice.scroll(0.5);
    practice.settleAfterSwipe();
    // The view runs from 314 to 934 with its middle at 624. Columns 1 and 2 have their centres at
    // 467 and 781, both 157 away, and the tie goes to the left one.
    EXPECT_EQ(practice.strip()->viewOffset, 314);
    // Column 0 went out of view; the column nearest the middle takes the focus.
    EXPECT_EQ(practice.strip()->focusedColumnIndex, 1);
    EXPECT_TRUE(practice.history()->empty());
    EXPECT_EQ(practice.commandCount().value(), 0);
    // Settling moved the view by 6 more points, but that is not counted as scrolled.
    EXPECT_EQ(practice.scrolledDistance().value(), 320);
}

TEST(PracticeStripTests, PlacementsAreInTheAreaWithTheViewOffsetApplied) {
    PracticeStrip practice(5, 0.5, 0);
    const auto placements = practice.placements();
    ASSERT_EQ(placements.size(), 5u);
    for (std::size_t index = 0; index < placements.size(); ++index) {
        EXPECT_EQ(placements[index].window, WindowIdentifier(static_cast<std::uint32_t>(index + 1)));
        // Frames are in the area's own coordinates: the margin of 10, then 314 for each column
        // before it, so the third starts at 638.
        EXPECT_EQ(placements[index].frame, Rect(10 + 314.0 * index, 10, 306, 280)) << index;
    }
    practice.scroll(0.5);
    EXPECT_EQ(practice.placements()[0].frame.origin.x, 10 - 320);
}

TEST(PracticeStripTests, EveryChangeIsPublishedAlsoForARepeatedCommand) {
    PracticeStrip practice(5, 0.5, 0);
    std::vector<std::int64_t> counts;
    std::vector<double> distances;
    // A new subscriber gets the current value at once, hence the leading 0. The second focusLeft
    // leaves the strip and the focus the same; the rising count is what still tells observers
    // about it.
    auto countSubscription = practice.commandCount().publisher().sink([&](std::int64_t count) { counts.push_back(count); });
    auto distanceSubscription = practice.scrolledDistance().publisher().sink([&](double distance) { distances.push_back(distance); });
    practice.perform(Command::focusLeft);
    practice.perform(Command::focusLeft);
    practice.scroll(0.25);
    EXPECT_EQ(counts, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(distances, (std::vector<double>{0, 160}));
}

// The keys match the window numbers of a strip, which begin at 1.
TEST(PracticeWindowTests, SixNamedWindows) {
    const auto& windows = PracticeWindow::all();
    ASSERT_EQ(windows.size(), 6u);
    EXPECT_EQ(windows.at(1), (PracticeWindow{"Browser", "globe"}));
    EXPECT_EQ(windows.at(2), (PracticeWindow{"Editor", "chevron.left.forwardslash.chevron.right"}));
    EXPECT_EQ(windows.at(6), (PracticeWindow{"Mail", "envelope"}));
    EXPECT_FALSE(windows.contains(7));
}

}  // namespace
}  // namespace ovra
