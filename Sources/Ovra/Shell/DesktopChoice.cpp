/*
 * Decides between the real X11 desktop and the simulated one and words the reason. `choose` runs
 * through the cases in order, from explicit requests over the session's environment to the X
 * server, and returns at the first that settles the matter. It touches neither the process
 * environment nor the server itself: `ofProcess` supplies the variables and the prober, such as
 * `probeX11`, the server's answer. Every simulated result goes through `simulated`, which also
 * settles whether it has a window.
 */
#include "Ovra/Shell/DesktopChoice.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace ovra {

namespace {

// A variable that is set but empty counts as not set, so `DISPLAY=` does not lead to a probe.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Either sign is enough. DISPLAY is not considered, since a Wayland session often sets it too, for
// its X11 compatibility server.
bool isWaylandSession(const DesktopChoice::Environment& environment) {
    return environment.waylandDisplay || environment.sessionType == "wayland";
}

// Goes headless when asked to or when neither kind of display is there to show a window on. The
// reason comes without its ending, because the last clause depends on that outcome.
DesktopChoice simulated(const DesktopChoice::Environment& environment, bool headlessRequested, std::string reason) {
    const bool hasDisplay = environment.display || environment.waylandDisplay;
    DesktopChoice choice{DesktopKind::simulated, headlessRequested || !hasDisplay, std::move(reason)};
    choice.reason += choice.headless ? "; it runs headless" : "; it is shown in a window";
    return choice;
}

// XCB allocates replies with `malloc` and leaves them to the caller, so they need `free` rather
// than `delete`.
struct ReplyDeleter {
    void operator()(void* reply) const { std::free(reply); }
};

// Reads the window that the property `check` of `window` names. A null error pointer makes XCB
// drop the error and return no reply, so a window that no longer exists gives none, just like a
// missing property.
std::optional<xcb_window_t> supportingWindow(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t check) {
    std::unique_ptr<xcb_get_property_reply_t, ReplyDeleter> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A missing property has format 0 and one of another type comes without a value. The length is
    // in bytes, so 4 is one whole 32-bit window identifier; the check has to precede the read
    // below.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
    std::unique_ptr<xcb_intern_atom_reply_t, ReplyDeleter> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Asks for at most 256 units of four bytes, so a name is cut at 1024 bytes. The value is not
// null-terminated, hence the explicit length.
std::string windowName(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t name = internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    std::unique_ptr<xcb_get_property_reply_t, ReplyDeleter> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, utf8, 0, 256), nullptr));
    if (!reply || reply->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace

DesktopChoice::Environment DesktopChoice::Environment::ofProcess() {
    return {variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE")};
}

DesktopChoice DesktopChoice::choose(std::optional<DesktopKind> requested, bool headlessRequested,
                                    const Environment& environment, const Prober& probe) {
    if (requested == DesktopKind::simulated) {
        return simulated(environment, headlessRequested, "Ovra runs the simulated desktop, as --desktop=simulated asks");
    }
    // An explicit `--desktop=x11` skips the headless and Wayland cases below and accepts a server
    // without a window manager. It still falls back to the simulated desktop when DISPLAY is not
    // set or no server answers.
    const bool forced = requested == DesktopKind::x11;
    if (!forced && headlessRequested) {
        return simulated(environment, true, "Ovra runs the simulated desktop, as --headless asks");
    }
    if (!forced && isWaylandSession(environment)) {
        return simulated(environment, headlessRequested,
                         "Ovra runs the simulated desktop: this is a Wayland session, and X11 clients cannot "
                         "arrange its windows");
    }
    if (!environment.display) {
        return simulated(environment, headlessRequested,
                         "Ovra runs the simulated desktop: DISPLAY is not set, so there is no X11 desktop to arrange");
    }
    // `display` is known to be set from here on, so the reasons below can dereference it.
    const X11Probe found = probe(*environment.display);
    switch (found.outcome) {
    case X11Probe::Outcome::noServer:
        // Nothing can be shown on a display that does not answer.
        return simulated(Environment{}, headlessRequested,
                         "Ovra runs the simulated desktop: no X server answers on DISPLAY " + *environment.display);
    case X11Probe::Outcome::noWindowManager:
        if (!forced) {
            return simulated(environment, headlessRequested,
                             "Ovra runs the simulated desktop: no EWMH window manager runs on DISPLAY " +
                                 *environment.display + ", so nothing keeps window frames and focus");
        }
        return {DesktopKind::x11, headlessRequested,
                "Ovra arranges the X11 desktop on DISPLAY " + *environment.display +
                    ", as --desktop=x11 asks, although no EWMH window manager runs there"};
    case X11Probe::Outcome::windowManager: break;
    }
    const std::string manager = found.windowManagerName.empty() ? "an EWMH window manager" : found.windowManagerName;
    return {DesktopKind::x11, headlessRequested,
            "Ovra arranges the X11 desktop on DISPLAY " + *environment.display + " (window manager: " + manager + ")" +
                (forced ? ", as --desktop=x11 asks" : "")};
}

DesktopChoice::X11Probe DesktopChoice::probeX11(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    // `xcb_connect` returns a connection object even when it fails, and that too has to be given
    // to `xcb_disconnect`; so ownership is taken before the error check.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(connection, &xcb_disconnect);
    if (xcb_connection_has_error(connection)) return {};
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks to the screen that the display name selects, for example 1 for ":0.1". Stopping while
    // one screen remains keeps `screens.data` on a real screen if the number is too high.
    for (int index = 0; index < screenNumber && screens.rem > 1; ++index) xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto child = supportingWindow(connection, root, check);
    // A window manager that left the property behind when it quit leaves a window that is
    // gone or no longer points to itself.
    if (!child || supportingWindow(connection, *child, check) != child) return {X11Probe::Outcome::noWindowManager, {}};
    return {X11Probe::Outcome::windowManager, windowName(connection, *child)};
}

}  // namespace ovra
