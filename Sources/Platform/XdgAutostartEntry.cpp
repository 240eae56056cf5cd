/*
 * Manages one desktop entry file, whose presence is the whole state of the login item.
 * `registerAgent` checks that the path can be written down, creates the folder and writes
 * `contents`, where `execValue` supplies the escaped command. `unregisterAgent` unlinks the file
 * and `isEnabled` looks for it. The two that change something return none on success, else a
 * message for the user.
 */
#include "Platform/XdgAutostartEntry.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Foundation/Utf8Validation.hpp"
#include "Platform/AtomicFile.hpp"
#include "Platform/Paths.hpp"

namespace ovra::platform {
namespace {

std::string describe(int error) { return std::strerror(error); }

}  // namespace

std::filesystem::path XdgAutostartEntry::defaultDirectory() { return Paths::configDirectory() / "autostart"; }

XdgAutostartEntry::XdgAutostartEntry(std::filesystem::path executable, std::filesystem::path directory,
                                     std::string fileName)
    : executable_(std::move(executable)), fileURL_(std::move(directory) / std::move(fileName)) {}

// Two passes, because a reader undoes the string escapes first and the quoting second. `/a$b`
// becomes `"/a\$b"` and then `"/a\\$b"`; a backslash in the path ends up as four. The percent sign
// is doubled since a single one starts a field code.
std::string XdgAutostartEntry::execValue(const std::string& executable) {
    std::string quoted = "\"";
    for (char character : executable) {
        if (character == '"' || character == '`' || character == '$' || character == '\\') quoted += '\\';
        quoted += character;
    }
    quoted += '"';
    std::string value;
    for (char character : quoted) {
        if (character == '\\') value += '\\';
        if (character == '%') value += '%';
        value += character;
    }
    return value;
}

bool XdgAutostartEntry::canName(const std::filesystem::path& executable) {
    if (!executable.is_absolute()) return false;
    const std::string path = executable.string();
    // Unsigned, because where char is signed the bytes of a non-ASCII letter would be negative,
    // fall below 0x20 and be refused as control characters.
    for (const unsigned char character : path) {
        if (character < 0x20 || character == 0x7F) return false;
    }
    return isValidUtf8(path);
}

std::string XdgAutostartEntry::contents() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Ovra\n"
           "Exec=" +
           execValue(executable_.string()) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> XdgAutostartEntry::registerAgent() {
    const std::string path = executable_.string();
    // `canName` refuses a relative path as well; testing it first gives that case a message of its
    // own.
    if (!executable_.is_absolute()) return "The application's location " + path + " is not an absolute path.";
    if (!canName(executable_)) {
        return std::string("The application's location holds characters a login item cannot name.");
    }
    const auto directory = fileURL_.parent_path();
    std::error_code error;
    // An existing folder is no error here, and the error code overload reports failure without
    // throwing.
    std::filesystem::create_directories(directory, error);
    if (error) return "The folder " + directory.string() + " could not be created: " + describe(error.value()) + ".";
    if (!writeFileAtomically(fileURL_, contents(), 0644)) {
        return "The login item could not be written to " + directory.string() + ": " + describe(errno) + ".";
    }
    return std::nullopt;
}

std::optional<std::string> XdgAutostartEntry::unregisterAgent() {
    struct stat status {};
    // Looks at the link and not its target, so a dangling symbolic link is found and removed too.
    if (::lstat(fileURL_.c_str(), &status) != 0) {
        // ENOTDIR means that a parent in the path is not a folder, so no entry can exist there
        // either.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        return "The login item could not be removed: " + describe(errno) + ".";
    }
    if (S_ISDIR(status.st_mode)) return "The login item could not be removed: " + fileURL_.string() + " is a folder.";
    // An entry that vanished since the check is as good as removed.
    if (::unlink(fileURL_.c_str()) != 0 && errno != ENOENT) {
        return "The login item could not be removed: " + describe(errno) + ".";
    }
    return std::nullopt;
}

bool XdgAutostartEntry::isEnabled() const {
    struct stat status {};
    // A symbolic link or a folder of that name does not count as registered; the text inside is
    // not read.
    return ::lstat(fileURL_.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace ovra::platform
