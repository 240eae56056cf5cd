/*
 * Decides which application identifier a client window gets. verifiedProcess filters the pid a
 * client claims; processIdentifier then takes the first that exists of verified pid, client
 * leader, class name and the window itself.
 */
#include "Platform/X11/X11ApplicationIdentity.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace ovra::x11 {

namespace {

constexpr std::uint32_t largestLinuxPid = 1u << 22;
// Keeps 29 bits, so a masked value can't spill into the base it is joined to: 0x60000000 with all
// of them set is 0x7FFFFFFF, still a positive int32.
constexpr std::uint32_t lowBits = 0x1FFFFFFF;

bool isThisMachine(const std::string& name) {
    // The array is zeroed and its last byte withheld from gethostname, so the name is terminated
    // even if it was cut short.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    return name == host;
}

std::uint32_t hashOf(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : text) hash = (hash ^ byte) * 16777619u;
    return hash;
}

}  // namespace

std::optional<std::int32_t> X11ApplicationIdentity::verifiedProcess(std::optional<std::uint32_t> pid,
                                                                    const std::optional<std::string>& clientMachine) {
    if (!pid || *pid == 0 || *pid > largestLinuxPid) return std::nullopt;
    // A client that names no machine is taken as local.
    if (clientMachine && !isThisMachine(*clientMachine)) return std::nullopt;
    // The process must be alive and ours: a client may claim any pid.
    struct stat status {};
    const std::string path = "/proc/" + std::to_string(*pid);
    if (::stat(path.c_str(), &status) != 0 || status.st_uid != ::getuid()) return std::nullopt;
    return static_cast<std::int32_t>(*pid);
}

std::int32_t X11ApplicationIdentity::processIdentifier(const X11Client& client) {
    if (client.verifiedProcessIdentifier) return *client.verifiedProcessIdentifier;
    if (client.clientLeader != XCB_WINDOW_NONE) {
        // Leader 0x1400001 gives 0x41400001.
        return leaderGroupBase | static_cast<std::int32_t>(client.clientLeader & lowBits);
    }
    if (!client.className.empty()) {
        return classGroupBase | static_cast<std::int32_t>(hashOf(client.className) & lowBits);
    }
    // Nothing ties it to others: the window is an application of its own.
    return leaderGroupBase | static_cast<std::int32_t>(client.window & lowBits);
}

}  // namespace ovra::x11
