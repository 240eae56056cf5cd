#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Ovra/Shell/DesktopKind.hpp"

namespace ovra {

// Which desktop the application arranges, and why: the person's X11 desktop when there is
// one that can be arranged, else the simulated one, in its window or headless.
struct DesktopChoice {
    // What the process environment says about the session.
    struct Environment {
        std::optional<std::string> display;         // DISPLAY
        std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
        std::optional<std::string> sessionType;     // XDG_SESSION_TYPE

        static Environment ofProcess();
    };

    // What the X server that DISPLAY names has to offer.
    struct X11Probe {
        enum class Outcome { noServer, noWindowManager, windowManager };
        Outcome outcome = Outcome::noServer;
        // The EWMH window manager's name, when it gives one.
        std::string windowManagerName;
    };
    using Prober = std::function<X11Probe(const std::string& display)>;

    DesktopKind kind = DesktopKind::simulated;
    // The simulated desktop without its window (no display to show it on).
    bool headless = false;
    // One sentence for standard error and the engine log.
    std::string reason;

    // `requested` is what --desktop= asked for; `headlessRequested` is --headless, which keeps
    // the simulated desktop's window (and on X11 the application's own windows) offscreen.
    // `probe` is asked only when the X11 desktop is a candidate.
    static DesktopChoice choose(std::optional<DesktopKind> requested, bool headlessRequested,
                                const Environment& environment, const Prober& probe);

    // Connects to the server and looks for `_NET_SUPPORTING_WM_CHECK` on the root pointing to
    // a window that has it too.
    static X11Probe probeX11(const std::string& display);
};

}  // namespace ovra
