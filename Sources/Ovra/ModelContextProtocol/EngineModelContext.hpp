#pragma once

#include "Ovra/ModelContextProtocol/ModelContextEngine.hpp"

namespace ovra {

class WindowManagerEngine;

// The MCP tools' view of the real engine: each call goes to the engine operation of the same
// name, with the engine's records encoded under their field names, and the layout document
// written straight into its text.
class EngineModelContext final : public ModelContextEngine {
public:
    // The engine must outlive this.
    explicit EngineModelContext(WindowManagerEngine& engine) : engine_(engine) {}

    bool isRunning() const override;
    void start() override;
    void stop() override;
    void perform(const Command& command) override;

    std::int64_t currentLayoutRevision() override;
    StripKeys applyLayout(const LayoutRequest& request) override;
    std::optional<StripKey> updateWindow(WindowIdentifier window, const WindowChanges& changes) override;
    void whenLayoutSettles(double within, std::function<void()> done) override;

    std::string layoutDocumentText(const std::optional<StripKeys>& strips, bool includesFrames) override;
    std::vector<Json> windowSummaries(const std::string& query) override;

    std::optional<StripKey> focusedStripKey() const override;
    StripKeys activeStripKeys() const override;
    std::optional<StripKey> stripKeyUnderPointer() const override;

private:
    WindowManagerEngine& engine_;
};

}  // namespace ovra
