/*
 * Forwards each call to engine_ and keeps no state of its own, so results reflect the engine at
 * the moment of the call. Conversion happens only on the way out: the layout document becomes
 * text, windows become Json records, and the active strip keys are copied into the StripKeys type
 * of the interface.
 */
#include "Ovra/ModelContextProtocol/EngineModelContext.hpp"

#include <utility>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/ModelContextProtocol/LayoutDocumentWriter.hpp"

namespace ovra {

bool EngineModelContext::isRunning() const { return engine_.isRunning; }

void EngineModelContext::start() { engine_.start(); }

void EngineModelContext::stop() { engine_.stop(); }

void EngineModelContext::perform(const Command& command) { engine_.perform(command); }

std::int64_t EngineModelContext::currentLayoutRevision() { return engine_.currentLayoutRevision(); }

ModelContextEngine::StripKeys EngineModelContext::applyLayout(const LayoutRequest& request) {
    return engine_.applyLayout(request);
}

std::optional<ModelContextEngine::StripKey> EngineModelContext::updateWindow(WindowIdentifier window,
                                                                             const WindowChanges& changes) {
    return engine_.updateWindow(window, changes);
}

void EngineModelContext::whenLayoutSettles(double within, std::function<void()> done) {
    // The callback arrives by value and is moved on, which spares a second copy of what it
    // captures.
    engine_.whenLayoutSettles(within, std::move(done));
}

std::string EngineModelContext::layoutDocumentText(const std::optional<StripKeys>& strips, bool includesFrames) {
    return LayoutDocumentWriter::text(engine_.layoutDocument(strips, includesFrames));
}

std::vector<Json> EngineModelContext::windowSummaries(const std::string& query) {
    std::vector<Json> summaries;
    // Summaries keep the order in which the engine lists the windows; a query that matches none
    // gives an empty vector.
    for (const auto& window : engine_.windows(query)) summaries.push_back(engine_.windowSummary(*window).toJson());
    return summaries;
}

std::optional<ModelContextEngine::StripKey> EngineModelContext::focusedStripKey() const {
    return engine_.focusedStripKey();
}

ModelContextEngine::StripKeys EngineModelContext::activeStripKeys() const {
    // Held in a local so that begin() and end() below belong to the same container.
    const auto keys = engine_.activeStripKeys();
    return {keys.begin(), keys.end()};
}

std::optional<ModelContextEngine::StripKey> EngineModelContext::stripKeyUnderPointer() const {
    return engine_.stripKeyUnderPointer();
}

}  // namespace ovra
