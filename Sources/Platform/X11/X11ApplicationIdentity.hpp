#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/X11/X11Client.hpp"

namespace ovra::x11 {

// Which application a client window belongs to. X has no notion of applications: the
// windows of one process (_NET_WM_PID) form one; windows without a trustworthy pid are
// grouped by their client leader, else by WM_CLASS. Such a group gets an identifier above
// the largest pid Linux can give (2^22), so it can never name a real process: 2^30 plus the
// leader's window id (X resource ids are below 2^29), or 2^30 + 2^29 plus 29 bits of a
// hash of the class. Both stay the same as long as the leader (or the class) lives.
class X11ApplicationIdentity {
public:
    static constexpr std::int32_t leaderGroupBase = 0x40000000;
    static constexpr std::int32_t classGroupBase = 0x60000000;

    // The pid a client names, when it can be believed: a live process of this very user,
    // announced from this machine (a remote client's pid means nothing here).
    static std::optional<std::int32_t> verifiedProcess(std::optional<std::uint32_t> pid,
                                                       const std::optional<std::string>& clientMachine);
    // The application identifier of a client whose pid, leader and class are read.
    static std::int32_t processIdentifier(const X11Client& client);
    static bool isGroup(std::int32_t processIdentifier) { return processIdentifier >= leaderGroupBase; }
};

}  // namespace ovra::x11
