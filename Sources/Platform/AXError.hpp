#pragma once

#include <cstdint>

namespace ovra::platform {

// Result codes of the accessibility interface. Only invalidElement means that the element is
// gone; every other failure means "no answer this time".
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    // The element no longer exists (its window was closed, its application quit).
    invalidElement = -25202,
    invalidObserver = -25203,
    // The application did not answer in time (messaging timeout) or could not answer.
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    // The process is not trusted for accessibility.
    apiDisabled = -25211,
    // The attribute exists but has no value now (a window without a title, no focused window).
    noValue = -25212,
};

}  // namespace ovra::platform
