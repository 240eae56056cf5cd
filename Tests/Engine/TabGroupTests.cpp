#include <gtest/gtest.h>

#include "Ovra/Engine/WindowChanges.hpp"
#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

class TabGroupTests : public EngineFixture {
protected:
    TabGroupTests() {
        browser = application("com.example.Browser")
                      .window("Page", Rect(100, 100, 600, 500), page)
                      .window("Other", Rect(300, 100, 600, 500), other)
                      .activate()
                      .focus(page);
    }

    // Started, with a moment for the first on-screen list to age.
    void startAndSettle() {
        start();
        advance(0.2);
        ASSERT_EQ(activeColumns(), (Columns{{page}, {other}}));
    }
    // Started with another application in front, so that no focus change admits a tab early.
    void startWithTheBrowserBehind() {
        const auto music = launch("com.example.Music");
        startAndSettle();
        desktop.activateApplication(music);
        settle();
    }
    std::vector<ColumnWidth> widths() {
        std::vector<ColumnWidth> result;
        for (const auto& column : session().strips.find(activeStrip())->columns) result.push_back(column.width);
        return result;
    }

    std::int32_t browser = 0;
    std::uint32_t page = 0;
    std::uint32_t other = 0;
};

TEST_F(TabGroupTests, TabsShareOneSlotAndSwitchingBackKeepsTheGroup) {
    startAndSettle();
    session().strips.edit(activeStrip(), [](Strip& strip) {
        strip.setWidth(ColumnWidth::fixed(700), 0);
        return true;
    });
    ASSERT_EQ(session().focus.focusedWindow, identifier(page));
    const auto before = widths();

    const auto second = desktop.addTab(page, window("Second", Rect()));
    advance(0.1);
    EXPECT_EQ(activeColumns(), (Columns{{second}, {other}}));
    EXPECT_EQ(widths(), before);
    EXPECT_TRUE(managed(page)->isBackgroundTab);
    ASSERT_TRUE(managed(page)->tabGroup);
    const auto group = *managed(page)->tabGroup;
    EXPECT_EQ(managed(second)->tabGroup, group);
    EXPECT_EQ(session().focus.focusedWindow, identifier(second));

    desktop.selectTab(page);
    advance(0.1);
    EXPECT_EQ(activeColumns(), (Columns{{page}, {other}}));
    EXPECT_EQ(widths(), before);
    EXPECT_FALSE(managed(page)->isBackgroundTab);
    EXPECT_TRUE(managed(second)->isBackgroundTab);
    EXPECT_EQ(managed(page)->tabGroup, group);
    EXPECT_EQ(managed(second)->tabGroup, group);
    EXPECT_EQ(session().focus.focusedWindow, identifier(page));
}

TEST_F(TabGroupTests, ANewTabWaitsForItsSiblingToLeaveTheScreen) {
    struct Case {
        double lag;
        bool takesSlot;
    };
    // The sibling leaves within the re-checks, or never: six re-checks 0.05 s apart, then a
    // column of its own.
    for (const Case entry : {Case{0.12, true}, Case{100, false}}) {
        SCOPED_TRACE(entry.lag);
        EngineScene scene;
        std::uint32_t page = 0;
        const std::int32_t browser =
            scene.application("com.example.Browser").window("Page", Rect(100, 100, 600, 500), page).activate();
        scene.start();
        scene.advance(0.2);
        scene.desktop.setTabSwitchLag(browser, entry.lag);
        const auto second = scene.desktop.addTab(page, window("Second", Rect()));
        scene.settle();
        ASSERT_TRUE(scene.managed(second));
        EXPECT_FALSE(scene.engine().isTiled(*scene.managed(second)));
        EXPECT_EQ(scene.managed(second)->tabSiblingChecks, 1);
        scene.advance(0.27);
        if (entry.takesSlot) {
            EXPECT_EQ(scene.activeColumns(), (Columns{{second}}));
            EXPECT_TRUE(scene.managed(page)->isBackgroundTab);
        } else {
            EXPECT_EQ(scene.activeColumns(), (Columns{{page}}));
            EXPECT_EQ(scene.managed(second)->tabSiblingChecks, 6);
            scene.advance(0.05);
            EXPECT_EQ(scene.activeColumns(), (Columns{{page}, {second}}));
        }
        EXPECT_EQ(scene.managed(second)->tabSiblingChecks, 0);
    }
}

TEST_F(TabGroupTests, AWindowWithoutTabsIsInsertedAtOnce) {
    startAndSettle();
    const auto third = open(browser, "Third", Rect(500, 100, 600, 500));
    advance(0.05);
    EXPECT_EQ(activeColumns(), (Columns{{page}, {third}, {other}}));
    EXPECT_EQ(managed(third)->tabSiblingChecks, 0);
}

TEST_F(TabGroupTests, ClosingTheShownTabHandsTheSlotToItsSibling) {
    startAndSettle();
    const auto second = desktop.addTab(page, window("Second", Rect()));
    advance(0.1);
    ASSERT_EQ(activeColumns(), (Columns{{second}, {other}}));
    desktop.closeWindow(second);
    settle();
    EXPECT_EQ(activeColumns(), (Columns{{page}, {other}}));
    EXPECT_TRUE(engine().stripMembership().vacancies().empty());
    EXPECT_FALSE(managed(page)->isBackgroundTab);
}

TEST_F(TabGroupTests, ANewTabStillFindsItsSiblingAfterAnotherWindowOfTheApplicationClosed) {
    startAndSettle();
    desktop.closeWindow(other);
    advance(1);
    ASSERT_EQ(activeColumns(), (Columns{{page}}));
    const auto second = desktop.addTab(page, window("Second", Rect()));
    advance(0.1);
    EXPECT_EQ(activeColumns(), (Columns{{second}}));
    EXPECT_TRUE(managed(page)->isBackgroundTab);
    EXPECT_EQ(managed(second)->tabGroup, managed(page)->tabGroup);
}

TEST_F(TabGroupTests, AMovedWindowOfAnApplicationInTheBackgroundChangesNothing) {
    const auto editor = launch("com.example.Editor");
    const auto panel = open(editor, window("Panel", Rect(800, 300, 300, 300), "AXDialog"));
    startAndSettle();
    ASSERT_EQ(session().focus.focusedWindow, identifier(page));
    desktop.setWindowFrame(panel, Rect(820, 300, 300, 300));
    settle();
    EXPECT_EQ(session().focus.focusedWindow, identifier(page));
    EXPECT_EQ(activeColumns(), (Columns{{page}, {other}}));
}

TEST_F(TabGroupTests, AReplacementForASlotWhoseStripHasGoneIsPlacedAsUsual) {
    startAndSettle();
    auto closing = managed(other);
    if (!closing->appliedFrame) closing->appliedFrame = desktop.window(other)->frame;
    const Rect slot(closing->appliedFrame->origin, closing->measuredSize.value_or(closing->appliedFrame->size));
    desktop.closeWindow(other);
    settle();
    ASSERT_EQ(engine().stripMembership().vacancies().size(), 1u);
    // The closed window's strip goes away before a replacement shows up.
    engine().stripMembership().removeFromStrip(*closing);
    const auto replacement = open(browser, "Replacement", slot);
    advance(0.05);
    ASSERT_TRUE(managed(replacement));
    EXPECT_TRUE(engine().isTiled(*managed(replacement)));
    EXPECT_TRUE(engine().stripMembership().vacancies().empty());
}

// Found by the random runs: a window that gets a second tab before it is admitted is off screen
// by then, at the frame of the shown tab. It must not take the shown tab's number, which would
// leave the shown tab without one and out of every strip for good.
TEST_F(TabGroupTests, ATabShownBeforeItsSiblingWasAdmittedKeepsItsOwnNumberAndItsColumn) {
    const auto music = launch("com.example.Music");
    startAndSettle();
    const auto player = open(music, "Player", Rect(41, 71, 600, 500));
    const auto second = desktop.addTab(player, window("Second", Rect()));
    advance(9);
    EXPECT_EQ(managed(second)->windowNumber, second);
    EXPECT_NE(managed(player)->windowNumber, second);
    EXPECT_TRUE(engine().isTiled(*managed(second)));
    EXPECT_FALSE(engine().isTiled(*managed(player)));
}

// Found by the random runs: a tab that gets a tab of its own before either is admitted leaves
// two windows of one title at one frame, of which only the newest is on screen. The hidden one
// must not take the shown one's number, which would leave the shown one out of every strip.
TEST_F(TabGroupTests, AHiddenTabOfTheShownTabsTitleLeavesItItsNumberAndTheSlot) {
    startWithTheBrowserBehind();
    const auto first = desktop.addTab(page, window("New Tab", Rect()));
    const auto second = desktop.addTab(first, window("New Tab", Rect()));
    advance(9);
    ASSERT_TRUE(managed(first) && managed(second));
    EXPECT_EQ(managed(second)->windowNumber, second);
    EXPECT_NE(managed(first)->windowNumber, second);
    EXPECT_EQ(activeColumns(), (Columns{{second}, {other}}));
    EXPECT_TRUE(managed(page)->isBackgroundTab);
    EXPECT_FALSE(engine().isTiled(*managed(first)));

    desktop.selectTab(first);
    advance(9);
    EXPECT_EQ(managed(first)->windowNumber, first);
    EXPECT_EQ(activeColumns(), (Columns{{first}, {other}}));
}

// Found by the random runs: a tiled tab closed while the sibling it shows again floats (by a
// rule). The sibling stays floating and out of the strip.
TEST_F(TabGroupTests, ClosingATiledTabLeavesAFloatingSiblingFloating) {
    startAndSettle();
    const auto second = desktop.addTab(page, window("Second", Rect()));
    advance(0.1);
    ASSERT_EQ(activeColumns(), (Columns{{second}, {other}}));
    changePreferences([](Preferences& preferences) {
        ApplicationRule rule;
        rule.bundleIdentifier = "com.example.Browser";
        rule.behavior = ApplicationRule::Behavior::floating;
        preferences.applicationRules.push_back(rule);
    });
    WindowChanges tiles;
    tiles.floating = false;
    engine().updateWindow(*identifier(second), tiles);
    advance(0.1);
    ASSERT_TRUE(engine().isTiled(*managed(second)));

    desktop.closeWindow(second);
    advance(1);
    EXPECT_TRUE(engine().isFloating(*managed(page)));
    EXPECT_FALSE(engine().isTiled(*managed(page)));
}

// Found by the random runs: two tabs of one title, while the application's focused window is
// another of its windows. The hidden one must not take the shown one's number.
TEST_F(TabGroupTests, TwoTabsOfOneTitleKeepTheirNumbersWhileAnotherWindowHasTheFocus) {
    startWithTheBrowserBehind();
    const auto first = desktop.addTab(page, window("Tab", Rect()));
    const auto second = desktop.addTab(page, window("Tab", Rect()));
    desktop.focusWindow(other);
    advance(9);
    ASSERT_TRUE(managed(first) && managed(second));
    EXPECT_EQ(managed(second)->windowNumber, second);
    EXPECT_NE(managed(first)->windowNumber, second);
    EXPECT_EQ(activeColumns(), (Columns{{second}, {other}}));
}

// Two tabs of one title that appeared while the application's focus was elsewhere, before the
// start: nothing tells them apart then. Focusing the shown one gives it its number and the slot.
TEST_F(TabGroupTests, FocusingTheShownOfTwoTabsOfOneTitleGivesItTheNumberTheOtherTook) {
    const auto first = desktop.addTab(page, window("Tab", Rect()));
    const auto shown = desktop.addTab(page, window("Tab", Rect()));
    desktop.focusWindow(other);
    start();
    advance(1);
    ASSERT_TRUE(managed(first) && managed(shown));
    // Whichever it chose, one of the two holds the slot.
    ASSERT_EQ(session().strips.find(activeStrip())->columns.size(), 2u);

    desktop.focusWindow(shown);
    advance(1);
    EXPECT_EQ(managed(shown)->windowNumber, shown);
    EXPECT_NE(managed(first)->windowNumber, shown);
    EXPECT_EQ(activeColumns(), (Columns{{other}, {shown}}));
    EXPECT_EQ(session().focus.focusedWindow, identifier(shown));
    EXPECT_FALSE(engine().isTiled(*managed(first)));

    desktop.selectTab(first);
    advance(9);
    EXPECT_EQ(managed(first)->windowNumber, first);
    EXPECT_EQ(activeColumns(), (Columns{{other}, {first}}));
}

// The same with the application behind another: a tab selected there is still its focused
// window, so the shown one of the two, and it gets its number and the slot.
TEST_F(TabGroupTests, SelectingTheShownOfTwoTabsOfOneTitleBehindAnotherApplicationGivesItItsNumber) {
    const auto music = launch("com.example.Music");
    const auto first = desktop.addTab(page, window("Tab", Rect()));
    const auto second = desktop.addTab(page, window("Tab", Rect()));
    desktop.focusWindow(other);
    start();
    desktop.activateApplication(music);
    advance(1);

    for (const auto shown : {first, second}) {
        desktop.selectTab(shown);
        advance(1);
        EXPECT_EQ(managed(shown)->windowNumber, shown);
        EXPECT_EQ(activeColumns(), (Columns{{other}, {shown}}));
    }
}

// Found by the random runs: the focused window is a tab of another group that stands at the same
// frame. It is not the tab shown in the new one's place, which keeps its number from the start
// (and not only once the layout has moved the other away).
TEST_F(TabGroupTests, AFocusedTabOfAnotherGroupAtTheSameFrameLeavesATabItsNumber) {
    desktop.setWindowFrame(other, Rect(100, 100, 600, 500));
    const auto pageTab = desktop.addTab(page, window("Page tab", Rect()));
    const auto tab = desktop.addTab(other, window("Tab", Rect()));
    desktop.focusWindow(pageTab);
    start();
    ASSERT_TRUE(managed(pageTab) && managed(tab));
    EXPECT_EQ(managed(pageTab)->windowNumber, pageTab);
    EXPECT_EQ(managed(tab)->windowNumber, tab);
}

// Found by the random runs: two tabs of one title, of two groups, at one frame at the start
// took each other's numbers; then the other group switched tabs while the two still stood at one
// frame. Nothing tells them apart then, but a click on the one shown does: it gets its own
// number and a slot, and the hidden one takes the number off screen.
TEST_F(TabGroupTests, ClickingTheShownOfTwoCrossedTabsAtOneFrameGivesEachItsOwnNumber) {
    desktop.setWindowFrame(other, Rect(100, 100, 600, 500));
    const auto pageTab = desktop.addTab(page, window("Tab", Rect()));
    const auto otherTab = desktop.addTab(other, window("Tab", Rect()));
    // The layout cannot set them apart.
    desktop.setMovesBack(pageTab, true);
    desktop.setMovesBack(otherTab, true);
    // With the focus on another window, nothing tells the two apart at the start.
    desktop.focusWindow(open(browser, "Third", Rect(800, 300, 400, 300)));
    start();
    desktop.selectTab(other);
    advance(9);

    desktop.focusWindow(pageTab);
    advance(9);
    ASSERT_TRUE(managed(pageTab) && managed(otherTab) && managed(other));
    EXPECT_EQ(managed(pageTab)->windowNumber, pageTab);
    EXPECT_EQ(managed(otherTab)->windowNumber, otherTab);
    EXPECT_TRUE(engine().isTiled(*managed(pageTab)));
    EXPECT_TRUE(engine().isTiled(*managed(other)));
    EXPECT_FALSE(engine().isTiled(*managed(otherTab)));
}

// Found by the random runs: a hidden tab stood where a shown tab of its title (of another group)
// stands at the start, and took its number, leaving the shown one none. Once the layout has moved
// the hidden one away, the reconciliation gives the shown one the number and the slot.
TEST_F(TabGroupTests, AHiddenTabThatTookTheNumberOfAShownTabAtItsFrameGivesItBackOnceMovedAway) {
    desktop.setWindowFrame(other, Rect(100, 100, 600, 500));
    const auto pageTab = desktop.addTab(page, window("Tab", Rect()));
    desktop.selectTab(page);
    const auto otherTab = desktop.addTab(other, window("Tab", Rect()));
    desktop.focusWindow(open(browser, "Third", Rect(800, 300, 400, 300)));
    start();
    advance(9);
    ASSERT_TRUE(managed(pageTab) && managed(otherTab));
    EXPECT_EQ(managed(otherTab)->windowNumber, otherTab);
    EXPECT_TRUE(engine().isTiled(*managed(otherTab)));
    EXPECT_FALSE(engine().isTiled(*managed(pageTab)));
    EXPECT_TRUE(engine().isTiled(*managed(page)));
}

}  // namespace
}  // namespace ovra::test
