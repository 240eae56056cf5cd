#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/AXError.hpp"

namespace ovra::platform {

class Accessibility;
class AXValue;
struct AXAttributeReply;
struct AXMultipleAttributeReply;
struct AXSettableReply;
struct AXElementReply;

enum class AXCopyOptions { none, stopOnError };

// A handle on one element of another application's user interface: the application itself,
// one of its windows, or a control. A plain value; copies are cheap and may be used from any
// thread. Two handles of one element are equal and hash alike, however they were obtained.
// Every call blocks until the application answers or the messaging timeout passes. A handle
// whose system is gone answers cannotComplete; a default-made handle answers illegalArgument.
class AXUIElement {
public:
    AXUIElement() = default;
    // Made by an Accessibility implementation; `identifier` is unique within the process.
    AXUIElement(std::weak_ptr<Accessibility> system, std::int32_t processIdentifier, std::uint64_t identifier);

    std::int32_t processIdentifier() const { return processIdentifier_; }
    std::uint64_t identifier() const { return identifier_; }
    bool isNull() const;

    // One attribute. On success the reply holds the value; otherwise the error (invalidElement,
    // attributeUnsupported, noValue, cannotComplete ...).
    AXAttributeReply copyAttributeValue(const std::string& attribute) const;
    // Several attributes in one call. The whole call fails with invalidElement for a gone
    // element or cannotComplete for an application that does not answer. Otherwise, without
    // stopOnError each attribute that fails gives an error value in its place; with
    // stopOnError the call fails with the first attribute's error and returns no values.
    AXMultipleAttributeReply copyMultipleAttributeValues(const std::vector<std::string>& attributes,
                                                         AXCopyOptions options) const;
    // success, or invalidElement, attributeUnsupported (not settable), illegalArgument (wrong
    // value kind), cannotComplete.
    AXError setAttributeValue(const std::string& attribute, const AXValue& value) const;
    AXSettableReply isAttributeSettable(const std::string& attribute) const;
    // "AXRaise" on a window; actionUnsupported for any other action.
    AXError performAction(const std::string& action) const;
    // The frontmost element at a point in global top-left coordinates (on the system-wide
    // element: of any application). noValue when nothing is there.
    AXElementReply copyElementAtPosition(Point point) const;

    std::size_t hash() const;
    friend bool operator==(const AXUIElement& a, const AXUIElement& b);

private:
    std::shared_ptr<Accessibility> lockedSystem() const;

    std::weak_ptr<Accessibility> system_;
    std::int32_t processIdentifier_ = 0;
    std::uint64_t identifier_ = 0;
};

}  // namespace ovra::platform

template <>
struct std::hash<ovra::platform::AXUIElement> {
    std::size_t operator()(const ovra::platform::AXUIElement& element) const noexcept { return element.hash(); }
};
