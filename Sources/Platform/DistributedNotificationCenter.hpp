#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Published.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra::platform {

// Notifications between processes of the same user, by name, each with an optional text
// object. The directory (mode 0700, ours) holds one Unix datagram socket per observing
// center. Posting sends one datagram to every socket there and tells how many observing
// centers took it; a notification nobody observes is lost. A receiver that is busy loses
// nothing: the sender waits for room in its socket, up to `longestWaitForRoom` each, and after
// that counts it as not having taken the notification. A receiver takes only datagrams sent
// by its own user and no larger than `maximumMessageSize`.
class DistributedNotificationCenter {
public:
    using Handler = std::function<void(const std::optional<std::string>& object)>;

    // The largest datagram taken: the name, the object and two bytes of framing.
    static constexpr std::size_t maximumMessageSize = 8192;

    // How long a post waits for room in one observer's full socket.
    static constexpr std::chrono::milliseconds longestWaitForRoom{1000};

    // The user's notification directory in the runtime directory, created when missing;
    // empty when the runtime directory is unusable (then posting reaches nobody and
    // observing hears only this process).
    static std::filesystem::path defaultDirectory();

    explicit DistributedNotificationCenter(RunLoop& runLoop, std::filesystem::path directory = defaultDirectory());
    ~DistributedNotificationCenter();
    DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
    DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

    // Delivers to this center's observers on a later turn of its run loop and to every other
    // observing center in the directory. Returns how many observing centers took it: this one
    // when it listens, and every other whose socket took it (sockets left by processes that
    // are gone do not count). 0 for a name or object no receiver would take. Waits only while
    // an observer's socket is full, as above. May be called from any thread.
    std::size_t post(const std::string& name, const std::optional<std::string>& object);

    // Posting without a center or run loop, as a short-lived sender does. Reaches every
    // observing center in the directory, those of this process included, and returns how
    // many took it, as `post` does.
    static std::size_t postToDirectory(const std::filesystem::path& directory, const std::string& name,
                                       const std::optional<std::string>& object);

    // Calls `handler` on the run loop for every notification named `name`, until the
    // subscription is cancelled or destroyed. The first observer opens this center's socket.
    // Belongs to the run loop's thread.
    Subscription observe(const std::string& name, Handler handler);

    // Whether this center's socket is open, so other processes can reach it.
    bool isListening() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace ovra::platform
