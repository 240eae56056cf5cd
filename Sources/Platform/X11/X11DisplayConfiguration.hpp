#pragma once

#include <xcb/randr.h>

#include <map>
#include <memory>

#include "Platform/DisplayConfiguration.hpp"

namespace ovra::x11 {

class X11Connection;

// The displays' real arrangement on an X server: the RandR monitors, moved by moving the CRTCs
// that show them. Only a monitor that one CRTC shows can move; a monitor made up with
// `xrandr --setmonitor` (all Xvfb has), or a server that ignores the move, fails the
// configuration. Display numbers are the monitors' name atoms, as in `X11DisplayList`.
// Main thread only.
class X11DisplayConfiguration final : public platform::DisplayConfiguration {
public:
    // The window server's codes for a configuration that cannot be done and for a refusal.
    static constexpr std::int32_t cannotComplete = 1004;
    static constexpr std::int32_t failure = 1000;

    explicit X11DisplayConfiguration(std::shared_ptr<X11Connection> connection);
    std::optional<std::vector<std::uint32_t>> activeDisplays(std::uint32_t capacity) const override;
    bool mirrorsAnotherDisplay(std::uint32_t display) const override;
    std::optional<std::string> displayUUID(std::uint32_t display) const override;
    Rect bounds(std::uint32_t display) const override;
    std::unique_ptr<Change> beginConfiguration() override;
    // There is no stored arrangement on X: the CRTCs go back to where they were before the
    // first configuration that moved them.
    void restorePermanentConfiguration() override;

    // Moves each display's CRTC so that its top-left lands at the given global point (top-left
    // of the primary monitor); the whole arrangement is shifted so the root keeps its origin.
    std::int32_t apply(const std::map<std::uint32_t, Point>& origins);

private:
    std::int32_t moveCrtcs(const std::map<xcb_randr_crtc_t, Point>& rootPositions);

    std::shared_ptr<X11Connection> connection_;
    // Where the CRTCs were before we moved them.
    std::map<xcb_randr_crtc_t, Point> permanentPositions_;
};

}  // namespace ovra::x11
