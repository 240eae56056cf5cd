#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Foundation/JsonParser.hpp"
#include "OvraControl/Support/ToolProcess.hpp"
#include "Platform/UserDefaults.hpp"
#include "Platform/RunningApplicationLock.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {
namespace {

constexpr const char* bundleIdentifier = "com.tolvanix.Ovra";

// A user of its own: runtime, settings, data and log folders in a temporary folder.
class ApplicationProcessTests : public ::testing::Test {
protected:
    ApplicationProcessTests() {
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

    // Turns the MCP server on, on a port nobody holds now, as the settings window would.
    std::uint16_t enableModelContextServer() {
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
        const Json settings{{"modelContextServerEnabled", true}, {"modelContextServerPort", port}};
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
    static std::optional<Json> callTool(std::uint16_t port, const std::string& tool) {
        const auto answer = post(port, Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                                            {"params", {{"name", tool}, {"arguments", Json::object()}}}});
        if (!answer || !answer->contains("result")) return std::nullopt;
        return (*answer)["result"].value("structuredContent", Json());
    }
    // The short version of the bundle the application was built into.
    static std::string bundleShortVersion() {
        std::ifstream file(std::filesystem::path(OVRA_APPLICATION).parent_path().parent_path() / "Info.json");
        std::stringstream text;
        text << file.rdbuf();
        const auto information = parseJson(text.str());
        if (!information.value || !information.value->is_object()) return {};
        return information.value->value("CFBundleShortVersionString", "");
    }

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

TEST_F(ApplicationProcessTests, TheMcpServerAnswersForTheRunningInstance) {
    const auto port = enableModelContextServer();
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    auto running = [](const Json& layout) { return layout.value("is_running", false); };
    EXPECT_TRUE(layoutWhen(port, running).has_value());
    const auto version = bundleShortVersion();
    EXPECT_FALSE(version.empty());
    const auto initialized = post(port, Json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "initialize"}, {"params", Json::object()}});
    ASSERT_TRUE(initialized);
    EXPECT_EQ((*initialized)["result"]["serverInfo"], (Json{{"name", "ovra"}, {"title", "Ovra"}, {"version", version}}));
    EXPECT_EQ(runTool("toggle-management"), 0);
    EXPECT_TRUE(layoutWhen(port, [&](const Json& layout) { return !running(layout); }).has_value());
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

TEST_F(ApplicationProcessTests, EveryTerminationSignalQuitsInOrderWithStatus0) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const auto started = count("Engine started");
        const auto stopped = count("Engine stopped");
        auto application = startApplication();
        ASSERT_TRUE(application->started());
        ASSERT_TRUE(waitForLog("Engine started", started + 1));
        const auto pid = runningInstance();
        ASSERT_TRUE(pid.has_value());
        ASSERT_EQ(::kill(*pid, signal), 0);
        EXPECT_EQ(application->finish(20), 0) << application->errors;
        // Stopped in order, not killed where it stood.
        EXPECT_EQ(count("Engine stopped"), stopped + 1);
        EXPECT_FALSE(runningInstance().has_value());
    }
}

TEST_F(ApplicationProcessTests, CommandsFromTheToolReachTheRunningInstance) {
    const auto port = enableModelContextServer();
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    // The demo scene's focused window, once the engine has admitted it.
    auto focused = layoutWhen(port, [](const Json& layout) { return layout.contains("focused_window"); });
    ASSERT_TRUE(focused.has_value());
    const auto before = (*focused)["focused_window"];
    EXPECT_EQ(runTool("focus-right"), 0);
    EXPECT_TRUE(layoutWhen(port, [&](const Json& layout) {
                    return layout.contains("focused_window") && layout["focused_window"] != before;
                }).has_value());
    // Stopping and starting are also told by the engine log.
    EXPECT_EQ(runTool("toggle-management"), 0);
    EXPECT_TRUE(waitForLog("Engine stopped"));
    EXPECT_EQ(runTool("toggle-management"), 0);
    EXPECT_TRUE(waitForLog("Engine started", 2));
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

// The windows of every strip, column by column, as get_layout reports them.
Json columnsOf(const Json& layout) {
    Json strips = Json::array();
    for (const auto& display : layout.value("displays", Json::array())) {
        for (const auto& strip : display.value("strips", Json::array())) {
            Json columns = Json::array();
            for (const auto& column : strip.value("columns", Json::array())) {
                Json windows = Json::array();
                for (const auto& window : column.value("windows", Json::array())) {
                    windows.push_back(window.value("id", Json()));
                }
                columns.push_back(windows);
            }
            strips.push_back(columns);
        }
    }
    return strips;
}

TEST_F(ApplicationProcessTests, QuittingWritesTheLayoutAndARestartRestoresIt) {
    const auto port = enableModelContextServer();
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    auto settled = [](const Json& layout) { return layout.contains("focused_window"); };
    const auto first = layoutWhen(port, settled);
    ASSERT_TRUE(first.has_value());
    // An arrangement of the user's own: the first column moved one place right.
    EXPECT_EQ(runTool("focus-first"), 0);
    EXPECT_EQ(runTool("move-right"), 0);
    const auto moved =
        layoutWhen(port, [&](const Json& layout) { return settled(layout) && columnsOf(layout) != columnsOf(*first); });
    ASSERT_TRUE(moved.has_value()) << columnsOf(*first).dump();
    ::kill(*runningInstance(), SIGTERM);
    ASSERT_EQ(application->finish(20), 0);
    EXPECT_TRUE(std::filesystem::exists(home.path() / "data" / "Ovra" / "layout.json"));

    auto restarted = startApplication();
    ASSERT_TRUE(waitForLog("Engine started", 2));
    const auto restored = layoutWhen(port, [&](const Json& layout) { return columnsOf(layout) == columnsOf(*moved); });
    EXPECT_TRUE(restored.has_value()) << columnsOf(*moved).dump();
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(restarted->finish(20), 0);
}

TEST_F(ApplicationProcessTests, ASecondStartForwardsItsAddressAndExits0) {
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    const auto first = runningInstance();

    auto second = startApplication({"--headless", "ovra://toggle-management"});
    EXPECT_EQ(second->finish(20), 0) << second->errors;
    EXPECT_TRUE(waitForLog("Engine stopped"));
    // The first instance still runs, undisturbed.
    EXPECT_EQ(runningInstance(), first);
    EXPECT_EQ(count("Engine started"), 1u);

    ::kill(*first, SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

TEST_F(ApplicationProcessTests, TwoLaunchesAtOnceStartOneInstance) {
    auto one = startApplication();
    auto other = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    // The loser exits 0 by itself; the winner runs until it is told to quit.
    const auto winner = runningInstance();
    ASSERT_TRUE(winner.has_value());
    ::kill(*winner, SIGTERM);
    EXPECT_EQ(one->finish(20), 0);
    EXPECT_EQ(other->finish(20), 0);
    EXPECT_EQ(count("Engine started"), 1u);
}

TEST_F(ApplicationProcessTests, RegistersTheOvraScheme) {
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    std::ifstream entry(home.path() / "data" / "applications" / "com.tolvanix.Ovra.desktop");
    std::stringstream text;
    text << entry.rdbuf();
    EXPECT_NE(text.str().find("x-scheme-handler/ovra"), std::string::npos) << text.str();
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

}  // namespace
}  // namespace ovra::test
