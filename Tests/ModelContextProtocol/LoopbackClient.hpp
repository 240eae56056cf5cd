#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovra::test {

// A client socket for tests that drive the server on the same thread: every read takes what
// has arrived and never waits.
class LoopbackClient {
public:
    explicit LoopbackClient(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoopbackClient() { close(); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return connected_; }

    // Sends what fits without waiting; returns the number of bytes taken.
    std::size_t send(std::string_view bytes) {
        const ssize_t count = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return count < 0 ? 0 : static_cast<std::size_t>(count);
    }

    // Appends what has arrived to `received`; notes the end of the stream or a reset.
    void read(std::size_t limit = SIZE_MAX) {
        char bytes[65536];
        while (received.size() < limit) {
            const ssize_t count = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
            if (count > 0) {
                received.append(bytes, static_cast<std::size_t>(count));
                continue;
            }
            if (count == 0) ended = true;
            if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) reset = true;
            return;
        }
    }

    void shutdownWriting() { ::shutdown(fd_, SHUT_WR); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::string received;
    bool ended = false;
    bool reset = false;

private:
    int fd_ = -1;
    bool connected_ = false;
};

}  // namespace ovra::test
