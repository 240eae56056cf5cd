/*
 * Sends one POST over a fresh TCP connection and collects the answer. post resolves the host,
 * connects to the first address that accepts, then runs a single poll loop that writes the request
 * and reads the response side by side. After each receipt the whole buffer goes to
 * HTTPResponseParser, which keeps no state and decides when the answer is complete. One deadline,
 * fixed at the start, is what the waits for connecting, sending and receiving are measured
 * against.
 */
#include "OvraControl/HTTPClient.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ovra {

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor, with -1 for none, and closes it when destroyed. Declaring the moves rules
// out copies, so two objects do not close the same descriptor. Move assignment swaps: the
// descriptor held before is closed when the other object goes.
class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

// Never negative, because poll takes a negative timeout as "wait forever". Once the deadline has
// passed the result is 0, and poll then only reports what is ready already.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>(left, 60'000));
}

// The addresses of the host: numeric ones directly, names through the resolver.
struct Addresses {
    // Filled by getaddrinfo and freed here, so the object must outlive each use of the list; post
    // keeps it until it returns.
    addrinfo* list = nullptr;
    ~Addresses() {
        if (list) freeaddrinfo(list);
    }
};

// An empty string means success; otherwise it holds the reason and post stops there.
std::string resolve(const HTTPAddress& address, Addresses& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    in6_addr ignored{};
    // A literal address is flagged so that getaddrinfo converts it without a name lookup. The
    // buffer is sized for IPv6 and so has room for an IPv4 result too.
    if (inet_pton(AF_INET, address.host.c_str(), &ignored) == 1 ||
        inet_pton(AF_INET6, address.host.c_str(), &ignored) == 1) {
        hints.ai_flags |= AI_NUMERICHOST;
    }
    const std::string port = std::to_string(address.port);
    const int status = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &addresses.list);
    if (status != 0) return std::string("cannot resolve the host: ") + gai_strerror(status);
    return {};
}

// Connects without blocking past the deadline; the last error when no address answers.
Socket connectTo(const addrinfo* candidates, Clock::time_point deadline, std::string& error) {
    error = "no address to connect to";
    for (const addrinfo* candidate = candidates; candidate; candidate = candidate->ai_next) {
        Socket socket(::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                               candidate->ai_protocol));
        if (!socket.isOpen()) {
            error = std::strerror(errno);
            continue;
        }
        if (::connect(socket.fd(), candidate->ai_addr, candidate->ai_addrlen) == 0) return socket;
        // A non-blocking connect normally reports EINPROGRESS, which means the attempt goes on.
        // Another error rules out this candidate alone, and its socket closes as the loop moves
        // on.
        if (errno != EINPROGRESS) {
            error = std::strerror(errno);
            continue;
        }
        pollfd descriptor{socket.fd(), POLLOUT, 0};
        int ready = 0;
        do {
            // The time left is worked out again after a signal, so interruptions do not stretch
            // the wait.
            ready = ::poll(&descriptor, 1, millisecondsLeft(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            error = "the connection timed out";
            // The deadline is shared by the candidates, so none is left for the next one.
            return Socket();
        }
        int socketError = 0;
        socklen_t length = sizeof socketError;
        // A failed attempt makes the socket writable as well, so readiness proves nothing;
        // SO_ERROR tells whether the connection was made.
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &socketError, &length) != 0) socketError = errno;
        if (socketError == 0) return socket;
        error = std::strerror(socketError);
    }
    return Socket();
}

// Content-Length and Connection are added here, so callers should leave them out of `headers`.
// Asking the server to close also gives an end to an answer that states no length.
std::string requestHead(const HTTPAddress& address, std::size_t bodyLength, const HTTPClient::Headers& headers) {
    std::string head = "POST " + address.target + " HTTP/1.1\r\n";
    head += "Host: " + address.hostHeader() + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

}  // namespace

HTTPClient::Outcome HTTPClient::post(const HTTPAddress& address, std::string_view body, const Headers& headers,
                                     std::chrono::milliseconds timeout) {
    // Taken before the host is resolved, so time spent there is missing from the later steps.
    const auto deadline = Clock::now() + timeout;
    Addresses addresses;
    if (std::string error = resolve(address, addresses); !error.empty()) return {std::nullopt, error};
    std::string error;
    Socket socket = connectTo(addresses.list, deadline, error);
    if (!socket.isOpen()) return {std::nullopt, error};

    const std::string head = requestHead(address, body.size(), headers);
    // Counts through head and body as one stream: with a head of 150 bytes and a body of 50, sent
    // == 160 means the body goes on from its byte 10.
    std::size_t sent = 0;
    const std::size_t total = head.size() + body.size();
    bool sending = true;
    std::string received;
    bool peerHasClosed = false;

    for (;;) {
        // Parsing comes before waiting, so an answer completed by the last receipt, or by the
        // close, is returned at once, even if part of the body is unsent.
        if (const auto outcome = HTTPResponseParser::parse(received, peerHasClosed);
            std::holds_alternative<HTTPClientResponse>(outcome)) {
            return {std::get<HTTPClientResponse>(outcome), {}};
        } else if (std::holds_alternative<HTTPResponseParser::Malformed>(outcome)) {
            return {std::nullopt, peerHasClosed && received.empty() ? "the server closed the connection without an answer"
                                                                    : "the answer is not a valid HTTP response"};
        }
        if (peerHasClosed) return {std::nullopt, "the server closed the connection without an answer"};

        // POLLOUT is asked for only while something is left to send; an idle socket is nearly
        // always writable, and poll would return at once, over and over.
        pollfd descriptor{socket.fd(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        const int ready = ::poll(&descriptor, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {std::nullopt, "the request timed out"};

        if (sending && (descriptor.revents & POLLOUT)) {
            const std::string_view rest = sent < head.size()
                                              ? std::string_view(head).substr(sent)
                                              : body.substr(sent - head.size());
            const ssize_t written = ::send(socket.fd(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written > 0) {
                sent += static_cast<std::size_t>(written);
                if (sent == total) sending = false;
            } else if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                // The server stopped reading, perhaps after refusing the request; what it
                // answered before that is still to be read.
                sending = false;
            }
        }
        // poll reports POLLHUP and POLLERR unasked. Reading on them fetches bytes still queued, or
        // the end or error that finishes the loop.
        if (descriptor.revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[65536];
            const ssize_t length = ::recv(socket.fd(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (length > 0) {
                received.append(chunk, static_cast<std::size_t>(length));
                if (received.size() > HTTPResponseParser::receiveLimit) return {std::nullopt, "the answer is too large"};
            } else if (length == 0) {
                // No return yet: the parser must see the close, since a body without a stated
                // length is complete only then.
                peerHasClosed = true;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                // A reset ends the stream; a response already complete has been returned above.
                peerHasClosed = true;
            }
        }
    }
}

}  // namespace ovra
