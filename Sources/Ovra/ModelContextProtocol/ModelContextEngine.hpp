#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Foundation/JsonParser.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/LayoutRequest.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/Engine/WindowChanges.hpp"

namespace ovra {

// What the MCP tools need of the window-manager engine, named after the engine's own
// operations. EngineModelContext adapts the real engine to it; tests may script it.
class ModelContextEngine {
public:
    // The engine's own key of one strip: display UUID, Space and 0-based workspace.
    using StripKey = ovra::StripKey;
    using StripKeys = std::set<StripKey>;

    virtual ~ModelContextEngine() = default;

    virtual bool isRunning() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void perform(const Command& command) = 0;

    virtual std::int64_t currentLayoutRevision() = 0;
    // Checks the whole request, then applies it; the strips it changed. Throws
    // ArrangementError, having applied nothing.
    virtual StripKeys applyLayout(const LayoutRequest& request) = 0;
    // The strip that holds the window afterwards, else the one that held it before, else none.
    // Throws ArrangementError.
    virtual std::optional<StripKey> updateWindow(WindowIdentifier window, const WindowChanges& changes) = 0;
    // Calls `done` once on the main thread: when the windows have taken their frames, or at
    // the time limit, or at once while management is stopped.
    virtual void whenLayoutSettles(double within, std::function<void()> done) = 0;

    // The layout document as the tools answer it: compact JSON text, its keys in snake case and
    // sorted. With no selection, every display with the floating, minimized and full-screen
    // lists. Throws EncodingError when a number in it is not finite.
    virtual std::string layoutDocumentText(const std::optional<StripKeys>& strips, bool includesFrames) = 0;
    // The summaries (encoded, keys the field names) of the managed windows matching the query,
    // by window identifier.
    virtual std::vector<Json> windowSummaries(const std::string& query) = 0;

    virtual std::optional<StripKey> focusedStripKey() const = 0;
    virtual StripKeys activeStripKeys() const = 0;
    virtual std::optional<StripKey> stripKeyUnderPointer() const = 0;
};

}  // namespace ovra
