/*
 * Implements the ModelContextEngine interface on top of a borrowed WindowManagerEngine, so callers
 * holding the interface need none of the engine's own types. Simple calls are forwarded inline,
 * while the conversions of strip keys and Json are in the source file.
 */
#pragma once

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/ModelContextProtocol/ModelContextEngine.hpp"

namespace ovra {

// The engine as the MCP tools see it: its own operations, with the strip keys converted.
class EngineModelContextAdapter final : public ModelContextEngine {
public:
    // The engine must outlive the adapter.
    explicit EngineModelContextAdapter(WindowManagerEngine& engine) : engine_(engine) {}

    // Read from the engine at each call, so a start or stop made elsewhere shows here too.
    bool isRunning() const override { return engine_.isRunning; }
    void start() override { engine_.start(); }
    void stop() override { engine_.stop(); }
    void perform(const Command& command) override { engine_.perform(command); }

    std::int64_t currentLayoutRevision() override { return engine_.currentLayoutRevision(); }
    StripKeys applyLayout(const LayoutRequest& request) override;
    std::optional<StripKey> updateWindow(WindowIdentifier window, const WindowChanges& changes) override;
    void whenLayoutSettles(double within, std::function<void()> done) override;
    Json layoutDocument(const std::optional<StripKeys>& strips, bool includesFrames) override;
    std::vector<Json> windowSummaries(const std::string& query) override;

    std::optional<StripKey> focusedStripKey() const override;
    StripKeys activeStripKeys() const override;
    std::optional<StripKey> stripKeyUnderPointer() const override;

private:
    // Engine to protocol only; layoutDocument() converts the other way itself. The braces fill the
    // result by position, so a reordered field in either type must be followed here.
    static StripKey key(const ovra::StripKey& key) { return {key.displayUUID, key.space, key.workspace}; }

    WindowManagerEngine& engine_;
};

}  // namespace ovra
