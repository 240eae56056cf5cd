/*
 * Checks which desktop is chosen from the request, the headless flag, the session's environment
 * and the result of probing the X server. Each case passes a probe that returns a prepared
 * outcome, so no real display is needed, and then compares the kind, the headless flag and the
 * full sentence that explains the choice.
 */
#include "Ovra/Shell/DesktopChoice.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ovra {
namespace {

using Outcome = DesktopChoice::X11Probe::Outcome;

// The first fields are the input and the last three the expected choice. The prepared outcome
// matters just where the probe is consulted: with no display set, for instance, a window manager
// is given and the simulated desktop is still expected.
struct Case {
    const char* name;
    std::optional<DesktopKind> requested;
    bool headless;
    DesktopChoice::Environment environment;
    Outcome probed;
    DesktopKind kind;
    bool chosenHeadless;
    const char* reason;
};

TEST(DesktopChoiceTests, ChoosesTheDesktopFromTheSessionAndTheArguments) {
    const DesktopChoice::Environment x11{":5", std::nullopt, "x11"};
    const DesktopChoice::Environment wayland{":5", "wayland-0", "wayland"};
    // Without a Wayland display name, the session type alone must be enough to recognise Wayland.
    const DesktopChoice::Environment waylandByType{":5", std::nullopt, "wayland"};
    const DesktopChoice::Environment none{};
    // Asking for x11 overrides a Wayland session and a missing window manager, but not a missing
    // server: that case falls back to the simulated desktop. Where DISPLAY is unset or no server
    // answers, the result is headless even though it was not asked for, as there is nowhere to
    // show a window.
    const std::vector<Case> cases = {
        {"window manager", {}, false, x11, Outcome::windowManager, DesktopKind::x11, false,
         "Ovra arranges the X11 desktop on DISPLAY :5 (window manager: Openbox)"},
        {"no window manager", {}, false, x11, Outcome::noWindowManager, DesktopKind::simulated, false,
         "Ovra runs the simulated desktop: no EWMH window manager runs on DISPLAY :5, so nothing keeps window "
         "frames and focus; it is shown in a window"},
        {"no server", {}, false, x11, Outcome::noServer, DesktopKind::simulated, true,
         "Ovra runs the simulated desktop: no X server answers on DISPLAY :5; it runs headless"},
        {"wayland", {}, false, wayland, Outcome::windowManager, DesktopKind::simulated, false,
         "Ovra runs the simulated desktop: this is a Wayland session, and X11 clients cannot arrange its windows; "
         "it is shown in a window"},
        {"wayland by session type", {}, false, waylandByType, Outcome::windowManager, DesktopKind::simulated, false,
         "Ovra runs the simulated desktop: this is a Wayland session, and X11 clients cannot arrange its windows; "
         "it is shown in a window"},
        {"no display", {}, false, none, Outcome::windowManager, DesktopKind::simulated, true,
         "Ovra runs the simulated desktop: DISPLAY is not set, so there is no X11 desktop to arrange; it runs "
         "headless"},
        {"simulated asked for", DesktopKind::simulated, false, x11, Outcome::windowManager, DesktopKind::simulated,
         false, "Ovra runs the simulated desktop, as --desktop=simulated asks; it is shown in a window"},
        {"headless asked for", {}, true, x11, Outcome::windowManager, DesktopKind::simulated, true,
         "Ovra runs the simulated desktop, as --headless asks; it runs headless"},
        {"x11 forced on wayland", DesktopKind::x11, false, wayland, Outcome::windowManager, DesktopKind::x11, false,
         "Ovra arranges the X11 desktop on DISPLAY :5 (window manager: Openbox), as --desktop=x11 asks"},
        {"x11 forced without window manager", DesktopKind::x11, true, x11, Outcome::noWindowManager,
         DesktopKind::x11, true,
         "Ovra arranges the X11 desktop on DISPLAY :5, as --desktop=x11 asks, although no EWMH window manager "
         "runs there"},
        {"x11 forced without server", DesktopKind::x11, false, x11, Outcome::noServer, DesktopKind::simulated, true,
         "Ovra runs the simulated desktop: no X server answers on DISPLAY :5; it runs headless"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> probedDisplays;
        const auto choice = DesktopChoice::choose(test.requested, test.headless, test.environment,
                                                  [&](const std::string& display) {
                                                      // Records the call as well as answering it, so the
                                                      // number of probes can be checked afterwards.
                                                      probedDisplays.push_back(display);
                                                      // The name is passed with each outcome, yet the
                                                      // expected reason mentions it just where a window
                                                      // manager was found.
                                                      return DesktopChoice::X11Probe{test.probed, "Openbox"};
                                                  });
        EXPECT_EQ(choice.kind, test.kind);
        EXPECT_EQ(choice.headless, test.chosenHeadless);
        EXPECT_EQ(choice.reason, test.reason);
        // Zero is allowed, since some choices need no probe; a second probe in one choice is not.
        EXPECT_LE(probedDisplays.size(), 1u);
    }
}

}  // namespace
}  // namespace ovra
