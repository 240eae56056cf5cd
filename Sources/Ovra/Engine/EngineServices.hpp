#pragma once

#include <memory>

#include "Ovra/Accessibility/ApplicationRequestQueues.hpp"
#include "Platform/Accessibility.hpp"
#include "Platform/Clock.hpp"
#include "Platform/DisplayList.hpp"
#include "Platform/EventMonitors.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/OwnWindows.hpp"
#include "Platform/Pointer.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/WindowList.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

// The system the engine works on, handed in by whoever builds it: the real platform in the
// application, the simulated desktop in tests. Everything must outlive the engine.
struct EngineServices {
    platform::RunLoop& mainRunLoop;
    // The main run loop's clock, shared with the request queues.
    std::shared_ptr<const platform::Clock> clock;
    std::shared_ptr<platform::Accessibility> accessibility;
    std::shared_ptr<platform::WindowList> windowList;
    std::shared_ptr<platform::DisplayList> displayList;
    std::shared_ptr<platform::Workspace> workspace;
    std::shared_ptr<platform::OwnWindows> ownWindows;
    std::shared_ptr<platform::Pointer> pointer;
    // How each application's request queue runs its jobs.
    ApplicationRequestQueues::QueueFactory requestQueues = ApplicationRequestQueues::threadQueues();
    // Global mouse monitors; none where the platform has none (the engine then has no monitors).
    std::shared_ptr<platform::EventMonitors> eventMonitors;
    // The application's diagnostic log.
    std::shared_ptr<platform::LogSink> log;
};

}  // namespace ovra
