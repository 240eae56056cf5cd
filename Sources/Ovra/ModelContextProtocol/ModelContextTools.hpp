#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Foundation/JsonParser.hpp"
#include "Ovra/ModelContextProtocol/ModelContextEngine.hpp"
#include "Ovra/Preferences/Preferences.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/LifetimeToken.hpp"

namespace ovra {

class ToolArguments;

// The seven MCP tools: their catalogue, and the calls, run one at a time in arrival order on
// the main thread. A call that changes the arrangement answers once the layout has settled (at
// most 2 s later) with the layout document of the strips it touched.
class ModelContextTools {
public:
    enum class Tool { getLayout, setLayout, updateWindow, findWindows, runCommand, setManagement, getSettings };
    static const std::vector<Tool>& allTools();
    static std::string_view name(Tool tool);
    static std::optional<Tool> tool(std::string_view name);

    struct Outcome {
        std::string text;
        bool isError = false;
        // The text is a JSON object: the endpoint sends it as structured content too, as it
        // stands, without reading it back.
        bool isStructured = false;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    using Completion = std::function<void(Outcome)>;

    static constexpr double settleLimit = 2.0;

    // The answer to tools/list: one description per tool, in catalogue order.
    static const Json& definitions();
    // The argument names each tool accepts; set_layout has no entry (its arguments are never
    // checked for unknown names, so a whole get_layout document passes).
    static const std::map<std::string, std::set<std::string>>& argumentNames();
    // The commands run_command accepts: all but toggle-management and toggle-overview.
    static const std::vector<Command>& relativeCommands();
    // The settings as clients see them: every setting under its snake-case name, except
    // bindings, has_completed_guided_start and version. Empty when they cannot be encoded.
    static Json settingsFields(const Preferences& preferences);

    ModelContextTools(ModelContextEngine& engine, const PreferencesStore& store);
    ModelContextTools(const ModelContextTools&) = delete;
    ModelContextTools& operator=(const ModelContextTools&) = delete;

    // `arguments` is the call's argument object. The completion runs once, on the main thread:
    // within this call when the call can start at once and answers at once, else later.
    void call(const std::string& name, Json arguments, Completion completion);

private:
    // A finished outcome, or the selection whose document is built once the layout settles
    // (none: the whole arrangement).
    struct Response {
        std::optional<Outcome> outcome;
        std::optional<ModelContextEngine::StripKeys> selection;
    };

    void callNext();
    void deliver(Outcome outcome, const Completion& completion);
    Response response(const std::string& name, const ToolArguments& arguments);
    Response setLayout(const ToolArguments& arguments);
    Response updateWindow(const ToolArguments& arguments);
    Response runCommand(const ToolArguments& arguments);
    Response setManagement(const ToolArguments& arguments);
    Outcome findWindows(const ToolArguments& arguments);
    Outcome settings() const;
    Outcome document(const std::optional<ModelContextEngine::StripKeys>& selection, bool includesFrames);

    ModelContextEngine& engine_;
    const PreferencesStore& store_;
    std::deque<std::function<void()>> queuedCalls_;
    bool isCalling_ = false;
    platform::LifetimeToken<ModelContextTools> lifetime_{*this};
};

}  // namespace ovra
