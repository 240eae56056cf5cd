#include "Ovra/Shell/SimulatedSystem.hpp"

#include "CommandInterface/CommandChannel.hpp"
#include "Platform/Simulated/SimulatedScreenCapture.hpp"
#include "Platform/Simulated/View/DesktopPainter.hpp"

namespace ovra {

SimulatedSystem::SimulatedSystem(platform::RunLoop& mainRunLoop, platform::DistributedNotificationCenter& notifications)
    : mainRunLoop_(mainRunLoop),
      notifications_(notifications),
            // The run loop's own clock, so that deadlines and timers agree; the loop outlives it.
      clock_(std::shared_ptr<void>(), &mainRunLoop.clock()),
      desktop_(mainRunLoop),
      hotKeys_(std::make_shared<sim::SimulatedHotKeyService>(mainRunLoop)),
      trackpad_(std::make_shared<sim::SimulatedTrackpad>()),
      screenCapture_(std::make_shared<sim::SimulatedScreenCaptureAccess>(true)),
      preferenceDomains_(std::make_shared<sim::SimulatedPreferenceDomains>()) {
    // The overview's thumbnails show the windows as the desktop picture draws them.
    desktop_.screenCapture()->setRenderer(sim::view::DesktopPainter::renderWindow);
}

ApplicationServices SimulatedSystem::services() {
    EngineServices engine{mainRunLoop_,
                          clock_,
                          desktop_.accessibility(),
                          desktop_.windowList(),
                          desktop_.displayList(),
                          desktop_.workspace(),
                          desktop_.ownWindows(),
                          desktop_.pointer(),
                          ApplicationRequestQueues::threadQueues(),
                          desktop_.eventMonitors()};
    return ApplicationServices{engine,
                               platform::UserDefaults::open(std::string(CommandChannel::bundleIdentifier)),
                               hotKeys_,
                               trackpad_,
                               desktop_.displayConfiguration(),
                               desktop_.pointerEventTaps(),
                               notifications_,
                               screenCapture_,
                               desktop_.screenCapture(),
                               preferenceDomains_,
                               [](std::weak_ptr<const platform::UpdaterDelegate> delegate) {
                                   return std::make_shared<sim::SimulatedSoftwareUpdater>(std::move(delegate));
                               }};
}

}  // namespace ovra
