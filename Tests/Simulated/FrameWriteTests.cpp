/*
 * Follows writes of position and size from the accessibility call to the window's frame and to the
 * notifications they cause. SetUp() opens one 800 by 600 window and subscribes to moves and
 * resizes, so a test can write, read frame() from the desktop and compare delivered(). Windows
 * that clamp, refuse, undo or cannot take a change show that a success code does not promise the
 * requested frame. The last test looks at the desktop's own record of incoming requests.
 */
#include <limits>

#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;

class FrameWriteTests : public DesktopTests {
protected:
    // The window is created before the observer subscribes, so the log is meant to hold nothing
    // but what a test's own writes cause.
    void SetUp() override {
        window = addWindow("Editor", Rect(100, 100, 800, 600));
        auto created = accessibility->createObserver(application, log.callback());
        observer = std::move(created.observer);
        observer->addNotification(accessibility->applicationElement(application), "AXWindowMoved");
        observer->addNotification(accessibility->applicationElement(application), "AXWindowResized");
        observer->scheduleOnMainRunLoop();
        // Lets work queued by the set-up finish before a test makes its first write.
        loop.runUntilIdle();
    }

    // Runs the loop before reading the log, as notifications arrive through it, then empties the
    // log so that the next call starts afresh.
    std::vector<std::string> delivered() {
        loop.runUntilIdle();
        auto names = log.names();
        log.received.clear();
        return names;
    }

    // Asks the desktop directly and not through an accessibility read, so a write is checked
    // against the window's real state and adds no read to the request record.
    Rect frame() const { return desktop.window(window)->frame; }

    std::uint32_t window = 0;
    // Must stay above the observer: the observer calls back into this log and is destroyed first.
    NotificationLog log;
    std::unique_ptr<platform::AccessibilityObserver> observer;
};

TEST_F(FrameWriteTests, WritesMoveAndResizeAndPostWhatChanged) {
    const AXUIElement handle = element(window);
    EXPECT_EQ(handle.setAttributeValue("AXPosition", AXValue::point({200, 150})), AXError::success);
    EXPECT_EQ(delivered(), std::vector<std::string>{"AXWindowMoved"});
    EXPECT_EQ(handle.setAttributeValue("AXSize", AXValue::size({640, 480})), AXError::success);
    EXPECT_EQ(delivered(), std::vector<std::string>{"AXWindowResized"});
    EXPECT_EQ(frame(), Rect(200, 150, 640, 480));

    // Writing what the window already has changes nothing and posts nothing.
    handle.setAttributeValue("AXPosition", AXValue::point({200, 150}));
    handle.setAttributeValue("AXSize", AXValue::size({640, 480}));
    // Comparison is against the current frame, so repeating a write is silent; a caller cannot
    // count on one notification per write.
    EXPECT_TRUE(delivered().empty());
}

TEST_F(FrameWriteTests, WritesOfTheWrongKindOrNotFiniteAreRefused) {
    const AXUIElement handle = element(window);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The kind must fit the attribute: a size holds two numbers just as a point does, but is still
    // refused as a position.
    EXPECT_EQ(handle.setAttributeValue("AXPosition", AXValue::size({1, 2})), AXError::illegalArgument);
    EXPECT_EQ(handle.setAttributeValue("AXPosition", AXValue::point({nan, 0})), AXError::illegalArgument);
    EXPECT_EQ(handle.setAttributeValue("AXSize", AXValue::size({infinity, 10})), AXError::illegalArgument);
    EXPECT_EQ(handle.setAttributeValue("AXSize", AXValue::size({-5, 10})), AXError::illegalArgument);
    // A read-only attribute gives a different error from a bad value: the text is well formed, but
    // the title cannot be written.
    EXPECT_EQ(handle.setAttributeValue("AXTitle", AXValue::text("Renamed")), AXError::attributeUnsupported);
    EXPECT_EQ(frame(), Rect(100, 100, 800, 600));
    EXPECT_TRUE(delivered().empty());
}

TEST_F(FrameWriteTests, AWindowClampsToItsMinimumAndMaximumSize) {
    desktop.setMinimumSize(window, Size{500, 300});
    desktop.setMaximumSize(window, Size{1000, 700});
    const AXUIElement handle = element(window);

    // Width and height are clamped separately: 200 rises to the minimum of 500 while 900 drops to
    // the maximum of 700.
    handle.setAttributeValue("AXSize", AXValue::size({200, 900}));
    EXPECT_EQ(frame().size, (Size{500, 700}));
    handle.setAttributeValue("AXSize", AXValue::size({1200, 100}));
    EXPECT_EQ(frame().size, (Size{1000, 300}));
    // One notification per write, even though both dimensions were clamped each time.
    EXPECT_EQ(delivered(), (std::vector<std::string>{"AXWindowResized", "AXWindowResized"}));
}

TEST_F(FrameWriteTests, AWindowThatRefusesASizeAnswersSuccessAndKeepsItsSize) {
    desktop.setRefusesResize(window, true);
    // The error code gives no hint of the refusal, so a caller has to read the size back to learn
    // of it.
    EXPECT_EQ(element(window).setAttributeValue("AXSize", AXValue::size({300, 300})), AXError::success);
    EXPECT_EQ(frame().size, (Size{800, 600}));
    EXPECT_TRUE(delivered().empty());
    // It still moves.
    element(window).setAttributeValue("AXPosition", AXValue::point({0, 40}));
    EXPECT_EQ(frame().origin, (Point{0, 40}));
}

TEST_F(FrameWriteTests, AWindowOfFixedSizeSaysSoAndFailsTheWrite) {
    WindowSpec spec;
    spec.frame = Rect(0, 30, 300, 200);
    spec.isResizable = false;
    const AXUIElement fixed = element(desktop.createWindow(application, spec));

    const auto size = fixed.isAttributeSettable("AXSize");
    EXPECT_EQ(size.error, AXError::success);
    // Not settable is an answer, not an error: the query succeeds and says false. An attribute
    // name the window does not know fails the query itself, as seen below.
    EXPECT_FALSE(size.isSettable);
    EXPECT_TRUE(fixed.isAttributeSettable("AXPosition").isSettable);
    EXPECT_TRUE(element(window).isAttributeSettable("AXSize").isSettable);
    EXPECT_FALSE(fixed.isAttributeSettable("AXTitle").isSettable);
    EXPECT_EQ(fixed.isAttributeSettable("AXNoSuchThing").error, AXError::attributeUnsupported);
    EXPECT_EQ(fixed.setAttributeValue("AXSize", AXValue::size({500, 500})), AXError::attributeUnsupported);
}

TEST_F(FrameWriteTests, AWindowThatMovesBackPostsBothMovesAndEndsWhereItWas) {
    desktop.setMovesBack(window, true);
    EXPECT_EQ(element(window).setAttributeValue("AXPosition", AXValue::point({300, 300})), AXError::success);
    // The window is back before the loop runs: it went to (300, 300) and returned to (100, 100)
    // within the write, and two queued notifications are the trace of it.
    EXPECT_EQ(frame().origin, (Point{100, 100}));
    EXPECT_EQ(element(window).copyAttributeValue("AXPosition").value, AXValue::point({100, 100}));
    EXPECT_EQ(delivered(), (std::vector<std::string>{"AXWindowMoved", "AXWindowMoved"}));
}

TEST_F(FrameWriteTests, TheDesktopRecordsEveryCallInArrivalOrder) {
    const AXUIElement handle = element(window);
    // Drops the requests recorded so far, so that the indices below start with this test's first
    // call.
    desktop.clearRequests();
    handle.setAttributeValue("AXSize", AXValue::size({500, 400}));
    handle.setAttributeValue("AXPosition", AXValue::point({10, 40}));
    handle.copyAttributeValue("AXTitle");
    handle.performAction("AXRaise");

    const auto requests = desktop.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, RequestKind::write);
    EXPECT_EQ(requests[0].names, std::vector<std::string>{"AXSize"});
    EXPECT_EQ(requests[0].value, AXValue::size({500, 400}));
    // A request carries both the window and its owning process, so calls can be sorted by either.
    EXPECT_EQ(requests[0].windowNumber, window);
    EXPECT_EQ(requests[0].processIdentifier, application);
    EXPECT_EQ(requests[1].names, std::vector<std::string>{"AXPosition"});
    EXPECT_EQ(requests[2].kind, RequestKind::read);
    EXPECT_EQ(requests[3].kind, RequestKind::action);
    EXPECT_EQ(requests[3].names, std::vector<std::string>{"AXRaise"});
}

}  // namespace
}  // namespace ovra::sim::testing
