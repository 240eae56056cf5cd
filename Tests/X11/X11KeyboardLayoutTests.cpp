/*
 * Checks that the process-wide current keyboard layout answers from a test X server's keymap while
 * an X11KeyboardLayout lives, follows a setxkbmap change, and is the earlier layout again once
 * that object's scope ends.
 */
#include "Platform/X11/X11KeyboardLayout.hpp"

#include <gtest/gtest.h>

#include "Ovra/Input/KeyboardLayout.hpp"
#include "X11/InputSupport/InputTestDisplay.hpp"

namespace ovra::x11 {
namespace {

using test::InputTestDisplay;

std::string typed(std::uint16_t keyCode) {
    auto layout = platform::KeyboardLayout::current();
    return layout ? layout->translate(keyCode).text : "(no layout)";
}

TEST(X11KeyboardLayoutTests, NamesKeysFromTheServersKeymapAndFollowsItsChanges) {
    InputTestDisplay display;
    ASSERT_EQ(display.failure(), "");
    const auto before = platform::KeyboardLayout::current();
    {
        X11KeyboardLayout layout(display.connection());
        EXPECT_EQ(typed(12), "q");
        EXPECT_EQ(typed(24), "=");
        EXPECT_EQ(typed(50), "`");
        EXPECT_EQ(KeyboardLayout::name(0), "A");
        EXPECT_EQ(KeyboardLayout::keyCode("="), 24);
        EXPECT_EQ(KeyboardLayout::name(123), "←");

        // A new keymap.
        ASSERT_TRUE(display.run({"setxkbmap", "-layout", "fr"}));
        // The new keymap reaches the layout through events, so the display runs until code 12
        // reads "a" instead of "q"; the two lookups below rely on this wait.
        ASSERT_TRUE(display.runUntil([] { return typed(12) == "a"; }));
        EXPECT_EQ(KeyboardLayout::keyCode("q"), 0);
        EXPECT_EQ(KeyboardLayout::name(13), "Z");
    }
    EXPECT_EQ(platform::KeyboardLayout::current(), before);
}

}  // namespace
}  // namespace ovra::x11
