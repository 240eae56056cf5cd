/*
 * Combines two sources into one pane: the stored server settings and the state the server
 * publishes. Both, and a change of client, end in `changed`, which runs `onChange`. Port edits
 * pass through a clamp before they are stored, and the address is derived from the stored port.
 * The set-up snippet is computed on request from the chosen client, that address and the path of
 * the command line tool.
 */
#include "Ovra/ViewModels/Settings/ModelContextServerPane.hpp"

#include <algorithm>
#include <charconv>

namespace ovra {
namespace {

// For example, 80 becomes 1024 and 70000 becomes 65535, while 8080 stays as it is.
std::int64_t clampedPort(std::int64_t port) {
    return std::clamp<std::int64_t>(port, ModelContextServerPane::minimumPort, ModelContextServerPane::maximumPort);
}

}  // namespace

ModelContextServerPane::ModelContextServerPane(PreferencesStore& store, const ModelContextServer& server,
                                               const CommandLineTool& commandLineTool)
    : preferences_(store), commandLineTool_(commandLineTool), state_(server.state()) {
    // `preferences_` runs this after updating its own copy, so a listener that reads `port` or
    // `address` from `onChange` gets the new values.
    preferences_.onChange = [this] { changed(); };
    // The server's state reaches its sinks before it is stored: keep what it hands out.
    stateSubscription_ = server.statePublisher().sink([this](const LocalHTTPServer::State& state) {
        state_ = state;
        changed();
    });
}

ToggleControl ModelContextServerPane::enabled() {
    return preferenceToggle(preferences_, enabledTitle, &Preferences::modelContextServerEnabled);
}

std::int64_t ModelContextServerPane::port() const { return preferences_.current().modelContextServerPort; }

void ModelContextServerPane::setPort(std::int64_t port) {
    preferences_.change([&](Preferences& changed) { changed.modelContextServerPort = clampedPort(port); });
}

// True means that a port was stored, not that it equals the typed number: "80" is accepted and
// stored as 1024. Read `port` again to show the result.
bool ModelContextServerPane::commitPortText(const std::string& text) {
    std::string digits;
    for (char c : text) {
        // Spaces and tabs are dropped wherever they stand, so "80 80" reads as 8080.
        if (c == ' ' || c == '\t') continue;
        digits += c;
    }
    // Eighteen digits always fit in 64 signed bits, whose largest value has nineteen.
    if (digits.empty() || digits.size() > 18) return false;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // `from_chars` stops at the first character it can't use and still reports success. Comparing
    // the end pointer rejects such partly read text: "8,080" would otherwise be taken as 8.
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    setPort(value);
    return true;
}

std::string ModelContextServerPane::portText(std::int64_t port) { return std::to_string(port); }

std::string ModelContextServerPane::address() const {
    // The stored port may lie outside the range, so it is clamped again here, which also makes the
    // narrowing to `int` lossless.
    return ModelContextServer::endpointURL(static_cast<int>(clampedPort(port())));
}

ModelContextServerPane::Status ModelContextServerPane::status() const {
    using Kind = LocalHTTPServer::State::Kind;
    switch (state_.kind) {
    case Kind::listening: return {"Running", Status::Tone::success, true};
    case Kind::failed: return {state_.message, Status::Tone::failure, false};
    case Kind::stopped: return {"Off", Status::Tone::secondary, false};
    case Kind::starting: return {"Starting…", Status::Tone::secondary, false};
    }
    // Reached only if the kind holds none of the listed values.
    return {"Off", Status::Tone::secondary, false};
}

void ModelContextServerPane::setClient(ModelContextClient client) {
    client_ = client;
    changed();
}

PickerControl ModelContextServerPane::clientPicker() {
    PickerControl picker;
    picker.title = "Client";
    for (ModelContextClient each : allModelContextClients) picker.options.emplace_back(title(each));
    // Both closures capture this pane, so the picker must not outlive it. The index is looked up
    // at each call and follows later changes of the client.
    picker.selectedIndex = [this]() -> std::optional<std::size_t> {
        const auto found = std::find(allModelContextClients.begin(), allModelContextClients.end(), client_);
        return static_cast<std::size_t>(found - allModelContextClients.begin());
    };
    picker.select = [this](std::size_t index) {
        // An index past the last client is ignored.
        if (index < allModelContextClients.size()) setClient(allModelContextClients[index]);
    };
    return picker;
}

std::string ModelContextServerPane::instruction(ModelContextClient client) {
    switch (client) {
    case ModelContextClient::claudeDesktop:
        return "Add this to ~/Library/Application Support/Claude/claude_desktop_config.json, then restart Claude. "
               "Claude Desktop starts local servers as processes, so the ovra command relays its messages to Ovra.";
    case ModelContextClient::cursor: return "Add this to ~/.cursor/mcp.json.";
    case ModelContextClient::openCode: return "Add this to ~/.config/opencode/opencode.json.";
    case ModelContextClient::claudeCode:
    case ModelContextClient::codex:
    case ModelContextClient::visualStudioCode:
    case ModelContextClient::geminiCLI:
    case ModelContextClient::amp: return "Run this command in Terminal.";
    }
    return "Run this command in Terminal.";
}

std::string ModelContextServerPane::relayPath() const { return commandLineTool_.toolLocation().string(); }

std::string ModelContextServerPane::snippet() const { return configuration(client_, address(), relayPath()); }

void ModelContextServerPane::changed() {
    if (onChange) onChange();
}

}  // namespace ovra
