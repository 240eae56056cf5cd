/*
 * Tests the layout document, which describes displays, strips, columns and windows as JSON, and
 * the one-window summary built from the same state. The fixture starts the engine with simulated
 * windows, then overwrites the session's strips, the Space order and the focus by hand, so a test
 * knows exactly what has to be reported. Tests then compare whole JSON texts or single fields. The
 * last test needs no engine: it checks how numbers are rounded on their way into the document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/ClientSurfaceFixture.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/Engine/LayoutDocument.hpp"

namespace ovra::test {
namespace {

Column columnOf(std::vector<WindowIdentifier> windows, std::vector<double> shares, ColumnWidth width,
                ColumnPresentation presentation = ColumnPresentation::stacked, bool isFullWidth = false) {
    return Column(std::move(windows), std::move(shares), 0, width, isFullWidth, presentation);
}

// Two displays side by side and three Spaces: the built-in display's active Space (two
// workspaces) and a second Space of it, and the side display's Space. A floating dialog has the
// focus; a minimised dialog and a background tab stand in no strip.
class LayoutDocumentTests : public ClientSurfaceFixture {
protected:
    std::uint32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, dialog = 0, parked = 0, tab = 0;
    StripKey shown, hidden, otherSpace, side;

    void SetUp() override {
        desktop.addDisplay({"Side", Rect(1440, 0, 1440, 900), std::nullopt});
        const auto numbers = startWithWindows(6);
        a = numbers[0], b = numbers[1], c = numbers[2], d = numbers[3], e = numbers[4], f = numbers[5];
        dialog = open(editor, window("Save", Rect(500.4, 300.5, 400, 200), "AXDialog"));
        parked = open(editor, window("Parked", Rect(300, 100, 400, 200), "AXDialog"));
        tab = open(editor, "Tab", Rect(300, 100, 600, 500));
        advance(1);
        // Set straight on the managed windows, without a desktop event, so the two states exist
        // without minimising or tab switching having to be simulated.
        managed(parked)->isMinimized = true;
        managed(tab)->isBackgroundTab = true;

        const auto& displays = engine().displays();
        shown = engine().activeStripKey(displays[0]);
        // Workspaces count from 0 here and from 1 in the document, so this one is reported as
        // workspace 2. The other Space is made up by adding 10 to the active one, which gives the
        // 11 seen in the expected texts.
        hidden = {shown.displayUUID, shown.space, 1};
        otherSpace = {shown.displayUUID, shown.space + 10, 0};
        side = engine().activeStripKey(displays[1]);

        StripRegistry<StripKey> strips;
        Strip first;
        first.columns = {columnOf({id(a)}, {1}, ColumnWidth::proportion(1.0 / 3)),
                         columnOf({id(b), id(c)}, {1.0 / 3, 2.0 / 3}, ColumnWidth::fixed(640.5),
                                  ColumnPresentation::tabbed)};
        // The width the column really has instead of the 640.5 asked for. It sets the column's
        // frame and is reported as actualWidth, rounded to 800, beside the requested 641 points.
        first.columns[1].acceptedWidth = 799.5;
        first.focusedColumnIndex = 1;
        strips.setStrip(shown, first);
        Strip below;
        below.columns = {columnOf({id(d)}, {1}, ColumnWidth::proportion(0.5))};
        strips.setStrip(hidden, below);
        Strip elsewhere;
        elsewhere.columns = {columnOf({id(e)}, {1}, ColumnWidth::proportion(0.5))};
        strips.setStrip(otherSpace, elsewhere);
        Strip right;
        right.columns = {columnOf({id(f)}, {1}, ColumnWidth::proportion(0.5), ColumnPresentation::stacked, true)};
        strips.setStrip(side, right);
        // Left empty by its windows: never reported.
        strips.setStrip({shown.displayUUID, shown.space, 2}, Strip());
        session().strips = strips;
        // The second Space lies left of the first.
        engine().spacesAndDisplays().setSpaceOrder(shown.displayUUID, SpaceOrder({otherSpace.space, shown.space}));
        session().focus.focusedWindow = id(dialog);
    }

    // An absent selection asks for the whole document, loose windows included; a set limits it to
    // those strips.
    std::string documentText(const std::optional<std::set<StripKey>>& selection, bool includesFrames) {
        return writeJson(engine().layoutDocument(selection, includesFrames).toJson());
    }
};

// The numbers follow from gaps of 8 points. A half column is (1440 − 8) · 0.5 − 8 = 708 wide and a
// third is 469.33, so the next column starts at 8 + 469.33 + 8 = 485.33. A stacked window is 812 −
// 2 · 8 = 796 high; the tabbed column begins 34 points lower and is 34 shorter. Proportions keep
// four decimals, height shares three, and frames are rounded to whole points, 300.5 giving 301.
// The minimised window has no frame and the background tab is listed nowhere.
TEST_F(LayoutDocumentTests, TheWholeDocumentWithFrames) {
    // Strips in Space order, then by workspace; only the active tab of a column is on screen;
    // every strip carries the frames its geometry gives, shown or not.
    EXPECT_EQ(documentText(std::nullopt, true),
              R"({"displays":[{"frame":{"height":900,"width":1440,"x":0,"y":0},"id":"5AD1D15C-0000-4000-8000-000000000001",)"
              R"("isManaged":true,"name":"Built-in Display","strips":[)"
              R"({"columns":[{"fullWidth":false,"presentation":"stacked","width":{"proportion":0.5},"windows":[)"
              R"({"app":"Editor","frame":{"height":796,"width":708,"x":8,"y":32},"id":5,"isOnScreen":false,"title":"Window 5"}]}],)"
              R"("focusedColumn":1,"isShown":false,"space":11,"workspace":1},)"
              R"({"columns":[{"fullWidth":false,"presentation":"stacked","width":{"proportion":0.3333},"windows":[)"
              R"({"app":"Editor","frame":{"height":796,"width":469,"x":8,"y":32},"id":1,"isOnScreen":true,"title":"Window 1"}]},)"
              R"({"actualWidth":800,"fullWidth":false,"presentation":"tabbed","width":{"points":641},"windows":[)"
              R"({"app":"Editor","frame":{"height":762,"width":800,"x":485,"y":66},"heightShare":0.333,"id":2,"isOnScreen":true,"title":"Window 2"},)"
              R"({"app":"Editor","frame":{"height":762,"width":800,"x":485,"y":66},"heightShare":0.667,"id":3,"isOnScreen":false,"title":"Window 3"}]}],)"
              R"("focusedColumn":2,"isShown":true,"space":1,"workspace":1},)"
              R"({"columns":[{"fullWidth":false,"presentation":"stacked","width":{"proportion":0.5},"windows":[)"
              R"({"app":"Editor","frame":{"height":796,"width":708,"x":8,"y":32},"id":4,"isOnScreen":false,"title":"Window 4"}]}],)"
              R"("focusedColumn":1,"isShown":false,"space":1,"workspace":2}],)"
              R"("visibleFrame":{"height":812,"width":1440,"x":0,"y":24}},)"
              R"({"frame":{"height":900,"width":1440,"x":1440,"y":0},"id":"5AD1D15C-0000-4000-8000-000000000002",)"
              R"("isManaged":true,"name":"Side","strips":[)"
              R"({"columns":[{"fullWidth":true,"presentation":"stacked","width":{"proportion":0.5},"windows":[)"
              R"({"app":"Editor","frame":{"height":860,"width":1424,"x":1448,"y":32},"id":6,"isOnScreen":true,"title":"Window 6"}]}],)"
              R"("focusedColumn":1,"isShown":true,"space":2,"workspace":1}],)"
              R"("visibleFrame":{"height":876,"width":1440,"x":1440,"y":24}}],)"
              R"("floating":[{"app":"Editor","frame":{"height":200,"width":400,"x":500,"y":301},"id":7,"title":"Save"}],)"
              R"("focusedWindow":7,"fullScreen":[],"isRunning":true,)"
              R"("minimized":[{"app":"Editor","id":8,"title":"Parked"}],"revision":1})");
}

// The built-in display holds no selected strip and is missing, and so are the lists of loose
// windows. The focused window is still named although it stands in none of the selected strips.
// With frames off, visibleFrame goes as well.
TEST_F(LayoutDocumentTests, ASelectionReportsOnlyItsStripsAndTheirDisplays) {
    EXPECT_EQ(documentText(std::set<StripKey>{side}, false),
              R"({"displays":[{"id":"5AD1D15C-0000-4000-8000-000000000002","isManaged":true,"name":"Side","strips":[)"
              R"({"columns":[{"fullWidth":true,"presentation":"stacked","width":{"proportion":0.5},"windows":[)"
              R"({"app":"Editor","id":6,"isOnScreen":true,"title":"Window 6"}]}],)"
              R"("focusedColumn":1,"isShown":true,"space":2,"workspace":1}]}],)"
              R"("focusedWindow":7,"isRunning":true,"revision":1})");
    // Strips that have become empty leave their display out.
    const StripKey empty{shown.displayUUID, shown.space, 2};
    EXPECT_EQ(documentText(std::set<StripKey>{empty}, false), R"({"displays":[],"focusedWindow":7,"isRunning":true,"revision":1})");
}

TEST_F(LayoutDocumentTests, AStoppedEngineListsItsDisplaysWithoutStrips) {
    // Read before stopping: the 2 in the text below shows that the stop counted as a change of the
    // layout.
    EXPECT_EQ(engine().currentLayoutRevision(), 1);
    // Stopping leaves the display entries in place with empty strips, and the lists of loose
    // windows are present but empty; the focused window is left out altogether.
    engine().stop();
    EXPECT_EQ(documentText(std::nullopt, false),
              R"({"displays":[{"id":"5AD1D15C-0000-4000-8000-000000000001","isManaged":true,"name":"Built-in Display","strips":[]},)"
              R"({"id":"5AD1D15C-0000-4000-8000-000000000002","isManaged":true,"name":"Side","strips":[]}],)"
              R"("floating":[],"fullScreen":[],"isRunning":false,"minimized":[],"revision":2})");
}

TEST_F(LayoutDocumentTests, LooseWindowsAreListedByWhatKeepsThemOutOfTheStrips) {
    session().strips.remove(id(f));             // neither floats nor is minimised: listed nowhere
    managed(dialog)->fullScreenSpace = shown;   // floating, but in full screen
    managed(parked)->fullScreenSpace = shown;   // minimised wins
    const auto document = engine().layoutDocument(std::nullopt, true);
    // Dereferences the lists unchecked, which holds because a document without a selection fills
    // all three, if only with empty vectors.
    auto ids = [](const std::optional<std::vector<LayoutDocument::Window>>& windows) {
        std::vector<std::uint32_t> result;
        for (const auto& window : *windows) result.push_back(window.id);
        return result;
    };
    EXPECT_EQ(ids(document.floating), std::vector<std::uint32_t>{});
    EXPECT_EQ(ids(document.fullScreen), std::vector<std::uint32_t>{id(dialog).rawValue});
    EXPECT_EQ(ids(document.minimized), std::vector<std::uint32_t>{id(parked).rawValue});
    // Frames were asked for, yet a full-screen window is listed without one.
    EXPECT_EQ(document.fullScreen->front().frame, std::nullopt);
}

TEST_F(LayoutDocumentTests, AStripScrolledAwayIsOffScreenWithinTwoPointsOfTheEdge) {
    // The first column starts at 8 and is about 469.3 points wide: at offset 476 less than 2 points of
    // it remain inside the visible frame.
    auto onScreen = [&](double offset) {
        session().strips.edit(shown, [&](Strip& strip) {
            strip.viewOffset = offset;
            return true;
        });
        return *engine().layoutDocument(std::nullopt, false).displays[0].strips[1].columns[0].windows[0].isOnScreen;
    };
    EXPECT_TRUE(onScreen(0));
    // The column ends at 8 + 469.33 = 477.33. At offset 474 there are 3.33 points left inside the
    // frame, at 476 just 1.33.
    EXPECT_TRUE(onScreen(474));
    EXPECT_FALSE(onScreen(476));
}

TEST_F(LayoutDocumentTests, WindowSummariesSayWhereEachWindowIs) {
    // Window f leaves its strip but neither floats nor is minimised, which is the case the summary
    // calls not managed.
    session().strips.remove(id(f));
    struct Case {
        std::uint32_t window;
        const char* json;
    };
    const Case cases[] = {
        {b, R"({"app":"Editor","column":2,"display":"Built-in Display","id":2,"space":1,"state":"tiled","title":"Window 2","workspace":1})"},
        {d, R"({"app":"Editor","column":1,"display":"Built-in Display","id":4,"space":1,"state":"tiled in a hidden workspace","title":"Window 4","workspace":2})"},
        {e, R"({"app":"Editor","column":1,"display":"Built-in Display","id":5,"space":11,"state":"tiled on another Space","title":"Window 5","workspace":1})"},
        {tab, R"({"app":"Editor","id":9,"state":"background tab","title":"Tab"})"},
        {parked, R"({"app":"Editor","id":8,"state":"minimized","title":"Parked"})"},
        {dialog, R"({"app":"Editor","id":7,"state":"floating","title":"Save"})"},
        {f, R"({"app":"Editor","id":6,"state":"not managed","title":"Window 6"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(writeJson(engine().windowSummary(*managed(c.window)).toJson()), c.json);
    }
    // The loop reported this dialog as floating; being in full screen takes precedence over that.
    managed(dialog)->fullScreenSpace = shown;
    EXPECT_EQ(engine().windowSummary(*managed(dialog)).state, WindowSummary::State::fullScreen);
    // A tiled window on a display that is not managed is on no active Space.
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {side.displayUUID}; });
    session().strips.setStrip(side, Strip());
    session().strips.insert(id(c), side, InsertionPosition::end(), ColumnWidth::proportion(0.5), Focusing::keepsFocus);
    EXPECT_EQ(engine().windowSummary(*managed(c)).state, WindowSummary::State::tiledOnAnotherSpace);
    EXPECT_FALSE(engine().layoutDocument(std::nullopt, false).displays[1].isManaged);
}

TEST_F(LayoutDocumentTests, TheStatesAreListedInTheirOrderWithTheirTexts) {
    std::vector<std::string> texts;
    for (const auto state : WindowSummary::allStates) texts.push_back(WindowSummary::text(state));
    EXPECT_EQ(texts, (std::vector<std::string>{"tiled", "tiled on another Space", "tiled in a hidden workspace",
                                               "background tab", "minimized", "full screen", "floating",
                                               "not managed"}));
}

TEST_F(LayoutDocumentTests, TitlesThatAreNotValidUtf8AreRepaired) {
    // E9 is é in Latin-1. In UTF-8 it would open a three-byte sequence, and the space after it
    // cannot continue one, so the byte is replaced by U+FFFD, encoded as EF BF BD. The document
    // and the summary both have to do this, since JSON text must be valid Unicode.
    managed(a)->title = "Caf\xE9 menu";
    const auto document = engine().layoutDocument(std::nullopt, false);
    EXPECT_EQ(document.displays[0].strips[1].columns[0].windows[0].title, "Caf\xEF\xBF\xBD menu");
    EXPECT_EQ(engine().windowSummary(*managed(a)).title, "Caf\xEF\xBF\xBD menu");
}

TEST(LayoutDocumentNumbersTests, NumbersAreRoundedHalvesAwayFromZeroAndNeverUndefined) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    constexpr auto smallest = std::numeric_limits<std::int64_t>::min();
    struct Case {
        double value;
        std::int64_t rounded;
    };
    // As a double, 9223372036854775807.0 is 2^63, one more than the largest 64-bit integer, so
    // casting it unchecked would be undefined behaviour. Finite values beyond the range are
    // clamped to its ends; infinities and NaN become 0.
    const Case cases[] = {
        {2.5, 3}, {-2.5, -3}, {799.49, 799}, {std::nan(""), 0}, {infinity, 0}, {-infinity, 0},
        {1e300, largest}, {-1e300, smallest}, {9223372036854775807.0, largest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundedInteger(c.value), c.rounded);
    }
    EXPECT_EQ(LayoutDocument::Width(ColumnWidth::proportion(1.0 / 3)).proportion, 0.3333);
    EXPECT_EQ(LayoutDocument::Width(ColumnWidth::proportion(std::nan(""))).proportion, 0);
    EXPECT_EQ(LayoutDocument::Width(ColumnWidth::fixed(640.5)).points, 641);
    // A width is given either as a proportion or in points; the other field stays empty.
    EXPECT_EQ(LayoutDocument::Width(ColumnWidth::fixed(640.5)).proportion, std::nullopt);
    // Each value is rounded by itself: 0.5 to 1, −0.5 to −1, 100.4 to 100, and the infinite height
    // to 0.
    const LayoutDocument::Rectangle rectangle(Rect(0.5, -0.5, 100.4, infinity));
    EXPECT_EQ(writeJson(rectangle.toJson()), R"({"height":0,"width":100,"x":1,"y":-1})");
}

}  // namespace
}  // namespace ovra::test
