/*
 * Tests updateWindow(), which takes one set of optional changes for a window and either applies
 * them or throws an ArrangementError with a text for the caller. On success it gives the strip
 * concerned, or nothing for a window that floats and stays so. Most refusals are decided before
 * anything is touched, so the tests compare the strips before and after. The exception is a
 * request that first changes floating and then fails on the column: the floating change stays, and
 * the windows are laid out before the error is thrown. refusalOf() turns the error into its text,
 * which is empty when the change was accepted.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Engine/ClientSurfaceFixture.hpp"

namespace ovra::test {
namespace {

// Three tiled windows a, b, c in one strip, a floating dialog and a minimised window.
class WindowChangesTests : public ClientSurfaceFixture {
protected:
    std::uint32_t a = 0, b = 0, c = 0, dialog = 0, minimized = 0;

    // Leaves columns {a, b} and {c} with a focused. The tests rely on these places: b is the
    // second row of the first column, and c is alone in the second.
    void SetUp() override {
        const auto numbers = startWithWindows(3);
        a = numbers[0], b = numbers[1], c = numbers[2];
        // The dialog subrole is what makes this window float without an override.
        dialog = open(editor, window("Save", Rect(500, 300, 400, 200), "AXDialog"));
        minimized = open(editor, "Parked", Rect(300, 100, 600, 500));
        advance(1);
        desktop.setMinimized(minimized, true);
        advance(1);
        // Comes last, so the columns are as stated whatever the windows opened before did to the
        // strip.
        arrange({{a, b}, {c}}, a);
    }

    // Builds a request from defaults and sets just the fields the callback names. A field left
    // unset means that this property is not to change.
    static WindowChanges with(const std::function<void(WindowChanges&)>& change) {
        WindowChanges changes;
        change(changes);
        return changes;
    }
};

TEST_F(WindowChangesTests, RefusalsInCheckOrderChangeNothing) {
    struct Case {
        const char* name;
        std::function<std::uint32_t()> window;
        WindowChanges changes;
        std::function<std::string()> text;
    };
    // Windows and texts are functions, evaluated when a case runs. The cases pair limits with what
    // lies just outside: 1425 is the first whole width above the 1424 allowed, and a share of
    // exactly 0 or 1 is refused like 1.5, since the bounds are exclusive.
    const Case cases[] = {
        {"a width for a floating window", [&] { return dialog; },
         with([](WindowChanges& changes) { changes.width = ColumnWidth::proportion(0.5); }),
         [] { return std::string("A floating window has no column. Set floating to false to change its column."); }},
        {"floating with a column, for a tiled window", [&] { return a; },
         with([](WindowChanges& changes) {
             // The two fields contradict each other, so the request is refused although the window
             // is tiled now. If floating were applied before the check, the override tested below
             // would be set.
             changes.floating = true;
             changes.column = 2;
         }),
         [] { return std::string("A floating window has no column. Set floating to false to change its column."); }},
        {"focus alone on a minimised window", [&] { return minimized; },
         with([](WindowChanges& changes) { changes.focus = true; }),
         [&] { return "The window " + idText(minimized) + " is minimized."; }},
        {"a width too wide for the display", [&] { return a; },
         with([](WindowChanges& changes) { changes.width = ColumnWidth::fixed(1425); }),
         [] { return std::string("A width in points must be from 120 to 1424 on Built-in Display."); }},
        {"a height share of 0", [&] { return a; }, with([](WindowChanges& changes) { changes.heightShare = 0; }),
         [] { return std::string("A height share must be greater than 0 and less than 1."); }},
        {"a height share of 1", [&] { return a; }, with([](WindowChanges& changes) { changes.heightShare = 1; }),
         [] { return std::string("A height share must be greater than 0 and less than 1."); }},
        {"a height share of 1.5", [&] { return a; }, with([](WindowChanges& changes) { changes.heightShare = 1.5; }),
         [] { return std::string("A height share must be greater than 0 and less than 1."); }},
        {"column 0", [&] { return a; }, with([](WindowChanges& changes) { changes.column = 0; }),
         [] { return std::string("The first column position is 1."); }},
        {"column -3", [&] { return a; }, with([](WindowChanges& changes) { changes.column = -3; }),
         [] { return std::string("The first column position is 1."); }},
    };
    // In this loop c is the table entry and hides the fixture's window c.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of all strips, so a change in a strip other than the active one would show as
        // well.
        const auto before = session().strips;
        EXPECT_EQ(refusalOf(c.window(), c.changes), c.text());
        EXPECT_TRUE(session().strips == before);
        EXPECT_EQ(managed(a)->floatingOverride, std::nullopt);
    }
    // A request with no changes is accepted even for a floating window, which shows that
    // refusalOf() does not report an error for everything.
    EXPECT_EQ(refusalOf(dialog, {}), "");
}

TEST_F(WindowChangesTests, UnknownWindowsAndAStoppedEngineAreRefused) {
    // Calls the engine directly, because there is no desktop window behind the identifier 900.
    try {
        engine().updateWindow(WindowIdentifier(900), {});
        ADD_FAILURE() << "accepted";
    } catch (const ArrangementError& error) {
        EXPECT_EQ(error.errorDescription(), "There is no window with the ID 900. Call get_layout for the current IDs.");
    }
    // Window a is still a valid window and the request is empty, so the refusal can come from
    // nothing but the stopped engine. Nothing that needs a running engine can follow.
    engine().stop();
    EXPECT_EQ(refusalOf(a, {}), "Window management is stopped. Call set_management to start it.");
}

TEST_F(WindowChangesTests, ColumnChangesEditTheWindowsColumn) {
    // Gives the first column an accepted width to lose, so that the checks below can tell which
    // changes clear it.
    session().strips.edit(activeStrip(), [](Strip& strip) {
        strip.setAcceptedWidth(700, 0);
        return true;
    });
    // The window b is the second row, so its share of 0.25 goes to the second place and a gets the
    // remaining 0.75.
    const auto key = engine().updateWindow(id(b), with([](WindowChanges& changes) {
        changes.isTabbed = true;
        changes.heightShare = 0.25;
    }));
    EXPECT_EQ(key, activeStrip());
    const Column& edited = strip().columns[0];
    EXPECT_EQ(edited.presentation, ColumnPresentation::tabbed);
    EXPECT_EQ(edited.heightShares, (std::vector<double>{0.75, 0.25}));
    // Tabbing alone keeps the width the window accepted; a width or full width clears it.
    EXPECT_EQ(edited.acceptedWidth, 700);
    engine().updateWindow(id(b), with([](WindowChanges& changes) { changes.isFullWidth = true; }));
    EXPECT_TRUE(strip().columns[0].isFullWidth);
    EXPECT_EQ(strip().columns[0].acceptedWidth, std::nullopt);
    engine().updateWindow(id(c), with([](WindowChanges& changes) { changes.width = ColumnWidth::fixed(640); }));
    EXPECT_EQ(strip().columns[1].width, ColumnWidth::fixed(640));
}

TEST_F(WindowChangesTests, AShareInAOneWindowColumnPassesAndChangesNothing) {
    const auto before = strip();
    // c fills its column by itself. There is no neighbour to take the other half, so the request
    // is accepted without effect.
    engine().updateWindow(id(c), with([](WindowChanges& changes) { changes.heightShare = 0.5; }));
    EXPECT_EQ(strip().columns, before.columns);
}

TEST_F(WindowChangesTests, AColumnPositionMovesTheColumnAndIsClampedAtTheEnd) {
    // Positions count from 1, so this puts c in front. The focus stays on a, since moving a column
    // does not focus it.
    engine().updateWindow(id(c), with([](WindowChanges& changes) { changes.column = 1; }));
    EXPECT_EQ(activeColumns(), (Columns{{c}, {a, b}}));
    EXPECT_EQ(focusedWindowOfStrip(), a);
    // The largest possible position must be clamped to the end without overflowing on the way to
    // an index.
    engine().updateWindow(id(c), with([](WindowChanges& changes) { changes.column = INT64_MAX; }));
    EXPECT_EQ(activeColumns(), (Columns{{a, b}, {c}}));
}

TEST_F(WindowChangesTests, TilingAFloatingWindowGivesItsNewColumnTheWidth) {
    // A width alone is refused for this window. Together with floating set to false it is
    // accepted, because the window is tiled first and the width then goes to its new column.
    const auto key = engine().updateWindow(id(dialog), with([](WindowChanges& changes) {
        changes.floating = false;
        changes.width = ColumnWidth::proportion(0.75);
    }));
    EXPECT_EQ(key, activeStrip());
    // Looked up by window, so the test does not depend on where the new column is inserted.
    const auto location = strip().location(id(dialog));
    ASSERT_TRUE(location);
    EXPECT_EQ(strip().columns[static_cast<std::size_t>(location->columnIndex)].width, ColumnWidth::proportion(0.75));
}

TEST_F(WindowChangesTests, FloatingATiledWindowReturnsTheStripItLeft) {
    // After the change the window is in no strip, so the key returned has to be the strip it was
    // in before.
    const auto key = engine().updateWindow(id(c), with([](WindowChanges& changes) { changes.floating = true; }));
    EXPECT_EQ(key, activeStrip());
    EXPECT_FALSE(session().strips.key(id(c)));
    // This window floated before and nothing changes, so there is no strip to report.
    EXPECT_EQ(engine().updateWindow(id(dialog), {}), std::nullopt);
}

TEST_F(WindowChangesTests, AWindowInNoStripThatDoesNotFloatHasNoColumnToChange) {
    // Its display is no longer managed, so it left the strip without floating.
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {activeStrip().displayUUID}; });
    // Taken out by hand, which leaves c in no strip and without a floating override. The text
    // expected below is therefore a different one from that for floating windows.
    engine().stripMembership().removeFromStrip(*managed(c));
    ASSERT_FALSE(session().strips.key(id(c)));
    EXPECT_EQ(refusalOf(c, with([](WindowChanges& changes) { changes.isTabbed = true; })),
              "The window " + idText(c) + " is not in a strip.");
}

TEST_F(WindowChangesTests, AfterAFloatingChangeTheWindowsAreLaidOutBeforeTheRefusal) {
    // With its display disabled, tiling the dialog puts it in no strip.
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {activeStrip().displayUUID}; });
    // Lets the layout caused by the preference change finish and then clears the record, so the
    // presentations counted at the end come from the request.
    settle();
    overlays().clear();
    EXPECT_EQ(refusalOf(dialog, with([](WindowChanges& changes) {
                  changes.floating = false;
                  changes.isTabbed = true;
              })),
              "The window " + idText(dialog) + " is not in a strip.");
    // The first half of the request has taken effect although the second was refused. A caller
    // must not read a refusal here as nothing having happened.
    EXPECT_EQ(managed(dialog)->floatingOverride, false);
    // Shows that a layout pass ran in spite of the error; without it the screen would not match
    // the changed floating state.
    EXPECT_GT(overlays().presentationCount(), 0u);
}

TEST_F(WindowChangesTests, FocusFocusesTheWindowAlsoWhenItFloats) {
    engine().updateWindow(id(dialog), with([](WindowChanges& changes) { changes.focus = true; }));
    // A floating window is in no strip, so its focus is read from the session; for the tiled c the
    // strip's own focus is checked.
    EXPECT_EQ(session().focus.focusedWindow, id(dialog));
    engine().updateWindow(id(c), with([](WindowChanges& changes) { changes.focus = true; }));
    EXPECT_EQ(focusedWindowOfStrip(), c);
}

TEST_F(WindowChangesTests, WithoutADisplayAWidthIsStillCheckedAgainstTheBoundsOfEveryDisplay) {
    // The window's frame cannot be read (it has just closed, and the engine has not heard of
    // it yet), so no display can be found.
    const auto closing = id(dialog);
    desktop.closeWindow(dialog);
    // Tiling and a width in one request: the width has to be checked before the window is tiled,
    // or the override at the end would be set.
    auto refusalAt = [&](ColumnWidth width) -> std::string {
        WindowChanges changes;
        changes.floating = false;
        changes.width = width;
        try {
            engine().updateWindow(closing, changes);
        } catch (const ArrangementError& error) {
            return error.errorDescription().value_or("");
        }
        return "";
    };
    // Makes sure the engine still knows the window. Otherwise the refusals would be about an
    // unknown window and not about the width.
    ASSERT_TRUE(engine().managedWindow(closing));
    // With a display the text gives a range up to that display's limit; without one, just the
    // lower bound of 120 can be stated.
    EXPECT_EQ(refusalAt(ColumnWidth::fixed(50)), "A width in points must be at least 120.");
    EXPECT_EQ(refusalAt(ColumnWidth::proportion(1.5)), "A proportion must be from 0.1 to 1.");
    EXPECT_EQ(engine().managedWindow(closing)->floatingOverride, std::nullopt);
}

}  // namespace
}  // namespace ovra::test
