#pragma once

#include <memory>

#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"

namespace ovra::testing {

// A simulated desktop on virtual time: one 1920 x 1080 display and one application. Its
// applications "take their time" by moving the virtual clock, so nothing sleeps.
struct SimulatedDesktop {
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop mainLoop{clock};
    sim::Desktop desktop{mainLoop, options(clock)};
    std::shared_ptr<platform::Accessibility> accessibility = desktop.accessibility();
    std::uint32_t display = desktop.addDisplay({"Built-in Display", Rect(0, 0, 1920, 1080), std::nullopt});
    std::int32_t editor = desktop.launchApplication({"com.example.editor", "Editor", platform::ActivationPolicy::regular});

    std::uint32_t createWindow(std::optional<std::string> title = "Notes", Rect frame = Rect(100, 50, 800, 600)) {
        sim::WindowSpec spec;
        spec.title = std::move(title);
        spec.frame = frame;
        return desktop.createWindow(editor, spec);
    }

    static sim::DesktopOptions options(const std::shared_ptr<platform::VirtualClock>& clock) {
        sim::DesktopOptions options;
        options.wait = [clock](double seconds) { clock->advance(seconds); };
        return options;
    }
};

}  // namespace ovra::testing
