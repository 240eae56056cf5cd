/*
 * Tests `AccessibilityElement` against a simulated desktop holding an editor application.
 * `Subject` sets up a window and its element, replaces single attribute answers and records the
 * requests an action causes. A table covers the combined state read; the fixture tests cover
 * single reads, buttons, window lists, equality, frame writes, activation and tab detection. They
 * check both the results and, where order or number matters, the requests that reached the
 * application.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "SimulatedDesktopFixture.hpp"

namespace ovra {
namespace {

using platform::AXError;
using platform::AXValue;
using sim::RecordedRequest;
using sim::RequestKind;

// NaN equals nothing, itself included, so the tests expect a missing value or a missing write and
// never compare with it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// One window of the simulated editor, and its element.
struct Subject {
    // The order of these three members matters: they are initialised as declared, and each needs
    // the one before it.
    testing::SimulatedDesktop sim;
    std::uint32_t window = sim.createWindow();
    AccessibilityElement element{sim.desktop.windowElement(window)};

    // Replaces what the window's element answers for one attribute, or what `on` answers when it
    // is given; the simulated window itself is not changed.
    void answer(const char* attribute, std::optional<AXValue> value, const platform::AXUIElement* on = nullptr) {
        sim.desktop.overrideAttribute(on ? *on : element.element, attribute, std::move(value));
    }

    // What reached the application since the test began, as (kind, names, value).
    std::vector<RecordedRequest> requestsFrom(std::function<void()> action) {
        // Cleared right before the action, so requests made by the arrangement or by earlier steps
        // of the same test are not counted.
        sim.desktop.clearRequests();
        action();
        return sim.desktop.requests();
    }
};

// Inherits `Subject`, so a test uses `sim`, `window` and `element` directly and gets a new desktop
// each time.
struct ElementTests : ::testing::Test, Subject {};

// The combined read, as one table: what the window or its application does, and what the read
// must make of it.
enum class Outcome { exists, gone, unknown };

struct StateCase {
    const char* name;
    std::function<void(Subject&)> arrange;
    Outcome outcome;
    // From here on the fields are expectations, read only when the outcome is `exists`. Their
    // defaults describe the untouched window, so a case spells out only what differs.
    std::optional<std::string> title = "Notes";
    bool isMinimized = false;
    bool isFullScreen = false;
    // False expects a state without a frame: one unusable half, position or size, loses the whole
    // frame but not the title or the flags.
    bool hasFrame = true;
};

// An invalid element in a single slot means the window is gone, even when the other slots are
// good, while another error costs only what that slot supplies. The read asks for five attributes,
// so answers of 4 or 6 values cannot be matched to their names and leave the state unknown.
const StateCase stateCases[] = {
    {"honestWindow", [](Subject&) {}, Outcome::exists},
    {"closedWindow", [](Subject& t) { t.sim.desktop.closeWindow(t.window); }, Outcome::gone},
    {"invalidElementInThePositionSlotOnly",
     [](Subject& t) { t.answer("AXPosition", AXValue::error(AXError::invalidElement)); }, Outcome::gone},
    {"invalidElementInTheTitleSlotOnly",
     [](Subject& t) { t.answer("AXTitle", AXValue::error(AXError::invalidElement)); }, Outcome::gone},
    {"closesWithinTheRead", [](Subject& t) { t.sim.desktop.closeAfterAttributeReads(t.window, 2); },
     Outcome::gone},
    {"anotherErrorInOneSlot", [](Subject& t) { t.answer("AXSize", AXValue::error(AXError::cannotComplete)); },
     Outcome::exists, "Notes", false, false, false},
    {"applicationHangs", [](Subject& t) { t.sim.desktop.setHung(t.sim.editor, true); }, Outcome::unknown},
    {"tooFewValues", [](Subject& t) { t.sim.desktop.setMultipleAttributeValueCount(t.element.element, 4); },
     Outcome::unknown},
    {"tooManyValues", [](Subject& t) { t.sim.desktop.setMultipleAttributeValueCount(t.element.element, 6); },
     Outcome::unknown},
    {"noTitle", [](Subject& t) { t.sim.desktop.setWindowTitle(t.window, std::nullopt); }, Outcome::exists,
     std::nullopt},
    {"titleNotText", [](Subject& t) { t.answer("AXTitle", AXValue::number(7)); }, Outcome::exists,
     std::nullopt},
    {"minimized", [](Subject& t) { t.sim.desktop.setMinimized(t.window, true); }, Outcome::exists, "Notes",
     true},
    {"minimizedNotBoolean",
     [](Subject& t) {
         // The window really is minimised, yet the number 1 must not pass for true, so the
         // expected flag stays false.
         t.sim.desktop.setMinimized(t.window, true);
         t.answer("AXMinimized", AXValue::number(1));
     },
     Outcome::exists},
    {"fullScreenNotBoolean", [](Subject& t) { t.answer("AXFullScreen", AXValue::text("yes")); },
     Outcome::exists},
    {"positionIsASize", [](Subject& t) { t.answer("AXPosition", AXValue::size({100, 50})); },
     Outcome::exists, "Notes", false, false, false},
    {"sizeNotAnAXValue", [](Subject& t) { t.answer("AXSize", AXValue::text("800x600")); }, Outcome::exists,
     "Notes", false, false, false},
    {"positionNotFinite", [](Subject& t) { t.answer("AXPosition", AXValue::point({nan, 50})); },
     Outcome::exists, "Notes", false, false, false},
    {"sizeInfinite", [](Subject& t) { t.answer("AXSize", AXValue::size({infinity, 600})); },
     Outcome::exists, "Notes", false, false, false},
};

TEST(AccessibilityElementStateTests, CombinedReadTable) {
    for (const auto& c : stateCases) {
        SCOPED_TRACE(c.name);
        // A new desktop for each case, since many arrangements close, hang or alter the window for
        // good.
        Subject t;
        c.arrange(t);
        // Taken before the read, because the read itself can close the window. It may be empty for
        // a closed one, which is why only the `exists` branch insists on it.
        const auto snapshot = t.sim.desktop.window(t.window);
        const auto state = t.element.state();
        switch (c.outcome) {
            case Outcome::gone:
                EXPECT_EQ(state, WindowState::gone());
                break;
            case Outcome::unknown:
                // Unknown is no state at all, which a caller can tell from the definite state
                // `gone`.
                EXPECT_EQ(state, std::nullopt);
                break;
            case Outcome::exists: {
                ASSERT_TRUE(snapshot);
                WindowState expected{true, c.title, c.isMinimized, c.isFullScreen, std::nullopt};
                // The frame comes from the simulator's own record, so the table needs no
                // coordinates.
                if (c.hasFrame) expected.frame = snapshot->frame;
                EXPECT_EQ(state, expected);
                break;
            }
        }
    }
}

TEST_F(ElementTests, CombinedReadIsOneCallWithoutStopOnError) {
    const auto requests = requestsFrom([&] { element.state(); });
    // A single request means the five values describe one moment as nearly as possible, and cost
    // one round trip instead of five.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, RequestKind::multipleRead);
    EXPECT_EQ(requests[0].names,
              (std::vector<std::string>{"AXTitle", "AXMinimized", "AXFullScreen", "AXPosition", "AXSize"}));
}

TEST_F(ElementTests, FrameReadsPositionThenSize) {
    // The simulated window's default frame, read back through two separate attributes.
    EXPECT_EQ(element.frame(), Rect(100, 50, 800, 600));

    answer("AXPosition", AXValue::error(AXError::cannotComplete));
    const auto requests = requestsFrom([&] { EXPECT_EQ(element.frame(), std::nullopt); });
    ASSERT_EQ(requests.size(), 1u);  // the size is not asked once the position failed
    EXPECT_EQ(requests[0].names, std::vector<std::string>{"AXPosition"});

    struct Case {
        const char* attribute;
        AXValue value;
    };
    // A point and a size both hold two numbers but must not stand in for each other; text and
    // numbers that are not finite are refused as well.
    const Case unreadable[] = {
        {"AXPosition", AXValue::size({1, 2})},
        {"AXSize", AXValue::point({1, 2})},
        {"AXSize", AXValue::text("big")},
        {"AXPosition", AXValue::point({infinity, 0})},
        {"AXSize", AXValue::size({800, nan})},
    };
    for (const auto& c : unreadable) {
        // Both answers are reset first, so that no case inherits the unreadable value of the one
        // before.
        answer("AXPosition", std::nullopt);
        answer("AXSize", std::nullopt);
        answer(c.attribute, c.value);
        EXPECT_EQ(element.frame(), std::nullopt) << c.attribute;
    }
}

TEST_F(ElementTests, SingleReadsGiveNoneOrFalseForMissingAndMistypedValues) {
    EXPECT_EQ(element.title(), "Notes");
    EXPECT_EQ(element.role(), "AXWindow");
    EXPECT_EQ(element.subrole(), "AXStandardWindow");

    // Each attribute gets a different kind of bad answer: a wrong type, an error and a number for
    // text. All three must read as none.
    answer("AXTitle", AXValue::boolean(true));
    answer("AXRole", AXValue::error(AXError::cannotComplete));
    answer("AXSubrole", AXValue::number(2));
    EXPECT_EQ(element.title(), std::nullopt);
    EXPECT_EQ(element.role(), std::nullopt);
    EXPECT_EQ(element.subrole(), std::nullopt);

    sim.desktop.setMinimized(window, true);
    EXPECT_TRUE(element.isMinimized());
    // The window is still minimised, but the text "true" is not a boolean and so reads as false.
    answer("AXMinimized", AXValue::text("true"));
    EXPECT_FALSE(element.isMinimized());

    // With a hung application a flag reads as false and an element as none, so a false here does
    // not prove that the window is not full screen.
    sim.desktop.setHung(sim.editor, true);
    EXPECT_FALSE(element.isFullScreen());
    EXPECT_EQ(element.zoomButton(), std::nullopt);
}

TEST_F(ElementTests, ButtonsAndTheirEnabledState) {
    sim::WindowSpec spec;
    spec.frame = Rect(0, 0, 300, 200);
    // One button is absent and the other present but disabled: the first must give none, the
    // second an element that reports itself as not enabled.
    spec.hasMinimizeButton = false;
    spec.isZoomButtonEnabled = false;
    const AccessibilityElement dialog{sim.desktop.windowElement(sim.desktop.createWindow(sim.editor, spec))};
    EXPECT_EQ(dialog.minimizeButton(), std::nullopt);
    ASSERT_TRUE(dialog.zoomButton());
    EXPECT_FALSE(dialog.zoomButton()->isEnabled());
    ASSERT_TRUE(element.zoomButton());
    EXPECT_TRUE(element.zoomButton()->isEnabled());
    EXPECT_TRUE(element.minimizeButton());
}

TEST_F(ElementTests, WindowsOfTheApplicationSkipWhatIsNotAnElement) {
    const auto second = sim.createWindow("Second");
    const auto application = AccessibilityElement::application(*sim.accessibility, sim.editor);
    const auto windows = application.windows();
    EXPECT_EQ(windows.size(), 2u);
    // The window created last has the focus, which shows that this read does not simply return the
    // fixture's own window.
    EXPECT_EQ(application.focusedWindow(), (AccessibilityElement{sim.desktop.windowElement(second)}));

    // The list puts the second window first and junk in the middle, so the test shows that the
    // given order is kept and that one bad item does not cost the items after it.
    const auto secondElement = sim.desktop.windowElement(second);
    answer("AXWindows",
             AXValue::list({AXValue::element(secondElement), AXValue::text("junk"), AXValue::element(element.element)}),
             &application.element);
    EXPECT_EQ(application.windows(),
              (std::vector<AccessibilityElement>{{secondElement}, element}));
    // An answer that is no list at all gives an empty result, the same as an application without
    // windows.
    answer("AXWindows", AXValue::text("not a list"), &application.element);
    EXPECT_TRUE(application.windows().empty());
}

TEST_F(ElementTests, TwoHandlesOfOneWindowAreEqualAndHashAlike) {
    // A second handle asked for separately, so equality has to rest on the window meant and not on
    // the handle object.
    const AccessibilityElement again{sim.desktop.windowElement(window)};
    EXPECT_EQ(again, element);
    // Equal elements must hash alike, or an unordered container would miss one when asked with the
    // other. For different windows only inequality is tested, since hashes may collide.
    EXPECT_EQ(std::hash<AccessibilityElement>()(again), std::hash<AccessibilityElement>()(element));
    EXPECT_NE(AccessibilityElement{sim.desktop.windowElement(sim.createWindow())}, element);
}

TEST_F(ElementTests, SetFrameWritesSizePositionSizeWhenResizing) {
    const Rect frame(200, 100, 640, 480);
    // Keeps only the writes that carry a value, as name and value in the order sent, so reads made
    // along the way do not disturb the comparison.
    auto writes = [](const std::vector<RecordedRequest>& requests) {
        std::vector<std::pair<std::string, AXValue>> result;
        for (const auto& request : requests) {
            if (request.kind == RequestKind::write && request.value) result.emplace_back(request.names.at(0), *request.value);
        }
        return result;
    };
    using Writes = std::vector<std::pair<std::string, AXValue>>;
    const auto size = AXValue::size(frame.size);
    const auto position = AXValue::point(frame.origin);

    // The same size goes out on both sides of the position, and the three writes must come in
    // exactly this order.
    EXPECT_EQ(writes(requestsFrom([&] { element.setFrame(frame, FrameChange::moveAndResize); })),
              (Writes{{"AXSize", size}, {"AXPosition", position}, {"AXSize", size}}));
    EXPECT_EQ(sim.desktop.window(window)->frame, frame);

    // The 1×1 size must be ignored for a plain move: only the position is written, and the window
    // keeps its 640×480.
    EXPECT_EQ(writes(requestsFrom([&] { element.setFrame(Rect(10, 40, 1, 1), FrameChange::move); })),
              (Writes{{"AXPosition", AXValue::point({10, 40})}}));
    EXPECT_EQ(sim.desktop.window(window)->frame, Rect(10, 40, 640, 480));

    // Values that are not finite never reach the application.
    EXPECT_EQ(writes(requestsFrom([&] { element.setFrame(Rect(nan, 0, 640, 480), FrameChange::moveAndResize); })),
              (Writes{{"AXSize", size}, {"AXSize", size}}));
    // Position and size are judged separately. The NaN in x above dropped the position but left
    // both size writes; an infinite width drops both size writes and leaves the position.
    EXPECT_EQ(writes(requestsFrom([&] { element.setFrame(Rect(5, 5, infinity, 480), FrameChange::moveAndResize); })),
              (Writes{{"AXPosition", AXValue::point({5, 5})}}));
}

TEST_F(ElementTests, ActivateWindowRaisesMakesMainFocusesAndBringsToFront) {
    const auto other = sim.createWindow("Other");
    auto isInFrontOfOther = [&] {
        const auto order = sim.desktop.windowNumbersFrontToBack();
        // The list runs front to back, so the window found earlier in it is the one in front.
        return std::find(order.begin(), order.end(), window) < std::find(order.begin(), order.end(), other);
    };
    // The window must start behind the other, or the final check would hold even if activation did
    // nothing.
    ASSERT_FALSE(isInFrontOfOther());
    const auto requests = requestsFrom([&] { element.activateWindow(sim.editor, *sim.accessibility); });
    // The order is fixed: raise the window, make it main, give it the focus, then bring its
    // application to the front.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, RequestKind::action);
    EXPECT_EQ(requests[0].names, std::vector<std::string>{"AXRaise"});
    EXPECT_EQ(requests[0].windowNumber, window);
    EXPECT_EQ(requests[1].names, std::vector<std::string>{"AXMain"});
    EXPECT_EQ(requests[1].value, AXValue::boolean(true));
    EXPECT_EQ(requests[1].windowNumber, window);
    EXPECT_EQ(requests[2].names, std::vector<std::string>{"AXFocusedWindow"});
    EXPECT_EQ(requests[2].value, AXValue::element(element.element));
    // The focused window is an attribute of the application, so this write names no window; the
    // window travels as the value.
    EXPECT_EQ(requests[2].windowNumber, std::nullopt);
    EXPECT_EQ(requests[3].names, std::vector<std::string>{"AXFrontmost"});
    EXPECT_EQ(requests[3].value, AXValue::boolean(true));
    for (const auto& request : requests) EXPECT_EQ(request.processIdentifier, sim.editor);
    EXPECT_TRUE(isInFrontOfOther());
}

TEST_F(ElementTests, TabGroupDetection) {
    EXPECT_FALSE(element.hasTabGroup());  // a window without tabs

    sim::WindowSpec tab;
    tab.title = "Second tab";
    sim.desktop.addTab(window, tab);
    EXPECT_TRUE(element.hasTabGroup());

    // The role is compared exactly, child by child, in order.
    const auto plain = sim.createWindow("Plain");
    const AccessibilityElement plainElement{sim.desktop.windowElement(plain)};
    // Dereferenced unchecked, which relies on a default window having both buttons. They serve
    // below as ready-made child elements whose role can be replaced.
    const auto minimize = *plainElement.minimizeButton();
    const auto zoom = *plainElement.zoomButton();
    auto children = [&](std::vector<AXValue> items) {
        sim.desktop.overrideAttribute(plainElement.element, "AXChildren", AXValue::list(std::move(items)));
    };
    sim.desktop.overrideAttribute(zoom.element, "AXRole", AXValue::text("AXTabGroup"));
    // The tab group is the second child, so the search has to go on past a first child of another
    // role.
    children({AXValue::element(minimize.element), AXValue::element(zoom.element)});
    EXPECT_TRUE(plainElement.hasTabGroup());
    // Differs from the right role by one letter at the end, which a comparison of beginnings would
    // accept.
    sim.desktop.overrideAttribute(zoom.element, "AXRole", AXValue::text("AXTabGroups"));
    EXPECT_FALSE(plainElement.hasTabGroup());
    children({});
    EXPECT_FALSE(plainElement.hasTabGroup());
    // Children that cannot be read count as no tab group, just like the empty list before.
    sim.desktop.overrideAttribute(plainElement.element, "AXChildren", AXValue::error(AXError::cannotComplete));
    EXPECT_FALSE(plainElement.hasTabGroup());
}

}  // namespace
}  // namespace ovra
