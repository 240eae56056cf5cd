#include "Platform/DistributedNotificationCenter.hpp"

#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "Foundation/Utf8Validation.hpp"
#include "Platform/Paths.hpp"

namespace ovra::platform {

namespace {

// One datagram: a marker byte ('O' with an object, 'N' without), the name, a NUL, then the
// object's bytes up to the end of the datagram.
constexpr char withObject = 'O';
constexpr char withoutObject = 'N';
constexpr const char* socketSuffix = ".sock";
// Datagrams read per readiness; the loop comes back for the rest, so one busy sender cannot
// starve everything else on it.
constexpr int datagramsPerTurn = 64;

struct Message {
    std::string name;
    std::optional<std::string> object;
};

std::optional<std::string> encode(const std::string& name, const std::optional<std::string>& object) {
    if (name.empty() || name.find('\0') != std::string::npos || !isValidUtf8(name)) return std::nullopt;
    if (object && !isValidUtf8(*object)) return std::nullopt;
    std::string datagram;
    datagram.reserve(2 + name.size() + (object ? object->size() : 0));
    datagram += object ? withObject : withoutObject;
    datagram += name;
    datagram += '\0';
    if (object) datagram += *object;
    if (datagram.size() > DistributedNotificationCenter::maximumMessageSize) return std::nullopt;
    return datagram;
}

std::optional<Message> decode(std::string_view datagram) {
    if (datagram.size() < 3) return std::nullopt;
    const char marker = datagram.front();
    if (marker != withObject && marker != withoutObject) return std::nullopt;
    const auto end = datagram.find('\0', 1);
    if (end == std::string_view::npos || end == 1) return std::nullopt;
    Message message{std::string(datagram.substr(1, end - 1)), std::nullopt};
    const auto rest = datagram.substr(end + 1);
    if (marker == withObject) message.object = std::string(rest);
    else if (!rest.empty()) return std::nullopt;
    if (!isValidUtf8(message.name) || (message.object && !isValidUtf8(*message.object))) return std::nullopt;
    return message;
}

std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.empty() || text.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

std::string randomSocketName() {
    std::array<unsigned char, 8> bytes{};
    if (getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) != static_cast<ssize_t>(bytes.size())) {
        // Only uniqueness matters here, not secrecy; the address and the time do.
        const auto fallback = reinterpret_cast<std::uintptr_t>(&bytes) ^ static_cast<std::uintptr_t>(time(nullptr));
        std::memcpy(bytes.data(), &fallback, std::min(sizeof fallback, bytes.size()));
    }
    std::string name = std::to_string(getpid()) + "-";
    for (const unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        name += hex;
    }
    return name + socketSuffix;
}

enum class Delivery { taken, notTaken, nobodyThere };

// Sends one datagram to one observer's socket. A receiver that is busy for a moment has a
// full queue (the kernel keeps only a few datagrams a socket); then this waits for room, but
// only so long, so that a receiver stopped for good cannot hold the sender up for ever.
Delivery sendToSocket(const sockaddr_un& address, const std::string& datagram) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Delivery::notTaken;
    // Connected, so that polling for room asks about the receiver's queue.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const bool nobodyThere = errno == ECONNREFUSED;
        ::close(fd);
        return nobodyThere ? Delivery::nobodyThere : Delivery::notTaken;
    }
    const auto deadline = std::chrono::steady_clock::now() + DistributedNotificationCenter::longestWaitForRoom;
    Delivery delivery = Delivery::notTaken;
    for (;;) {
        const ssize_t sent = ::send(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(datagram.size())) {
            delivery = Delivery::taken;
            break;
        }
        if (sent >= 0) break;
        if (errno == EINTR) continue;
        if (errno == ECONNREFUSED) {
            delivery = Delivery::nobodyThere;  // the receiver went away while we waited
            break;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd room{fd, POLLOUT, 0};
        ::poll(&room, 1, static_cast<int>(left.count()));
    }
    ::close(fd);
    return delivery;
}

std::size_t sendToDirectory(const std::filesystem::path& directory, const std::string& datagram,
                            const std::string& skippedName) {
    if (directory.empty() || !Paths::ensurePrivateDirectory(directory)) return 0;
    std::size_t taken = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entries(directory, error), end; !error && entries != end;
         entries.increment(error)) {
        const auto path = entries->path();
        const std::string name = path.filename().native();
        if (name == skippedName || !name.ends_with(socketSuffix)) continue;
        const auto address = socketAddress(path);
        if (!address) continue;
        switch (sendToSocket(*address, datagram)) {
            case Delivery::taken: ++taken; break;
            case Delivery::notTaken: break;
            // Nobody bound there any more: the observer died without cleaning up.
            case Delivery::nobodyThere: ::unlink(path.c_str()); break;
        }
    }
    return taken;
}

}  // namespace

struct DistributedNotificationCenter::State {
    State(RunLoop& runLoop, std::filesystem::path directory) : runLoop(runLoop), directory(std::move(directory)) {}

    ~State() { shutDown(); }

    // Also called when the center goes away while one of its handlers still runs: nothing
    // more is delivered after that.
    void shutDown() {
        observers.clear();
        if (watch) watch->cancel();
        watch = nullptr;
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!socketPath.empty()) ::unlink(socketPath.c_str());
        socketPath.clear();
        std::lock_guard lock(socketNameMutex);
        socketName.clear();
    }

    struct Observer {
        std::string name;
        std::shared_ptr<Handler> handler;
    };

    RunLoop& runLoop;
    const std::filesystem::path directory;
    std::size_t nextObserver = 0;
    std::map<std::size_t, Observer> observers;
    int fd = -1;
    std::filesystem::path socketPath;
    std::shared_ptr<Cancellable> watch;
    // The socket's file name, read by `post` on any thread.
    mutable std::mutex socketNameMutex;
    std::string socketName;

    void deliver(const Message& message) {
        std::vector<std::pair<std::size_t, std::shared_ptr<Handler>>> matching;
        for (const auto& [id, observer] : observers) {
            if (observer.name == message.name) matching.emplace_back(id, observer.handler);
        }
        // A handler may remove itself or others; those removed are not called.
        for (const auto& [id, handler] : matching) {
            if (observers.count(id)) (*handler)(message.object);
        }
    }

    void listen(const std::weak_ptr<State>& weakSelf) {
        if (fd >= 0 || directory.empty() || !Paths::ensurePrivateDirectory(directory)) return;
        const int socketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socketFd < 0) return;
        // Makes the kernel attach every sender's credentials, so the sender's user is known.
        const int on = 1;
        if (::setsockopt(socketFd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
            ::close(socketFd);
            return;
        }
        for (int attempt = 0; attempt < 4; ++attempt) {
            const std::string name = randomSocketName();
            const auto path = directory / name;
            const auto address = socketAddress(path);
            if (!address) break;
            if (::bind(socketFd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
                if (errno == EADDRINUSE) continue;
                break;
            }
            fd = socketFd;
            socketPath = path;
            {
                std::lock_guard lock(socketNameMutex);
                socketName = name;
            }
            watch = runLoop.watch(fd, FdEvent::readable, [weakSelf] {
                if (auto self = weakSelf.lock()) self->receive();
            });
            return;
        }
        ::close(socketFd);
    }

    void receive() {
        for (int count = 0; count < datagramsPerTurn && fd >= 0; ++count) {
            // One byte more than allowed, so an oversized datagram shows as too long even
            // where the kernel does not report truncation.
            std::array<char, maximumMessageSize + 1> buffer;
            alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(ucred))> control;
            iovec vector{buffer.data(), buffer.size()};
            msghdr header{};
            header.msg_iov = &vector;
            header.msg_iovlen = 1;
            header.msg_control = control.data();
            header.msg_controllen = control.size();
            const ssize_t length = ::recvmsg(fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
            if (length < 0) return;  // drained (EAGAIN) or failed; either way, wait for more
            if (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) continue;
            if (static_cast<std::size_t>(length) > maximumMessageSize) continue;
            if (!fromThisUser(header)) continue;
            if (auto message = decode(std::string_view(buffer.data(), static_cast<std::size_t>(length)))) {
                deliver(*message);
            }
        }
    }

    static bool fromThisUser(msghdr& header) {
        for (cmsghdr* part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part)) {
            if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_CREDENTIALS) continue;
            if (part->cmsg_len < CMSG_LEN(sizeof(ucred))) return false;
            ucred credentials{};
            std::memcpy(&credentials, CMSG_DATA(part), sizeof credentials);
            return credentials.uid == geteuid();
        }
        return false;
    }
};

std::filesystem::path DistributedNotificationCenter::defaultDirectory() {
    const auto runtime = Paths::runtimeDirectory();
    if (!runtime) return {};
    auto directory = *runtime / "notifications";
    if (!Paths::ensurePrivateDirectory(directory)) return {};
    return directory;
}

DistributedNotificationCenter::DistributedNotificationCenter(RunLoop& runLoop, std::filesystem::path directory)
    : state_(std::make_shared<State>(runLoop, std::move(directory))) {}

DistributedNotificationCenter::~DistributedNotificationCenter() { state_->shutDown(); }

std::size_t DistributedNotificationCenter::post(const std::string& name, const std::optional<std::string>& object) {
    const auto datagram = encode(name, object);
    if (!datagram) return 0;
    std::string ownName;
    {
        std::lock_guard lock(state_->socketNameMutex);
        ownName = state_->socketName;
    }
    // Our own observers hear it through the run loop, not through our socket.
    std::weak_ptr<State> weakState = state_;
    state_->runLoop.post([weakState, message = Message{name, object}] {
        if (auto state = weakState.lock()) state->deliver(message);
    });
    const std::size_t here = ownName.empty() ? 0 : 1;
    return here + sendToDirectory(state_->directory, *datagram, ownName);
}

std::size_t DistributedNotificationCenter::postToDirectory(const std::filesystem::path& directory,
                                                           const std::string& name,
                                                           const std::optional<std::string>& object) {
    const auto datagram = encode(name, object);
    if (!datagram) return 0;
    return sendToDirectory(directory, *datagram, {});
}

Subscription DistributedNotificationCenter::observe(const std::string& name, Handler handler) {
    if (!handler) return Subscription();
    State& state = *state_;
    const std::size_t id = state.nextObserver++;
    state.observers.emplace(id, State::Observer{name, std::make_shared<Handler>(std::move(handler))});
    state.listen(state_);
    std::weak_ptr<State> weakState = state_;
    return Subscription(std::shared_ptr<void>(nullptr, [weakState, id](void*) {
        if (auto state = weakState.lock()) state->observers.erase(id);
    }));
}

bool DistributedNotificationCenter::isListening() const { return state_->fd >= 0; }

}  // namespace ovra::platform
