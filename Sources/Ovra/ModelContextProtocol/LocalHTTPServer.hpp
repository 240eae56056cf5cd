#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Ovra/ModelContextProtocol/HTTPRequest.hpp"
#include "Ovra/ModelContextProtocol/HTTPResponse.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// A small HTTP/1.1 server on 127.0.0.1: one request per connection, one response, then the
// connection closes. Non-blocking sockets driven by the run loop's descriptor sources; main
// thread only.
//
// A connection has 10 s for its request to arrive (else 408) and, once its response is ready,
// 10 s to take it (a client that never reads cannot hold a slot). Every response is sent whole,
// then the write side is shut down and the client's remaining input is read and dropped for a
// moment, so the client sees the response rather than a reset.
class LocalHTTPServer {
public:
    struct State {
        enum class Kind { listening, failed, stopped, starting };
        Kind kind = Kind::stopped;
        std::uint16_t port = 0;  // listening: the port actually bound
        std::string message;     // failed: shown to the user

        static State listening(std::uint16_t port) { return {Kind::listening, port, {}}; }
        static State failed(std::string message) { return {Kind::failed, 0, std::move(message)}; }
        static State stopped() { return {}; }
        static State starting() { return {Kind::starting, 0, {}}; }

        friend bool operator==(const State&, const State&) = default;
    };

    using Reply = std::function<void(HTTPResponse)>;
    // Called with every complete request; must call the reply once, now or later.
    using Handler = std::function<void(const HTTPRequest&, Reply)>;

    static constexpr std::size_t maximumConnections = 16;
    static constexpr double requestDeadline = 10.0;
    static constexpr double sendDeadline = 10.0;
    static constexpr double drainPeriod = 0.5;
    static constexpr std::size_t receiveSize = 65536;
    // At most this much of a response is sent in one turn of the run loop.
    static constexpr std::size_t sendSizePerTurn = 256 * 1024;
    // After the process ran out of descriptors, accepting waits this long before trying again.
    static constexpr double acceptPause = 0.1;

    LocalHTTPServer(platform::RunLoop& runLoop, Handler handler);
    ~LocalHTTPServer();
    LocalHTTPServer(const LocalHTTPServer&) = delete;
    LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

    std::function<void(const State&)> onStateChange;

    // (Re)starts on the port (0: any free port, reported in `listening`).
    void start(std::uint16_t port);
    // Closes the listener and every connection; reports `stopped` only when it was listening.
    void stop();

    // Open connections that hold one of the slots (not those only draining after their response).
    std::size_t connectionCount() const;

    // "Another program uses port p." for EADDRINUSE, else the system's description.
    static std::string explanation(int error, std::uint16_t port);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace ovra
