/*
 * Registers hot keys with a real X server and types them with xdotool to see which ones arrive.
 * The fixture installs one handler for presses and one for releases, and each appends the hot
 * key's id to its own vector, which the tests compare. Handlers run while the display turns its
 * loop, so a test has to wait through press or runFor before it looks. For conflicts a second X
 * connection plays another client and grabs raw keycodes, while the service is given Carbon key
 * codes and modifiers.
 */
#include "Platform/X11/X11HotKeyService.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "X11/InputSupport/InputTestDisplay.hpp"

namespace ovra::x11 {
namespace {

using platform::CarbonModifiers;
using platform::HotKeyEventKind;
using platform::HotKeyID;
using platform::HotKeyStatus;
using test::InputTestDisplay;

constexpr std::uint32_t controlOption = CarbonModifiers::control | CarbonModifiers::option;
// Carbon key codes name positions on the keyboard, not letters: 12 is Q on the ANSI layout and
// types an "a" on the French one.
constexpr std::uint32_t keyH = 4;
constexpr std::uint32_t keyJ = 38;
constexpr std::uint32_t keyQ = 12;
constexpr std::uint32_t leftArrow = 123;

// The subscriptions are declared after the service and so released before it, and the service
// before the display it works on.
class X11HotKeyServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(display.failure(), "");
        service = std::make_unique<X11HotKeyService>(display.connection());
        for (auto kind : {HotKeyEventKind::pressed, HotKeyEventKind::released}) {
            // kind is captured by value because the loop variable is gone by the time an event
            // arrives.
            subscriptions.push_back(service->installEventHandler(kind, [this, kind](const platform::HotKeyEvent& event) {
                (kind == HotKeyEventKind::pressed ? presses : releases).push_back(event.hotKeyID->id);
                return HotKeyStatus::noError;
            }));
        }
    }

    // Presses through XTEST, as a keyboard would, and waits for the release to come back.
    bool press(const std::string& keys, double seconds = 2) {
        // Counted before the keys are typed, so that an earlier release does not satisfy the wait.
        // A combination nobody grabbed lets the time run out and gives false, which is why the
        // tests for silence pass a short 0.3 seconds.
        const std::size_t before = releases.size();
        return display.run({"xdotool", "key", keys}) &&
               display.runUntil([&] { return releases.size() > before; }, seconds);
    }

    InputTestDisplay display;
    std::unique_ptr<X11HotKeyService> service;
    std::vector<platform::Subscription> subscriptions;
    std::vector<std::uint32_t> presses;
    std::vector<std::uint32_t> releases;
};

TEST_F(X11HotKeyServiceTest, PressesOfGrabbedKeysArriveWithTheirIdentityWhateverTheLocks) {
    auto h = service->registerHotKey(keyH, controlOption, {0x574D4752, 1});
    // The second number of the identity is what the handlers record, so the vectors tell the two
    // keys apart.
    auto left = service->registerHotKey(leftArrow, controlOption | CarbonModifiers::command, {0x574D4752, 2});
    ASSERT_EQ(h.status, HotKeyStatus::noError);
    ASSERT_EQ(left.status, HotKeyStatus::noError);

    EXPECT_TRUE(press("ctrl+alt+h"));
    EXPECT_TRUE(press("ctrl+alt+super+Left"));
    // Other modifiers are another combination, and reach nobody here.
    EXPECT_FALSE(press("ctrl+alt+shift+h", 0.3));
    EXPECT_EQ(presses, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(releases, (std::vector<std::uint32_t>{1, 2}));

    ASSERT_TRUE(display.run({"xdotool", "key", "Num_Lock"}));
    ASSERT_TRUE(display.run({"xdotool", "key", "Caps_Lock"}));
    // An X key grab matches the exact modifier state, and locks are part of it. Unless both are
    // seen to be on, the press below would prove nothing about them.
    auto* pointer = xcb_query_pointer_reply(display.connection()->raw(),
                                            xcb_query_pointer(display.connection()->raw(), display.connection()->root()),
                                            nullptr);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->mask & (XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK), XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK)
        << "both locks are on";
    std::free(pointer);
    EXPECT_TRUE(press("ctrl+alt+h"));
    // The grab still matches with the two lock bits added, and gives the same id.
    EXPECT_EQ(presses.back(), 1u);
}

TEST_F(X11HotKeyServiceTest, AGrabAnotherClientHoldsIsTaken) {
    // Another client holds ⌃⌥J; the keymap puts J where the ANSI layout has it.
    auto other = X11Connection::open(display.display());
    ASSERT_TRUE(other);
    auto* keymapReply = xcb_get_keyboard_mapping_reply(
        other->raw(), xcb_get_keyboard_mapping(other->raw(), 44, 1), nullptr);
    ASSERT_TRUE(keymapReply);
    // Confirms that keycode 44 types j before the other client grabs it; otherwise the conflict
    // could be on another key.
    EXPECT_EQ(xcb_get_keyboard_mapping_keysyms(keymapReply)[0], 0x6au);  // j
    std::free(keymapReply);
    // The checked form waits for the server's verdict, and null means that the grab was granted.
    // It is therefore in place before the service tries the same key.
    xcb_generic_error_t* error = xcb_request_check(
        other->raw(), xcb_grab_key_checked(other->raw(), 0, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 44,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    EXPECT_EQ(service->registerHotKey(keyJ, controlOption, {1, 1}).status, HotKeyStatus::hotKeyExists);
    // Held by us already.
    ASSERT_EQ(service->registerHotKey(keyQ, controlOption, {1, 2}).status, HotKeyStatus::noError);
    // X lets a client repeat its own grab without an error, so this refusal cannot come from the
    // server's check between clients.
    EXPECT_EQ(service->registerHotKey(keyQ, controlOption, {1, 3}).status, HotKeyStatus::hotKeyExists);
    // No key of the keyboard sits at that code.
    EXPECT_EQ(service->registerHotKey(200, controlOption, {1, 4}).status, HotKeyStatus::hotKeyInvalid);

    // Nothing of the refused one stays grabbed: once the other client lets go, it can be had.
    xcb_ungrab_key(other->raw(), 44, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    // Done by the server before our grab: requests of two connections have no order otherwise.
    std::free(xcb_get_input_focus_reply(other->raw(), xcb_get_input_focus(other->raw()), nullptr));
    // Succeeds only if the refusal above left no trace and the rival's grab is gone.
    EXPECT_EQ(service->registerHotKey(keyJ, controlOption, {1, 5}).status, HotKeyStatus::noError);
}

TEST_F(X11HotKeyServiceTest, AnUnregisteredKeyIsLetGo) {
    auto registration = service->registerHotKey(keyH, controlOption, {1, 7});
    ASSERT_EQ(registration.status, HotKeyStatus::noError);
    EXPECT_EQ(service->unregisterHotKey(registration.reference), HotKeyStatus::noError);
    // A reference is good for one unregistration; the second is answered with an error.
    EXPECT_EQ(service->unregisterHotKey(registration.reference), HotKeyStatus::parameterError);
    EXPECT_FALSE(press("ctrl+alt+h", 0.3));
    EXPECT_TRUE(presses.empty());

    // Another client can grab it now.
    auto other = X11Connection::open(display.display());
    // Keycode 43 is H here. The server refuses a grab that another client holds, so null shows
    // that the service's own is gone.
    xcb_generic_error_t* error = xcb_request_check(
        other->raw(), xcb_grab_key_checked(other->raw(), 0, other->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 43,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    // The error is null when the grab succeeds, and free accepts that.
    std::free(error);
}

TEST_F(X11HotKeyServiceTest, AChangedKeymapMovesTheGrabsToTheSamePositions) {
    // The arrow tests a change of keycodes and Q a change of letters, since the command below
    // alters both at once.
    ASSERT_EQ(service->registerHotKey(leftArrow, controlOption, {1, 1}).status, HotKeyStatus::noError);
    ASSERT_EQ(service->registerHotKey(keyQ, controlOption, {1, 2}).status, HotKeyStatus::noError);

    // Other keycodes put the arrow on another keycode; the French layout puts "a" where "q" was.
    ASSERT_TRUE(display.run({"setxkbmap", "-keycodes", "xfree86", "-layout", "fr"}));
    // Gives the service time to hear of the new keymap and move its grabs before the keys are
    // typed.
    display.runFor(0.3);
    EXPECT_TRUE(press("ctrl+alt+Left"));
    EXPECT_TRUE(press("ctrl+alt+a"));
    EXPECT_EQ(presses, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace ovra::x11
