/*
 * Checks how a window known by its frame, title and owning process is matched to its number in the
 * window server's list. Candidates must have the right owner, be on screen, not be excluded and
 * have nearly the same frame. The title only chooses among the candidates that are left, and
 * otherwise the first in the list wins. All cases run through one parameterised test over a table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Ovra/WindowSystem/WindowNumberResolver.hpp"

namespace ovra {
namespace {

// The resolver is asked about the editor in every case; the browser only serves as a different
// owner.
constexpr std::int32_t editor = 501;
constexpr std::int32_t browser = 502;
const Rect frame(100, 50, 800, 600);

// The defaults describe a window that can match, so a case spells out only what it changes.
WindowServerWindow window(std::uint32_t number, Rect bounds, std::optional<std::string> title = {},
                          std::int32_t owner = editor, bool onScreen = true) {
    return {number, owner, bounds, onScreen, std::move(title)};
}

struct MatchCase {
    const char* name;
    Rect frame;
    std::optional<std::string> title;
    // Listed front to back, which decides between windows that fit equally well.
    std::vector<WindowServerWindow> among;
    // Numbers that must not be returned, however well their windows fit.
    std::set<std::uint32_t> excluding;
    std::optional<std::uint32_t> expected;
};

class WindowNumberMatchingTests : public testing::TestWithParam<MatchCase> {};

// The title is a preference and not a condition: a lone window called "Other" is still found for
// "Notes". With two equal frames, "Notes" picks window 8 from behind, while "Letters" fits neither
// and falls back to window 7 in front.
TEST_P(WindowNumberMatchingTests, FindsTheWindowServerNumber) {
    const auto& c = GetParam();
    EXPECT_EQ(WindowNumberResolver::windowNumber(c.frame, c.title, editor, c.among, c.excluding), c.expected);
}

const double nan = std::numeric_limits<double>::quiet_NaN();

// Origin and size may each be off by 1 point, but not by 1.5, as 801.5 against 800 shows. An
// infinite width is refused even against an equally infinite one, where a plain comparison would
// call them equal. The lambda turns each case's name into a test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowNumberMatchingTests,
    testing::Values(
        MatchCase{"emptyList", frame, "Notes", {}, {}, std::nullopt},
        MatchCase{"singleMatch", frame, "Notes", {window(7, frame, "Other")}, {}, 7u},
        MatchCase{"widthOffByOnePointMatches", frame, {}, {window(7, Rect(100, 50, 801, 600))}, {}, 7u},
        MatchCase{"originOffByOnePointMatches", frame, {}, {window(7, Rect(99, 51, 800, 600))}, {}, 7u},
        MatchCase{"widthOffByOneAndAHalfDoesNot", frame, {}, {window(7, Rect(100, 50, 801.5, 600))}, {}, std::nullopt},
        MatchCase{"heightOffByOneAndAHalfDoesNot", frame, {}, {window(7, Rect(100, 50, 800, 598.5))}, {}, std::nullopt},
        MatchCase{"offScreenNeverMatches", frame, {}, {window(7, frame, {}, editor, false)}, {}, std::nullopt},
        MatchCase{"otherOwnerNeverMatches", frame, {}, {window(7, frame, {}, browser)}, {}, std::nullopt},
        MatchCase{"excludedNeverMatchesEvenAlone", frame, {}, {window(7, frame)}, {7}, std::nullopt},
        MatchCase{"excludedSkippedForTheNext", frame, {}, {window(7, frame), window(8, frame)}, {7}, 8u},
        MatchCase{"titleBreaksTheTie", frame, "Notes",
                  {window(7, frame, "Draft"), window(8, frame, "Notes")}, {}, 8u},
        MatchCase{"noTitleMatchTakesTheFront", frame, "Letters",
                  {window(7, frame, "Draft"), window(8, frame, "Notes")}, {}, 7u},
        MatchCase{"noTitleTakesTheFront", frame, std::nullopt,
                  {window(7, frame, "Draft"), window(8, frame, "Notes")}, {}, 7u},
        MatchCase{"emptyTitleTakesTheFront", frame, "",
                  {window(7, frame, "Draft"), window(8, frame, "")}, {}, 7u},
        MatchCase{"titleComparedExactly", frame, "notes",
                  {window(7, frame, "Draft"), window(8, frame, "Notes")}, {}, 7u},
        MatchCase{"notFiniteFrameMatchesNothing", Rect(nan, 50, 800, 600), {}, {window(7, frame)}, {}, std::nullopt},
        MatchCase{"infiniteFrameMatchesNothing", Rect(100, 50, std::numeric_limits<double>::infinity(), 600), {},
                  {window(7, Rect(100, 50, std::numeric_limits<double>::infinity(), 600))}, {}, std::nullopt}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ovra
