#include "Platform/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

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

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    const auto directory = path.parent_path();
    std::string temporaryName = ".";
    temporaryName += path.filename().string();
    temporaryName += ".XXXXXX";
    std::string temporary = (directory / temporaryName).string();
    // mkstemp creates the file with mode 0600 and O_EXCL, so nobody can slip in beforehand.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return false;
    bool written = ::fchmod(descriptor, mode) == 0 && writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    written = (::close(descriptor) == 0) && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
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

}  // namespace ovra::platform
