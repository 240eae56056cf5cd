/*
 * Makes single windows or applications of the simulated desktop answer wrongly and checks what a
 * client then sees. Faults are switched on through the desktop and observed through accessibility
 * elements, in single reads, combined reads and notifications. A combined read reports at two
 * levels, the error of the call and an error inside a slot, and several tests turn on that
 * difference. Faults stay in force until they are taken back, so some tests also switch them off
 * and check that the true answer returns.
 */
#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXCopyOptions;
using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;

// The order matters, because replies are matched to names by position: slot 0 is the title, slot 3
// the position and slot 4 the size. Adding a name changes the counts of 5 expected below.
const std::vector<std::string> stateAttributes{"AXTitle", "AXMinimized", "AXFullScreen", "AXPosition", "AXSize"};

class MisbehaviourTests : public DesktopTests {
protected:
    // The initializer runs after the base class is constructed, so the desktop and its application
    // already exist when the window is added.
    std::uint32_t window = addWindow("Window", Rect(10, 40, 500, 400));
};

TEST_F(MisbehaviourTests, OneAttributeFailsAloneInSingleAndCombinedReads) {
    desktop.overrideAttribute(element(window), "AXPosition", AXValue::error(AXError::invalidElement));

    EXPECT_EQ(element(window).copyAttributeValue("AXPosition").error, AXError::invalidElement);
    EXPECT_EQ(element(window).copyAttributeValue("AXSize").value, AXValue::size({500, 400}));
    const auto reply = element(window).copyMultipleAttributeValues(stateAttributes, AXCopyOptions::none);
    // The call as a whole succeeds although one attribute fails. A caller that looks at this error
    // alone would miss the failure in slot 3.
    EXPECT_EQ(reply.error, AXError::success);
    ASSERT_EQ(reply.values.size(), 5u);
    EXPECT_EQ(reply.values[3], AXValue::error(AXError::invalidElement));
    EXPECT_EQ(reply.values[4], AXValue::size({500, 400}));

    // An empty value removes the override, and the window's real position shows again.
    desktop.overrideAttribute(element(window), "AXPosition", std::nullopt);
    EXPECT_EQ(element(window).copyAttributeValue("AXPosition").value, AXValue::point({10, 40}));
}

TEST_F(MisbehaviourTests, AnAttributeCanAnswerAValueOfTheWrongKind) {
    desktop.overrideAttribute(element(window), "AXTitle", AXValue::number(42));
    // A point stands where a size belongs, and the reply still carries no error. Only the kind of
    // the value gives it away.
    desktop.overrideAttribute(element(window), "AXSize", AXValue::point({1, 2}));
    const auto reply = element(window).copyMultipleAttributeValues(stateAttributes, AXCopyOptions::none);
    ASSERT_EQ(reply.values.size(), 5u);
    EXPECT_EQ(reply.values[0], AXValue::number(42));
    EXPECT_EQ(reply.values[4], AXValue::point({1, 2}));
    // Overrides work on application elements too.
    desktop.overrideAttribute(desktop.applicationElement(application), "AXFocusedWindow", AXValue::text("no"));
    EXPECT_EQ(desktop.applicationElement(application).copyAttributeValue("AXFocusedWindow").value,
              AXValue::text("no"));
}

TEST_F(MisbehaviourTests, ACombinedReadCanAnswerTheWrongNumberOfValues) {
    // Five names are asked for and four values come back, so indexing by name without checking the
    // count would run past the end.
    desktop.setMultipleAttributeValueCount(element(window), 4);
    EXPECT_EQ(element(window).copyMultipleAttributeValues(stateAttributes, AXCopyOptions::none).values.size(), 4u);
    desktop.setMultipleAttributeValueCount(element(window), 6);
    const auto padded = element(window).copyMultipleAttributeValues(stateAttributes, AXCopyOptions::none);
    ASSERT_EQ(padded.values.size(), 6u);
    // The surplus slot is filled with an error value and not with a repeated or made-up attribute.
    EXPECT_EQ(padded.values[5], AXValue::error(AXError::noValue));
    desktop.setMultipleAttributeValueCount(element(window), std::nullopt);
    EXPECT_EQ(element(window).copyMultipleAttributeValues(stateAttributes, AXCopyOptions::none).values.size(), 5u);
}

// The window goes away after a given number of attribute reads: between two single reads, or
// in the middle of one combined read, where the remaining slots carry the invalid element.
TEST_F(MisbehaviourTests, AWindowCanCloseBetweenTwoReadsOrWithinOne) {
    // The number of reads the window survives, the error expected for the call as a whole, and how
    // many leading slots still hold real answers.
    struct Case {
        std::size_t readsBeforeClosing;
        AXError callError;
        std::size_t validSlots;
    };
    // With 0 the window is gone before the first slot and the call itself fails. With 3, slots 0
    // to 2 are good and slots 3 and 4 are invalid. With 5 the whole reply is good, since the
    // window would close only on a sixth read.
    for (const Case& c : {Case{0, AXError::invalidElement, 0}, Case{3, AXError::success, 3},
                          Case{5, AXError::success, 5}}) {
        SCOPED_TRACE(c.readsBeforeClosing);
        // A new window for each case, because the earlier cases close theirs.
        const auto subject = addWindow("Closing", Rect(0, 30, 300, 300));
        desktop.closeAfterAttributeReads(subject, c.readsBeforeClosing);
        const auto reply = element(subject).copyMultipleAttributeValues(stateAttributes, AXCopyOptions::none);
        EXPECT_EQ(reply.error, c.callError);
        if (c.callError == AXError::success) {
            ASSERT_EQ(reply.values.size(), 5u);
            for (std::size_t index = 0; index < 5; ++index) {
                // Comparing the two conditions checks both directions: slots from the boundary on
                // must be invalid, and those before it must not be.
                EXPECT_EQ(reply.values[index].asError() == AXError::invalidElement, index >= c.validSlots) << index;
            }
        }
        // After the read the window is gone or still there, as the count says.
        EXPECT_EQ(desktop.window(subject).has_value(), c.readsBeforeClosing == 5);
    }

    // Single reads use up the same allowance: the role takes the one read that is left, and the
    // subrole finds the window closed.
    desktop.closeAfterAttributeReads(window, 1);
    EXPECT_EQ(element(window).copyAttributeValue("AXRole").value, AXValue::text("AXWindow"));
    EXPECT_EQ(element(window).copyAttributeValue("AXSubrole").error, AXError::invalidElement);
    EXPECT_FALSE(desktop.window(window));
}

TEST_F(MisbehaviourTests, AClosingWindowPostsItsDestructionEvenMidRead) {
    NotificationLog log;
    auto observer = accessibility->createObserver(application, log.callback()).observer;
    observer->addNotification(element(window), "AXUIElementDestroyed");
    observer->scheduleOnMainRunLoop();
    // With no reads left, the title read below is what closes the window. Its answer does not
    // matter here, only the notification it sets off.
    desktop.closeAfterAttributeReads(window, 0);
    element(window).copyAttributeValue("AXTitle");
    loop.runUntilIdle();
    EXPECT_EQ(log.names(), std::vector<std::string>{"AXUIElementDestroyed"});
}

TEST_F(MisbehaviourTests, AnApplicationCanDropANotification) {
    NotificationLog log;
    auto observer = accessibility->createObserver(application, log.callback()).observer;
    const AXUIElement app = accessibility->applicationElement(application);
    observer->addNotification(app, "AXWindowMoved");
    observer->addNotification(app, "AXWindowResized");
    observer->scheduleOnMainRunLoop();

    desktop.setDropsNotification(application, "AXWindowMoved", true);
    // The origin goes from 10, 40 to 50, 60 and the size from 500 x 400 to 600 x 450, so both
    // notifications would be due. Dropping one name leaves the other alone.
    desktop.setWindowFrame(window, Rect(50, 60, 600, 450));
    loop.runUntilIdle();
    EXPECT_EQ(log.names(), std::vector<std::string>{"AXWindowResized"});

    desktop.setDropsNotification(application, "AXWindowMoved", false);
    desktop.setWindowFrame(window, Rect(70, 60, 600, 450));
    loop.runUntilIdle();
    // The log is not cleared in between, so the resize from the first change still comes first.
    // The dropped move is not delivered later.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"AXWindowResized", "AXWindowMoved"}));
}

}  // namespace
}  // namespace ovra::sim::testing
