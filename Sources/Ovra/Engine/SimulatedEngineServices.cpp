/*
 * Fills the engine's services from one simulated desktop, so that windows, displays, pointer and
 * monitors share the same state. The initializer is positional, so its order has to match the
 * members of `EngineServices`. The clock, queue factory and log are moved in from the caller.
 */
#include "Ovra/Engine/SimulatedEngineServices.hpp"

namespace ovra {

EngineServices simulatedEngineServices(sim::Desktop& desktop, platform::RunLoop& mainRunLoop,
                                       std::shared_ptr<const platform::Clock> clock,
                                       ApplicationRequestQueues::QueueFactory requestQueues,
                                       std::shared_ptr<platform::LogSink> log) {
    return EngineServices{mainRunLoop,
                          std::move(clock),
                          desktop.accessibility(),
                          desktop.windowList(),
                          desktop.displayList(),
                          desktop.workspace(),
                          desktop.ownWindows(),
                          desktop.pointer(),
                          std::move(requestQueues),
                          desktop.eventMonitors(),
                          std::move(log)};
}

}  // namespace ovra
