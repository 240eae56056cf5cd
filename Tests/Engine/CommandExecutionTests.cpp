/*
 * Drives the engine through perform() on a small strip of test windows and checks what each
 * command leaves behind: column order, focus, window frames, application requests and overlay
 * presentations. A test opens windows with startWithWindows, then arrange() sets a known strip,
 * lets it rest and clears the recorded requests and overlays, so later checks see only the
 * command's own effects. Strip state can be read straight after perform(), while frames need
 * advance() to finish the animation and requests need settle() to reach the application.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/EngineOperationsFixture.hpp"

namespace ovra::test {
namespace {

class CommandExecutionTests : public EngineOperationsFixture {};

// Three half-width columns A, B, C with B focused and the strip at offset 0: A at x 8, B at
// 724, C parked at the right edge.
TEST_F(CommandExecutionTests, StripCommandsChangeTheCurrentStripAndItsFrames) {
    // One command with the strip it starts from and the strip, focus and resting frame it must
    // produce. Window B is focused at the start of each case.
    struct Case {
        const char* name;
        Command command;
        Columns before;
        Columns after;
        int focused;  // index into {A, B, C}
        Rect focusedFrame;
    };
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    const Columns row{{a}, {b}, {c}};
    // Two stacked windows share 796 points less one gap of 8, so equal shares give (796 - 8) / 2 =
    // 394 each, and B starts at 32 + 394 + 8 = 434. With a share of 0.6 B gets 473 after rounding
    // and starts at 355; with 0.4 it gets 315 and starts at 513.
    const Columns stacked{{a, b}, {c}};
    // The widths follow proportion × (1424 + 8) - 8, rounded: 0.5 gives 708, 2/3 gives 947, 0.55
    // gives 780 and 0.45 gives 636. A column that grows past the right edge of the working area
    // scrolls until it ends at 1432, so the widened B stands at 1432 - 780 = 652, while the
    // narrowed one still fits and stays at 724.
    const Case cases[] = {
        {"focus left", Command::focusLeft, row, row, 0, {8, 32, 708, 796}},
        {"focus right scrolls C into view", Command::focusRight, row, row, 2, {724, 32, 708, 796}},
        {"focus first", Command::focusFirst, row, row, 0, {8, 32, 708, 796}},
        {"focus last", Command::focusLast, row, row, 2, {724, 32, 708, 796}},
        {"focus column 3", Command::focusColumn(*ColumnNumber::make(3)), row, row, 2, {724, 32, 708, 796}},
        {"move left", Command::moveLeft, row, {{b}, {a}, {c}}, 1, {8, 32, 708, 796}},
        {"move right", Command::moveRight, row, {{a}, {c}, {b}}, 1, {724, 32, 708, 796}},
        {"move first", Command::moveFirst, row, {{b}, {a}, {c}}, 1, {8, 32, 708, 796}},
        {"move last", Command::moveLast, row, {{a}, {c}, {b}}, 1, {724, 32, 708, 796}},
        {"move to column 3", Command::moveToColumn(*ColumnNumber::make(3)), row, {{a}, {c}, {b}}, 1,
         {724, 32, 708, 796}},
        {"cycle width to the next preset, 2/3", Command::cycleWidth, row, row, 1, {485, 32, 947, 796}},
        {"full width", Command::toggleFullWidth, row, row, 1, {8, 32, 1424, 796}},
        {"centre keeps its centred offset", Command::centerColumn, row, row, 1, {366, 32, 708, 796}},
        {"widen by 0.05", Command::widen, row, row, 1, {652, 32, 780, 796}},
        {"narrow by 0.05", Command::narrow, row, row, 1, {724, 32, 636, 796}},
        {"equalize widths in view", Command::equalizeWidths, row, row, 1, {724, 32, 708, 796}},
        {"stack into the left column", Command::stackIntoLeftColumn, row, {{a, b}, {c}}, 1, {8, 434, 708, 394}},
        {"stack into the right column", Command::stackIntoRightColumn, row, {{a}, {c, b}}, 1,
         {724, 434, 708, 394}},
        {"focus up", Command::focusUp, stacked, stacked, 0, {8, 32, 708, 394}},
        {"move up", Command::moveUp, stacked, {{b, a}, {c}}, 1, {8, 32, 708, 394}},
        {"pop out right", Command::popOutRight, stacked, {{a}, {b}, {c}}, 1, {724, 32, 708, 796}},
        {"pop out left", Command::popOutLeft, stacked, {{b}, {a}, {c}}, 1, {8, 32, 708, 796}},
        {"taller", Command::taller, stacked, stacked, 1, {8, 355, 708, 473}},
        {"shorter", Command::shorter, stacked, stacked, 1, {8, 513, 708, 315}},
    };
    // Looked up by Case::focused. It has to be built before the loop, whose variable c hides the
    // window number c.
    const std::uint32_t windows[] = {a, b, c};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the strip for each case, so no case depends on the result of the one before it.
        arrange(c.before, b);
        engine().perform(c.command);
        advance(2);
        EXPECT_EQ(activeColumns(), c.after);
        EXPECT_EQ(focusedWindowOfStrip(), windows[c.focused]);
        EXPECT_EQ(frameOf(windows[c.focused]), c.focusedFrame);
        // Stops here when nothing was presented, because front() on an empty list is undefined.
        ASSERT_GE(overlays().presented().size(), 1u);
        EXPECT_TRUE(overlays().presented().front().revealsMinimap);
    }
}

// Height shares are read as fractions of the column: two equal windows hold 0.5 each, taller moves
// the focused one to 0.6, and equalizing brings it back to 0.5.
TEST_F(CommandExecutionTests, HeightAndTabCommandsChangeTheFocusedColumn) {
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    arrange({{a, b}, {c}}, b);

    engine().perform(Command::taller);
    EXPECT_NEAR(strip().columns[0].heightShares[1], 0.6, 1e-9);
    engine().perform(Command::equalizeHeights);
    EXPECT_NEAR(strip().columns[0].heightShares[1], 0.5, 1e-9);

    engine().perform(Command::toggleTabbedColumn);
    advance(2);
    EXPECT_EQ(strip().columns[0].presentation, ColumnPresentation::tabbed);
    // The visible tab sits below the tab bar, over the whole column.
    EXPECT_EQ(frameOf(b), Rect(8, 66, 708, 762));
}

TEST_F(CommandExecutionTests, CycleWidthUsesThePresetsInAscendingOrder) {
    // Deliberately unsorted, so that stepping through the list as written would give a different
    // result from stepping by size.
    changePreferences([](Preferences& preferences) { preferences.widthPresets = {0.75, 0.333, 0.5}; });
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    // 0.4 lies between two presets. The next larger one is 0.5, then 0.75, and after the largest
    // the cycle wraps round to 0.333.
    session().strips.edit(activeStrip(), [](Strip& strip) {
        strip.setWidth(ColumnWidth::proportion(0.4), 0);
        return true;
    });
    std::vector<double> proportions;
    for (int step = 0; step < 3; ++step) {
        engine().perform(Command::cycleWidth);
        proportions.push_back(strip().columns[0].width.value);
    }
    EXPECT_EQ(proportions, (std::vector<double>{0.5, 0.75, 0.333}));
}

// Full width is a passing state and leaves no remembered width. The second toggle returns the
// column to 0.5, so widening by 0.05 stores 0.55.
TEST_F(CommandExecutionTests, WidthCommandsRememberTheApplicationsWidth) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    engine().perform(Command::toggleFullWidth);
    EXPECT_FALSE(store->applicationWidths().width(std::string("com.example.Editor")));
    engine().perform(Command::toggleFullWidth);
    engine().perform(Command::widen);
    const auto remembered = store->applicationWidths().width(std::string("com.example.Editor"));
    ASSERT_TRUE(remembered);
    EXPECT_NEAR(remembered->value, 0.55, 1e-9);
}

// Numbered focus past the last column changes nothing in the strip, yet every later step runs.
TEST_F(CommandExecutionTests, StepsAfterTheOperationRunEvenWhenTheStripDidNotChange) {
    const auto numbers = startWithWindows(2);
    const std::uint32_t a = numbers[0], b = numbers[1];
    // Both columns fit the working area exactly (708 + 8 + 708 = 1424), so an offset of 500 is out
    // of place and revealing the focused column must bring it back to 0.
    arrange({{a}, {b}}, b, 500);
    session().focus.focusedWindow.reset();  // so that activation must ask for it
    const auto passesBefore = overlays().presentationCount();

    engine().perform(Command::focusColumn(*ColumnNumber::make(3)));
    settle();
    EXPECT_EQ(activeColumns(), (Columns{{a}, {b}}));
    EXPECT_EQ(strip().focusedColumnIndex, 1);
    EXPECT_DOUBLE_EQ(strip().viewOffset, 0);  // revealed and stored
    EXPECT_EQ(activatedWindows(), std::vector<std::uint32_t>{b});
    EXPECT_GT(overlays().presentationCount(), passesBefore);
    EXPECT_TRUE(overlays().presented().back().revealsMinimap);
    EXPECT_TRUE(engine().animator().isTicking());  // the layout pass animates back to 0
}

TEST_F(CommandExecutionTests, ActivatingTheFocusedWindowRaisesOnlyAVisibleTab) {
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    arrange({{a, b}, {c}}, b);
    // Counts the actions sent to b since arrange() cleared the requests. The count is cumulative,
    // so the final 1 also covers the earlier focusDown.
    auto raises = [&] {
        int count = 0;
        for (const auto& request : desktop.requests()) {
            if (request.kind == sim::RequestKind::action && request.windowNumber == b) ++count;
        }
        return count;
    };

    engine().perform(Command::focusDown);  // b is focused already: stacked, nothing is sent
    settle();
    EXPECT_EQ(raises(), 0);
    EXPECT_TRUE(activatedWindows().empty());

    // A tab can be hidden behind its neighbours, so b is raised once here. It is not activated
    // again, since it already has the focus.
    engine().perform(Command::toggleTabbedColumn);
    settle();
    EXPECT_EQ(raises(), 1);
    EXPECT_TRUE(activatedWindows().empty());
}

TEST_F(CommandExecutionTests, CommandsWaitForManagementExceptTheToggle) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[1]);
    engine().perform(Command::moveLeft);  // windows in motion when management stops
    ASSERT_TRUE(engine().animator().isTicking());
    engine().perform(Command::toggleManagement);
    EXPECT_FALSE(engine().isRunning);
    EXPECT_EQ(overlays().hideAllCount(), 1u);
    EXPECT_FALSE(engine().animator().isTicking());
    EXPECT_TRUE(engine().animator().springs().empty());
    // Lets requests still under way arrive before the list is cleared; otherwise they could be
    // mistaken for an effect of the next command.
    settle();
    desktop.clearRequests();

    engine().perform(Command::focusLeft);
    settle();
    EXPECT_TRUE(desktop.requests().empty());

    engine().perform(Command::toggleManagement);
    EXPECT_TRUE(engine().isRunning);
}

TEST_F(CommandExecutionTests, FocusOutsideTheShownStripsLeavesTheCommandToTheStripUnderThePointer) {
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    // Leaves c out of the shown strip, so that it can be placed in the hidden one below.
    arrange({{a}, {b}}, b);
    // c is focused but stands in a hidden workspace of the Space.
    StripKey hidden = activeStrip();
    hidden.workspace = 1;
    session().strips.insert(*identifier(c), hidden, InsertionPosition::end(), ColumnWidth::proportion(0.5), Focusing::takesFocus);
    session().focus.focusedWindow = identifier(c);
    desktop.movePointer({700, 400});

    engine().perform(Command::focusLeft);
    EXPECT_EQ(focusedWindowOfStrip(), a);
    // The hidden strip still has c focused, which shows that the command acted on the shown strip
    // alone.
    EXPECT_EQ(windowNumberOf(*session().strips.find(hidden)->focusedWindow()), c);
}

TEST_F(CommandExecutionTests, NothingHappensWithoutAStripToActOn) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[1]);
    // With no focused window and the only display disabled, neither the focus nor the pointer
    // leads to a strip.
    session().focus.focusedWindow.reset();
    const auto uuid = activeStrip().displayUUID;
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {uuid}; });
    settle();
    // Disabling the display may itself cause requests and presentations, so both records are
    // emptied before the command runs.
    desktop.clearRequests();
    overlays().clear();

    engine().perform(Command::focusLeft);
    settle();
    EXPECT_TRUE(activatedWindows().empty());
    EXPECT_EQ(overlays().presentationCount(), 0u);
}

}  // namespace
}  // namespace ovra::test
