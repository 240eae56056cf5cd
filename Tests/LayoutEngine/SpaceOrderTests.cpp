/*
 * Checks how SpaceOrder learns a left-to-right order of Spaces from observed switches. A swipe
 * away from a known previous Space places the new one beside it; without both hints a new Space is
 * appended and a listed one stays put.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LayoutEngine/SpaceOrder.hpp"

namespace ovra {
namespace {

constexpr std::uint64_t A = 1, B = 2, C = 3, D = 4;

struct RecordCase {
    std::string name;
    std::vector<std::uint64_t> before;
    std::uint64_t space;
    std::optional<std::uint64_t> previous;
    std::optional<HorizontalDirection> swipe;
    std::vector<std::uint64_t> after;
};

TEST(SpaceOrderTests, RecordingSwipes) {
    using enum HorizontalDirection;
    // A Space already on the swiped side stays, even if not adjacent. Otherwise it is taken out
    // and put next to the previous one: in {A, B, C}, reaching C from A by a left swipe gives {C,
    // A, B}.
    const RecordCase cases[] = {
        {"right of the last", {A, B}, C, B, right, {A, B, C}},
        {"left of the first, moved from the end", {A, B, C}, C, A, left, {C, A, B}},
        {"already on the swiped side", {A, B}, B, A, right, {A, B}},
        {"already on the left, somewhere", {A, B, C}, A, C, left, {A, B, C}},
        {"right swipe onto a Space listed on the left", {A, B, C}, A, B, right, {B, A, C}},
        {"new Space in the middle", {A, B, C}, D, A, right, {A, D, B, C}},
        {"new Space left of the middle", {A, B, C}, D, B, left, {A, D, B, C}},
        {"no previous Space appends", {A, B}, D, std::nullopt, right, {A, B, D}},
        {"no swipe appends", {A, B}, D, A, std::nullopt, {A, B, D}},
        {"no swipe keeps a listed Space", {A, B}, A, B, std::nullopt, {A, B}},
        {"previous unknown appends", {A, B}, C, D, left, {A, B, C}},
        {"same Space changes nothing", {A, B}, A, A, right, {A, B}},
        {"empty list", {}, A, B, right, {A}},
    };
    for (const auto& c : cases) {
        SpaceOrder order(c.before);
        order.record(c.space, c.previous, c.swipe);
        EXPECT_EQ(order.spaces, c.after) << c.name;
    }
}

TEST(SpaceOrderTests, PositionsAndRemoval) {
    SpaceOrder order({A, B, C});
    EXPECT_EQ(order.position(C), 2u);
    EXPECT_EQ(order.position(D), std::nullopt);
    // D is not listed, so asking to remove it has no effect.
    order.remove({B, D});
    EXPECT_EQ(order.spaces, (std::vector<std::uint64_t>{A, C}));
}

}  // namespace
}  // namespace ovra
