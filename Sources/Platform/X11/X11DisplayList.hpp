#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/DisplayList.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/X11/DockStrut.hpp"
#include "Platform/X11/RandrMonitor.hpp"

namespace ovra::x11 {

class X11Connection;

// The displays of an X server: its RandR monitors, the primary first, with the docks' struts
// taken off their visible frames. Screen coordinates as the platform gives them: origin at the
// bottom-left of the primary monitor, y upwards. Main thread only.
class X11DisplayList final : public platform::DisplayList, public std::enable_shared_from_this<X11DisplayList> {
public:
    // Reads the displays at once and follows their changes (RandR changes, struts) on `runLoop`,
    // which must outlive the list.
    static std::shared_ptr<X11DisplayList> make(std::shared_ptr<X11Connection> connection, platform::RunLoop& runLoop);
    X11DisplayList(const X11DisplayList&) = delete;
    X11DisplayList& operator=(const X11DisplayList&) = delete;

    std::vector<platform::ScreenDescription> screens() const override;
    std::optional<std::string> displayUUID(std::uint32_t displayNumber) const override;
    // EWMH desktops are shared by all monitors.
    bool screensHaveSeparateSpaces() const override { return false; }
    platform::Subscription observeScreenParameters(std::function<void()> handler) override;

    // The monitors as last read, the primary first.
    const std::vector<RandrMonitor>& monitors() const { return monitors_; }
    // The primary monitor's rectangle in root coordinates, where the other classes of the X11
    // desktop take their coordinate conversion from; it follows every change.
    std::function<Rect()> primaryRootFrame() const;

    // Reads the displays again and tells the observers when they changed.
    void refresh();

private:
    X11DisplayList(std::shared_ptr<X11Connection> connection, platform::RunLoop& runLoop);
    void startObserving();
    void handle(const xcb_generic_event_t& event);
    void scheduleRefresh();
    std::vector<RandrMonitor> readMonitors(Size rootSize) const;
    Size readRootSize() const;

    std::shared_ptr<X11Connection> connection_;
    platform::RunLoop& runLoop_;
    std::shared_ptr<void> eventToken_;
    std::uint8_t randrEventBase_ = 0;
    bool refreshPosted_ = false;

    std::vector<RandrMonitor> monitors_;
    std::vector<platform::ScreenDescription> screens_;
    std::shared_ptr<Rect> primaryRootFrame_ = std::make_shared<Rect>();

    std::uint64_t nextObserver_ = 0;
    std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> observers_;
};

// The screen rectangle (origin at the primary's bottom-left, y up) of a root rectangle.
Rect screenRectFromRoot(const Rect& root, const Rect& primaryRoot);

}  // namespace ovra::x11
