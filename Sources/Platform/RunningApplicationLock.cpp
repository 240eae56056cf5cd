#include "Platform/RunningApplicationLock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "Platform/Paths.hpp"

namespace ovra::platform {

namespace {

// Record locks belong to the process, and closing any descriptor of the file drops them. So
// this process must never open a lock file it holds; it remembers which ones it holds.
std::mutex heldMutex;
std::set<std::pair<dev_t, ino_t>>& heldLocks() {
    static std::set<std::pair<dev_t, ino_t>> held;
    return held;
}

std::filesystem::path lockPath(const std::filesystem::path& directory, const std::string& identifier) {
    return directory / (identifier + ".lock");
}

bool heldHere(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    return heldLocks().count({status.st_dev, status.st_ino}) > 0;
}

flock wholeFileWriteLock() {
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

}  // namespace

bool RunningApplicationLock::isValidBundleIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 255) return false;
    if (identifier.front() == '.' || identifier.back() == '.') return false;
    if (identifier.find("..") != std::string_view::npos) return false;
    for (const char character : identifier) {
        const bool allowed = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                             (character >= '0' && character <= '9') || character == '-' || character == '.';
        if (!allowed) return false;
    }
    return true;
}

RunningApplicationLock::RunningApplicationLock(std::string bundleIdentifier, int fd, dev_t device, ino_t inode)
    : bundleIdentifier_(std::move(bundleIdentifier)), fd_(fd), device_(device), inode_(inode) {}

RunningApplicationLock::~RunningApplicationLock() {
    std::lock_guard guard(heldMutex);
    heldLocks().erase({device_, inode_});
    // Closing drops the lock. The file stays: removing it would let a newcomer lock a fresh
    // file while a third process still holds the old one.
    ::close(fd_);
}

RunningApplicationLock::Claim RunningApplicationLock::claim(const std::string& bundleIdentifier) {
    const auto directory = Paths::runtimeDirectory();
    if (!directory) return {ClaimOutcome::cannotCheck, nullptr};
    return claim(bundleIdentifier, *directory);
}

RunningApplicationLock::Claim RunningApplicationLock::claim(const std::string& bundleIdentifier,
                                                            const std::filesystem::path& directory) {
    if (!isValidBundleIdentifier(bundleIdentifier)) return {ClaimOutcome::cannotCheck, nullptr};
    if (!Paths::ensurePrivateDirectory(directory)) return {ClaimOutcome::cannotCheck, nullptr};
    const auto path = lockPath(directory, bundleIdentifier);
    std::lock_guard guard(heldMutex);
    if (heldHere(path)) return {ClaimOutcome::alreadyRunning, nullptr};
    // Non-blocking, so that something planted at the path (a FIFO) cannot stall the launch.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return {ClaimOutcome::cannotCheck, nullptr};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        // This process held no lock on the file, so closing it drops nobody's.
        ::close(fd);
        return {ClaimOutcome::cannotCheck, nullptr};
    }
    flock lock = wholeFileWriteLock();
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        const bool heldElsewhere = errno == EAGAIN || errno == EACCES;
        ::close(fd);
        return {heldElsewhere ? ClaimOutcome::alreadyRunning : ClaimOutcome::cannotCheck, nullptr};
    }
    heldLocks().insert({status.st_dev, status.st_ino});
    return {ClaimOutcome::claimed, std::unique_ptr<RunningApplicationLock>(new RunningApplicationLock(
                                       bundleIdentifier, fd, status.st_dev, status.st_ino))};
}

std::optional<pid_t> RunningApplicationLock::holder(const std::string& bundleIdentifier) {
    const auto directory = Paths::runtimeDirectory();
    if (!directory) return std::nullopt;
    return holder(bundleIdentifier, *directory);
}

std::optional<pid_t> RunningApplicationLock::holder(const std::string& bundleIdentifier,
                                                    const std::filesystem::path& directory) {
    if (!isValidBundleIdentifier(bundleIdentifier)) return std::nullopt;
    const auto path = lockPath(directory, bundleIdentifier);
    std::lock_guard guard(heldMutex);
    if (heldHere(path)) return ::getpid();
    // Opening a FIFO for reading would wait for a writer; without blocking it returns at once,
    // and only a regular file is asked about.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    flock lock = wholeFileWriteLock();
    const bool asked = ::fcntl(fd, F_GETLK, &lock) == 0;
    ::close(fd);
    if (!asked || lock.l_type == F_UNLCK || lock.l_pid <= 0) return std::nullopt;
    return lock.l_pid;
}

}  // namespace ovra::platform
