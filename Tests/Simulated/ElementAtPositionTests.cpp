/*
 * Hit-testing on the simulated desktop: a point in global coordinates goes in, and the
 * accessibility element lying there, or an error, comes out. The fixture's at() asks the
 * system-wide element, and subroleAt() narrows that reply to one attribute for easy comparison.
 * The tests set up overlapping windows, a minimised window and a click-through overlay, then probe
 * points chosen to fall inside or outside them. The last test turns to the pointer, whose location
 * is reported with y running upwards.
 */
#include "DesktopTestSupport.hpp"
#include "Platform/OwnWindows.hpp"
#include "Platform/Pointer.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;

class ElementAtPositionTests : public DesktopTests {
protected:
    platform::AXElementReply at(Point point) const {
        return accessibility->systemWideElement().copyElementAtPosition(point);
    }
    std::optional<std::string> subroleAt(Point point) const {
        auto reply = at(point);
        if (reply.error != AXError::success) return std::nullopt;
        // An element without a subrole gives an empty string, so nullopt keeps the meaning that
        // the lookup itself failed.
        return reply.element->copyAttributeValue("AXSubrole").value.value_or(AXValue::text("")).asText();
    }
};

TEST_F(ElementAtPositionTests, TheTitleBarButtonsAndTheWindowBodyAreFoundFrontmostFirst) {
    const auto back = addWindow("Back", Rect(0, 30, 800, 600));
    const auto front = addWindow("Front", Rect(400, 300, 600, 400));
    const auto button = desktop.minimizeButtonFrame(front).value();

    EXPECT_EQ(subroleAt({button.midX(), button.midY()}), "AXMinimizeButton");
    EXPECT_EQ(at({button.midX(), button.midY()}).element,
              element(front).copyAttributeValue("AXMinimizeButton").value->asElement());
    // Both windows cover (500, 500): Back spans x 0 to 800 and Front x 400 to 1000. Front was
    // added later and lies on top.
    EXPECT_EQ(at({500, 500}).element, element(front));
    EXPECT_EQ(at({100, 100}).element, element(back));
    EXPECT_EQ(at({1200, 100}).error, AXError::noValue) << "the desktop";
    EXPECT_EQ(at({100, 10}).error, AXError::noValue) << "the menu bar";
    // Asked of one application, the element is looked for among its windows only.
    const auto other = desktop.launchApplication({"com.example.Other", "Other"});
    EXPECT_EQ(desktop.applicationElement(other).copyElementAtPosition({500, 500}).error, AXError::noValue);
    EXPECT_EQ(element(front).copyElementAtPosition({500, 500}).error, AXError::illegalArgument);
}

TEST_F(ElementAtPositionTests, AMinimisedWindowHasADockItemWithItsTitle) {
    const auto window = addWindow("Minimised report", Rect(0, 30, 800, 600));
    desktop.setMinimized(window, true);
    const auto item = desktop.dockItemFrame(window).value();
    EXPECT_EQ(item, Rect(1376, 836, 64, 64));

    const auto reply = at({item.midX(), item.midY()});
    ASSERT_EQ(reply.error, AXError::success);
    EXPECT_EQ(reply.element->processIdentifier(), desktop.workspace()->runningApplications()[0].processIdentifier);
    EXPECT_EQ(reply.element->copyAttributeValue("AXSubrole").value, AXValue::text("AXMinimizedWindowDockItem"));
    EXPECT_EQ(reply.element->copyAttributeValue("AXTitle").value, AXValue::text("Minimised report"));
    // The same height as the item, but far to the left of its x range of 1376 to 1440.
    EXPECT_NE(subroleAt({100, 860}), "AXMinimizedWindowDockItem") << "elsewhere in the Dock";

    desktop.setMinimized(window, false);
    // An element kept from before becomes invalid once the window is restored; it does not turn
    // into the window's own element.
    EXPECT_EQ(reply.element->copyAttributeValue("AXTitle").error, AXError::invalidElement);
}

TEST_F(ElementAtPositionTests, OurClickThroughWindowsAreLookedThrough) {
    const auto window = addWindow("Below", Rect(0, 30, 800, 600));
    platform::OwnWindowConfiguration configuration;
    // On the 900-high display the top edge is at 900 - (270 + 600) = 30 in global coordinates, so
    // the overlay covers Below exactly.
    configuration.frame = Rect(0, 270, 800, 600);  // screen coordinates: the same place
    configuration.ignoresMouseEvents = true;
    auto overlay = desktop.ownWindows()->makeWindow(configuration);
    overlay->orderFrontRegardless();
    EXPECT_EQ(at({100, 100}).element, element(window));
}

TEST_F(ElementAtPositionTests, ThePointerIsReportedInScreenCoordinatesWithItsButtons) {
    desktop.movePointer({100, 200});
    desktop.setPressedButtons(1);
    EXPECT_EQ(desktop.pointer()->location(), (Point{100, 700}));
    EXPECT_EQ(desktop.pointer()->pressedButtons(), 1u);
}

}  // namespace
}  // namespace ovra::sim::testing
