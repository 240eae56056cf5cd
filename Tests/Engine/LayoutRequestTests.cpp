/*
 * Checks how the engine answers a request for a new window arrangement: it either refuses with one
 * text and leaves the strips as they were, or applies the request and returns the keys of the
 * strips it counts as changed. A request is an aggregate of strips, windows to float and a window
 * to focus, in that order. Refusals are read through refusalOf, where an empty string means
 * acceptance. Successes go through applyLayout, after which the tests compare columns, floating
 * overrides and focus. SetUp builds the shared starting point, and some tests then set window
 * state directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Engine/ClientSurfaceFixture.hpp"

namespace ovra::test {
namespace {

// A second display to the right ("Side"), three tiled editor windows a, b, c on the built-in
// display, a floating dialog, a minimised window and, on a second Space of the built-in display,
// a strip holding `away`.
class LayoutRequestTests : public ClientSurfaceFixture {
protected:
    // Window numbers as the desktop uses them; id() turns one into the WindowIdentifier a request
    // needs. They stay 0 until SetUp fills them.
    std::uint32_t a = 0, b = 0, c = 0, dialog = 0, minimized = 0, away = 0;
    // `main` is the shown strip, at workspace 0. `other` shares its display and workspace and
    // differs only in a Space number that is 100 higher.
    StripKey main, other;

    void SetUp() override {
        // With two managed displays, a strip that names no display is ambiguous, which the first
        // refusal below relies on. Tests that need a single managed display disable this one.
        desktop.addDisplay({"Side", Rect(1440, 0, 1440, 900), std::nullopt});
        const auto numbers = startWithWindows(4);
        a = numbers[0], b = numbers[1], c = numbers[2], away = numbers[3];
        dialog = open(editor, window("Save", Rect(500, 300, 400, 200), "AXDialog"));
        minimized = open(editor, "Parked", Rect(300, 100, 600, 500));
        advance(1);
        desktop.setMinimized(minimized, true);
        advance(1);
        main = activeStrip();
        other = {main.displayUUID, main.space + 100, 0};
        // `away` is left out here so that it stands only in `other`, which is filled next.
        arrange({{a}, {b}, {c}}, a);
        // `away` stands in a strip of a Space that is not shown.
        Strip elsewhere;
        elsewhere.insert(id(away), InsertionPosition::end(), ColumnWidth::proportion(0.5), Focusing::takesFocus);
        session().strips.setStrip(other, std::move(elsewhere));
        // Setting up has already sent frames. Clearing them lets receivedFrames show the effect of
        // the test's own request alone.
        desktop.clearRequests();
    }
};

// The cases run one after another on the same engine, so each depends on the refusals before it
// having left the strips alone. Marks that a case sets on a managed window are taken back at the
// end of its round.
TEST_F(LayoutRequestTests, RefusalsNameTheFirstProblemInCheckOrderAndChangeNothing) {
    // Three faults in the shares lead to the same text: one share for two windows, a share of 0,
    // and 1e308 twice. In the last, both shares are greater than 0, but their sum of 2e308 exceeds
    // the range of a double and becomes infinite, so they could not be normalised.
    auto shares = [](std::vector<double> values, ColumnArrangement arrangement) {
        arrangement.heightShares = std::move(values);
        return arrangement;
    };
    // The widths tried lie just outside the limits: 0.09 and 1.01 around 0.1 to 1, and 119 and
    // 1425 around 120 to 1424 points. The upper limit is the display's 1440 points less a gap of 8
    // on either side.
    auto width = [](ColumnWidth value, ColumnArrangement arrangement) {
        arrangement.width = value;
        return arrangement;
    };
    // Requests are functions because some of them change a window or the desktop while they are
    // built. Such a change must happen when its case runs, not when the table is made, or it would
    // leak into the cases before it.
    struct Case {
        const char* name;
        std::function<LayoutRequest()> request;
        std::function<std::string()> text;
    };
    const std::string builtIn = "Built-in Display";
    const Case cases[] = {
        {"no display named with two managed",
         [&] { return LayoutRequest{{stripOn(std::nullopt, {column({a})})}, {}, {}}; },
         [] { return std::string("Name the display of each strip. This Mac has more than one display."); }},
        {"unknown display",
         [&] { return LayoutRequest{{stripOn("NOPE", {column({a})})}, {}, {}}; },
         [] { return std::string("There is no managed display with the ID NOPE."); }},
        {"two workspaces past the last",
         [&] {
             auto strip = stripOn(main.displayUUID, {column({a})});
             // Workspaces count from 0 in a request and from 1 in the text, so 2 is reported as 3.
             // Only workspace 0 exists here; 1 would be created, and 2 would leave a hole.
             strip.workspace = 2;
             return LayoutRequest{{strip}, {}, {}};
         },
         [&] { return "The active Space of the display " + builtIn + " has no workspace 3."; }},
        {"a negative workspace",
         [&] {
             auto strip = stripOn(main.displayUUID, {column({a})});
             // The same shift by one turns -1 into 0 in the text.
             strip.workspace = -1;
             return LayoutRequest{{strip}, {}, {}};
         },
         [&] { return "The active Space of the display " + builtIn + " has no workspace 0."; }},
        {"the largest workspace",
         [&] {
             auto strip = stripOn(main.displayUUID, {column({a})});
             // The number in the text is one more than a signed 64-bit integer can hold, so adding
             // 1 in that type would overflow.
             strip.workspace = INT64_MAX;
             return LayoutRequest{{strip}, {}, {}};
         },
         [&] { return "The active Space of the display " + builtIn + " has no workspace 9223372036854775808."; }},
        {"another Space without that strip",
         [&] {
             auto strip = stripOn(main.displayUUID, {column({a})});
             strip.space = 999;
             return LayoutRequest{{strip}, {}, {}};
         },
         [&] { return "The display " + builtIn + " has no strip on the Space 999."; }},
        {"one key twice",
         [&] {
             // The first strip leaves Space and workspace open and the second spells out the
             // active ones. Both resolve to the key `main`, so duplicates have to be sought among
             // resolved keys, not among the fields as given.
             auto named = stripOn(main.displayUUID, {column({a})});
             named.space = main.space;
             named.workspace = 0;
             return LayoutRequest{{stripOn(main.displayUUID, {column({b})}), named}, {}, {}};
         },
         [] { return std::string("A strip appears more than once."); }},
        {"unknown windows, with repeats, in list order",
         [&] {
             // Columns are read first, then the windows to float, then the focus: 900 and 12, 900
             // again, 77. The known window `a` is left out. As 900 is also repeated, the case
             // shows that unknown windows are reported before repeated ones.
             ColumnArrangement unknown;
             unknown.windows = {WindowIdentifier(900), WindowIdentifier(12)};
             return LayoutRequest{{stripOn(main.displayUUID, {unknown, column({a})})},
                                  std::vector<WindowIdentifier>{WindowIdentifier(900)}, WindowIdentifier(77)};
         },
         [] { return std::string("There is no window with the ID 900, 12, 900, 77. Call get_layout for the current IDs."); }},
        {"repeated windows in the order of their first repetition",
         [&] {
             // Reading on from the columns to the floating list, `b` is met a second time before
             // `a` is, so `b` comes first in the text although `a` appeared first.
             return LayoutRequest{{stripOn(main.displayUUID, {column({a, b}), column({b})})},
                                  std::vector<WindowIdentifier>{id(a)}, {}};
         },
         [&] { return "The window " + idText(b) + ", " + idText(a) + " appears more than once."; }},
        {"an empty column",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {column({a}), column({})})}, {}, {}}; },
         [] { return std::string("A column has no windows."); }},
        {"fewer shares than windows",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {shares({1}, column({a, b}))})}, {}, {}}; },
         [] { return std::string("Each height share must be greater than 0."); }},
        {"a share of 0",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {shares({0.5, 0}, column({a, b}))})}, {}, {}}; },
         [] { return std::string("Each height share must be greater than 0."); }},
        {"shares without a finite sum",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {shares({1e308, 1e308}, column({a, b}))})}, {}, {}}; },
         [] { return std::string("Each height share must be greater than 0."); }},
        {"a proportion below 0.1",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {width(ColumnWidth::proportion(0.09), column({a}))})}, {}, {}}; },
         [] { return std::string("A proportion must be from 0.1 to 1."); }},
        {"a proportion above 1",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {width(ColumnWidth::proportion(1.01), column({a}))})}, {}, {}}; },
         [] { return std::string("A proportion must be from 0.1 to 1."); }},
        {"119 points",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {width(ColumnWidth::fixed(119), column({a}))})}, {}, {}}; },
         [&] { return "A width in points must be from 120 to 1424 on " + builtIn + "."; }},
        {"one point more than fits",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {width(ColumnWidth::fixed(1425), column({a}))})}, {}, {}}; },
         [&] { return "A width in points must be from 120 to 1424 on " + builtIn + "."; }},
        {"a minimised window",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {column({minimized})})}, {}, {}}; },
         [&] { return "The window " + idText(minimized) + " is minimized."; }},
        {"a window in full screen",
         [&] {
             // The window is named only in the floating list, so this check covers more than the
             // windows placed in columns.
             managed(c)->fullScreenSpace = main;
             return LayoutRequest{{}, std::vector<WindowIdentifier>{id(c)}, {}};
         },
         [&] { return "The window " + idText(c) + " is in full screen. It has a Space of its own."; }},
        {"a background tab without a visible tab in a strip",
         [&] {
             // The dialog has no tab group in common with a tiled window, so there is no visible
             // tab that could stand in for it.
             managed(dialog)->isBackgroundTab = true;
             return LayoutRequest{{stripOn(main.displayUUID, {column({dialog})})}, {}, {}};
         },
         [&] { return "The window " + idText(dialog) + " is a background tab of another window."; }},
        {"a window tiled on another Space",
         [&] { return LayoutRequest{{stripOn(main.displayUUID, {column({a}), column({away})})}, {}, {}}; },
         [&] {
             return "The window " + idText(away) +
                    " cannot move to another Space. macOS does not let other applications move windows between Spaces.";
         }},
        {"a floating window on another Space",
         [&] {
             // The dialog stands in no strip, so here the Space must come from the desktop, not
             // from a strip key as with `away`. Nothing moves the dialog back, so cases that need
             // it on the shown Space belong above this one.
             desktop.moveWindowToSpace(dialog, desktop.addSpace(display));
             return LayoutRequest{{stripOn(main.displayUUID, {column({dialog})})}, {}, {}};
         },
         [&] {
             return "The window " + idText(dialog) +
                    " cannot move to another Space. macOS does not let other applications move windows between Spaces.";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request is built before the strips are copied, so that whatever building it changes
        // is already in the copy and only the refusal itself can make the comparison fail.
        const auto request = c.request();
        const auto before = session().strips;
        EXPECT_EQ(refusalOf(request), c.text());
        EXPECT_TRUE(session().strips == before);
        EXPECT_EQ(managed(dialog)->floatingOverride, std::nullopt);
        // The loop variable hides the member `c`, hence `this->c`. Without these two resets, the
        // full screen and background tab marks would carry over into later cases.
        managed(this->c)->fullScreenSpace.reset();
        managed(dialog)->isBackgroundTab = false;
    }
    settle();
    // Equal strips would not reveal a layout pass that still moved windows, so the frames are
    // checked too, once pending work has run.
    for (const auto number : {a, b, this->c}) EXPECT_TRUE(receivedFrames(number).empty());
}

TEST_F(LayoutRequestTests, WidthsInPointsFromTheFirstToTheLastThatFits) {
    auto requestAt = [&](double points) {
        ColumnArrangement wide = column({a});
        wide.width = ColumnWidth::fixed(points);
        return LayoutRequest{{stripOn(main.displayUUID, {wide})}, {}, {}};
    };
    EXPECT_EQ(refusalOf(requestAt(120)), "");
    EXPECT_EQ(refusalOf(requestAt(1424)), "");
    // Where less than 120 points fit, every width is refused, naming the room without its fraction.
    changePreferences([](Preferences& preferences) { preferences.outerGap = 669.65; });
    // With gaps of 669.65 on both sides, 1440 - 1339.3 leaves 100.7 points, shown as 100. The
    // lower limit stays at 120, so 120 is too wide and 100 too narrow.
    EXPECT_EQ(refusalOf(requestAt(120)), "A width in points must be from 120 to 100 on Built-in Display.");
    EXPECT_EQ(refusalOf(requestAt(100)), "A width in points must be from 120 to 100 on Built-in Display.");
}

TEST_F(LayoutRequestTests, AStoppedEngineRefusesEveryRequest) {
    // The request is empty, so nothing in its contents could be refused; the text can only come
    // from the engine's state.
    engine().stop();
    EXPECT_EQ(refusalOf(LayoutRequest{}), "Window management is stopped. Call set_management to start it.");
}

TEST_F(LayoutRequestTests, WithOneDisplayDisabledAStripWithoutDisplayGoesToTheOther) {
    const auto side = uuidOf(1);
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {side}; });
    const auto changed = engine().applyLayout(LayoutRequest{{stripOn(std::nullopt, {column({c}), column({a})})}, {}, {}});
    EXPECT_EQ(changed, std::set<StripKey>{main});
    // `b` is not named in the request. It stays in the strip and follows the columns that are.
    EXPECT_EQ(columns(main), (Columns{{c}, {a}, {b}}));
}

TEST_F(LayoutRequestTests, WithNoManagedDisplayTheRefusalSaysSo) {
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {uuidOf(0), uuidOf(1)}; });
    EXPECT_EQ(refusalOf(LayoutRequest{{stripOn(std::nullopt, {column({a})})}, {}, {}}), "There is no managed display.");
}

TEST_F(LayoutRequestTests, AWholeRequestIsAppliedAndFocusedAndItsStripsReturned) {
    ColumnArrangement stacked = column({a, b});
    // Shares are relative: 1 and 3 add up to 4 and are stored as 0.25 and 0.75.
    stacked.heightShares = std::vector<double>{1, 3};
    stacked.presentation = ColumnPresentation::tabbed;
    ColumnArrangement wide = column({dialog});
    wide.width = ColumnWidth::fixed(800);
    const auto changed = engine().applyLayout(
        LayoutRequest{{stripOn(main.displayUUID, {wide, stacked})}, std::vector<WindowIdentifier>{id(c)}, id(b)});

    EXPECT_EQ(changed, std::set<StripKey>{main});
    EXPECT_EQ(columns(main), (Columns{{dialog}, {a, b}}));
    const Strip& arranged = strip();
    EXPECT_EQ(arranged.columns[0].width, ColumnWidth::fixed(800));
    EXPECT_EQ(arranged.columns[1].heightShares, (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(arranged.columns[1].presentation, ColumnPresentation::tabbed);
    // The dialog that was named in a column tiles for good, without being centred first.
    EXPECT_EQ(managed(dialog)->floatingOverride, false);
    // `c` was tiled and not named in a column. Without the floating list it would have stayed in
    // the strip behind the named columns.
    EXPECT_EQ(managed(c)->floatingOverride, true);
    EXPECT_FALSE(session().strips.key(id(c)));
    // Focus is held in two places, the strip and the session, and both must follow the request.
    EXPECT_EQ(focusedWindowOfStrip(), b);
    EXPECT_EQ(session().focus.focusedWindow, id(b));
    advance(2);
    EXPECT_EQ(frameOf(dialog).width(), 800);
}

TEST_F(LayoutRequestTests, AWorkspaceOnePastTheLastIsCreated) {
    auto strip = stripOn(main.displayUUID, {column({c})});
    // One past the last workspace is the highest number accepted, since workspace 0 is the only
    // one in use.
    strip.workspace = 1;
    const auto changed = engine().applyLayout(LayoutRequest{{strip}, {}, {}});
    const StripKey below{main.displayUUID, main.space, 1};
    EXPECT_EQ(changed, std::set<StripKey>{below});
    EXPECT_EQ(columns(below), (Columns{{c}}));
    EXPECT_EQ(columns(main), (Columns{{a}, {b}}));
}

TEST_F(LayoutRequestTests, AStripOnAnotherSpaceMayBeReorderedInPlace) {
    session().strips.edit(other, [&](Strip& strip) {
        strip.insert(id(c), InsertionPosition::end(), ColumnWidth::proportion(0.5), Focusing::keepsFocus);
        return true;
    });
    auto request = stripOn(main.displayUUID, {column({c}), column({away})});
    // Without a Space the strip would resolve to the active one, and `away` would be refused as a
    // move between Spaces. Here the named windows already stand in the strip and only change
    // order.
    request.space = other.space;
    EXPECT_EQ(engine().applyLayout(LayoutRequest{{request}, {}, {}}), std::set<StripKey>{other});
    EXPECT_EQ(columns(other), (Columns{{c}, {away}}));
}

TEST_F(LayoutRequestTests, ABackgroundTabStandsForTheVisibleTabOfItsGroup) {
    const UUID group = UUID::random();
    managed(b)->tabGroup = group;
    managed(dialog)->tabGroup = group;
    managed(dialog)->isBackgroundTab = true;
    engine().applyLayout(LayoutRequest{{stripOn(main.displayUUID, {column({dialog}), column({a})})}, {}, {}});
    // `b` takes the place asked for the dialog, and `c`, not named, follows. Naming both tabs
    // therefore repeats one window, and the text gives the visible one.
    EXPECT_EQ(columns(main), (Columns{{b}, {a}, {c}}));
    EXPECT_EQ(refusalOf(LayoutRequest{{stripOn(main.displayUUID, {column({dialog}), column({b})})}, {}, {}}),
              "The window " + idText(b) + " appears more than once.");
}

TEST_F(LayoutRequestTests, FloatingATiledWindowReturnsTheStripItLeftAndAFloatingOneNothing) {
    const auto changed =
        engine().applyLayout(LayoutRequest{{}, std::vector<WindowIdentifier>{id(away), id(dialog)}, {}});
    EXPECT_EQ(changed, std::set<StripKey>{other});
    EXPECT_EQ(managed(away)->floatingOverride, true);
    // The dialog already floats by itself, so no override is written and no strip counts as
    // changed for it.
    EXPECT_EQ(managed(dialog)->floatingOverride, std::nullopt);
}

TEST_F(LayoutRequestTests, AStripThatOnlyLostWindowsToARequestedStripIsNotReturned) {
    const StripKey below{main.displayUUID, main.space, 1};
    auto strip = stripOn(main.displayUUID, {column({a})});
    strip.workspace = 1;
    // `main` lost `a` but is not returned, as the window went to a requested strip. A strip that
    // loses a window to floating is returned, as the test before shows.
    EXPECT_EQ(engine().applyLayout(LayoutRequest{{strip}, {}, {}}), std::set<StripKey>{below});
    EXPECT_EQ(columns(main), (Columns{{b}, {c}}));
    // It left the way a window leaves a strip: its width is remembered.
    EXPECT_EQ(managed(a)->lastPlace->key, main);
}

TEST_F(LayoutRequestTests, AnEmptyRequestChangesNothingAndLaysOut) {
    const auto before = session().strips;
    session().strips.edit(main, [](Strip&) { return false; });
    // Forgetting the frame last applied makes the next layout pass send it again. The frame
    // received at the end is thus proof that an empty request still lays out.
    managed(a)->appliedFrame.reset();
    EXPECT_TRUE(engine().applyLayout(LayoutRequest{}).empty());
    EXPECT_TRUE(session().strips == before);
    settle();
    EXPECT_FALSE(receivedFrames(a).empty());
}

}  // namespace
}  // namespace ovra::test
