/*
 * Tests how HotkeyCenter registers key combinations with a simulated hot key service and turns
 * presses back into commands. `registerBindings` walks the bindings in command order and gives
 * each attempt a fresh id; a press carries that id through the run loop, and the center looks it
 * up to find the command. Bindings use the event model's modifier flags while the service uses
 * Carbon bits, so the tests name both forms. Presses show up in `pressed` only after
 * `runUntilIdle`, which lets tests change the bindings while a press is still under way.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "Input/KeyboardLayoutFixture.hpp"
#include "Ovra/Input/DefaultBindings.hpp"
#include "Ovra/Input/HotkeyCenter.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/SimulatedHotKeyService.hpp"
#include "Support/RecordedEngineLog.hpp"

namespace ovra {
namespace {

using platform::CarbonModifiers;
using Bindings = std::map<Command, std::vector<KeyCombination>>;

constexpr std::uint32_t leftArrow = 123;
constexpr std::uint32_t rightArrow = 124;
constexpr std::uint32_t upArrow = 126;
// The same two modifiers in both forms: this one goes into bindings, the Carbon one below is what
// the service is expected to receive and what simulated presses use.
constexpr std::uint64_t controlOption = ModifierFlags::control | ModifierFlags::option;
constexpr std::uint32_t carbonControlOption = CarbonModifiers::control | CarbonModifiers::option;

class HotkeyCenterTests : public ::testing::Test {
protected:
    // Each test builds its own center, so it can prepare the service first and destroy the center
    // early. The service is shared with the fixture and can still be inspected afterwards.
    std::unique_ptr<HotkeyCenter> makeCenter() {
        return std::make_unique<HotkeyCenter>(service, [this](Command command) { pressed.push_back(command); }, log);
    }

    // Keeps the service's own order, so tests can compare it with the order of registration.
    std::vector<std::uint32_t> registeredKeys() const {
        std::vector<std::uint32_t> keys;
        for (const auto& entry : service->registered()) keys.push_back(entry.keyCode);
        return keys;
    }

    // Holds one known layout for the whole test, so that nothing depends on whichever layout was
    // current before; its destructor puts that one back.
    SelectedKeyboardLayout layout{platform::KeyboardLayout::unitedStates()};
    test::RecordedEngineLog log;
    // Must precede the service, whose initialiser takes the loop.
    platform::ManualRunLoop loop;
    std::shared_ptr<sim::SimulatedHotKeyService> service = std::make_shared<sim::SimulatedHotKeyService>(loop);
    std::vector<Command> pressed;
};

TEST(HotkeyCenterModifierTests, EventModelFlagsMapToCarbonBitsAndOthersAreDropped) {
    struct Case {
        std::uint64_t flags;
        std::uint32_t carbon;
    };
    // The fifth case adds up the four Carbon bits: 0x1000 + 0x800 + 0x200 + 0x100 = 0x1B00. In the
    // last one, 0x100 is also the value of Carbon's command bit, so copying flags across unchanged
    // would turn that stray bit into a command modifier.
    const Case cases[] = {
        {ModifierFlags::control, CarbonModifiers::control},
        {ModifierFlags::option, CarbonModifiers::option},
        {ModifierFlags::shift, CarbonModifiers::shift},
        {ModifierFlags::command, CarbonModifiers::command},
        {controlOption | ModifierFlags::shift | ModifierFlags::command, 0x1B00},
        {0x10000 | 0x800000 | 0x100, 0},  // caps lock, function and a stray low bit
    };
    for (const auto& item : cases) {
        EXPECT_EQ(HotkeyCenter::carbonModifiers(item.flags), item.carbon) << std::hex << item.flags;
    }
}

TEST_F(HotkeyCenterTests, RegistersEveryCombinationAndReportsPressesAsCommands) {
    auto center = makeCenter();
    center->registerBindings({
        {Command::focusLeft, {{leftArrow, controlOption}, {upArrow, controlOption | ModifierFlags::command}}},
        {Command::focusRight, {{rightArrow, controlOption}}},
        {Command::toggleOverview, {}},
    });

    // Ids start at 1 and follow command order, then list order within a command. The empty list of
    // toggle-overview takes no id and registers nothing.
    const std::vector<sim::SimulatedHotKeyService::Registered> expected = {
        {leftArrow, carbonControlOption, {HotkeyCenter::signature, 1}},
        {upArrow, carbonControlOption | CarbonModifiers::command, {HotkeyCenter::signature, 2}},
        {rightArrow, carbonControlOption, {HotkeyCenter::signature, 3}},
    };
    EXPECT_EQ(service->registered(), expected);

    EXPECT_TRUE(service->press(rightArrow, carbonControlOption));
    EXPECT_TRUE(service->press(upArrow, carbonControlOption | CarbonModifiers::command));
    EXPECT_TRUE(service->release(upArrow, carbonControlOption | CarbonModifiers::command));
    // Control alone does not match control and option: a press is accepted only if the modifiers
    // are exactly those registered.
    EXPECT_FALSE(service->press(leftArrow, CarbonModifiers::control));
    EXPECT_TRUE(pressed.empty()) << "presses arrive on the run loop";
    loop.runUntilIdle();
    // Releases are not listened to.
    EXPECT_EQ(pressed, (std::vector<Command>{Command::focusRight, Command::focusLeft}));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(HotkeyCenterTests, TheDefaultBindingsRegisterWithoutRefusals) {
    auto center = makeCenter();
    const auto bindings = DefaultBindings::make();
    std::size_t combinations = 0;
    for (const auto& [command, list] : bindings) combinations += list.size();
    center->registerBindings(bindings);
    // Two default commands sharing a combination, or one lacking a modifier, would leave fewer
    // registrations than combinations and a line in the log.
    EXPECT_EQ(center->registrationCount(), combinations);
    EXPECT_EQ(service->registered().size(), combinations);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(HotkeyCenterTests, RefusedTakenAndModifierlessCombinationsAreLoggedAndSkipped) {
    service->setRefused(rightArrow, carbonControlOption, true);
    service->setTakenByOtherApplication(upArrow, carbonControlOption, true);
    auto center = makeCenter();
    // Five attempts use five ids: 1 succeeds, 2 is refused, 3 is taken by another application, 4
    // has only caps lock, which maps to no Carbon modifier, and 5 succeeds. The refusal covers the
    // right arrow with control and option only, so adding shift gets past it.
    center->registerBindings({
        {Command::focusLeft, {{leftArrow, controlOption}, {rightArrow, controlOption}, {upArrow, controlOption}}},
        {Command::focusRight, {{rightArrow, 0x10000}, {rightArrow, controlOption | ModifierFlags::shift}}},
    });

    // Ids count every attempt, successful or not.
    EXPECT_EQ(center->commands(), (std::map<std::uint32_t, Command>{{1, Command::focusLeft}, {5, Command::focusRight}}));
    EXPECT_EQ(registeredKeys(), (std::vector<std::uint32_t>{leftArrow, rightArrow}));
    // The third message shows the bare arrow, since the caps lock bit 0x10000 has no symbol.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Could not register ⌃⌥→ for focus-left",
                                  "Could not register ⌃⌥↑ for focus-left",
                                  "Could not register → for focus-right",
                              }));
    // A key without modifiers never reaches the service, so it keeps working everywhere.
    EXPECT_FALSE(service->press(rightArrow, 0));
}

TEST_F(HotkeyCenterTests, OfTwoCommandsSharingACombinationTheFirstInCommandOrderKeepsIt) {
    auto center = makeCenter();
    const KeyCombination shared{leftArrow, controlOption};
    // Listed in the other order on purpose: the map orders by command.
    Bindings bindings;
    bindings[Command::moveRight] = {shared};
    bindings[Command::focusLeft] = {shared};
    center->registerBindings(bindings);

    // Focus-left is tried first and gets id 1. The attempt for move-right then finds the
    // combination occupied and is logged like any other refusal, without disturbing the first
    // registration.
    EXPECT_EQ(center->commands(), (std::map<std::uint32_t, Command>{{1, Command::focusLeft}}));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Could not register ⌃⌥← for move-right"}));
    service->press(leftArrow, carbonControlOption);
    loop.runUntilIdle();
    EXPECT_EQ(pressed, (std::vector<Command>{Command::focusLeft}));
}

TEST_F(HotkeyCenterTests, RegisteringAgainReplacesEverythingAndNeverReusesIds) {
    auto center = makeCenter();
    const Bindings first = {{Command::focusLeft, {{leftArrow, controlOption}}},
                            {Command::focusRight, {{rightArrow, controlOption}}}};
    center->registerBindings(first);
    // A press of the old registration is still on its way when the bindings change.
    service->press(leftArrow, carbonControlOption);
    // The first round used ids 1 and 2, this one uses 3 and 4. The old registrations are removed
    // first; otherwise the service would hold four, or refuse the same combinations as occupied.
    center->registerBindings(first);
    EXPECT_EQ(service->registered().size(), 2u);
    EXPECT_EQ(center->commands(), (std::map<std::uint32_t, Command>{{3, Command::focusLeft}, {4, Command::focusRight}}));

    // Another command now holds the combination; the stale press must not run it.
    center->registerBindings({{Command::moveToNextDisplay, {{leftArrow, controlOption}}}});
    // The queued press still carries id 1, which is no longer in the table. Had numbering started
    // again at 1, that id would now belong to move-to-next-display and the press would run it.
    loop.runUntilIdle();
    EXPECT_TRUE(pressed.empty());

    // Empty bindings are valid and simply clear what was registered before.
    center->registerBindings({});
    EXPECT_TRUE(service->registered().empty());
    EXPECT_TRUE(center->commands().empty());
}

TEST_F(HotkeyCenterTests, UnregisterAllAndDestructionLeaveNothingRegistered) {
    auto center = makeCenter();
    center->registerBindings({{Command::focusLeft, {{leftArrow, controlOption}}}});
    center->unregisterAll();
    EXPECT_TRUE(service->registered().empty());
    EXPECT_FALSE(service->press(leftArrow, carbonControlOption));

    // Registering works again after `unregisterAll`, which empties the center without retiring it.
    center->registerBindings({{Command::focusLeft, {{leftArrow, controlOption}}}});
    service->press(leftArrow, carbonControlOption);
    center.reset();
    EXPECT_TRUE(service->registered().empty());
    // The press queued before the centre went away finds no handler.
    loop.runUntilIdle();
    EXPECT_TRUE(pressed.empty());
    // No status was recorded, so the handler was not called at all, rather than called and
    // ignoring the press.
    EXPECT_TRUE(service->handlerStatuses().empty());
}

TEST_F(HotkeyCenterTests, EventsWithoutAnIdentityOrWithAnUnknownIdDispatchNothing) {
    auto center = makeCenter();
    center->registerBindings({{Command::focusLeft, {{leftArrow, controlOption}}}});
    // `deliver` hands an event to the handler directly, without the matching that `press` does, so
    // identities no registration would produce can be tried.
    service->deliver({platform::HotKeyEventKind::pressed, std::nullopt});
    service->deliver({platform::HotKeyEventKind::pressed, platform::HotKeyID{HotkeyCenter::signature, 99}});
    // The signature is not compared.
    service->deliver({platform::HotKeyEventKind::pressed, platform::HotKeyID{0, 1}});
    loop.runUntilIdle();
    EXPECT_EQ(pressed, (std::vector<Command>{Command::focusLeft}));
    // One status per event, in order. A missing identity is reported as an error, while an unknown
    // id counts as handled although no command runs.
    EXPECT_EQ(service->handlerStatuses(),
              (std::vector<std::int32_t>{platform::HotKeyStatus::parameterNotFound, platform::HotKeyStatus::noError,
                                         platform::HotKeyStatus::noError}));
}

}  // namespace
}  // namespace ovra
