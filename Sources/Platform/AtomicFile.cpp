#include "Platform/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace ovra::platform {
namespace {

bool writeAll(int descriptor, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

// "." + name + "." followed by six letters or digits, which mkstemp fills in.
std::string temporaryPrefix(const std::filesystem::path& path) {
    // Appended piece by piece: "." + string trips a false -Wrestrict of g++ 12 at -O3.
    std::string prefix = ".";
    prefix += path.filename().string();
    prefix += '.';
    return prefix;
}
constexpr std::size_t temporarySuffixLength = 6;

bool isTemporaryFileName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + temporarySuffixLength || !name.starts_with(prefix)) return false;
    for (std::size_t index = prefix.size(); index < name.size(); ++index) {
        const char character = name[index];
        const bool plain = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                           (character >= '0' && character <= '9');
        if (!plain) return false;
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    const auto directory = path.parent_path();
    std::string temporary = (directory / (temporaryPrefix(path) + "XXXXXX")).string();
    // mkstemp creates the file with mode 0600 and O_EXCL, so nobody can slip in beforehand.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return false;
    // Locked until the rename, so that a clean-up elsewhere never takes it for one a killed
    // write left behind.
    bool written = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fchmod(descriptor, mode) == 0 &&
                   writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    written = written && std::rename(temporary.c_str(), path.c_str()) == 0;
    const int failure = errno;
    if (!written) ::unlink(temporary.c_str());
    ::close(descriptor);  // after fsync nothing is left for close to lose
    if (!written) {
        errno = failure;
        return false;
    }
    // Make the rename itself durable.
    const int directoryDescriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryDescriptor >= 0) {
        ::fsync(directoryDescriptor);
        ::close(directoryDescriptor);
    }
    return true;
}

void removeStaleTemporaryFiles(const std::filesystem::path& path) {
    const auto directory = path.parent_path();
    const std::string prefix = temporaryPrefix(path);
    const int directoryDescriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryDescriptor < 0) return;
    std::error_code error;
    for (std::filesystem::directory_iterator entries(directory, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (!isTemporaryFileName(name, prefix)) continue;
        const int descriptor =
            ::openat(directoryDescriptor, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) continue;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(directoryDescriptor, name.c_str(), 0);
        }
        ::close(descriptor);
    }
    ::close(directoryDescriptor);
}

}  // namespace ovra::platform
