// The other process in the platform tests. Every mode ends by itself within its time limit,
// so a failing test leaves nothing behind.
//
//   hold-lock DIR ID                     claims the lock, prints "held", "refused" (held
//                                        elsewhere) or "cannot check", waits while held
//   observe DIR NAME COUNT SECONDS       prints "ready", then one line per notification
//   post DIR NAME [OBJECT]               posts once
//   send-raw UID DIR NAME OBJECT PAD     sends a hand-made datagram to every socket in DIR,
//                                        as user UID ("-": as is) and PAD bytes longer

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/PollRunLoop.hpp"
#include "Platform/RunningApplicationLock.hpp"

using namespace ovra::platform;

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int holdLock(const std::string& directory, const std::string& identifier) {
    const auto claim = RunningApplicationLock::claim(identifier, directory);
    using Outcome = RunningApplicationLock::ClaimOutcome;
    say(claim.outcome == Outcome::claimed ? "held" : claim.outcome == Outcome::alreadyRunning ? "refused" : "cannot check");
    if (claim.lock) sleep(30);
    return 0;
}

int observe(const std::string& directory, const std::string& name, int count, double seconds) {
    PollRunLoop loop;
    DistributedNotificationCenter center(loop, directory);
    int received = 0;
    auto subscription = center.observe(name, [&](const std::optional<std::string>& object) {
        say(object ? "object:" + *object : "none");
        if (++received >= count) loop.stop();
    });
    if (!center.isListening()) {
        say("not listening");
        return 1;
    }
    say("ready");
    loop.postAfter(seconds, [&] { loop.stop(); });
    loop.run();
    return 0;
}

int sendRaw(const std::string& user, const std::string& directory, const std::string& name,
            const std::string& object, std::size_t padding) {
    std::string datagram = "O" + name + std::string(1, '\0') + object + std::string(padding, ' ');
    std::vector<int> sockets;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, entry.path().c_str(), sizeof address.sun_path - 1);
        // Connected while still allowed into the directory, so only the receiver's own check
        // of the sender's user stands between this datagram and its observers.
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) sockets.push_back(fd);
        else close(fd);
    }
    if (user != "-") {
        const uid_t uid = static_cast<uid_t>(std::stoul(user));
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) {
            say("cannot change user");
            return 1;
        }
    }
    int sent = 0;
    for (const int fd : sockets) {
        if (send(fd, datagram.data(), datagram.size(), 0) == static_cast<ssize_t>(datagram.size())) ++sent;
        close(fd);
    }
    say("sent " + std::to_string(sent));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == "hold-lock") return holdLock(arguments[1], arguments[2]);
    if (arguments.size() == 5 && arguments[0] == "observe") {
        return observe(arguments[1], arguments[2], std::stoi(arguments[3]), std::stod(arguments[4]));
    }
    if ((arguments.size() == 3 || arguments.size() == 4) && arguments[0] == "post") {
        DistributedNotificationCenter::postToDirectory(
            arguments[1], arguments[2], arguments.size() == 4 ? std::optional(arguments[3]) : std::nullopt);
        return 0;
    }
    if (arguments.size() == 6 && arguments[0] == "send-raw") {
        return sendRaw(arguments[1], arguments[2], arguments[3], arguments[4], std::stoul(arguments[5]));
    }
    std::fputs("unknown mode\n", stderr);
    return 64;
}
