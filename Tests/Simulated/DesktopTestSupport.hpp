/*
 * Provides the fixture, the notification recorder and the geometry printers for tests of the
 * simulated desktop. The fixture ties a virtual clock, a manual run loop and a Desktop together,
 * so a simulated delay advances the clock and queued work runs when a test runs the loop.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Accessibility.hpp"
#include "Platform/Clock.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"

namespace ovra {

// Readable failure messages for geometry.
inline void PrintTo(const Point& point, std::ostream* out) { *out << "(" << point.x << ", " << point.y << ")"; }
inline void PrintTo(const Size& size, std::ostream* out) { *out << size.width << " x " << size.height; }
inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", " << rect.size.height << ")";
}

}  // namespace ovra

namespace ovra::sim::testing {

// A desktop on virtual time: simulated applications "take their time" by moving the clock, so
// delays are exact and nothing sleeps. One 1440 x 900 display, one regular application.
class DesktopTests : public ::testing::Test {
protected:
    // Runs while desktop is being initialized. The wait function it returns keeps this and uses
    // waits and clock, so the fixture must stay in place for as long as the desktop does.
    DesktopOptions options() {
        DesktopOptions options;
        options.wait = [this](double seconds) {
            waits.push_back(seconds);
            clock->advance(seconds);
        };
        return options;
    }

    std::uint32_t addWindow(const std::string& title, Rect frame) {
        WindowSpec spec;
        spec.title = title;
        spec.frame = frame;
        return desktop.createWindow(application, spec);
    }

    platform::AXUIElement element(std::uint32_t window) const { return desktop.windowElement(window); }

    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop loop{clock};
    std::vector<double> waits;
    // Members are initialized in order of declaration: the clock and the loop have to come before
    // the desktop, and the accessibility, display and application after it.
    Desktop desktop{loop, options()};
    std::shared_ptr<platform::Accessibility> accessibility = desktop.accessibility();
    std::uint32_t display = desktop.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
    std::int32_t application = desktop.launchApplication({"com.example.Editor", "Editor"});
};

// Collects every notification of one process, in delivery order.
struct NotificationLog {
    std::vector<std::pair<std::string, platform::AXUIElement>> received;

    // The callback holds a pointer to this log, so the log must outlive the observer and must not
    // be moved. It stores the name first, although the element arrives first.
    platform::AXObserverCallback callback() {
        return [this](const platform::AXUIElement& element, const std::string& name) {
            received.emplace_back(name, element);
        };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& [name, element] : received) result.push_back(name);
        return result;
    }
};

}  // namespace ovra::sim::testing
