/*
 * Reads attributes of simulated windows, their buttons and applications through accessibility
 * elements, and checks both the kind of each value and the error given when there is none. The
 * tests create windows from a WindowSpec, wrap them with the fixture's element() and compare the
 * replies. Three failures are kept apart: an attribute the element does not support, a supported
 * one without a value, and an element whose window or application is gone.
 */
#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXCopyOptions;
using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;

class AttributeReadTests : public DesktopTests {};

TEST_F(AttributeReadTests, AWindowAnswersWhatTheCallingCodeAsksForWithTheRightKinds) {
    WindowSpec spec;
    spec.title = "Report";
    spec.frame = Rect(120, 80, 700, 500);
    spec.subrole = "AXDialog";
    spec.isZoomButtonEnabled = false;
    const AXUIElement window = element(desktop.createWindow(application, spec));

    EXPECT_EQ(window.copyAttributeValue("AXRole").value, AXValue::text("AXWindow"));
    EXPECT_EQ(window.copyAttributeValue("AXSubrole").value, AXValue::text("AXDialog"));
    EXPECT_EQ(window.copyAttributeValue("AXTitle").value, AXValue::text("Report"));
    EXPECT_EQ(window.copyAttributeValue("AXPosition").value, AXValue::point({120, 80}));
    EXPECT_EQ(window.copyAttributeValue("AXSize").value, AXValue::size({700, 500}));
    EXPECT_EQ(window.copyAttributeValue("AXMinimized").value, AXValue::boolean(false));
    EXPECT_EQ(window.copyAttributeValue("AXFullScreen").value, AXValue::boolean(false));

    // A button attribute answers with another element, not with a description of the button. Its
    // own attributes have to be read with further calls on that element.
    const auto zoom = window.copyAttributeValue("AXZoomButton").value->asElement();
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->copyAttributeValue("AXSubrole").value, AXValue::text("AXZoomButton"));
    EXPECT_EQ(zoom->copyAttributeValue("AXEnabled").value, AXValue::boolean(false));
    const auto minimize = window.copyAttributeValue("AXMinimizeButton").value->asElement();
    ASSERT_TRUE(minimize);
    EXPECT_EQ(minimize->copyAttributeValue("AXEnabled").value, AXValue::boolean(true));

    // An attribute the window does not know is attributeUnsupported, unlike a known one that is
    // merely empty, which answers noValue.
    EXPECT_EQ(window.copyAttributeValue("AXDescription").error, AXError::attributeUnsupported);
}

TEST_F(AttributeReadTests, MissingValuesAnswerNoValue) {
    WindowSpec spec;
    spec.frame = Rect(0, 30, 400, 300);
    spec.hasZoomButton = false;
    const AXUIElement window = element(desktop.createWindow(application, spec));

    // The spec leaves the title unset, and that reads as an error, not as an empty text.
    EXPECT_EQ(window.copyAttributeValue("AXTitle").error, AXError::noValue);
    EXPECT_EQ(window.copyAttributeValue("AXZoomButton").error, AXError::noValue);
    const auto other = desktop.launchApplication({"com.example.Empty", "Empty"});
    EXPECT_EQ(accessibility->applicationElement(other).copyAttributeValue("AXFocusedWindow").error, AXError::noValue);
    // Without windows the list attribute succeeds with an empty list, while the focused window, a
    // single value, has nothing to answer.
    EXPECT_EQ(accessibility->applicationElement(other).copyAttributeValue("AXWindows").value,
              AXValue::list({}));
}

TEST_F(AttributeReadTests, AnApplicationListsItsWindowsInCreationOrderAndItsFocusedWindow) {
    const auto first = addWindow("First", Rect(0, 30, 400, 300));
    const auto second = addWindow("Second", Rect(40, 60, 400, 300));
    const AXUIElement app = accessibility->applicationElement(application);

    EXPECT_EQ(app.copyAttributeValue("AXWindows").value,
              AXValue::list({AXValue::element(element(first)), AXValue::element(element(second))}));
    // Creating a window also gives it the focus inside its application, so the one created last is
    // reported.
    EXPECT_EQ(app.copyAttributeValue("AXFocusedWindow").value, AXValue::element(element(second)));
    EXPECT_EQ(app.copyAttributeValue("AXRole").value, AXValue::text("AXApplication"));
    EXPECT_EQ(app.copyAttributeValue("AXTitle").value, AXValue::text("Editor"));
}

TEST_F(AttributeReadTests, AClosedWindowAndAQuitApplicationAreInvalidElements) {
    const auto window = addWindow("Gone soon", Rect(0, 30, 400, 300));
    const AXUIElement handle = element(window);
    // The button's element is fetched while the window is open, to show that elements obtained
    // earlier become invalid along with the window they belong to.
    const auto button = handle.copyAttributeValue("AXMinimizeButton").value->asElement();
    desktop.closeWindow(window);

    EXPECT_EQ(handle.copyAttributeValue("AXTitle").error, AXError::invalidElement);
    EXPECT_EQ(button->copyAttributeValue("AXEnabled").error, AXError::invalidElement);
    // An invalid element fails the multiple read as a whole, even without stopOnError. Errors are
    // put in place of values only for single attributes of an element that still exists.
    EXPECT_EQ(handle.copyMultipleAttributeValues({"AXTitle", "AXSize"}, AXCopyOptions::none).error,
              AXError::invalidElement);
    EXPECT_EQ(handle.setAttributeValue("AXPosition", AXValue::point({0, 0})), AXError::invalidElement);

    desktop.terminateApplication(application);
    EXPECT_EQ(accessibility->applicationElement(application).copyAttributeValue("AXWindows").error,
              AXError::invalidElement);
}

TEST_F(AttributeReadTests, MultipleReadPutsErrorsInPlaceOrStopsAtTheFirst) {
    WindowSpec spec;
    spec.frame = Rect(10, 40, 300, 200);  // no title
    const AXUIElement window = element(desktop.createWindow(application, spec));
    // AXTitle stands first on purpose: it is the attribute that fails, so a read that stops there
    // has not collected anything yet.
    const std::vector<std::string> attributes{"AXTitle", "AXMinimized", "AXFullScreen", "AXPosition", "AXSize"};

    const auto inPlace = window.copyMultipleAttributeValues(attributes, AXCopyOptions::none);
    EXPECT_EQ(inPlace.error, AXError::success);
    // The reply keeps one entry per requested attribute, in the order of the request. The missing
    // title becomes an error value in slot 0, the other four follow in their places, and the call
    // itself reports success.
    EXPECT_EQ(inPlace.values, (AXValue::List{AXValue::error(AXError::noValue), AXValue::boolean(false),
                                             AXValue::boolean(false), AXValue::point({10, 40}),
                                             AXValue::size({300, 200})}));

    const auto stopped = window.copyMultipleAttributeValues(attributes, AXCopyOptions::stopOnError);
    // With stopOnError the error of the failing attribute becomes the error of the whole call, and
    // no partial values are handed back.
    EXPECT_EQ(stopped.error, AXError::noValue);
    EXPECT_TRUE(stopped.values.empty());
}

}  // namespace
}  // namespace ovra::sim::testing
