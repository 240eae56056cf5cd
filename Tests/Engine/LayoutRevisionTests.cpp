#include <gtest/gtest.h>

#include "Engine/ClientSurfaceFixture.hpp"

namespace ovra::test {
namespace {

// Three editor windows: a and b stacked in one column, c in a column of its own.
class LayoutRevisionTests : public ClientSurfaceFixture {
protected:
    std::uint32_t a = 0, b = 0, c = 0;

    void SetUp() override {
        const auto numbers = startWithWindows(3);
        a = numbers[0], b = numbers[1], c = numbers[2];
        arrange({{a, b}, {c}}, a);
    }

    void editStrip(const std::function<void(Strip&)>& change) {
        session().strips.edit(activeStrip(), [&](Strip& strip) {
            change(strip);
            return true;
        });
    }

    std::vector<std::uint32_t> found(const std::string& query) {
        std::vector<std::uint32_t> numbers;
        for (const auto& window : engine().windows(query)) numbers.push_back(windowNumberOf(window->identifier));
        return numbers;
    }
};

TEST_F(LayoutRevisionTests, TheRevisionAdvancesOncePerReadThatSeesAChangeOfTheArrangement) {
    const int first = engine().currentLayoutRevision();
    EXPECT_EQ(engine().currentLayoutRevision(), first);

    // Not part of the arrangement: scrolling, the focused column, accepted widths.
    editStrip([](Strip& strip) {
        strip.viewOffset += 300;
        strip.focusedColumnIndex = 1;
        strip.setAcceptedWidth(650, 0);
    });
    EXPECT_EQ(engine().currentLayoutRevision(), first);

    // A width changed and changed back between two reads counts not at all.
    editStrip([](Strip& strip) { strip.setWidth(ColumnWidth::proportion(0.75), 1); });
    editStrip([](Strip& strip) { strip.setWidth(ColumnWidth::proportion(0.5), 1); });
    EXPECT_EQ(engine().currentLayoutRevision(), first);

    // The active window of a column does count, and many changes count once.
    editStrip([](Strip& strip) { strip.columns[0].activate(1); });
    editStrip([](Strip& strip) { strip.setWidth(ColumnWidth::proportion(0.75), 1); });
    EXPECT_EQ(engine().currentLayoutRevision(), first + 1);

    engine().floatingWindows().setFloating(*managed(c), true, Focusing::keepsFocus);
    EXPECT_EQ(engine().currentLayoutRevision(), first + 2);

    session().strips.insert(id(a), {activeStrip().displayUUID, activeStrip().space, 1}, InsertionPosition::end(),
                            ColumnWidth::proportion(0.5), Focusing::keepsFocus);
    EXPECT_EQ(engine().currentLayoutRevision(), first + 3);
    EXPECT_EQ(engine().currentLayoutRevision(), first + 3);
}

TEST_F(LayoutRevisionTests, TheFirstReadOfANewEngineIsOneAndAStopIsAChange) {
    EXPECT_EQ(engine().currentLayoutRevision(), 1);
    engine().stop();
    EXPECT_EQ(engine().currentLayoutRevision(), 2);
    EXPECT_EQ(engine().currentLayoutRevision(), 2);
}

TEST_F(LayoutRevisionTests, SearchMatchesEveryTermAsASubstringOfNameBundleAndTitle) {
    const auto terminal = launch("com.example.Terminal");
    const auto shell = open(terminal, "Build Log", Rect(200, 100, 600, 500));
    advance(1);
    struct Case {
        const char* query;
        std::vector<std::uint32_t> windows;
    };
    const Case cases[] = {
        {"", {a, b, c, shell}},
        {"   ", {a, b, c, shell}},
        {"itor", {a, b, c}},
        {"ITOR window", {a, b, c}},
        {"window 2", {b}},
        {"minal log", {shell}},
        {"com.example.terminal", {shell}},
        // Parts are joined by single spaces: name, bundle identifier, title.
        {"editor com.example.editor", {a, b, c}},
        {"editor,", {}},
        // Only the space separates terms.
        {"build\tlog", {}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(found(c.query), c.windows);
    }
}

TEST_F(LayoutRevisionTests, SettlingWaitsForAMeasurementAfterTheCallThatAsksForNoFrameAgain) {
    int calls = 0;
    auto count = [&] { ++calls; };

    // A measurement finished before the call does not end the wait.
    engine().whenLayoutSettles(2, count);
    EXPECT_EQ(calls, 0);
    mainLoop.advance(0.12);
    EXPECT_EQ(calls, 0);
    engine().measurement().recordCompletion(false);
    // The next re-check, at 0.15 s, sees it.
    mainLoop.advance(0.02);
    EXPECT_EQ(calls, 0);
    mainLoop.advance(0.01);
    EXPECT_EQ(calls, 1);
    mainLoop.advance(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(LayoutRevisionTests, SettlingEndsAtTheDeadlineWhenEveryMeasurementAsksAgain) {
    int calls = 0;
    engine().whenLayoutSettles(0.2, [&] { ++calls; });
    engine().measurement().recordCompletion(true);
    mainLoop.advance(0.19);
    EXPECT_EQ(calls, 0);
    // The first re-check at or after 0.2 s finds the deadline passed.
    mainLoop.advance(0.07);
    EXPECT_EQ(calls, 1);
    mainLoop.advance(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(LayoutRevisionTests, SettlingAnswersDuringTheCallWithADeadlineOf0OrAStoppedEngine) {
    int calls = 0;
    engine().whenLayoutSettles(0, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    engine().stop();
    engine().whenLayoutSettles(2, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
}

TEST_F(LayoutRevisionTests, ALayoutChangeSettlesOnceTheWindowsHaveTakenTheirFrames) {
    bool settled = false;
    engine().perform(Command::moveRight);
    engine().whenLayoutSettles(2, [&] { settled = true; });
    advance(1.5);
    EXPECT_TRUE(settled);
}

}  // namespace
}  // namespace ovra::test
