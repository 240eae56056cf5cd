#pragma once

#include <memory>

#include "Ovra/Engine/EngineServices.hpp"
#include "Platform/Simulated/Desktop.hpp"

namespace ovra {

// The system the engine works on when the simulated desktop stands in for it: the desktop's
// windows, displays, pointer and monitors, on the caller's run loop and clock, with the caller's
// request queues.
EngineServices simulatedEngineServices(sim::Desktop& desktop, platform::RunLoop& mainRunLoop,
                                       std::shared_ptr<const platform::Clock> clock,
                                       ApplicationRequestQueues::QueueFactory requestQueues,
                                       std::shared_ptr<platform::LogSink> log);

}  // namespace ovra
