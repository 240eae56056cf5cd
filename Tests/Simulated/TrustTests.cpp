/*
 * Checks that taking away the accessibility trust turns reads, writes, hit tests and observer
 * creation into apiDisabled, and that asking for trust with true counts as a prompt.
 */
#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXError;
using platform::AXValue;

class TrustTests : public DesktopTests {};

TEST_F(TrustTests, AnUntrustedProcessIsRefusedEverywhereAndAPromptIsCounted) {
    // The window exists throughout, so the refusals below come from the lost trust and not from a
    // missing window.
    const auto window = addWindow("Window", Rect(0, 30, 800, 600));
    EXPECT_TRUE(accessibility->isProcessTrusted(false));
    desktop.setTrusted(false);
    EXPECT_FALSE(accessibility->isProcessTrusted(true));
    EXPECT_EQ(desktop.trustPromptCount(), 1u);
    EXPECT_EQ(element(window).copyAttributeValue("AXTitle").error, AXError::apiDisabled);
    EXPECT_EQ(element(window).setAttributeValue("AXPosition", AXValue::point({0, 0})), AXError::apiDisabled);
    EXPECT_EQ(accessibility->systemWideElement().copyElementAtPosition({100, 100}).error, AXError::apiDisabled);
    NotificationLog log;
    EXPECT_EQ(accessibility->createObserver(application, log.callback()).error, AXError::apiDisabled);
}

}  // namespace
}  // namespace ovra::sim::testing
