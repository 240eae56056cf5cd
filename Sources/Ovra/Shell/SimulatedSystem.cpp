/*
 * Builds a simulated desktop with its companion services on the caller's run loop and bundles them
 * into the service set the application takes. The constructor creates the desktop, hot keys,
 * trackpad, screen capture access and preference domains once. `services` then hands out those
 * same objects, so input driven through the class's accessors reaches the instances the
 * application holds.
 */
#include "Ovra/Shell/SimulatedSystem.hpp"

#include "Ovra/Engine/SimulatedEngineServices.hpp"
#include "CommandInterface/CommandChannel.hpp"
#include "Platform/Simulated/SimulatedScreenCapture.hpp"
#include "Platform/Simulated/View/DesktopPainter.hpp"

namespace ovra {

// `clock_` is a shared pointer with an empty owner: it points at the run loop's clock but never
// deletes it.
SimulatedSystem::SimulatedSystem(platform::RunLoop& mainRunLoop, platform::DistributedNotificationCenter& notifications,
                                 std::shared_ptr<platform::LogSink> log)
    : mainRunLoop_(mainRunLoop),
      notifications_(notifications),
      log_(std::move(log)),
            // The run loop's own clock, so that deadlines and timers agree; the loop outlives it.
      clock_(std::shared_ptr<void>(), &mainRunLoop.clock()),
      desktop_(mainRunLoop, [] {
          sim::DesktopOptions options;
          // Set in a lambda called on the spot, because the options must be complete before the
          // desktop's constructor runs in the initializer list.
          options.recordsRequests = false;
          return options;
      }()),
      hotKeys_(std::make_shared<sim::SimulatedHotKeyService>(mainRunLoop)),
      trackpad_(std::make_shared<sim::SimulatedTrackpad>()),
      screenCapture_(std::make_shared<sim::SimulatedScreenCaptureAccess>(true)),
      preferenceDomains_(std::make_shared<sim::SimulatedPreferenceDomains>()) {
    // The overview's thumbnails show the windows as the desktop picture draws them.
    desktop_.screenCapture()->setRenderer(sim::view::DesktopPainter::renderWindow);
}

ApplicationServices SimulatedSystem::services() {
    // Each call assembles a new engine bundle and opens the user defaults again, while the hot
    // keys, trackpad and preference domains stay the shared members.
    EngineServices engine =
        simulatedEngineServices(desktop_, mainRunLoop_, clock_, ApplicationRequestQueues::threadQueues(), log_);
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
                                   // Captures nothing from the system, so the factory can be kept
                                   // and called independently of this object's lifetime.
                                   return std::make_shared<sim::SimulatedSoftwareUpdater>(std::move(delegate));
                               }};
}

}  // namespace ovra
