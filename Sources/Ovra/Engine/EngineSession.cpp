#include "Ovra/Engine/EngineSession.hpp"

namespace ovra {

namespace {

// Cancelled and released, so that nothing it captured outlives the session.
void invalidate(std::shared_ptr<platform::Cancellable>& timer) {
    if (timer) timer->cancel();
    timer.reset();
}

}  // namespace

EngineSession::EngineSession(platform::RunLoop& runLoop) : runLoop_(runLoop) {}

EngineSession::~EngineSession() { end(); }

void EngineSession::perform(double delay, std::function<void()> work) {
    // An ended session schedules nothing: its work could only run against a replaced state.
    if (hasEnded_) return;
    const UUID name = UUID::random();
    std::weak_ptr<EngineSession> weakSession = weak_from_this();
    auto item = runLoop_.postAfter(delay, [weakSession, name, work = std::move(work)] {
        auto session = weakSession.lock();
        if (!session) return;
        session->deferredWork_.erase(name);
        work();
    });
    deferredWork_.insert_or_assign(name, std::move(item));
}

void EngineSession::end() {
    hasEnded_ = true;
    invalidate(reconciliationTimer);
    invalidate(archiveTimer);
    invalidate(measurementTimer);
    invalidate(restoreWatch);
    invalidate(stackingArrangement);
    for (auto& raise : stackingRaises) invalidate(raise);
    stackingRaises.clear();
    for (auto& [name, item] : deferredWork_) item->cancel();
    deferredWork_.clear();
    for (auto& observation : workspaceObservations) observation.cancel();
    workspaceObservations.clear();
    for (auto& monitor : eventMonitors) monitor.cancel();
    eventMonitors.clear();
    if (pointerMovementMonitor) pointerMovementMonitor->cancel();
    pointerMovementMonitor.reset();
    // Observers stop delivering the moment they are destroyed; vacancies hold closed windows.
    observers.clear();
    vacancies.clear();
}

}  // namespace ovra
