#include "Ovra/EngineModelContextAdapter.hpp"

#include "Ovra/Engine/ArrangementError.hpp"

namespace ovra {

ModelContextEngine::StripKeys EngineModelContextAdapter::applyLayout(const LayoutRequest&) {
    throw ArrangementError(unavailableChange);
}

std::optional<ModelContextEngine::StripKey> EngineModelContextAdapter::updateWindow(WindowIdentifier,
                                                                                   const WindowChanges&) {
    throw ArrangementError(unavailableChange);
}

void EngineModelContextAdapter::whenLayoutSettles(double, std::function<void()> done) {
    // Nothing was changed through this adapter, so nothing is left to settle.
    if (done) done();
}

Json EngineModelContextAdapter::layoutDocument(const std::optional<StripKeys>& strips, bool) {
    Json document{{"displays", Json::array()}, {"isRunning", engine_.isRunning}, {"revision", engine_.layoutRevision}};
    if (!strips) {
        for (const char* list : {"floating", "minimized", "fullScreen"}) document[list] = Json::array();
    }
    return document;
}

std::vector<Json> EngineModelContextAdapter::windowSummaries(const std::string&) { return {}; }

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
