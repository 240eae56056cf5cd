#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "CommandInterface/Command.hpp"
#include "CommandInterface/CommandURL.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/Published.hpp"

namespace ovra {

// How a command reaches the running application from another process: the command-line tool
// posts the distributed notification `notificationName` whose object is the command's
// identifier, and any program may open ovra://<identifier>. Any sender of this user may do so by
// design; a command carries no argument, and whatever does not name a command is ignored
// without a word. The center keeps other users out.
namespace CommandChannel {

inline constexpr std::string_view bundleIdentifier = "com.tolvanix.Ovra";
inline constexpr std::string_view urlScheme = "ovra";
inline constexpr std::string_view notificationName = "com.tolvanix.Ovra.command";

// Far longer than any identifier; a longer object is refused unread.
inline constexpr std::size_t maximumObjectLength = 256;

// Posts the command to every observing process of this user, as the short-lived command-line
// tool does, and returns how many observing centers took it (0: nobody will run it). Waits
// only while a receiver is too busy to take it, and not for long.
std::size_t send(const Command& command);
std::size_t send(const Command& command, platform::DistributedNotificationCenter& center);

// The command named by a notification's object; none when there is no object or it names
// no command.
std::optional<Command> commandFromNotification(const std::optional<std::string>& object);

// The command named by a URL of the scheme "ovra" (letter case counts): its host, or without a
// host its path with every leading and trailing "/" removed. None for anything else.
std::optional<Command> commandFromURL(const CommandURL& url);
std::optional<Command> commandFromURL(std::string_view url);

// Calls `handler` on the center's run loop with every command that arrives, until the
// subscription ends. Notifications that name no command never reach it.
platform::Subscription observe(platform::DistributedNotificationCenter& center,
                               std::function<void(const Command&)> handler);

}  // namespace CommandChannel

}  // namespace ovra
