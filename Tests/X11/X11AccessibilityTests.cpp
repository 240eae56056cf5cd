// The accessibility interface on a real X server: what the engine reads of client windows,
// the frames it sets through the window manager, focus and minimising, gone windows, and the
// wait before the registry has read anything.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Platform/X11/X11ApplicationIdentity.hpp"
#include "X11/Support/X11Platform.hpp"

namespace ovra::test {
namespace {

using platform::AXError;
namespace A = platform::AXAttribute;

class X11AccessibilityTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x11.isReady()) << x11.failure();
        ASSERT_TRUE(x11.start());
    }

    // Looks the window up in the registry at the time of the call, and wraps an empty element if
    // it is not known there. Tests keep the result and ask it again later to see changes.
    AccessibilityElement window(xcb_window_t id) { return {x11.element(id)}; }

    // The frame as the server holds it: the client's rectangle on the root plus the extents
    // the manager announces, read on the desktop's own connection.
    Rect serverFrame(xcb_window_t window) {
        auto* c = x11.desktop.connection();
        // Translates the client's own origin to root coordinates. The position in the geometry
        // reply would not do, because it is relative to the parent, which is the manager's frame
        // once the window is framed.
        auto* position = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x11.desktop.root(), 0, 0),
                                                         nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        // Without the property the extents are four zeros, and the frame is then the client's
        // rectangle itself.
        const auto extents = x11.desktop.cardinals(window, "_NET_FRAME_EXTENTS").value_or(std::vector<std::uint32_t>(4));
        Rect frame;
        // The extents come as left, right, top, bottom. With 1, 1, 20, 5 and a 420x310 client at
        // 301,220, the frame is 422x335 at 300,200. If either reply is missing, the default
        // rectangle is returned.
        if (position && geometry) {
            frame = Rect(position->dst_x - double(extents[0]), position->dst_y - double(extents[2]),
                         geometry->width + double(extents[0] + extents[1]), geometry->height + double(extents[2] + extents[3]));
        }
        // The caller owns xcb replies. Freeing null does nothing, so this also holds when a
        // request failed.
        std::free(position);
        std::free(geometry);
        return frame;
    }

    // GoogleTest builds a new fixture for each test, so every test has its own desktop, and no
    // windows or focus carry over.
    X11Platform x11;
};

TEST_F(X11AccessibilityTests, ReadsAWindowAsTheEngineExpectsIt) {
    auto client = x11.startClient({"--title", "Reading", "--class", "ReadingClient", "--size", "420x310"});
    ASSERT_TRUE(client);
    const auto element = window(client->windows[0]);
    const pid_t pid = client->process->pid();
    EXPECT_EQ(element.element.processIdentifier(), pid);
    EXPECT_EQ(element.role(), "AXWindow");
    EXPECT_EQ(element.subrole(), "AXStandardWindow");
    EXPECT_EQ(element.title(), "Reading");
    EXPECT_FALSE(element.isMinimized());
    EXPECT_FALSE(element.isFullScreen());
    // Openbox draws a title bar and borders: the frame is larger than the client.
    const auto frame = element.frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, serverFrame(client->windows[0]));
    // The height must have grown, while the width may stay equal, so side borders are not
    // required.
    EXPECT_GT(frame->size.height, 310);
    EXPECT_GE(frame->size.width, 420);
    // A window without buttons in the protocol has none; its size can be set.
    EXPECT_FALSE(element.zoomButton());
    EXPECT_FALSE(element.minimizeButton());
    const auto settable = element.element.isAttributeSettable(A::size);
    EXPECT_EQ(settable.error, AXError::success);
    EXPECT_TRUE(settable.isSettable);

    // The same facts read together as one state must agree with the separate reads above.
    const auto state = element.state();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->exists);
    EXPECT_EQ(state->title, "Reading");
    EXPECT_EQ(state->frame, frame);

    // The application's title is the window class, not the title of its window. Its window list
    // must hold this one element and no other.
    const auto application = AccessibilityElement::application(*x11.accessibility, pid);
    EXPECT_EQ(application.windows(), std::vector<AccessibilityElement>{element});
    EXPECT_EQ(application.title(), "ReadingClient");
}

TEST_F(X11AccessibilityTests, GlobalCoordinatesStartAtThePrimaryDisplay) {
    auto client = x11.startClient({"--position", "300,200"});
    ASSERT_TRUE(client);
    // Read before the primary display moves, in root coordinates, which do not depend on that
    // display.
    const Rect onRoot = serverFrame(client->windows[0]);
    x11.primaryDisplay = Rect(100, 50, 800, 600);
    // The registry gets the rectangle through a callback and has to be told that it changed. The
    // frame is read right after, without turning the run loop: a frame at 300,200 on the root now
    // reads as 200,150.
    x11.registry->primaryDisplayDidChange();
    const auto frame = window(client->windows[0]).frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->origin, (Point{onRoot.origin.x - 100, onRoot.origin.y - 50}));
}

// The arguments for one test client and the subrole its window must then have.
struct SubroleCase {
    std::vector<std::string> arguments;
    const char* subrole;
};

TEST_F(X11AccessibilityTests, SubrolesFollowTheWindowTypeAndTransience) {
    auto owner = x11.startClient({"--title", "Owner"});
    ASSERT_TRUE(owner);
    const std::string ownerId = std::to_string(owner->windows[0]);
    // The last case has the same type as the first and differs only in its owner, so it shows that
    // being transient turns a normal window into a dialog.
    const SubroleCase cases[] = {
        {{"--type", "normal"}, "AXStandardWindow"},
        {{"--type", "dialog"}, "AXDialog"},
        {{"--type", "utility"}, "AXFloatingWindow"},
        {{"--type", "normal", "--transient-for", ownerId}, "AXDialog"},
    };
    for (const auto& test : cases) {
        auto client = x11.startClient(test.arguments);
        ASSERT_TRUE(client) << test.arguments[1];
        EXPECT_EQ(window(client->windows[0]).subrole(), test.subrole) << test.arguments.back();
    }
}

TEST_F(X11AccessibilityTests, SetsFramesThroughTheWindowManager) {
    auto client = x11.startClient({"--size", "300x200"});
    ASSERT_TRUE(client);
    const auto element = window(client->windows[0]);
    // This is the frame with its decorations, so the client inside ends up smaller than 640x480.
    const Rect wanted(120, 90, 640, 480);
    element.setFrame(wanted, FrameChange::moveAndResize);
    // The manager carries out the request later, so the frame is polled while the run loop turns
    // and brings the events in.
    const bool landed = x11.waitUntil(5, [&] { return element.frame() == wanted; });
    EXPECT_TRUE(landed) << "frame now " << element.frame()->origin.x << "," << element.frame()->origin.y << " "
                        << element.frame()->size.width << "x" << element.frame()->size.height;
    // Asked of the server over the desktop's own connection, so the registry's view is not merely
    // compared with itself.
    EXPECT_EQ(serverFrame(client->windows[0]), wanted);

    // A move alone keeps the size.
    element.setFrame(Rect(10, 20, 0, 0), FrameChange::move);
    EXPECT_TRUE(x11.waitUntil(5, [&] { return element.frame() == Rect(10, 20, 640, 480); }));
}

TEST_F(X11AccessibilityTests, AWindowWithResizeIncrementsTakesTheNearestSizeItAllows) {
    // Like xterm: base 40x30, steps of 7x13.
    auto client = x11.startClient({"--size", "306x291", "--min-size", "40x30", "--increments", "7x13"});
    ASSERT_TRUE(client);
    const auto element = window(client->windows[0]);
    // The extents are added to the wanted frame so that exactly 500x400 is left for the client,
    // whatever the theme's borders measure.
    const auto extents = x11.client(client->windows[0])->extents;
    const Rect wanted(50, 60, 500 + extents.left + extents.right, 400 + extents.top + extents.bottom);
    element.setFrame(wanted, FrameChange::moveAndResize);
    // Waiting for the wanted frame would time out, since that size is never taken. The test waits
    // for the new origin and for a client width other than the initial 306.
    const bool settled = x11.waitUntil(5, [&] {
        auto frame = element.frame();
        return frame && frame->origin == wanted.origin && frame->size != Rect(0, 0, 0, 0).size &&
               x11.client(client->windows[0])->clientRect.size.width != 306;
    });
    ASSERT_TRUE(settled);
    // Counted from the base: 40 + 65 * 7 = 495, where one more step would give 502, and 30 + 28 *
    // 13 = 394, where one more would give 407.
    const Size size = x11.client(client->windows[0])->clientRect.size;
    // 500 and 400 are no sizes of its steps; the manager rounds down to 495 x 394.
    EXPECT_EQ(size, (Size{495, 394}));
    EXPECT_EQ(element.frame(), serverFrame(client->windows[0]));
}

TEST_F(X11AccessibilityTests, XtermRefusesSizesBetweenItsCharacterCells) {
    // xterm does not print its windows as the test client does, so it is started directly and
    // found in the registry by its class.
    auto* xterm = x11.desktop.start("xterm", {"-e", "cat"});
    ASSERT_TRUE(xterm);
    std::optional<x11::X11Client> record;
    ASSERT_TRUE(x11.waitUntil(10, [&] {
        // A client counts once it is viewable and has a frame other than itself, which means the
        // manager has taken it over. The record is a copy, so its hints stay as they were at that
        // moment.
        for (const auto& client : x11.registry->clients()) {
            if (client.className == "XTerm" && client.isViewable && client.frame != client.window) record = client;
        }
        return record.has_value();
    }));
    // The steps are optional and are dereferenced below, so the test must stop here if xterm gave
    // none.
    ASSERT_TRUE(record->sizeHints.increments);
    const auto element = window(record->window);
    const Size before = element.frame()->size;
    const Size cell = *record->sizeHints.increments;
    // One and a half cells wider and higher: it takes one cell more, the nearest size below.
    const Rect wanted(0, 0, before.width + 1.5 * cell.width, before.height + 1.5 * cell.height);
    element.setFrame(wanted, FrameChange::moveAndResize);
    // With a cell of 6x13, for example, the request is 9 wider and 19.5 higher, and the window
    // grows by 6 and 13.
    const Rect taken(0, 0, before.width + cell.width, before.height + cell.height);
    EXPECT_TRUE(x11.waitUntil(5, [&] { return element.frame() == taken; }));
    EXPECT_EQ(element.frame(), serverFrame(record->window));
}

TEST_F(X11AccessibilityTests, FocusMinimiseAndRestoreGoThroughTheWindowManager) {
    auto first = x11.startClient({"--title", "First"});
    auto second = x11.startClient({"--title", "Second"});
    ASSERT_TRUE(first && second);
    const auto element = window(first->windows[0]);
    // Activation is a request to the manager. The focused window and the frontmost attribute are
    // read only after the registry has seen this window become active.
    element.activateWindow(first->process->pid(), *x11.accessibility);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return x11.registry->rootState().activeWindow == first->windows[0]; }));
    const auto application = AccessibilityElement::application(*x11.accessibility, first->process->pid());
    EXPECT_EQ(application.focusedWindow(), element);
    EXPECT_TRUE(application.element.copyAttributeValue(A::frontmost).value->asBoolean().value());

    // Success here does not yet mean the window is minimised, so the state itself is awaited
    // afterwards.
    EXPECT_EQ(element.element.setAttributeValue(A::minimized, platform::AXValue::boolean(true)), AXError::success);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return element.isMinimized(); }));
    // Openbox marks it hidden, then unmaps it.
    EXPECT_TRUE(x11.waitUntil(5, [&] { return !x11.client(first->windows[0])->isViewable; }));

    // Restoring is expected to do more than show the window again: it must also become the active
    // one.
    EXPECT_EQ(element.element.setAttributeValue(A::minimized, platform::AXValue::boolean(false)), AXError::success);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return !element.isMinimized(); }));
    EXPECT_TRUE(x11.waitUntil(5, [&] { return x11.registry->rootState().activeWindow == first->windows[0]; }));
}

TEST_F(X11AccessibilityTests, FullScreenIsTheManagersState) {
    auto client = x11.startClient({"--title", "Full"});
    ASSERT_TRUE(client);
    const auto element = window(client->windows[0]);
    constexpr std::uint32_t add = 1;
    // The state is asked of the manager directly, not set through the element, which shows that
    // the element follows the manager's state whoever changed it.
    x11.desktop.askWindowManager(client->windows[0], "_NET_WM_STATE",
                                 {add, x11.desktop.atom("_NET_WM_STATE_FULLSCREEN"), 0, 2});
    ASSERT_TRUE(x11.waitUntil(5, [&] { return element.isFullScreen(); }));
    // Without decorations, the frame is the screen.
    EXPECT_TRUE(x11.waitUntil(5, [&] { return element.frame() == Rect(0, 0, 1280, 800); }));
    EXPECT_TRUE(element.state()->isFullScreen);
}

TEST_F(X11AccessibilityTests, AGoneWindowIsAnInvalidElement) {
    auto client = x11.startClient({"--title", "Short-lived"});
    ASSERT_TRUE(client);
    // The element is made while the window exists and kept past its end, because a later lookup
    // would give only an empty one.
    const auto element = window(client->windows[0]);
    x11.desktop.stop(client->process);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return !x11.client(client->windows[0]); }));
    // Reading and writing are both refused with the same error, so a caller can tell a gone window
    // from a call that could not complete.
    EXPECT_EQ(element.element.copyAttributeValue(A::title).error, AXError::invalidElement);
    EXPECT_EQ(element.element.setAttributeValue(A::position, platform::AXValue::point({1, 1})), AXError::invalidElement);
    // The state still has a value for a gone window: being gone is an answer, told by the exists
    // flag.
    const auto state = element.state();
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->exists);
}

// A plain test without the fixture, because the fixture's SetUp would start the registry.
TEST(X11AccessibilityBeforeTheFirstReadTests, CallsWaitTheMessagingTimeoutThenCannotComplete) {
    X11Platform x11;
    ASSERT_TRUE(x11.isReady()) << x11.failure();
    // Not started: the registry has read nothing yet.
    x11.accessibility->setMessagingTimeout(0.2);
    const auto begin = std::chrono::steady_clock::now();
    // The call blocks the test thread itself. The pid need not exist, since the call gives up
    // before there is anything to look it up in.
    const auto reply = x11.accessibility->applicationElement(1234).copyAttributeValue(A::windows);
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(reply.error, AXError::cannotComplete);
    // The lower bound leaves a little slack below the 0.2 seconds set above. The upper bound shows
    // that the call gives up soon after that timeout.
    EXPECT_GE(waited.count(), 0.19);
    EXPECT_LT(waited.count(), 1.0);
}

TEST_F(X11AccessibilityTests, ClientsWithoutATrustworthyPidAreGroupedByLeaderThenClass) {
    using x11::X11ApplicationIdentity;
    auto* xlogo = x11.desktop.start("xlogo");
    auto* xeyes = x11.desktop.start("xeyes");
    ASSERT_TRUE(xlogo && xeyes);
    // Three kinds of client: one with a leader window, two that share only a class, and one of
    // that same class that does announce its pid.
    auto withLeader = x11.startClient({"--no-pid", "--client-leader", "--class", "Led"});
    auto byClass = x11.startClient({"--no-pid", "--class", "Classed"});
    auto sameClass = x11.startClient({"--no-pid", "--class", "Classed"});
    auto withPid = x11.startClient({"--class", "Classed"});
    ASSERT_TRUE(withLeader && byClass && sameClass && withPid);
    // Gives the identifier of the first client with that class, or nothing while the registry has
    // none.
    auto pidOfClass = [&](const std::string& name) -> std::optional<std::int32_t> {
        for (const auto& client : x11.registry->clients()) {
            if (client.className == name) return client.processIdentifier;
        }
        return std::nullopt;
    };
    // These two were started without startClient(), so nothing has waited for the registry to know
    // them yet.
    ASSERT_TRUE(x11.waitUntil(10, [&] { return pidOfClass("XLogo") && pidOfClass("XEyes"); }));
    const auto logo = *pidOfClass("XLogo");
    const auto eyes = *pidOfClass("XEyes");
    EXPECT_TRUE(X11ApplicationIdentity::isGroup(logo));
    EXPECT_TRUE(X11ApplicationIdentity::isGroup(eyes));
    EXPECT_NE(logo, eyes);

    const auto pidOf = [&](const X11Platform::Client& client) { return x11.client(client.windows[0])->processIdentifier; };
    // The group's identifier is the base combined with the leader's window id, and the client's
    // first window serves as its leader here.
    EXPECT_EQ(pidOf(*withLeader),
              X11ApplicationIdentity::leaderGroupBase | static_cast<std::int32_t>(withLeader->windows[0]));
    EXPECT_GE(pidOf(*byClass), X11ApplicationIdentity::classGroupBase);
    EXPECT_EQ(pidOf(*byClass), pidOf(*sameClass));
    EXPECT_EQ(pidOf(*withPid), withPid->process->pid());

    // The five are XLogo, XEyes, the led client, the pair grouped by class, and the client with
    // its own pid.
    EXPECT_EQ(x11.registry->applications().size(), 5u);
    EXPECT_EQ(AccessibilityElement::application(*x11.accessibility, logo).title(), "XLogo");
    // Two windows and not three: the client with a pid has the same class but stays out of the
    // class group.
    EXPECT_EQ(AccessibilityElement::application(*x11.accessibility, pidOf(*byClass)).windows().size(), 2u);
}

}  // namespace
}  // namespace ovra::test
