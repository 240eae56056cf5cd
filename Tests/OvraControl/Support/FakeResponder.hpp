#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ovra::test {

// An HTTP server on 127.0.0.1 that plays the MCP endpoint badly or well: it takes one
// connection per scripted reply, in order, and does what the reply says. Every wait is bounded.
class FakeResponder {
public:
    enum class Behaviour {
        answer,           // reads the whole request, sends the raw response, closes
        reset,            // reads the whole request, then resets the connection
        refuseEarly,      // reads the header only, sends the raw response, then resets
    };

    struct Reply {
        Behaviour behaviour = Behaviour::answer;
        std::string response;  // the raw bytes sent back
    };

    struct Request {
        std::string head;  // request line and header lines, without the blank line
        std::string body;
    };

    // A response with a Content-Length and Connection: close.
    static std::string response(int status, const std::string& body, const std::string& headers = "") {
        return "HTTP/1.1 " + std::to_string(status) + " Whatever\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }

    explicit FakeResponder(std::vector<Reply> replies) : replies_(std::move(replies)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A small window, so that a sender of a large body is still sending when it is
        // refused.
        const int small = 4096;
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~FakeResponder() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    FakeResponder(const FakeResponder&) = delete;
    FakeResponder& operator=(const FakeResponder&) = delete;

    std::uint16_t port() const { return port_; }
    std::string address(const std::string& path = "/mcp") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    static constexpr int pollMilliseconds = 100;
    static constexpr int maximumWaits = 100;  // 10 s for anything to happen

    void serve() {
        for (const auto& reply : replies_) {
            const int connection = acceptOne();
            if (connection < 0) return;
            handle(connection, reply);
        }
    }

    int acceptOne() {
        for (int wait = 0; wait < maximumWaits && !stopping_; ++wait) {
            pollfd descriptor{listener_, POLLIN, 0};
            if (::poll(&descriptor, 1, pollMilliseconds) > 0) {
                return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            }
        }
        return -1;
    }

    // Reads until the header (and, unless only the header is wanted, the body) is in.
    std::optional<Request> readRequest(int connection, bool headerOnly) {
        std::string bytes;
        for (int wait = 0; wait < maximumWaits && !stopping_;) {
            const auto headEnd = bytes.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                Request request{bytes.substr(0, headEnd), bytes.substr(headEnd + 4)};
                const auto lengthAt = request.head.find("Content-Length: ");
                const std::size_t length =
                    lengthAt == std::string::npos ? 0 : std::stoul(request.head.substr(lengthAt + 16));
                if (headerOnly || request.body.size() >= length) return request;
            }
            pollfd descriptor{connection, POLLIN, 0};
            if (::poll(&descriptor, 1, pollMilliseconds) <= 0) {
                ++wait;
                continue;
            }
            char chunk[65536];
            const ssize_t length = ::recv(connection, chunk, headerOnly ? 1 : sizeof chunk, 0);
            if (length <= 0) return std::nullopt;
            bytes.append(chunk, static_cast<std::size_t>(length));
        }
        return std::nullopt;
    }

    void handle(int connection, const Reply& reply) {
        const auto request = readRequest(connection, reply.behaviour == Behaviour::refuseEarly);
        if (request) {
            std::lock_guard lock(mutex_);
            requests_.push_back(*request);
        }
        if (reply.behaviour != Behaviour::reset) {
            ::send(connection, reply.response.data(), reply.response.size(), MSG_NOSIGNAL);
        }
        if (reply.behaviour != Behaviour::answer) {
            const linger abortive{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        }
        ::close(connection);
    }

    std::vector<Reply> replies_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace ovra::test
