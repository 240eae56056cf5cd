#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// The AI clients whose set-up text the settings pane offers, in the order it lists them.
enum class ModelContextClient { claudeCode, claudeDesktop, codex, cursor, visualStudioCode, geminiCLI, openCode, amp };

inline constexpr std::array<ModelContextClient, 8> allModelContextClients = {
    ModelContextClient::claudeCode,       ModelContextClient::claudeDesktop, ModelContextClient::codex,
    ModelContextClient::cursor,           ModelContextClient::visualStudioCode, ModelContextClient::geminiCLI,
    ModelContextClient::openCode,         ModelContextClient::amp};

// "claudeCode", ...: also the client's identity in the picker.
std::string_view rawValue(ModelContextClient client);
std::optional<ModelContextClient> modelContextClientFromRawValue(std::string_view text);
// The name the settings pane shows: "Claude Code", "VS Code", ...
std::string_view title(ModelContextClient client);

// The text that connects the client to the endpoint at `address`: a terminal command, or a
// JSON fragment for its configuration file. The desktop client, which only starts local
// servers, is told to start the relay at `relayPath`.
std::string configuration(ModelContextClient client, const std::string& address, const std::string& relayPath);

// The address of OpenCode's published configuration schema, written under "$schema".
inline constexpr std::string_view openCodeConfigurationSchema = "https://opencode.ai/config.json";

}  // namespace ovra
