#pragma once

#include "Platform/PreferenceDomains.hpp"

namespace ovra::x11 {

// Other applications' preference domains, which an X11 session does not have: every read
// answers none, and nothing ever changes.
class X11PreferenceDomains final : public platform::PreferenceDomains {
public:
    std::optional<platform::PreferenceValue> value(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void synchronize(const std::string&) override {}
    std::optional<platform::Subscription> observe(const std::string&, const std::string&,
                                                  std::function<void()>) override {
        return platform::Subscription();
    }
};

}  // namespace ovra::x11
