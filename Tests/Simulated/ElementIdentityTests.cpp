/*
 * Checks what makes two accessibility handles the same, and what a handle answers when nothing
 * valid stands behind it. Handles to one window are fetched by several routes and must compare and
 * hash alike, while handles from a second Desktop must differ even where the numbers agree. Null
 * handles and handles that outlive their Desktop must answer with error codes. The closing test
 * covers AXValue, the tagged value that attribute reads and writes carry, where the kind decides
 * which accessor answers.
 */
#include <unordered_map>

#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;

class ElementIdentityTests : public DesktopTests {};

TEST_F(ElementIdentityTests, HandlesOfOneWindowAreEqualHoweverObtained) {
    const auto window = addWindow("Notes", Rect(100, 100, 600, 400));
    const AXUIElement fromDesktop = element(window);
    const auto list = accessibility->applicationElement(application).copyAttributeValue("AXWindows");
    ASSERT_EQ(list.error, AXError::success);
    const AXUIElement fromList = *list.value->asList()->at(0).asElement();
    const AXUIElement focused =
        *accessibility->applicationElement(application).copyAttributeValue("AXFocusedWindow").value->asElement();

    EXPECT_EQ(fromDesktop, fromList);
    EXPECT_EQ(fromList, focused);
    std::unordered_map<AXUIElement, int> table;
    table[fromDesktop] = 1;
    // The lookup uses a different handle from the one inserted, so it succeeds only if equal
    // handles also have equal hashes.
    EXPECT_EQ(table.count(fromList), 1u);
    EXPECT_EQ(accessibility->applicationElement(application), desktop.applicationElement(application));
}

TEST_F(ElementIdentityTests, DifferentElementsAndOtherDesktopsAreNotEqual) {
    // Both windows have the same application and frame, so identity cannot be derived from where a
    // window lies.
    const auto first = addWindow("One", Rect(0, 30, 500, 400));
    const auto second = addWindow("Two", Rect(0, 30, 500, 400));
    EXPECT_NE(element(first), element(second));
    EXPECT_NE(element(first), accessibility->applicationElement(application));

    // Another desktop hands out the same numbers, but its elements are its own.
    Desktop other(loop, options());
    other.addDisplay({"Other", Rect(0, 0, 800, 600), std::nullopt});
    const auto otherApplication = other.launchApplication({"com.example.Editor", "Editor"});
    WindowSpec spec;
    spec.frame = Rect(0, 30, 500, 400);
    const auto otherWindow = other.createWindow(otherApplication, spec);
    // Without equal process identifiers the next check would prove little, since the elements
    // could differ by number alone.
    ASSERT_EQ(otherApplication, application);
    EXPECT_NE(other.windowElement(otherWindow), element(first));
    // The other desktop refuses a foreign element instead of answering for a window of its own.
    EXPECT_EQ(other.accessibility()->copyAttributeValue(element(first), "AXTitle").error, AXError::invalidElement);
}

TEST_F(ElementIdentityTests, NullHandlesAndHandlesOfAGoneSystemFailWithoutCrashing) {
    const AXUIElement null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.copyAttributeValue("AXTitle").error, AXError::illegalArgument);
    EXPECT_EQ(null.setAttributeValue("AXPosition", AXValue::point({1, 2})), AXError::illegalArgument);

    // Declared outside the block so that the handle survives the Desktop that issued it. It is
    // then not null, and its calls give cannotComplete, where a null handle gives illegalArgument.
    AXUIElement orphan;
    {
        Desktop gone(loop, options());
        gone.addDisplay({"Gone", Rect(0, 0, 800, 600), std::nullopt});
        const auto pid = gone.launchApplication({"com.example.Gone", "Gone"});
        WindowSpec spec;
        spec.frame = Rect(0, 30, 200, 200);
        orphan = gone.windowElement(gone.createWindow(pid, spec));
    }
    EXPECT_FALSE(orphan.isNull());
    EXPECT_EQ(orphan.copyAttributeValue("AXTitle").error, AXError::cannotComplete);
    EXPECT_EQ(orphan.copyMultipleAttributeValues({"AXTitle"}, platform::AXCopyOptions::none).error,
              AXError::cannotComplete);
    // The loop outlives the destroyed Desktop, so work that Desktop may have left queued has to
    // run without touching it.
    loop.runUntilIdle();
}

TEST(AXValueTests, EachKindAnswersOnlyItsOwnAccessor) {
    const AXValue text = AXValue::text("Title");
    const AXValue flag = AXValue::boolean(true);
    const AXValue number = AXValue::number(3);
    const AXValue point = AXValue::point({1, 2});
    const AXValue size = AXValue::size({3, 4});
    const AXValue list = AXValue::list({text, number});
    const AXValue error = AXValue::error(AXError::invalidElement);

    EXPECT_EQ(text.kind(), platform::AXValueKind::text);
    EXPECT_EQ(text.asText(), "Title");
    EXPECT_FALSE(text.asBoolean());
    EXPECT_EQ(flag.asBoolean(), true);
    EXPECT_FALSE(flag.asNumber());
    EXPECT_EQ(number.asNumber(), 3.0);
    EXPECT_EQ(point.asPoint(), (Point{1, 2}));
    EXPECT_FALSE(point.asSize());
    EXPECT_EQ(size.asSize(), (Size{3, 4}));
    EXPECT_FALSE(size.asPoint());
    ASSERT_NE(list.asList(), nullptr);
    EXPECT_EQ(*list.asList(), (AXValue::List{text, number}));
    EXPECT_EQ(error.asError(), AXError::invalidElement);
    EXPECT_FALSE(error.asText());
    EXPECT_FALSE(text.asError());
    // The kind takes part in equality, so a number 1 does not pass for true.
    EXPECT_NE(AXValue::number(1), AXValue::boolean(true));
}

}  // namespace
}  // namespace ovra::sim::testing
