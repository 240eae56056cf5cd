#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Ovra/ViewModels/Settings/FormControls.hpp"
#include "Ovra/ModelContextProtocol/ModelContextClient.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Ovra/System/CommandLineTool.hpp"

namespace ovra {

// The MCP Server pane: turns the endpoint on and off, sets its port, shows what the server
// reports, and gives the address and a set-up text for a chosen client. It edits only the two
// server settings; the application controller moves the server when they change.
class ModelContextServerPane {
public:
    static constexpr int minimumPort = 1024;
    static constexpr int maximumPort = 65535;
    static constexpr const char* enabledTitle = "Run the MCP server";
    static constexpr const char* serverFooter =
        "The server accepts connections from this Mac only. Any program on this Mac can then read the titles of "
        "your windows and arrange them.";
    static constexpr const char* clientHeader = "Connect a client";
    static constexpr const char* clientFooter =
        "The tools read the arrangement of windows as a document, change it as a whole or one window at a time, and "
        "run the window commands. Other clients can connect to the address with the Streamable HTTP transport, or "
        "start \"ovra mcp-relay\" as a local server.";

    struct Status {
        enum class Tone { success, failure, secondary };
        std::string text;
        Tone tone = Tone::secondary;
        // Only while running: the green dot.
        bool showsDot = false;
        friend bool operator==(const Status&, const Status&) = default;
    };

    // The relay path is the tool inside the running bundle, read each time it is shown.
    ModelContextServerPane(PreferencesStore& store, const ModelContextServer& server,
                           const CommandLineTool& commandLineTool);
    ModelContextServerPane(const ModelContextServerPane&) = delete;
    ModelContextServerPane& operator=(const ModelContextServerPane&) = delete;

    ObservedPreferences& preferences() { return preferences_; }

    ToggleControl enabled();
    // As stored, also outside the range.
    std::int64_t port() const;
    // Stored clamped to 1024…65535.
    void setPort(std::int64_t port);
    // The field's text: digits only (no grouping), else nothing is written.
    bool commitPortText(const std::string& text);
    static std::string portText(std::int64_t port);

    // For the stored port, clamped.
    std::string address() const;
    Status status() const;

    ModelContextClient client() const { return client_; }
    void setClient(ModelContextClient client);
    PickerControl clientPicker();
    static std::string instruction(ModelContextClient client);
    std::string relayPath() const;
    std::string snippet() const;

    // Runs after the settings or the server state were published, or the client changed.
    std::function<void()> onChange;

private:
    void changed();

    ObservedPreferences preferences_;
    const CommandLineTool& commandLineTool_;
    LocalHTTPServer::State state_;
    ModelContextClient client_ = ModelContextClient::claudeCode;
    platform::Subscription stateSubscription_;
};

}  // namespace ovra
