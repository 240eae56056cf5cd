#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <future>
#include <string>
#include <system_error>
#include <thread>

#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/PollRunLoop.hpp"

namespace ovra::benchmarks {

// A folder of the benchmark's own under /tmp, for settings, logs and the layout archive.
inline std::filesystem::path temporaryFolder(const std::string& name) {
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path("/tmp");
}

// Ovra's MCP server on a thread and run loop of its own, as the application's main thread runs
// it, listening on a loopback port. `scene` runs on that thread: it builds the engine and the
// tools over it on the loop, in `folder`, then calls `serve(tools, log)`, which answers on the
// port until the server goes.
class LoopbackModelContextServer {
public:
    using Serve = std::function<void(ModelContextTools& tools, std::shared_ptr<platform::LogSink> log)>;
    using Scene = std::function<void(platform::PollRunLoop& loop, const std::filesystem::path& folder, const Serve& serve)>;

    explicit LoopbackModelContextServer(Scene scene) : folder_(temporaryFolder("ovra-mcp-bench")) {
        std::promise<std::uint16_t> bound;
        auto port = bound.get_future();
        thread_ = std::thread([this, &bound, scene = std::move(scene)] {
            bool served = false;
            scene(loop_, folder_, [this, &bound, &served](ModelContextTools& tools, std::shared_ptr<platform::LogSink> log) {
                ModelContextServer endpoint(loop_, tools, std::move(log));
                endpoint.applyConfiguration(true, 0);
                served = true;
                bound.set_value(endpoint.state().port);
                loop_.run();
            });
            if (!served) bound.set_value(0);
        });
        port_ = port.get();
    }
    ~LoopbackModelContextServer() {
        loop_.stop();
        thread_.join();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    LoopbackModelContextServer(const LoopbackModelContextServer&) = delete;
    LoopbackModelContextServer& operator=(const LoopbackModelContextServer&) = delete;

    // 0 when the server did not start.
    std::uint16_t port() const { return port_; }

    // A POST of `body` to /mcp as an MCP client sends it, on a connection it closes after.
    static std::string request(std::uint16_t port, const std::string& body) {
        return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n"
               "MCP-Protocol-Version: 2025-06-18\r\nConnection: close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // Sends `bytes` on a loopback connection of its own and returns all that came back before the
    // server closed it (empty when nothing could be sent).
    static std::string exchange(std::uint16_t port, const std::string& bytes, int timeoutSeconds = 10) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return {};
        timeval timeout{timeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string response;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t count = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (count <= 0) break;
                sent += static_cast<std::size_t>(count);
            }
            char buffer[65536];
            for (ssize_t count; sent == bytes.size() && (count = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                response.append(buffer, static_cast<std::size_t>(count));
            }
        }
        close(fd);
        return response;
    }

    // The body of an HTTP response, empty when it has none.
    static std::string body(const std::string& response) {
        const auto start = response.find("\r\n\r\n");
        return start == std::string::npos ? std::string() : response.substr(start + 4);
    }

private:
    std::filesystem::path folder_;
    platform::PollRunLoop loop_;
    std::thread thread_;
    std::uint16_t port_ = 0;
};

}  // namespace ovra::benchmarks
