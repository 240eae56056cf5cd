#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/JsonParser.hpp"
#include "OvraControl/Support/ToolProcess.hpp"
#include "Platform/RunningApplicationLock.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// A user of its own for the real application started as a child process (OVRA_APPLICATION):
// runtime, settings, data and log folders in a temporary folder, the engine log read back, and
// the MCP server reached over HTTP.
class ApplicationUser {
public:
    static constexpr const char* bundleIdentifier = "com.tolvanix.Ovra";

    ApplicationUser() {
        for (const char* folder : {"run", "config", "data", "state"}) {
            std::filesystem::create_directories(home.path() / folder);
            ::chmod((home.path() / folder).c_str(), 0700);
        }
        environment = {{"XDG_RUNTIME_DIR", (home.path() / "run").string()},
                       {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                       {"XDG_DATA_HOME", (home.path() / "data").string()},
                       {"XDG_STATE_HOME", (home.path() / "state").string()},
                       {"QT_QPA_PLATFORM", "offscreen"}};
    }

    std::unique_ptr<ToolProcess> startApplication(std::vector<std::string> arguments = {"--headless"}) {
        return ToolProcess::program(OVRA_APPLICATION, std::move(arguments), environment);
    }
    std::optional<int> runTool(const std::string& command) {
        ToolProcess tool({command}, environment);
        return tool.finish();
    }
    std::optional<pid_t> runningInstance() {
        return platform::RunningApplicationLock::holder(bundleIdentifier, home.path() / "run" / "ovra");
    }

    std::vector<std::string> logMessages() {
        std::ifstream file(home.path() / "state" / "Ovra" / "engine.log");
        std::vector<std::string> messages;
        for (std::string line; std::getline(file, line);) {
            const auto blank = line.find(' ');
            messages.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return messages;
    }
    std::size_t count(const std::string& message) {
        const auto messages = logMessages();
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), message));
    }
    // Waits, at most 20 s, until the log holds the message `times` times.
    bool waitForLog(const std::string& message, std::size_t times = 1) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (count(message) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Turns the MCP server on, on a port nobody holds now, as the settings window would, with
    // the other stored settings in `settings`.
    std::uint16_t enableModelContextServer(Json settings = Json::object()) {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(probe);
        const auto port = ntohs(address.sin_port);
        auto defaults = platform::UserDefaults::open(bundleIdentifier, home.path() / "config");
        settings["modelContextServerEnabled"] = true;
        settings["modelContextServerPort"] = port;
        defaults->set("preferences", platform::UserDefaults::Data{settings.dump()});
        return port;
    }

    // One MCP message over HTTP; the answer, none when there is none.
    static std::optional<Json> post(std::uint16_t port, const Json& message) {
        const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval timeout{10, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(connection);
            return std::nullopt;
        }
        const std::string body = message.dump();
        const std::string request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream"
                                    "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                                    "\r\n\r\n" + body;
        ::send(connection, request.data(), request.size(), MSG_NOSIGNAL);
        std::string response;
        char chunk[4096];
        for (ssize_t length; (length = ::recv(connection, chunk, sizeof chunk, 0)) > 0;) response.append(chunk, length);
        ::close(connection);
        const auto start = response.find("\r\n\r\n");
        if (start == std::string::npos) return std::nullopt;
        const auto answer = Json::parse(response.substr(start + 4), nullptr, false);
        if (answer.is_discarded()) return std::nullopt;
        return answer;
    }

    // One MCP tool call over HTTP; the structured content of the answer, none when there is none.
    static std::optional<Json> callTool(std::uint16_t port, const std::string& tool,
                                        const Json& arguments = Json::object()) {
        const auto answer = post(port, Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                                            {"params", {{"name", tool}, {"arguments", arguments}}}});
        if (!answer || !answer->contains("result")) return std::nullopt;
        return (*answer)["result"].value("structuredContent", Json());
    }

    // The layout once it meets the condition; none after 10 s.
    std::optional<Json> layoutWhen(std::uint16_t port, const std::function<bool(const Json&)>& condition) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            auto layout = callTool(port, "get_layout");
            if (layout && condition(*layout)) return layout;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    TemporaryDirectory home;
    ToolProcess::Environment environment;
};

}  // namespace ovra::test
