#pragma once

#include <cstdint>
#include <string>

#include "Platform/PreferenceDomains.hpp"

namespace ovra::x11 {

// Other applications' preference domains, which an X11 session does not have. What the setup
// checks ask of the system has a true answer here all the same: there is no Stage Manager, no
// tiling by dragging to an edge, and the system takes no horizontal trackpad swipe (0 is the
// stored "off"). Every other read answers none, and nothing ever changes.
class X11PreferenceDomains final : public platform::PreferenceDomains {
public:
    std::optional<platform::PreferenceValue> value(const std::string& domain, const std::string& key) override {
        const bool isSystemTiling = key == "GloballyEnabled" || key == "EnableTilingByEdgeDrag";
        if (domain == "com.apple.WindowManager" && isSystemTiling) return platform::PreferenceValue(false);
        const bool isSystemSwipe =
            key == "TrackpadThreeFingerHorizSwipeGesture" || key == "TrackpadFourFingerHorizSwipeGesture";
        if (domain == "com.apple.AppleMultitouchTrackpad" && isSystemSwipe) {
            return platform::PreferenceValue(std::int64_t{0});
        }
        return std::nullopt;
    }
    void synchronize(const std::string&) override {}
    std::optional<platform::Subscription> observe(const std::string&, const std::string&,
                                                  std::function<void()>) override {
        return platform::Subscription();
    }
};

}  // namespace ovra::x11
