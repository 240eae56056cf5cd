#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ovra {

// Where the link to the command-line tool stands, as `CommandLineTool` reads it.
struct CommandLineToolStatus {
    enum class Kind {
        // Something else is at the link location: `location` is where a link there points,
        // or the link location itself when it is no link.
        linkedElsewhere,
        notInstalled,
        // A link there points exactly to this bundle's tool.
        installed,
    };
    Kind kind = Kind::notInstalled;
    std::string location;

    static CommandLineToolStatus linkedElsewhere(std::string location) { return {Kind::linkedElsewhere, std::move(location)}; }
    static CommandLineToolStatus notInstalled() { return {Kind::notInstalled, {}}; }
    static CommandLineToolStatus installed() { return {Kind::installed, {}}; }

    friend bool operator==(const CommandLineToolStatus&, const CommandLineToolStatus&) = default;
};

// The failure of an install or a removal, with the sentence shown to the user.
class CommandLineToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the tool inside the application bundle available on the command search path through
// a symbolic link, tells whether that link is in place and removes it again. When the user's
// own rights do not suffice, the same file operations run with administrator rights, for
// which the system asks the password. Main thread; the administrator path blocks.
class CommandLineTool {
public:
    static constexpr const char* defaultLinkLocation = "/usr/local/bin/ovra";
    static constexpr const char* notInstalledMessage = "The command was not installed.";
    static constexpr const char* dismissedMessage = "The request for administrator rights was dismissed.";

    // Whether to try without administrator rights first. As root that always succeeds, so
    // the administrator path can only be reached by skipping the first attempt.
    enum class DirectAttempt { tryFirst, skip };

    explicit CommandLineTool(std::filesystem::path bundleLocation,
                             std::filesystem::path linkLocation = defaultLinkLocation,
                             DirectAttempt directAttempt = DirectAttempt::tryFirst);

    const std::filesystem::path& linkLocation() const { return linkLocation_; }
    // Contents/Helpers/ovra inside the bundle.
    std::filesystem::path toolLocation() const;

    // Read afresh on every call; never fails.
    CommandLineToolStatus status() const;
    // Creates or replaces the link (never inside a folder that stands at its place, and
    // never replacing a folder) and answers the status read afterwards. Throws
    // CommandLineToolError when the link is not in place afterwards.
    CommandLineToolStatus install() const;
    // Removes a link or file at the link location (a folder is refused, never emptied) and
    // answers the status read afterwards. Throws CommandLineToolError when that failed.
    CommandLineToolStatus remove() const;

private:
    bool installDirectly() const;
    void installAsAdministrator() const;
    // Throws the error of a failed administrator command.
    static void runAsAdministrator(const std::vector<std::string>& arguments);
    bool holdsFolder() const;

    std::filesystem::path bundleLocation_;
    std::filesystem::path linkLocation_;
    DirectAttempt directAttempt_;
};

}  // namespace ovra
