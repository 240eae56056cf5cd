#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "Platform/Published.hpp"

namespace ovra::platform {

// A value as another application stored it in its preferences.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string>;

// Other applications' preference domains, read for the current user. Reads answer what was
// read when the domain was last synchronised (or first read), as the system caches them.
class PreferenceDomains {
public:
    virtual ~PreferenceDomains() = default;
    virtual std::optional<PreferenceValue> value(const std::string& domain, const std::string& key) = 0;
    // Reads the domain afresh, so values other processes wrote since are seen.
    virtual void synchronize(const std::string& domain) = 0;
    // Calls `handler` whenever the key changes, on any thread, until the subscription ends;
    // none when the domain cannot be opened for observation.
    virtual std::optional<Subscription> observe(const std::string& domain, const std::string& key,
                                                std::function<void()> handler) = 0;
};

}  // namespace ovra::platform
