/*
 * Turns raw accessibility replies into typed values and sends window changes the other way. Single
 * reads go through one helper that checks the error and the value's kind, so the typed getters
 * only unwrap what it returns. The combined read bypasses that helper, because it must tell a
 * vanished window from one that merely failed to answer. Writes are sent in a deliberate order and
 * their results are dropped. The element handle is the only state, so nothing is cached and two
 * reads in a row may disagree.
 */
#include "Ovra/Accessibility/AccessibilityElement.hpp"

#include <cmath>

namespace ovra {

using platform::AXError;
using platform::AXValue;
using platform::AXValueKind;

namespace {

constexpr const char* tabGroupRole = "AXTabGroup";

// A point or size that is not finite cannot be a window's geometry; it is unreadable.
std::optional<Point> pointFrom(const AXValue& value) {
    auto point = value.asPoint();
    if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) return std::nullopt;
    return point;
}

std::optional<Size> sizeFrom(const AXValue& value) {
    auto size = value.asSize();
    if (!size || !std::isfinite(size->width) || !std::isfinite(size->height)) return std::nullopt;
    return size;
}

// A combined read can succeed as a whole and still carry an error in the place of a single value,
// so the values need a check of their own.
bool holdsInvalidElement(const AXValue& value) { return value.asError() == AXError::invalidElement; }

}  // namespace

AccessibilityElement AccessibilityElement::application(platform::Accessibility& accessibility,
                                                       std::int32_t processIdentifier) {
    return {accessibility.applicationElement(processIdentifier)};
}

std::optional<AXValue> AccessibilityElement::copyValue(const char* attribute, AXValueKind kind) const {
    auto reply = element.copyAttributeValue(attribute);
    // A reply of another kind counts as a failed read. The callers that dereference the unwrapped
    // value without a test, such as elementValue and elements, rely on this check.
    if (reply.error != AXError::success || !reply.value || reply.value->kind() != kind) return std::nullopt;
    return std::move(reply.value);
}

std::optional<std::string> AccessibilityElement::textValue(const char* attribute) const {
    auto value = copyValue(attribute, AXValueKind::text);
    if (!value) return std::nullopt;
    return value->asText();
}

bool AccessibilityElement::booleanValue(const char* attribute) const {
    auto value = copyValue(attribute, AXValueKind::boolean);
    // A failed read and a real false both end as false here; enabled() exists for callers that
    // must tell them apart.
    return value && value->asBoolean().value_or(false);
}

std::optional<AccessibilityElement> AccessibilityElement::elementValue(const char* attribute) const {
    auto value = copyValue(attribute, AXValueKind::element);
    if (!value) return std::nullopt;
    return AccessibilityElement{*value->asElement()};
}

std::vector<AccessibilityElement> AccessibilityElement::elements(const char* attribute) const {
    std::vector<AccessibilityElement> result;
    auto value = copyValue(attribute, AXValueKind::list);
    if (!value) return result;
    for (const auto& item : *value->asList()) {
        // Items that are not elements are skipped, so the result can be shorter than the list that
        // was read.
        if (auto found = item.asElement()) result.push_back({*found});
    }
    return result;
}

std::optional<Rect> AccessibilityElement::frame() const {
    auto position = copyValue(platform::AXAttribute::position, AXValueKind::point);
    if (!position) return std::nullopt;
    auto origin = pointFrom(*position);
    if (!origin) return std::nullopt;
    // Position and size are two separate requests, so a window that moves or resizes in between
    // can give a frame that mixes old and new.
    auto size = this->size();
    if (!size) return std::nullopt;
    return Rect(*origin, *size);
}

std::optional<Size> AccessibilityElement::size() const {
    auto value = copyValue(platform::AXAttribute::size, AXValueKind::size);
    if (!value) return std::nullopt;
    return sizeFrom(*value);
}

std::optional<std::string> AccessibilityElement::title() const { return textValue(platform::AXAttribute::title); }
std::optional<std::string> AccessibilityElement::role() const { return textValue(platform::AXAttribute::role); }
std::optional<std::string> AccessibilityElement::subrole() const { return textValue(platform::AXAttribute::subrole); }
bool AccessibilityElement::isMinimized() const { return booleanValue(platform::AXAttribute::minimized); }
bool AccessibilityElement::isFullScreen() const { return booleanValue(platform::AXAttribute::fullScreen); }
bool AccessibilityElement::isEnabled() const { return booleanValue(platform::AXAttribute::enabled); }

std::optional<bool> AccessibilityElement::enabled() const {
    auto value = copyValue(platform::AXAttribute::enabled, AXValueKind::boolean);
    if (!value) return std::nullopt;
    return value->asBoolean();
}

std::optional<AccessibilityElement> AccessibilityElement::focusedWindow() const {
    return elementValue(platform::AXAttribute::focusedWindow);
}
std::optional<AccessibilityElement> AccessibilityElement::zoomButton() const {
    return elementValue(platform::AXAttribute::zoomButton);
}
std::optional<AccessibilityElement> AccessibilityElement::minimizeButton() const {
    return elementValue(platform::AXAttribute::minimizeButton);
}
std::vector<AccessibilityElement> AccessibilityElement::windows() const {
    return elements(platform::AXAttribute::windows);
}

bool AccessibilityElement::hasTabGroup() const {
    for (const auto& child : elements(platform::AXAttribute::children)) {
        // An unreadable role is an empty optional, which never equals the text, so such a child is
        // passed over. Each child costs one more request until a match ends the loop.
        if (child.role() == tabGroupRole) return true;
    }
    return false;
}

std::optional<WindowState> AccessibilityElement::state() const {
    // The order matters: the values are picked out below by their position in this list, so a
    // change here must be matched there.
    static const std::vector<std::string> attributes = {
        platform::AXAttribute::title, platform::AXAttribute::minimized, platform::AXAttribute::fullScreen,
        platform::AXAttribute::position, platform::AXAttribute::size};
    const auto reply = element.copyMultipleAttributeValues(attributes, platform::AXCopyOptions::none);
    // Both tests for a vanished window come before the general failure test. Otherwise an invalid
    // element would be reported as unknown, and the caller would keep a window that no longer
    // exists.
    if (reply.error == AXError::invalidElement) return WindowState::gone();
    for (const auto& value : reply.values) {
        if (holdsInvalidElement(value)) return WindowState::gone();
    }
    // The size test also guards the fixed indices 0 to 4 below.
    if (reply.error != AXError::success || reply.values.size() != attributes.size()) return std::nullopt;

    const auto& values = reply.values;
    WindowState state;
    state.exists = true;
    state.title = values[0].asText();
    // From here on a single unreadable attribute no longer spoils the whole answer: a flag falls
    // back to false, and the other values still count.
    state.isMinimized = values[1].asBoolean().value_or(false);
    state.isFullScreen = values[2].asBoolean().value_or(false);
    auto origin = pointFrom(values[3]);
    auto size = sizeFrom(values[4]);
    // The frame is set only when both halves are usable; a readable position with an unreadable
    // size leaves it at its default.
    if (origin && size) state.frame = Rect(*origin, *size);
    return state;
}

void AccessibilityElement::setFrame(const Rect& frame, FrameChange change) const {
    const bool resizes = change == FrameChange::moveAndResize;
    // A value that is not finite is never handed to another application.
    const bool originIsFinite = std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y);
    const bool sizeIsFinite = std::isfinite(frame.size.width) && std::isfinite(frame.size.height);
    auto writeSize = [&] {
        // A size that is not finite cancels both size writes, but the position is still written if
        // it is finite, and the other way round.
        if (sizeIsFinite) element.setAttributeValue(platform::AXAttribute::size, AXValue::size(frame.size));
    };
    if (resizes) writeSize();
    if (originIsFinite) element.setAttributeValue(platform::AXAttribute::position, AXValue::point(frame.origin));
    // If the first write was clamped to the old display, say 1400 points wide cut to 1200, this
    // one asks for 1400 again at the new position.
    if (resizes) writeSize();
}

void AccessibilityElement::activateWindow(std::int32_t processIdentifier,
                                          platform::Accessibility& accessibility) const {
    // The window is raised and made main first, and its application comes to the front last, once
    // the wanted window has been requested as the focused one.
    element.performAction(platform::AXAction::raise);
    element.setAttributeValue(platform::AXAttribute::main, AXValue::boolean(true));
    const auto app = accessibility.applicationElement(processIdentifier);
    app.setAttributeValue(platform::AXAttribute::focusedWindow, AXValue::element(element));
    app.setAttributeValue(platform::AXAttribute::frontmost, AXValue::boolean(true));
}

}  // namespace ovra
