/*
 * Turns the choice of an MCP client into the text that connects it, either a terminal command or
 * an indented JSON fragment, and maps each client to and from a fixed identifier. The switches
 * name every client and have no default; the empty return after them covers a value outside the
 * enumeration.
 */
#include "Ovra/ModelContextProtocol/ModelContextClient.hpp"

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonWriter.hpp"

namespace ovra {
namespace {

// Keys sorted, "/" unescaped, and every key written as "key": directly, so the text needs no
// rewriting that could touch a quote inside a value. Empty when the writer fails.
std::string json(const Json& value, bool pretty) {
    try {
        return writeJson(value, JsonWriteOptions{pretty ? 2 : -1});
    } catch (const EncodingError&) {
        return {};
    }
}

}  // namespace

// These texts are what the reverse lookup compares against, so they must stay distinct, and a
// changed one is no longer found under its old spelling.
std::string_view rawValue(ModelContextClient client) {
    switch (client) {
    case ModelContextClient::claudeCode: return "claudeCode";
    case ModelContextClient::claudeDesktop: return "claudeDesktop";
    case ModelContextClient::codex: return "codex";
    case ModelContextClient::cursor: return "cursor";
    case ModelContextClient::visualStudioCode: return "visualStudioCode";
    case ModelContextClient::geminiCLI: return "geminiCLI";
    case ModelContextClient::openCode: return "openCode";
    case ModelContextClient::amp: return "amp";
    }
    return {};
}

// An exact, case-sensitive search through the client list: "codex" is found, "Codex" gives no
// value. A client missing from that list cannot be found.
std::optional<ModelContextClient> modelContextClientFromRawValue(std::string_view text) {
    for (const auto client : allModelContextClients) {
        if (rawValue(client) == text) return client;
    }
    return std::nullopt;
}

std::string_view title(ModelContextClient client) {
    switch (client) {
    case ModelContextClient::claudeCode: return "Claude Code";
    case ModelContextClient::claudeDesktop: return "Claude Desktop";
    case ModelContextClient::codex: return "Codex CLI";
    case ModelContextClient::cursor: return "Cursor";
    case ModelContextClient::visualStudioCode: return "VS Code";
    case ModelContextClient::geminiCLI: return "Gemini CLI";
    case ModelContextClient::openCode: return "OpenCode";
    case ModelContextClient::amp: return "Amp";
    }
    return {};
}

// Only the Claude Desktop text uses relayPath; the others connect to the address directly.
std::string configuration(ModelContextClient client, const std::string& address, const std::string& relayPath) {
    switch (client) {
    case ModelContextClient::claudeCode:
        return "claude mcp add --transport http ovra " + address;
    case ModelContextClient::codex:
        return "codex mcp add ovra --url " + address;
    case ModelContextClient::geminiCLI:
        return "gemini mcp add --transport http ovra " + address;
    case ModelContextClient::amp:
        return "amp mcp add ovra " + address;
    case ModelContextClient::visualStudioCode:
        // The JSON stays unindented, and the single quotes make the shell pass it as one argument
        // with its double quotes intact.
        return "code --add-mcp '" + json(Json{{"name", "ovra"}, {"type", "http"}, {"url", address}}, false) + "'";
    case ModelContextClient::claudeDesktop:
        // The client starts relayPath as a program with two arguments, "mcp-relay" and the
        // address.
        return json(Json{{"mcpServers", {{"ovra", {{"command", relayPath}, {"args", Json::array({"mcp-relay", address})}}}}}}, true);
    case ModelContextClient::cursor:
        return json(Json{{"mcpServers", {{"ovra", {{"url", address}}}}}}, true);
    case ModelContextClient::openCode:
        return json(Json{{"$schema", openCodeConfigurationSchema}, {"mcp", {{"ovra", {{"type", "remote"}, {"url", address}}}}}}, true);
    }
    return {};
}

}  // namespace ovra
