/*
 * Keeps the window table and its lookups by element and by process in step, and runs delayed work
 * that ends with the session. Each deferred item is stored under a random name, so it can drop its
 * own entry when it fires; ending the session cancels the rest and refuses new work.
 */
#include "Ovra/Engine/EngineSession.hpp"

namespace ovra {

EngineSession::EngineSession(platform::RunLoop& runLoop) : runLoop_(runLoop) {}

EngineSession::~EngineSession() { end(); }

void EngineSession::perform(double delay, std::function<void()> work) {
    // An ended session schedules nothing: its work could only run against a replaced state.
    if (hasEnded_) return;
    const UUID name = UUID::random();
    // The session must be held by a shared pointer, or this stays empty and the work never runs.
    std::weak_ptr<EngineSession> weakSession = weak_from_this();
    auto item = runLoop_.postAfter(delay, [weakSession, name, work = std::move(work)] {
        auto session = weakSession.lock();
        if (!session) return;
        // The entry goes before the work runs, so work that ends the session does not cancel
        // itself and is no longer counted as pending.
        session->deferredWork_.erase(name);
        work();
    });
    deferredWork_.insert_or_assign(name, std::move(item));
}

void EngineSession::end() {
    hasEnded_ = true;
    for (auto& [name, item] : deferredWork_) item->cancel();
    deferredWork_.clear();
}

void EngineSession::addWindow(const std::shared_ptr<ManagedWindow>& window) {
    if (const auto replaced = windows_.find(window->identifier); replaced != windows_.end()) {
        // The old record may have another element or process, whose lookup entries would otherwise
        // stay behind.
        removeWindow(*replaced->second);
    }
    windows_.insert_or_assign(window->identifier, window);
    identifiersByElement_.insert_or_assign(window->element, window->identifier);
    windowsByProcess_[window->processIdentifier].insert(window->identifier);
}

void EngineSession::removeWindow(const ManagedWindow& window) {
    const auto found = windows_.find(window.identifier);
    // A stale record whose identifier now belongs to another record removes nothing.
    if (found == windows_.end() || found->second.get() != &window) return;
    // The map may hold the last reference to the record: it goes last.
    if (const auto entry = identifiersByElement_.find(window.element);
        entry != identifiersByElement_.end() && entry->second == window.identifier) {
        identifiersByElement_.erase(entry);
    }
    if (const auto siblings = windowsByProcess_.find(window.processIdentifier); siblings != windowsByProcess_.end()) {
        siblings->second.erase(window.identifier);
        if (siblings->second.empty()) windowsByProcess_.erase(siblings);
    }
    windows_.erase(found);
}

const std::set<WindowIdentifier>& EngineSession::windowsOfProcess(std::int32_t processIdentifier) const {
    // Static, so the returned reference stays valid. Otherwise the set is the live one, which
    // adding or removing windows changes under a caller's loop.
    static const std::set<WindowIdentifier> none;
    const auto found = windowsByProcess_.find(processIdentifier);
    return found == windowsByProcess_.end() ? none : found->second;
}

bool EngineSession::lookupsMatchWindows() const {
    std::map<std::int32_t, std::set<WindowIdentifier>> byProcess;
    std::size_t elements = 0;
    for (const auto& [identifier, window] : windows_) {
        byProcess[window->processIdentifier].insert(identifier);
        const auto entry = identifiersByElement_.find(window->element);
        if (entry == identifiersByElement_.end() || entry->second != identifier) return false;
        ++elements;
    }
    // Every window was found under its own element, so equal counts mean that no entry is left
    // over.
    return byProcess == windowsByProcess_ && elements == identifiersByElement_.size();
}

}  // namespace ovra
