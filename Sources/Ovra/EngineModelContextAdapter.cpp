/*
 * Passes each call on to the engine and rebuilds the answers in the protocol's own types: strip
 * keys through key(), documents and window summaries as Json. Two StripKey types meet here. Inside
 * the class the unqualified name is the protocol's, so the engine's is spelled ovra::StripKey. The
 * adapter keeps no results between calls.
 */
#include "Ovra/EngineModelContextAdapter.hpp"

namespace ovra {

ModelContextEngine::StripKeys EngineModelContextAdapter::applyLayout(const LayoutRequest& request) {
    StripKeys keys;
    for (const auto& changed : engine_.applyLayout(request)) keys.insert(key(changed));
    return keys;
}

std::optional<ModelContextEngine::StripKey> EngineModelContextAdapter::updateWindow(WindowIdentifier window,
                                                                                   const WindowChanges& changes) {
    auto changed = engine_.updateWindow(window, changes);
    // No changed strip stays an empty optional; dereferencing it for key() would be undefined.
    if (!changed) return std::nullopt;
    return key(*changed);
}

void EngineModelContextAdapter::whenLayoutSettles(double within, std::function<void()> done) {
    engine_.whenLayoutSettles(within, std::move(done));
}

Json EngineModelContextAdapter::layoutDocument(const std::optional<StripKeys>& strips, bool includesFrames) {
    std::optional<std::set<ovra::StripKey>> selection;
    // No set and an empty set stay different requests: nullopt reaches the engine as nullopt,
    // while an empty set arrives as a selection that exists but holds nothing, because emplace()
    // runs before the loop.
    if (strips) {
        selection.emplace();
        // The reverse of key(), filled by position: display, Space, workspace.
        for (const auto& selected : *strips) selection->insert({selected.displayUUID, selected.space, selected.workspace});
    }
    return engine_.layoutDocument(selection, includesFrames).toJson();
}

std::vector<Json> EngineModelContextAdapter::windowSummaries(const std::string& query) {
    std::vector<Json> summaries;
    for (const auto& window : engine_.windows(query)) summaries.push_back(engine_.windowSummary(*window).toJson());
    return summaries;
}

std::optional<ModelContextEngine::StripKey> EngineModelContextAdapter::focusedStripKey() const {
    auto focused = engine_.focusedStripKey();
    if (!focused) return std::nullopt;
    return key(*focused);
}

ModelContextEngine::StripKeys EngineModelContextAdapter::activeStripKeys() const {
    StripKeys keys;
    for (const auto& active : engine_.activeStripKeys()) keys.insert(key(active));
    return keys;
}

std::optional<ModelContextEngine::StripKey> EngineModelContextAdapter::stripKeyUnderPointer() const {
    auto under = engine_.stripKeyUnderPointer();
    if (!under) return std::nullopt;
    return key(*under);
}

}  // namespace ovra
