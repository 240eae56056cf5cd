/*
 * Turns a call on an element handle into a call on the accessibility system behind it. The handle
 * holds that system only weakly, so it never keeps it alive. The forwarding methods share one
 * path: refuse a null handle, lock the system, refuse an expired one, then pass the handle itself
 * along. Equality and hashing use the stored fields alone.
 */
#include "Platform/AXUIElement.hpp"

#include "Platform/Accessibility.hpp"

namespace ovra::platform {

AXUIElement::AXUIElement(std::weak_ptr<Accessibility> system, std::int32_t processIdentifier, std::uint64_t identifier)
    : system_(std::move(system)), processIdentifier_(processIdentifier), identifier_(identifier) {}

bool AXUIElement::isNull() const {
    // A handle that was never made has no owner at all (not even an expired one).
    const std::weak_ptr<Accessibility> empty;
    // Ownership order compares control blocks, and an expired pointer still has one, whereas
    // expired() would be true for both.
    return !system_.owner_before(empty) && !empty.owner_before(system_);
}

std::shared_ptr<Accessibility> AXUIElement::lockedSystem() const { return system_.lock(); }

AXAttributeReply AXUIElement::copyAttributeValue(const std::string& attribute) const {
    // Comes before the lock because locking an empty pointer also gives null, which would turn
    // illegalArgument into cannotComplete.
    if (isNull()) return {AXError::illegalArgument, std::nullopt};
    // The shared pointer keeps the system alive until the forwarded call returns.
    auto system = lockedSystem();
    if (!system) return {AXError::cannotComplete, std::nullopt};
    return system->copyAttributeValue(*this, attribute);
}

AXMultipleAttributeReply AXUIElement::copyMultipleAttributeValues(const std::vector<std::string>& attributes,
                                                                  AXCopyOptions options) const {
    if (isNull()) return {AXError::illegalArgument, {}};
    auto system = lockedSystem();
    if (!system) return {AXError::cannotComplete, {}};
    return system->copyMultipleAttributeValues(*this, attributes, options);
}

AXError AXUIElement::setAttributeValue(const std::string& attribute, const AXValue& value) const {
    if (isNull()) return AXError::illegalArgument;
    auto system = lockedSystem();
    if (!system) return AXError::cannotComplete;
    return system->setAttributeValue(*this, attribute, value);
}

AXSettableReply AXUIElement::isAttributeSettable(const std::string& attribute) const {
    if (isNull()) return {AXError::illegalArgument, false};
    auto system = lockedSystem();
    if (!system) return {AXError::cannotComplete, false};
    return system->isAttributeSettable(*this, attribute);
}

AXError AXUIElement::performAction(const std::string& action) const {
    if (isNull()) return AXError::illegalArgument;
    auto system = lockedSystem();
    if (!system) return AXError::cannotComplete;
    return system->performAction(*this, action);
}

AXElementReply AXUIElement::copyElementAtPosition(Point point) const {
    if (isNull()) return {AXError::illegalArgument, std::nullopt};
    auto system = lockedSystem();
    if (!system) return {AXError::cannotComplete, std::nullopt};
    return system->copyElementAtPosition(*this, point);
}

std::size_t AXUIElement::hash() const {
    const std::size_t process = std::hash<std::int32_t>()(processIdentifier_);
    const std::size_t element = std::hash<std::uint64_t>()(identifier_);
    // The shifts make field order count, where a plain exclusive or could give (1, 2) and (2, 1)
    // one hash. The system is left out, so handles differing only there collide and operator==
    // separates them.
    return process ^ (element + 0x9e3779b97f4a7c15ULL + (process << 6) + (process >> 2));
}

bool operator==(const AXUIElement& a, const AXUIElement& b) {
    if (a.processIdentifier_ != b.processIdentifier_ || a.identifier_ != b.identifier_) return false;
    // Handles of different systems (two simulated desktops in one test) are different elements.
    return !a.system_.owner_before(b.system_) && !b.system_.owner_before(a.system_);
}

}  // namespace ovra::platform
