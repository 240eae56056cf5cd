/*
 * Answers accessibility calls out of a shared DesktopState. Calls on an element pass through admit
 * first, which checks trust, logs the request and spends the application's delay. The method then
 * takes the mutex a second time and lets the state do the read, write, action or lookup.
 * Notifications caused by that work gather in an Outbox, which is sent once the mutex is released,
 * so delivery does not run under the lock. Creating an observer skips admit and adds an entry to
 * the state's registry.
 */
#include "Platform/Simulated/SimulatedAccessibility.hpp"

#include <cmath>
#include <limits>

#include "Platform/Simulated/SimulatedAccessibilityObserver.hpp"

namespace ovra::sim {

using platform::AXError;

SimulatedAccessibility::SimulatedAccessibility(std::shared_ptr<DesktopState> state) : state_(std::move(state)) {}

// Checks neither trust nor whether the process is running. Those failures come from admit when the
// element is used.
platform::AXUIElement SimulatedAccessibility::applicationElement(std::int32_t processIdentifier) {
    return state_->handle(processIdentifier, applicationElementIdentifier);
}

platform::AXUIElement SimulatedAccessibility::systemWideElement() {
    return state_->handle(0, systemWideElementIdentifier);
}

// The prompt is only counted. It does not change the answer, and it is counted even when trust is
// already given.
bool SimulatedAccessibility::isProcessTrusted(bool prompt) {
    std::lock_guard lock(state_->mutex);
    if (prompt) ++state_->trustPrompts;
    return state_->isTrusted;
}

double SimulatedAccessibility::messagingTimeout() const {
    std::lock_guard lock(state_->mutex);
    return state_->messagingTimeout;
}

void SimulatedAccessibility::setMessagingTimeout(double seconds) {
    // NaN, infinities and negative values leave the current timeout as it was. Keeping it finite
    // matters to admit, where a hung application's infinite delay must reach the timeout and the
    // wait must end.
    if (!std::isfinite(seconds) || seconds < 0) return;
    std::lock_guard lock(state_->mutex);
    // 0 restores the default, as on the real interface.
    state_->messagingTimeout = seconds == 0 ? defaultMessagingTimeout : seconds;
}

platform::AXObserverCreation SimulatedAccessibility::createObserver(std::int32_t processIdentifier,
                                                                    platform::AXObserverCallback callback) {
    std::lock_guard lock(state_->mutex);
    // The checks run from general to specific: an untrusted caller gets apiDisabled even for a
    // process that is not running, and a forced failure applies only to a running one. None of
    // these exits uses up an identifier.
    if (!state_->isTrusted) return {AXError::apiDisabled, nullptr};
    ApplicationRecord* application = state_->runningApplication(processIdentifier);
    if (!application) return {AXError::illegalArgument, nullptr};
    if (application->observerCreationFailure) return {*application->observerCreationFailure, nullptr};
    const std::uint64_t identifier = state_->nextObserver++;
    // The record, with the callback, lives in the desktop. The returned object holds just the
    // identifier and a weak reference, so it does not keep the desktop alive. A new observer
    // starts unscheduled and without registrations.
    state_->observers[identifier] = ObserverRecord{processIdentifier, std::move(callback), false, {}};
    return {AXError::success, std::make_unique<SimulatedAccessibilityObserver>(state_, identifier, processIdentifier)};
}

// Callers must not hold the mutex, since it is taken here and the wait has to happen without it.
// An empty result says only that the element existed before the wait, so callers look it up again
// afterwards.
std::optional<AXError> SimulatedAccessibility::admit(DesktopState& state, const platform::AXUIElement& element,
                                                     RequestKind kind, std::vector<std::string> names,
                                                     std::optional<platform::AXValue> value, bool recorded) {
    double wait = 0;
    bool timesOut = false;
    {
        std::lock_guard lock(state.mutex);
        if (!state.isTrusted) return AXError::apiDisabled;
        // Logged before the element is resolved, so a request on a vanished element still appears
        // in the log, while one refused for lack of trust does not.
        if (recorded) state.record(kind, element, std::move(names), std::move(value));
        auto record = state.resolve(element);
        if (!record) return AXError::invalidElement;
        // The system-wide element belongs to no single application, so it has no delay and cannot
        // time out here.
        if (record->kind != ElementKind::systemWide) {
            const ApplicationRecord* application = state.runningApplication(record->processIdentifier);
            const double delay = !application ? 0
                                 : application->isHung ? std::numeric_limits<double>::infinity()
                                                       : application->responseDelay;
            // A delay equal to the timeout already counts as a timeout. With a timeout of 2, a
            // delay of 1.5 waits 1.5 and goes on, while a delay of 2 or a hung application waits 2
            // and fails.
            if (delay >= state.messagingTimeout) {
                timesOut = true;
                wait = state.messagingTimeout;
            } else {
                wait = delay;
            }
        }
    }
    // The application takes its time with no lock held, so other applications go on.
    if (wait > 0) state.options.wait(wait);
    // Reported after the full timeout has been spent, so the caller loses that time as well as the
    // answer.
    if (timesOut) return AXError::cannotComplete;
    return std::nullopt;
}

platform::AXAttributeReply SimulatedAccessibility::copyAttributeValue(const platform::AXUIElement& element,
                                                                      const std::string& attribute) {
    if (auto refused = admit(*state_, element, RequestKind::read, {attribute}, std::nullopt)) {
        return {*refused, std::nullopt};
    }
    Outbox outbox;
    platform::AXAttributeReply reply;
    {
        std::lock_guard lock(state_->mutex);
        // The element itself is passed, not a record from before the wait, so the read sees the
        // desktop as it is now.
        reply = state_->readAttribute(element, attribute, outbox);
    }
    state_->send(outbox);
    return reply;
}

// Reads all the attributes under one lock, so no other thread that respects the mutex can change
// the desktop between two values of the same reply.
platform::AXMultipleAttributeReply SimulatedAccessibility::copyMultipleAttributeValues(
    const platform::AXUIElement& element, const std::vector<std::string>& attributes,
    platform::AXCopyOptions options) {
    if (auto refused = admit(*state_, element, RequestKind::multipleRead, attributes, std::nullopt)) {
        return {*refused, {}};
    }
    Outbox outbox;
    platform::AXMultipleAttributeReply reply;
    {
        std::lock_guard lock(state_->mutex);
        auto record = state_->resolve(element);
        const WindowRecord* window = record && record->kind == ElementKind::window
                                         ? state_->findWindow(record->window)
                                         : nullptr;
        // Only a count of exactly 0 closes the window here, before any attribute is read.
        if (window && window->readsBeforeClosing == std::size_t{0}) {
            // Gone before the application took up the call: the whole call fails.
            state_->removeWindow(window->number, outbox);
            // The record was resolved before the removal and would still look valid. Clearing it
            // leads to the invalidElement branch below.
            record.reset();
        }
        if (!record) {
            reply.error = AXError::invalidElement;
        } else {
            for (const auto& attribute : attributes) {
                auto single = state_->readAttribute(element, attribute, outbox);
                if (single.error == AXError::success) {
                    reply.values.push_back(std::move(*single.value));
                    continue;
                }
                // stopOnError throws away the values already read: if the second of three
                // attributes fails, the reply holds that error and an empty list.
                if (options == platform::AXCopyOptions::stopOnError) {
                    reply = {single.error, {}};
                    break;
                }
                // An error value fills the failed slot so that values[i] still belongs to
                // attributes[i]. If B fails in {A, B, C}, the reply is {a, error, c} and the call
                // as a whole succeeds.
                reply.values.push_back(platform::AXValue::error(single.error));
            }
            // A count set for this element forces the length of a successful reply. Given three
            // values, a count of 2 keeps the first two, and a count of 5 appends two noValue
            // errors. The resize only trims and the loop only pads.
            auto count = state_->valueCounts.find({element.processIdentifier(), element.identifier()});
            if (reply.error == AXError::success && count != state_->valueCounts.end()) {
                reply.values.resize(std::min(reply.values.size(), count->second),
                                    platform::AXValue::error(AXError::noValue));
                while (reply.values.size() < count->second) {
                    reply.values.push_back(platform::AXValue::error(AXError::noValue));
                }
            }
        }
    }
    state_->send(outbox);
    return reply;
}

AXError SimulatedAccessibility::setAttributeValue(const platform::AXUIElement& element, const std::string& attribute,
                                                  const platform::AXValue& value) {
    if (auto refused = admit(*state_, element, RequestKind::write, {attribute}, value)) return *refused;
    Outbox outbox;
    AXError result;
    {
        std::lock_guard lock(state_->mutex);
        // Resolved again because the element may have gone while admit waited without the lock.
        auto record = state_->resolve(element);
        result = record ? state_->writeAttribute(*record, attribute, value, outbox) : AXError::invalidElement;
    }
    state_->send(outbox);
    return result;
}

// A pure query: it changes nothing on the desktop, so it needs no Outbox and can return while
// still holding the lock.
platform::AXSettableReply SimulatedAccessibility::isAttributeSettable(const platform::AXUIElement& element,
                                                                      const std::string& attribute) {
    if (auto refused = admit(*state_, element, RequestKind::settableQuery, {attribute}, std::nullopt)) {
        return {*refused, false};
    }
    std::lock_guard lock(state_->mutex);
    auto record = state_->resolve(element);
    if (!record) return {AXError::invalidElement, false};
    return state_->settable(*record, attribute);
}

// Follows the same steps as setAttributeValue, with the action's name logged in place of an
// attribute and no value.
AXError SimulatedAccessibility::performAction(const platform::AXUIElement& element, const std::string& action) {
    if (auto refused = admit(*state_, element, RequestKind::action, {action}, std::nullopt)) return *refused;
    Outbox outbox;
    AXError result;
    {
        std::lock_guard lock(state_->mutex);
        auto record = state_->resolve(element);
        result = record ? state_->performAction(*record, action, outbox) : AXError::invalidElement;
    }
    state_->send(outbox);
    return result;
}

platform::AXElementReply SimulatedAccessibility::copyElementAtPosition(const platform::AXUIElement& element,
                                                                       Point point) {
    if (auto refused =
            admit(*state_, element, RequestKind::elementAtPosition, {}, platform::AXValue::point(point))) {
        return {*refused, std::nullopt};
    }
    std::lock_guard lock(state_->mutex);
    auto record = state_->resolve(element);
    if (!record) return {AXError::invalidElement, std::nullopt};
    // Only the system-wide element and application elements can be searched. The check follows
    // admit, so a window of a hung application yields cannotComplete, not illegalArgument.
    if (record->kind != ElementKind::systemWide && record->kind != ElementKind::application) {
        return {AXError::illegalArgument, std::nullopt};
    }
    return state_->elementAt(*record, point);
}

}  // namespace ovra::sim
