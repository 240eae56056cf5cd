#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ovra::platform {

// Which application runs, by bundle identifier: the running application holds a POSIX
// record lock on "<identifier>.lock" in the runtime directory for as long as it lives. The
// kernel takes the lock atomically (two launches cannot both win) and drops it when the
// holder dies, however it dies; anyone may ask for the holder's process id without taking it.
class RunningApplicationLock {
public:
    // Reverse-DNS names only: ASCII letters, digits, "-" and ".", 1 to 255 characters, no
    // leading or trailing "." and no "..", so an identifier never names another path.
    static bool isValidBundleIdentifier(std::string_view identifier);

    enum class ClaimOutcome {
        claimed,
        // Another process, or this one, holds the lock.
        alreadyRunning,
        // Nobody can tell: the identifier is not valid, the directory is unusable, or the
        // lock file is not a regular file of this user.
        cannotCheck,
    };

    struct Claim {
        ClaimOutcome outcome = ClaimOutcome::cannotCheck;
        // Set exactly when the outcome is `claimed`; the lock lasts as long as it does.
        std::unique_ptr<RunningApplicationLock> lock;
    };

    // Takes the lock.
    static Claim claim(const std::string& bundleIdentifier);
    static Claim claim(const std::string& bundleIdentifier, const std::filesystem::path& directory);

    // The process id of the holder; none when nobody holds the lock or the lock file is not a
    // regular file (which is never waited on).
    static std::optional<pid_t> holder(const std::string& bundleIdentifier);
    static std::optional<pid_t> holder(const std::string& bundleIdentifier, const std::filesystem::path& directory);

    ~RunningApplicationLock();
    RunningApplicationLock(const RunningApplicationLock&) = delete;
    RunningApplicationLock& operator=(const RunningApplicationLock&) = delete;

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }

private:
    RunningApplicationLock(std::string bundleIdentifier, int fd, dev_t device, ino_t inode);

    std::string bundleIdentifier_;
    int fd_;
    dev_t device_;
    ino_t inode_;
};

}  // namespace ovra::platform
