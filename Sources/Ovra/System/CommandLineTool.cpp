/*
 * Installs, inspects and removes a symbolic link that points at the tool inside the application
 * bundle. Install and removal first refuse a folder at the link location, then try plain system
 * calls unless told to skip them, and fall back to administrator commands. Neither trusts the
 * outcome of those steps: both read the link again through `status` and throw when it is not in
 * the expected state. No state is cached, so changes made by other programs show up at the next
 * call.
 */
#include "Ovra/System/CommandLineTool.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "Foundation/UnicodeText.hpp"
#include "Foundation/Utf8Validation.hpp"
#include "Platform/PrivilegedCommand.hpp"

namespace ovra {
namespace {

using platform::PrivilegedCommandResult;

// `lstat` does not follow links, so a link whose target is missing still counts as something. Any
// failure of the call, not just a missing path, reads as nothing there.
bool somethingAt(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The last line the failed command wrote is the system's message; none when it wrote none or
// wrote something that is not text.
std::string systemMessage(const std::string& output) {
    // Trimming first keeps a trailing newline from yielding an empty last line: "first\nsecond\n"
    // becomes "first\nsecond" and gives "second".
    const std::string trimmed = trimmingWhitespaceAndNewlines(output);
    const std::size_t lineFeed = trimmed.find_last_of('\n');
    std::string line = lineFeed == std::string::npos ? trimmed : trimmed.substr(lineFeed + 1);
    return isValidUtf8(line) ? line : std::string();
}

}  // namespace

CommandLineTool::CommandLineTool(std::filesystem::path bundleLocation, std::filesystem::path linkLocation,
                                 DirectAttempt directAttempt)
    : bundleLocation_(std::move(bundleLocation)), linkLocation_(std::move(linkLocation)), directAttempt_(directAttempt) {}

std::filesystem::path CommandLineTool::toolLocation() const { return bundleLocation_ / "Contents/Helpers/ovra"; }

CommandLineToolStatus CommandLineTool::status() const {
    std::error_code error;
    // This fails both when nothing is there and when a plain file or folder is; the `somethingAt`
    // test below tells the two apart.
    const auto destination = std::filesystem::read_symlink(linkLocation_, error);
    if (!error) {
        // Compared as text: a relative link to the same file counts as elsewhere.
        if (destination.string() == toolLocation().string()) return CommandLineToolStatus::installed();
        return CommandLineToolStatus::linkedElsewhere(destination.string());
    }
    if (somethingAt(linkLocation_)) return CommandLineToolStatus::linkedElsewhere(linkLocation_.string());
    return CommandLineToolStatus::notInstalled();
}

// A link that points to a folder is not a folder here, since `lstat` looks at the link itself;
// such a link can be replaced or removed.
bool CommandLineTool::holdsFolder() const {
    struct stat status {};
    return ::lstat(linkLocation_.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

CommandLineToolStatus CommandLineTool::install() const {
    if (holdsFolder()) {
        throw CommandLineToolError("The command was not installed: " + linkLocation_.string() + " is a folder.");
    }
    // The administrator path runs when the direct attempt is skipped or returns false, so a failed
    // direct attempt is not an error by itself.
    if (directAttempt_ == DirectAttempt::skip || !installDirectly()) installAsAdministrator();
    auto result = status();
    if (result != CommandLineToolStatus::installed()) throw CommandLineToolError(notInstalledMessage);
    return result;
}

bool CommandLineTool::installDirectly() const {
    std::error_code error;
    std::filesystem::create_directories(linkLocation_.parent_path(), error);
    // An existing parent folder sets no error. A real failure, such as missing rights, returns
    // before the old link is touched.
    if (error) return false;
    // Only a link or a file is ever unlinked here; a folder was refused before.
    if (!holdsFolder()) ::unlink(linkLocation_.c_str());
    // `symlink` never overwrites, so if the unlink above failed and the old entry remains, this
    // fails too and the caller turns to the administrator path.
    return ::symlink(toolLocation().c_str(), linkLocation_.c_str()) == 0;
}

void CommandLineTool::installAsAdministrator() const {
    const auto folder = linkLocation_.parent_path();
    // Asked only when needed: every administrator command is one more password dialog.
    if (!somethingAt(folder)) runAsAdministrator({"/bin/mkdir", "-p", "--", folder.string()});
    // -n and -T: a link or a folder at the link location is never followed into.
    runAsAdministrator({"/bin/ln", "-sfnT", "--", toolLocation().string(), linkLocation_.string()});
}

CommandLineToolStatus CommandLineTool::remove() const {
    if (holdsFolder()) {
        throw CommandLineToolError("The command was not removed: " + linkLocation_.string() + " is a folder.");
    }
    // With `skip` the unlink is never evaluated and `rm` does the work; its `-f` makes an entry
    // that is already gone no error.
    const bool removed = directAttempt_ == DirectAttempt::tryFirst && ::unlink(linkLocation_.c_str()) == 0;
    if (!removed) runAsAdministrator({"/bin/rm", "-f", "--", linkLocation_.string()});
    auto result = status();
    if (result != CommandLineToolStatus::notInstalled()) throw CommandLineToolError(notInstalledMessage);
    return result;
}

// Returns normally only when the command ran and exited with 0; each other outcome throws, so a
// failed `mkdir` stops an install before `ln` is tried.
void CommandLineTool::runAsAdministrator(const std::vector<std::string>& arguments) {
    const auto result = platform::runAsAdministrator(arguments);
    switch (result.outcome) {
    case PrivilegedCommandResult::Outcome::dismissed:
        throw CommandLineToolError(dismissedMessage);
    case PrivilegedCommandResult::Outcome::couldNotStart:
        throw CommandLineToolError(notInstalledMessage);
    case PrivilegedCommandResult::Outcome::finished:
        if (result.exitStatus == 0) return;
        // Prefers the command's own last error line, and falls back to the general message when
        // that line is empty or not valid UTF-8.
        const std::string message = systemMessage(result.errorOutput);
        throw CommandLineToolError(message.empty() ? notInstalledMessage : message);
    }
}

}  // namespace ovra
