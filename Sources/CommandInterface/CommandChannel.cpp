/*
 * Carries commands between processes as their identifiers, in a notification's object or in a URL.
 * Both `send` forms post the same name and object that `observe` listens for, and the receiving
 * side turns text back into a command through `Command::fromIdentifier`.
 */
#include "CommandInterface/CommandChannel.hpp"

namespace ovra::CommandChannel {

// Posts straight to the default directory, so the caller needs no center of its own.
std::size_t send(const Command& command) {
    const auto directory = platform::DistributedNotificationCenter::defaultDirectory();
    return platform::DistributedNotificationCenter::postToDirectory(directory, std::string(notificationName),
                                                                    command.identifier());
}

std::size_t send(const Command& command, platform::DistributedNotificationCenter& center) {
    return center.post(std::string(notificationName), command.identifier());
}

std::optional<Command> commandFromNotification(const std::optional<std::string>& object) {
    // The length is tested before the lookup, which copies the text.
    if (!object || object->size() > maximumObjectLength) return std::nullopt;
    return Command::fromIdentifier(*object);
}

std::optional<Command> commandFromURL(const CommandURL& url) {
    if (!url.scheme || *url.scheme != urlScheme) return std::nullopt;
    // A host decides alone: if it names no command, the path is not tried.
    if (url.host) return Command::fromIdentifier(*url.host);
    std::string_view path = url.path;
    const auto first = path.find_first_not_of('/');
    if (first == std::string_view::npos) return std::nullopt;
    // "/focus-left/" has its first other character at 1 and its last at 10, so 10 characters
    // remain. Slashes inside the path stay and make the lookup fail.
    path = path.substr(first, path.find_last_not_of('/') - first + 1);
    return Command::fromIdentifier(path);
}

std::optional<Command> commandFromURL(std::string_view url) {
    const auto parsed = CommandURL::parse(url);
    if (!parsed) return std::nullopt;
    return commandFromURL(*parsed);
}

platform::Subscription observe(platform::DistributedNotificationCenter& center,
                               std::function<void(const Command&)> handler) {
    return center.observe(std::string(notificationName),
                          [handler = std::move(handler)](const std::optional<std::string>& object) {
                              // The handler was moved into this callback, which owns it.
                              if (const auto command = commandFromNotification(object)) handler(*command);
                          });
}

}  // namespace ovra::CommandChannel
