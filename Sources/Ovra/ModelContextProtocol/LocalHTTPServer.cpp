/*
 * Serves HTTP on the loopback address with non-blocking sockets, keeping all state in a shared
 * Core. Each connection moves through its phases in order: its bytes are parsed, the whole request
 * goes to the handler, the reply is serialized and sent in portions, and the remaining input is
 * drained before the close. Run loop watches and timers drive these steps. Their callbacks hold
 * weak pointers, and most check the phase, so one that comes late does nothing. There are no
 * locks, so calls and replies must stay on the run loop's thread.
 */
#include "Ovra/ModelContextProtocol/LocalHTTPServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "Ovra/ModelContextProtocol/HTTPRequestParser.hpp"

namespace ovra {
namespace {

// At most this many connections are taken per readiness of the listener, so a flood of
// connections cannot starve the rest of the run loop.
constexpr int acceptsPerTurn = 64;

// Owned by the map in Core; callbacks refer to it weakly. The phase decides which of them may
// still act on it.
struct Connection {
    enum class Phase { awaitingRequest, awaitingReply, sending, draining, closed };

    // Key in the map. Unlike a descriptor number, which the kernel hands out again after a close,
    // it is not reused.
    std::uint64_t identity = 0;
    int fd = -1;
    Phase phase = Phase::awaitingRequest;
    HTTPRequestParser parser;
    std::string output;
    // How many bytes of the output the kernel has taken; sending resumes at this offset.
    std::size_t sent = 0;
    std::shared_ptr<platform::Cancellable> readWatch;
    std::shared_ptr<platform::Cancellable> writeWatch;
    // One slot for three successive limits: request, sending and draining. The old timer is
    // cancelled before the next is stored.
    std::shared_ptr<platform::Cancellable> deadline;
};

// Also clears the handle, so null means that nothing is scheduled. watchWritable relies on this,
// and cancelling twice is harmless.
void cancel(std::shared_ptr<platform::Cancellable>& item) {
    if (item) item->cancel();
    item.reset();
}

}  // namespace

struct LocalHTTPServer::Core : std::enable_shared_from_this<LocalHTTPServer::Core> {
    Core(platform::RunLoop& runLoop, Handler handler) : runLoop(runLoop), handler(std::move(handler)) {}

    platform::RunLoop& runLoop;
    Handler handler;
    // Points at the server's public member rather than copying it, so a callback assigned after
    // construction is still seen.
    std::function<void(const State&)>* onStateChange = nullptr;
    int listener = -1;
    std::shared_ptr<platform::Cancellable> acceptWatch;
    std::shared_ptr<platform::Cancellable> acceptRetry;
    std::map<std::uint64_t, std::shared_ptr<Connection>> connections;
    std::uint64_t nextIdentity = 1;

    void report(const State& state) {
        if (onStateChange && *onStateChange) (*onStateChange)(state);
    }

    // Listeners see the states in order: a restart on a working port reports stopped, starting,
    // listening. When the bind fails, starting is followed by stopped and then failed.
    void start(std::uint16_t port) {
        stop();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            report(State::failed(std::strerror(errno)));
            return;
        }
        // Stored before the bind so that stop() can close it if a later step fails.
        listener = fd;
        report(State::starting());
        // A restart must not wait for the previous connections' TIME_WAIT to pass.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
            // Saved first, because the system calls made by stop() may overwrite errno.
            const int error = errno;
            stop();
            report(State::failed(explanation(error, port)));
            return;
        }
        // Reads the bound address back: with port 0 the kernel has chosen the port, and the report
        // below needs the real number.
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        watchListener();
        report(State::listening(ntohs(address.sin_port)));
    }

    void stop() {
        if (listener < 0) return;
        cancel(acceptWatch);
        cancel(acceptRetry);
        ::close(listener);
        listener = -1;
        // The member map is emptied before the closing starts. close() releases descriptors,
        // watches and timers but leaves the map alone, so the loop can walk it without trouble.
        auto open = std::move(connections);
        connections.clear();
        for (auto& [identity, connection] : open) close(*connection);
        report(State::stopped());
    }

    // Used by the destructor: does the work of stop() without reporting, and also runs when there
    // is no listener.
    void closeAll() {
        cancel(acceptWatch);
        cancel(acceptRetry);
        if (listener >= 0) ::close(listener);
        listener = -1;
        for (auto& [identity, connection] : connections) close(*connection);
        connections.clear();
    }

    void watchListener() {
        // A strong pointer would form a cycle, since Core owns the watch and the watch owns its
        // callback.
        std::weak_ptr<Core> weak = weak_from_this();
        acceptWatch = runLoop.watch(listener, platform::FdEvent::readable, [weak] {
            if (auto core = weak.lock()) core->acceptPending();
        });
    }

    void acceptPending() {
        for (int count = 0; count < acceptsPerTurn && listener >= 0; ++count) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                // These concern a signal or a single connection attempt, not the listener, so the
                // loop goes on. Each still counts towards the limit of this turn.
                if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
                if (error == EAGAIN || error == EWOULDBLOCK) return;
                // Out of descriptors or memory: the listener stays readable, so stop watching it
                // for a moment instead of spinning.
                pauseAccepting();
                return;
            }
            // With 16 slots taken, the next client is accepted and closed at once without a
            // response, rather than left waiting in the queue.
            if (activeConnections() >= maximumConnections) {
                ::close(fd);
                continue;
            }
            open(fd);
        }
    }

    // Connections that have had their response and only drain their input hold no slot.
    std::size_t activeConnections() const {
        // Because draining connections are skipped, the map may hold more entries than
        // maximumConnections.
        std::size_t count = 0;
        for (const auto& [identity, connection] : connections) {
            if (connection->phase != Connection::Phase::draining) ++count;
        }
        return count;
    }

    // Swaps the listener's watch for a timer, which puts the watch back after acceptPause.
    // Connections already open are served meanwhile.
    void pauseAccepting() {
        cancel(acceptWatch);
        std::weak_ptr<Core> weak = weak_from_this();
        acceptRetry = runLoop.postAfter(acceptPause, [weak] {
            auto core = weak.lock();
            if (!core || core->listener < 0) return;
            core->acceptRetry.reset();
            core->watchListener();
        });
    }

    void open(int fd) {
        auto connection = std::make_shared<Connection>();
        connection->identity = nextIdentity++;
        connection->fd = fd;
        // The map holds the lasting strong reference; without it the connection would be destroyed
        // at the end of this method.
        connections.emplace(connection->identity, connection);
        std::weak_ptr<Core> weakCore = weak_from_this();
        std::weak_ptr<Connection> weakConnection = connection;
        connection->readWatch = runLoop.watch(fd, platform::FdEvent::readable, [weakCore, weakConnection] {
            auto core = weakCore.lock();
            auto connection = weakConnection.lock();
            if (core && connection) core->readable(connection);
        });
        connection->deadline = runLoop.postAfter(requestDeadline, [weakCore, weakConnection] {
            auto core = weakCore.lock();
            auto connection = weakConnection.lock();
            if (!core || !connection || connection->phase != Connection::Phase::awaitingRequest) return;
            core->respond(connection, HTTPResponse::text(408, "The request did not arrive in time."));
        });
    }

    // Serves two phases: it collects request bytes, or discards input while draining. One call
    // reads at most receiveSize bytes.
    void readable(const std::shared_ptr<Connection>& connection) {
        char bytes[receiveSize];
        const ssize_t count = ::recv(connection->fd, bytes, sizeof bytes, 0);
        // Nothing to read after all, or a signal came in between: the connection stays as it is
        // and waits for the next readiness.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (connection->phase == Connection::Phase::draining) {
            if (count <= 0) finish(connection);
            return;
        }
        if (connection->phase != Connection::Phase::awaitingRequest) return;
        if (count <= 0) {
            // The peer ended its side, or the connection failed, before the request was whole.
            finish(connection);
            return;
        }
        // The parser keeps what it has received, so a request may arrive in pieces over several
        // calls.
        const auto& outcome = connection->parser.append(std::string_view(bytes, static_cast<std::size_t>(count)));
        switch (outcome.kind) {
        case HTTPRequestParser::Outcome::Kind::incomplete:
            return;
        case HTTPRequestParser::Outcome::Kind::rejected:
            respond(connection, outcome.response);
            return;
        case HTTPRequestParser::Outcome::Kind::complete:
            break;
        }
        // The phase changes before the handler runs, because the handler may reply before it
        // returns and the reply is accepted only in this phase. No timer runs from here until the
        // reply, so the slot stays taken until the handler answers.
        connection->phase = Connection::Phase::awaitingReply;
        cancel(connection->readWatch);
        cancel(connection->deadline);
        std::weak_ptr<Core> weakCore = weak_from_this();
        std::weak_ptr<Connection> weakConnection = connection;
        // A copy, since an immediate reply can finish and release the connection while the handler
        // is still using the request.
        auto request = connection->parser.outcome().request;
        handler(request, [weakCore, weakConnection](HTTPResponse response) {
            auto core = weakCore.lock();
            auto connection = weakConnection.lock();
            // Drops a second reply, as well as one that arrives after the connection or the server
            // has gone.
            if (!core || !connection || connection->phase != Connection::Phase::awaitingReply) return;
            core->respond(connection, std::move(response));
        });
    }

    // The common way out for replies, rejected requests and the 408. Reading stops here, and
    // drain() later sets a new read watch.
    void respond(const std::shared_ptr<Connection>& connection, const HTTPResponse& response) {
        connection->phase = Connection::Phase::sending;
        cancel(connection->readWatch);
        cancel(connection->deadline);
        connection->output = response.serialized();
        connection->sent = 0;
        std::weak_ptr<Core> weakCore = weak_from_this();
        std::weak_ptr<Connection> weakConnection = connection;
        // Covers the whole response and is not extended by progress, so a client that reads very
        // slowly is cut off too.
        connection->deadline = runLoop.postAfter(sendDeadline, [weakCore, weakConnection] {
            auto core = weakCore.lock();
            auto connection = weakConnection.lock();
            if (core && connection && connection->phase == Connection::Phase::sending) core->finish(connection);
        });
        // Tries to send at once; a write watch is set only if the socket is full or the turn's
        // share is used up.
        writable(connection);
    }

    void writable(const std::shared_ptr<Connection>& connection) {
        if (connection->phase != Connection::Phase::sending) return;
        std::size_t sentThisTurn = 0;
        while (connection->sent < connection->output.size()) {
            // A reader as fast as the kernel would otherwise take megabytes in one turn.
            if (sentThisTurn >= sendSizePerTurn) return watchWritable(connection);
            // Bounded by what is left of the response and of this turn's share. If the kernel
            // takes all it is offered, 600,000 bytes go out as 262,144, then 262,144, then 75,712.
            const std::size_t length = std::min(connection->output.size() - connection->sent, sendSizePerTurn - sentThisTurn);
            // With MSG_NOSIGNAL a closed peer yields an error here instead of a SIGPIPE, which by
            // default ends the process.
            const ssize_t count = ::send(connection->fd, connection->output.data() + connection->sent, length, MSG_NOSIGNAL);
            if (count >= 0) {
                connection->sent += static_cast<std::size_t>(count);
                sentThisTurn += static_cast<std::size_t>(count);
                continue;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return watchWritable(connection);
            finish(connection);  // the peer is gone
            return;
        }
        // An idle socket is nearly always writable, so a watch left in place would keep firing.
        cancel(connection->writeWatch);
        cancel(connection->deadline);
        drain(connection);
    }

    void watchWritable(const std::shared_ptr<Connection>& connection) {
        // writable() comes here after each partial turn, and the existing watch goes on serving.
        if (connection->writeWatch) return;
        std::weak_ptr<Core> weakCore = weak_from_this();
        std::weak_ptr<Connection> weakConnection = connection;
        connection->writeWatch = runLoop.watch(connection->fd, platform::FdEvent::writable, [weakCore, weakConnection] {
            auto core = weakCore.lock();
            auto connection = weakConnection.lock();
            if (core && connection) core->writable(connection);
        });
    }

    void drain(const std::shared_ptr<Connection>& connection) {
        connection->phase = Connection::Phase::draining;
        // Frees the response now, as the connection may linger for the whole drain period.
        connection->output.clear();
        connection->output.shrink_to_fit();
        ::shutdown(connection->fd, SHUT_WR);
        std::weak_ptr<Core> weakCore = weak_from_this();
        std::weak_ptr<Connection> weakConnection = connection;
        connection->readWatch = runLoop.watch(connection->fd, platform::FdEvent::readable, [weakCore, weakConnection] {
            auto core = weakCore.lock();
            auto connection = weakConnection.lock();
            if (core && connection) core->readable(connection);
        });
        // Ends the draining even if the client keeps sending or never closes its side.
        connection->deadline = runLoop.postAfter(drainPeriod, [weakCore, weakConnection] {
            auto core = weakCore.lock();
            auto connection = weakConnection.lock();
            if (core && connection) core->finish(connection);
        });
    }

    // Erasing drops the map's reference. Callbacks reach this with a locked pointer of their own,
    // so the object lives until they return.
    void finish(const std::shared_ptr<Connection>& connection) {
        close(*connection);
        connections.erase(connection->identity);
    }

    // Watches are cancelled before the descriptor is closed, since its number may soon belong to
    // another connection. The reset fields make a second call harmless.
    static void close(Connection& connection) {
        cancel(connection.readWatch);
        cancel(connection.writeWatch);
        cancel(connection.deadline);
        if (connection.fd >= 0) ::close(connection.fd);
        connection.fd = -1;
        connection.phase = Connection::Phase::closed;
    }
};

LocalHTTPServer::LocalHTTPServer(platform::RunLoop& runLoop, Handler handler)
    : core_(std::make_shared<Core>(runLoop, std::move(handler))) {
    core_->onStateChange = &onStateChange;
}

LocalHTTPServer::~LocalHTTPServer() {
    // A callback that is running may keep Core alive a little longer than the server, so the
    // pointer to the server's member must go first.
    core_->onStateChange = nullptr;
    core_->closeAll();
}

void LocalHTTPServer::start(std::uint16_t port) { core_->start(port); }

void LocalHTTPServer::stop() { core_->stop(); }

std::size_t LocalHTTPServer::connectionCount() const { return core_->activeConnections(); }

std::string LocalHTTPServer::explanation(int error, std::uint16_t port) {
    if (error == EADDRINUSE) return "Another program uses port " + std::to_string(port) + ".";
    return std::strerror(error);
}

}  // namespace ovra
