/*
 * Tests the simulated hot key service, from registering a key with modifiers to its events
 * reaching the handlers. Registration answers at once with a status and, on success, a reference
 * needed to unregister. Presses and releases are posted to the run loop, so handlers hear of them
 * when the loop runs, and the statuses they return are recorded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/SimulatedHotKeyService.hpp"

namespace ovra::sim {
namespace {

using platform::HotKeyEvent;
using platform::HotKeyEventKind;
using platform::HotKeyStatus;

constexpr std::uint32_t controlOption = platform::CarbonModifiers::control | platform::CarbonModifiers::option;

class HotKeyServiceTests : public ::testing::Test {
protected:
    // Declared before the service, which is built with it and so must be destroyed before it.
    platform::ManualRunLoop loop;
    SimulatedHotKeyService service{loop};
};

TEST_F(HotKeyServiceTests, RegistrationsAnswerTheirStatus) {
    service.setRefused(4, controlOption, true);
    service.setTakenByOtherApplication(5, controlOption, true);
    struct Case {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::int32_t status;
    };
    // The order counts: the second row fails because the first already holds the same key and
    // modifiers. Changing the modifiers alone makes a separate hot key, so the third row succeeds.
    const Case cases[] = {
        {3, controlOption, HotKeyStatus::noError},
        {3, controlOption, HotKeyStatus::hotKeyExists},  // this application holds it already
        {3, platform::CarbonModifiers::control, HotKeyStatus::noError},
        {4, controlOption, HotKeyStatus::hotKeyInvalid},
        {5, controlOption, HotKeyStatus::hotKeyExists},
        {200, controlOption, HotKeyStatus::hotKeyInvalid},
    };
    std::uint32_t id = 0;
    for (const auto& item : cases) {
        const auto registration = service.registerHotKey(item.keyCode, item.modifiers, {1, ++id});
        EXPECT_EQ(registration.status, item.status) << item.keyCode;
        // A reference comes back exactly when the registration succeeded.
        EXPECT_EQ(registration.reference != nullptr, item.status == HotKeyStatus::noError);
    }
    // Rows one and three are still registered although their results went out of scope in the
    // loop; dropping a reference does not unregister the key.
    EXPECT_EQ(service.registered().size(), 2u);
    service.setTakenByOtherApplication(5, controlOption, false);
    EXPECT_EQ(service.registerHotKey(5, controlOption, {1, 9}).status, HotKeyStatus::noError);
}

TEST_F(HotKeyServiceTests, PressesAndReleasesReachHandlersOfTheirKindOnTheRunLoop) {
    std::vector<HotKeyEvent> pressed;
    std::vector<HotKeyEvent> released;
    auto pressing = service.installEventHandler(HotKeyEventKind::pressed, [&](const HotKeyEvent& event) {
        pressed.push_back(event);
        return HotKeyStatus::noError;
    });
    auto releasing = service.installEventHandler(HotKeyEventKind::released, [&](const HotKeyEvent& event) {
        released.push_back(event);
        // Differs from the other handler's answer, so the recorded list shows which handler
        // returned what, and in which order.
        return HotKeyStatus::eventNotHandled;
    });
    const auto registration = service.registerHotKey(3, controlOption, {7, 42});
    EXPECT_TRUE(service.press(3, controlOption));
    EXPECT_TRUE(service.release(3, controlOption));
    EXPECT_FALSE(service.press(3, platform::CarbonModifiers::control)) << "the modifiers must match exactly";
    EXPECT_TRUE(pressed.empty());
    loop.runUntilIdle();
    ASSERT_EQ(pressed.size(), 1u);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(pressed[0].hotKeyID, (platform::HotKeyID{7, 42}));
    EXPECT_EQ(service.handlerStatuses(), (std::vector<std::int32_t>{HotKeyStatus::noError, HotKeyStatus::eventNotHandled}));

    EXPECT_EQ(service.unregisterHotKey(registration.reference), HotKeyStatus::noError);
    // A reference is good for one unregistration; a second attempt is reported as an error.
    EXPECT_EQ(service.unregisterHotKey(registration.reference), HotKeyStatus::parameterError);
    EXPECT_FALSE(service.press(3, controlOption));

    // A cancelled handler hears nothing more, even of an event already on its way.
    service.registerHotKey(3, controlOption, {7, 43});
    service.press(3, controlOption);
    // The press is already queued but the loop has not run yet, so cancelling has to hold back
    // that event too, and the count stays at 1.
    pressing.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(pressed.size(), 1u);
}

}  // namespace
}  // namespace ovra::sim
