/*
 * Pins down how JSON arguments become layout requests and window changes, and the exact sentence
 * for each kind of bad input. JSON text goes through arguments(), which parses and keeps it, then
 * through one of the readers of ToolArguments. The result is compared as a value, or failure()
 * turns the thrown error into text to compare. The sentences are matched in full, so rewording one
 * in the implementation means changing it here too.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "Ovra/Engine/ArrangementError.hpp"
#include "Ovra/ModelContextProtocol/ToolArguments.hpp"

namespace ovra {
namespace {

// ToolArguments reads its value in place: every parsed value stays alive for the whole run.
ToolArguments arguments(const std::string& text) {
    // A deque leaves references to its elements valid when more are added at the end. A vector
    // would move them as it grows, and earlier ToolArguments would then read freed memory.
    static std::deque<Json> values;
    values.push_back(Json::parse(text));
    return ToolArguments(values.back());
}

// The sentence the request build fails with, or "" when it succeeds.
template <typename Build>
std::string failure(Build build) {
    // Other exceptions, such as a parse error from a typing mistake in the test's JSON, pass
    // through and fail the test instead of looking like a refusal.
    try {
        build();
    } catch (const ArrangementError& error) {
        return error.what();
    }
    return "";
}

std::string layoutFailure(const std::string& text) {
    return failure([&] { arguments(text).layoutRequest(); });
}

// Puts the given text after two valid columns, so an error has to name columns[2]. An index stuck
// at 0 would show up.
std::string inColumn(const std::string& column) {
    return R"({"displays": [{"strips": [{"columns": [{"windows": [1]}, {"windows": [2]}, )" + column + "]}]}]}";
}

struct Case {
    std::string arguments;
    std::string error;
};

// A window may be a bare number or an object with an id, and the path follows the form: windows[0]
// for the first, windows[0].id for the second. Absent, null and empty windows all give the same
// sentence, while a value of another type is told that it must be an array.
TEST(ToolArgumentsTests, LayoutRequestErrorsNameTheirPath) {
    // Some rows fix which error wins when there are several. In a width, an unknown key is
    // reported before the clash of proportion and points, and "fixed" before "minimum". A bad
    // column is reported before the display's bad id. The value 4294967296 is 2^32, one more than
    // a 32-bit ID can hold, so it is an integer but not a valid ID.
    const std::vector<Case> cases = {
        {inColumn(R"({"windows": []})"), "displays[0].strips[0].columns[2].windows must list at least one window."},
        {inColumn(R"({})"), "displays[0].strips[0].columns[2].windows must list at least one window."},
        {inColumn(R"({"windows": null})"), "displays[0].strips[0].columns[2].windows must list at least one window."},
        {inColumn(R"({"windows": [{"height_share": 0.5}]})"), "displays[0].strips[0].columns[2].windows[0] needs an id."},
        {inColumn(R"({"windows": [{"id": null}]})"), "displays[0].strips[0].columns[2].windows[0] needs an id."},
        {inColumn(R"({"windows": [{"id": 1.5}]})"), "displays[0].strips[0].columns[2].windows[0].id must be an integer."},
        {inColumn(R"({"windows": [{"id": 4294967296}]})"), "displays[0].strips[0].columns[2].windows[0].id is not a valid window ID."},
        {inColumn(R"({"windows": [4294967296]})"), "displays[0].strips[0].columns[2].windows[0] is not a valid window ID."},
        {inColumn(R"({"windows": [-1]})"), "displays[0].strips[0].columns[2].windows[0] is not a valid window ID."},
        {inColumn(R"({"windows": [5.5]})"), "displays[0].strips[0].columns[2].windows[0] must be an integer."},
        {inColumn(R"({"windows": ["5"]})"), "displays[0].strips[0].columns[2].windows[0] must be an integer."},
        {inColumn(R"({"windows": [true]})"), "displays[0].strips[0].columns[2].windows[0] must be an integer."},
        {inColumn(R"({"windows": [null]})"), "displays[0].strips[0].columns[2].windows[0] must be an integer."},
        {inColumn(R"({"windows": 3})"), "displays[0].strips[0].columns[2].windows must be an array."},
        {inColumn(R"({"windows": [{"id": 1, "height_share": "half"}]})"), "displays[0].strips[0].columns[2].windows[0].height_share must be a number."},
        {inColumn(R"({"windows": [1], "presentation": "Tabbed"})"), "displays[0].strips[0].columns[2].presentation must be stacked or tabbed."},
        {inColumn(R"({"windows": [1], "width": {"proportion": 0.5, "points": 600}})"), "displays[0].strips[0].columns[2].width must have either proportion or points."},
        {inColumn(R"({"windows": [1], "width": {}})"), "displays[0].strips[0].columns[2].width must have either proportion or points."},
        {inColumn(R"({"windows": [1], "width": {"fixed": 600}})"), "displays[0].strips[0].columns[2].width.fixed is not a known argument."},
        {inColumn(R"({"windows": [1], "width": {"points": 600, "minimum": 1, "fixed": 2}})"), "displays[0].strips[0].columns[2].width.fixed is not a known argument."},
        {inColumn(R"({"windows": [1], "width": {"points": true}})"), "displays[0].strips[0].columns[2].width.points must be a number."},
        {inColumn(R"({"windows": [1], "width": 0.5})"), "displays[0].strips[0].columns[2].width must be an object."},
        {inColumn(R"({"windows": [1], "full_width": 1})"), "displays[0].strips[0].columns[2].full_width must be true or false."},
        {inColumn(R"(7)"), "displays[0].strips[0].columns[2] must be an object."},
        {R"({"displays": [{"strips": [{"workspace": 0, "columns": []}]}]})", "displays[0].strips[0].workspace must be 1 or more."},
        {R"({"displays": [{"strips": [{"space": -1, "columns": []}]}]})", "displays[0].strips[0].space must not be negative."},
        {R"({"displays": [{"strips": [{"space": "5", "columns": []}]}]})", "displays[0].strips[0].space must be an integer."},
        {R"({"displays": [{"id": 7, "strips": [{"columns": []}]}]})", "displays[0].id must be a string."},
        {R"({"displays": [{"id": 7, "strips": [{"columns": [{"windows": []}]}]}]})", "displays[0].strips[0].columns[0].windows must list at least one window."},
        {R"({"displays": {"strips": []}})", "displays must be an array."},
        {R"({"displays": [1]})", "displays[0] must be an object."},
        {R"({"floating": 1})", "floating must be an array."},
        {R"({"focus_window": -2})", "focus_window is not a valid window ID."},
        {R"({"focus_window": false})", "focus_window must be an integer."},
    };
    // The arguments are printed on a mismatch because all rows share this line. EXPECT lets the
    // remaining rows run.
    for (const auto& c : cases) EXPECT_EQ(layoutFailure(c.arguments), c.error) << c.arguments;
}

TEST(ToolArgumentsTests, LayoutRequestValues) {
    // Whole numbers written as floats, such as 5.0 and 2.0, are accepted as integers, and an extra
    // key in a window is ignored. The display with the numeric id has no strips and passes,
    // although the same id is refused in the table above once there is a strip to place.
    const auto request = arguments(R"({
        "displays": [
            {"id": "A", "strips": [{"space": 18446744073709551615, "workspace": 2.0, "columns": [
                {"windows": [5.0, {"id": 4294967295, "height_share": 0.25}, 0], "width": {"points": 600}, "full_width": true,
                 "presentation": "tabbed"},
                {"windows": [{"id": 9, "extra": 1}], "width": {"proportion": 5}}]}]},
            {"id": 7, "strips": []},
            {"strips": [{"space": 0, "columns": []}]}],
        "floating": [], "focus_window": 3})").layoutRequest();
    // Three displays give two strips, since the one with an empty list adds nothing.
    ASSERT_EQ(request.strips.size(), 2u);
    const auto& first = request.strips[0];
    EXPECT_EQ(first.displayUUID, "A");
    EXPECT_EQ(first.space, 18446744073709551615ULL);  // Space IDs keep all 64 bits
    // The argument counts workspaces from one and the request from zero, so 2.0 becomes 1.
    EXPECT_EQ(first.workspace, 1);
    ASSERT_EQ(first.columns.size(), 2u);
    // The given share of 0.25 leaves 0.75, which the two windows without one split into 0.375
    // each. These fractions are exact in binary, so comparing them with == is sound.
    EXPECT_EQ(first.columns[0], (ColumnArrangement{{WindowIdentifier(5), WindowIdentifier(4294967295u), WindowIdentifier(0)},
                                                    std::vector<double>{0.375, 0.25, 0.375},
                                                    ColumnWidth::fixed(600),
                                                    true,
                                                    ColumnPresentation::tabbed}));
    // With no share given, the whole list is absent rather than filled with equal parts. Likewise
    // full_width and presentation stay unset, which differs from false and stacked. A proportion
    // of 5 is passed on without being limited.
    EXPECT_EQ(first.columns[1], (ColumnArrangement{{WindowIdentifier(9)}, std::nullopt, ColumnWidth::proportion(5), std::nullopt, std::nullopt}));
    // Space 0 is a value of its own and must not be taken for a missing space.
    EXPECT_EQ(request.strips[1], (LayoutRequest::StripRequest{std::nullopt, 0, std::nullopt, {}}));
    // An empty list and no list are different requests: [] stays an empty list here, while null in
    // the next case counts as not given.
    EXPECT_EQ(request.floating, std::vector<WindowIdentifier>{});
    EXPECT_EQ(request.windowToFocus, WindowIdentifier(3));
    EXPECT_EQ(arguments(R"({"floating": null})").layoutRequest().floating, std::nullopt);
    EXPECT_EQ(arguments(R"({"floating": [1, {"id": 2, "x": 1}]})").layoutRequest().floating,
              (std::vector<WindowIdentifier>{WindowIdentifier(1), WindowIdentifier(2)}));
}

// A layout document can be sent back as a request. Fields that merely describe the state, such as
// revision, frame and actual_width, have to be passed over without an error, unlike unknown keys
// inside a width.
TEST(ToolArgumentsTests, WholeLayoutDocumentIsAccepted) {
    const auto request = arguments(R"({"revision": 3, "is_running": true, "focused_window": 2, "displays": [{"id": "D", "name": "Display",
        "is_managed": true, "frame": {"x": 0, "y": 0, "width": 100, "height": 100}, "strips": [{"space": 9007199254740993,
        "workspace": 1, "is_shown": true, "focused_column": 1, "columns": [{"width": {"proportion": 0.5}, "actual_width": 600,
        "full_width": false, "presentation": "stacked", "windows": [{"id": 2, "app": "A", "title": "T", "height_share": 1,
        "is_on_screen": true}]}]}]}], "floating": [{"id": 4, "title": "F"}], "minimized": [], "full_screen": []})")
                             .layoutRequest();
    ASSERT_EQ(request.strips.size(), 1u);
    // This is 2^53 + 1, which a double cannot hold: read through one, it would come back as
    // 9007199254740992.
    EXPECT_EQ(request.strips[0].space, 9007199254740993ULL);
    EXPECT_EQ(request.windowToFocus, std::nullopt);  // focused_window is not read
    EXPECT_EQ(request.floating, std::vector<WindowIdentifier>{WindowIdentifier(4)});
}

TEST(ToolArgumentsTests, IntegersAreReadExactly) {
    // Goes wrong by one if the number passes through a double. The next line covers the lowest
    // 64-bit value, and 1e3 shows that an exponent is fine when the result is whole.
    EXPECT_EQ(arguments(R"({"n": 9007199254740993})").integer("n"), 9007199254740993LL);
    EXPECT_EQ(arguments(R"({"n": -9223372036854775808})").integer("n"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(arguments(R"({"n": 1e3})").integer("n"), 1000);
    EXPECT_EQ(arguments(R"({"n": null})").integer("n"), std::nullopt);
    // One above the largest signed 64-bit value, so it has to be refused instead of wrapping to a
    // negative number. The float 1e19 on the next line is whole but also out of range.
    EXPECT_EQ(failure([] { arguments(R"({"n": 9223372036854775808})").integer("n"); }), "n must be an integer.");
    EXPECT_EQ(failure([] { arguments(R"({"n": 1e19})").integer("n"); }), "n must be an integer.");
    // Booleans and numbers do not stand in for each other, in either direction.
    EXPECT_EQ(failure([] { arguments(R"({"n": true})").number("n"); }), "n must be a number.");
    EXPECT_EQ(failure([] { arguments(R"({"n": 0})").boolean("n"); }), "n must be true or false.");
}

TEST(ToolArgumentsTests, UnknownKeysAreReportedSmallestFirstEvenWhenNull) {
    // Two keys are unknown, and beta is named because it sorts before zeta, although zeta comes
    // first in the text. A null still counts as a key here, while the typed readers treat it as
    // absent.
    EXPECT_EQ(failure([] { arguments(R"({"zeta": 1, "beta": null, "alpha": 1})").rejectUnknownKeys({"alpha"}); }),
              "beta is not a known argument.");
    EXPECT_EQ(failure([] { arguments(R"({"a": 1})").rejectUnknownKeys({}); }), "a is not a known argument.");
}

TEST(ToolArgumentsTests, WindowChanges) {
    // A null focus gives false, the same as leaving it out. Column 0 is passed on unchanged at
    // this stage, whereas a workspace of 0 is refused.
    EXPECT_EQ(arguments(R"({"floating": false, "width": {"proportion": 0.5}, "height_share": 0.3, "full_width": true,
        "tabbed": false, "column": 0, "focus": null})").windowChanges(),
              (WindowChanges{false, ColumnWidth::proportion(0.5), 0.3, true, false, 0, false}));
    // With no arguments the result equals a default WindowChanges, so nothing is changed by
    // accident.
    EXPECT_EQ(arguments("{}").windowChanges(), WindowChanges{});
    EXPECT_EQ(failure([] { arguments(R"({"floating": 1})").windowChanges(); }), "floating must be true or false.");
    EXPECT_EQ(failure([] { arguments(R"({"column": 1.5})").windowChanges(); }), "column must be an integer.");
}

}  // namespace
}  // namespace ovra
