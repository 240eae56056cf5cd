/*
 * Exercises the process-wide current layout and the lookup of text by key code. The first test
 * swaps the current layout under a guard that puts it back; the second calls translate() on given
 * layouts directly and needs no guard.
 */
#include <gtest/gtest.h>

#include "Platform/KeyboardLayout.hpp"

namespace ovra::platform {
namespace {

// Declare it before the first setCurrent(): the destructor then restores the saved layout even
// when an ASSERT leaves the test early.
struct CurrentLayoutGuard {
    std::shared_ptr<const KeyboardLayout> saved = KeyboardLayout::current();
    ~CurrentLayoutGuard() { KeyboardLayout::setCurrent(saved); }
};

TEST(KeyboardLayoutStandInTests, StartsWithTheUnitedStatesLayoutAndCanBeSwitchedOrRemoved) {
    CurrentLayoutGuard guard;
    ASSERT_TRUE(KeyboardLayout::current());
    EXPECT_EQ(KeyboardLayout::current()->name(), "U.S.");
    KeyboardLayout::setCurrent(KeyboardLayout::french());
    EXPECT_EQ(KeyboardLayout::current()->name(), "French");
    KeyboardLayout::setCurrent(nullptr);
    EXPECT_FALSE(KeyboardLayout::current());
}

TEST(KeyboardLayoutStandInTests, TranslatesByVirtualKeyCode) {
    struct Case {
        std::shared_ptr<const KeyboardLayout> layout;
        std::uint16_t keyCode;
        std::int32_t status;
        std::string text;
    };
    // Codes name physical keys, so 12 gives q or a by layout. A key without text is no failure:
    // status 0, empty text.
    const Case cases[] = {
        {KeyboardLayout::unitedStates(), 12, 0, "q"},
        {KeyboardLayout::french(), 12, 0, "a"},
        {KeyboardLayout::french(), 0, 0, "q"},
        {KeyboardLayout::french(), 19, 0, "é"},
        {KeyboardLayout::unitedStates(), 49, 0, " "},
        {KeyboardLayout::unitedStates(), 10, 0, ""},     // no such key on an ANSI keyboard
        {KeyboardLayout::unitedStates(), 65535, 0, ""},
        {KeyboardLayout::failingTranslation(), 12, -50, ""},
    };
    for (const auto& c : cases) {
        const auto translation = c.layout->translate(c.keyCode);
        EXPECT_EQ(translation.status, c.status) << c.layout->name() << " " << c.keyCode;
        EXPECT_EQ(translation.text, c.text) << c.layout->name() << " " << c.keyCode;
    }
}

}  // namespace
}  // namespace ovra::platform
