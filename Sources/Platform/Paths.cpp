/*
 * Works out the user's folders from the environment, with fallbacks, and creates folders that only
 * this user can enter. The lookups for home, settings, data and logs just compute a path and touch
 * no folder. runtimeDirectory also creates its folder and verifies it through
 * ensurePrivateDirectory, while createPrivateDirectories builds a whole chain and accepts folders
 * that are already there.
 */
#include "Platform/Paths.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace ovra::platform::Paths {

namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// A relative value counts as unset: XDG_CONFIG_HOME=conf still gives ~/.config.
std::filesystem::path xdgDirectory(const char* variable, const char* defaultBelowHome) {
    if (auto path = absoluteVariable(variable)) return *path;
    return homeDirectory() / defaultBelowHome;
}

}  // namespace

std::filesystem::path homeDirectory() {
    if (auto home = absoluteVariable("HOME")) return *home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
    // pw_dir points into the buffer; the returned path copies it before the buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "/";
}

std::filesystem::path configDirectory() { return xdgDirectory("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path applicationSupportDirectory() { return xdgDirectory("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path logsDirectory() { return xdgDirectory("XDG_STATE_HOME", ".local/state"); }

std::optional<std::filesystem::path> runtimeDirectory() {
    std::filesystem::path path;
    if (auto runtime = absoluteVariable("XDG_RUNTIME_DIR")) {
        path = *runtime / "ovra";
    } else {
        // For user 1000 this is /tmp/ovra-1000. Anyone can create that name in /tmp first, which
        // is why the check below decides whether the path is handed out.
        path = "/tmp/ovra-" + std::to_string(geteuid());
    }
    if (!ensurePrivateDirectory(path)) return std::nullopt;
    return path;
}

bool ensurePrivateDirectory(const std::filesystem::path& path) {
    if (path.empty()) return false;
    // Remembers whether this call made the folder, since only then may its mode be changed below.
    // An existing folder with mode 0755 is refused and left as it is.
    bool created = ::mkdir(path.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) return false;
    // Checked on the opened directory, so a symbolic link cannot stand in for it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    bool usable = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
    // A restrictive umask may have taken bits from a folder we just made; put them back.
    if (usable && created && (status.st_mode & 07777) != 0700) {
        usable = ::fchmod(fd, 0700) == 0 && ::fstat(fd, &status) == 0;
    }
    usable = usable && (status.st_mode & 07777) == 0700;
    ::close(fd);
    return usable;
}

// Goes down from the top, one mkdir per level, because mkdir needs the parent to exist. Folders
// made before a failure stay in place.
bool createPrivateDirectories(const std::filesystem::path& path) {
    if (path.empty()) return false;
    std::filesystem::path folder;
    for (const auto& part : path.lexically_normal()) {
        folder /= part;
        if (part.empty() || part == folder.root_path() || part == "." || part == "..") continue;
        if (::mkdir(folder.c_str(), 0700) == 0) {
            // The umask decides what mkdir grants, possibly nothing at all, so the folder
            // could not even be opened; these folders are private either way.
            if (::chmod(folder.c_str(), 0700) != 0) return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    // EEXIST is also what mkdir reports for a plain file, so the end result is checked here; stat
    // follows links, which lets a link to a folder pass.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace ovra::platform::Paths
