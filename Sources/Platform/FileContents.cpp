/*
 * Reads a whole regular file into memory up to a byte limit, returning a default result when
 * nothing is at the path and a reason when reading fails.
 */
#include "Platform/FileContents.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ovra::platform {
namespace {

FileContents unreadable(std::string problem) { return {FileContents::Status::unreadable, {}, std::move(problem)}; }

}  // namespace

FileContents FileContents::read(const std::filesystem::path& path, std::size_t maximumBytes) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before the file type
    // check could refuse it.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // Saved at once, because the lstat below may overwrite errno.
        const int error = errno;
        // A link that points nowhere is something at the path, and worth a word.
        struct stat link {};
        if (error == ENOENT && ::lstat(path.c_str(), &link) != 0) return {};
        // A parent in the path is not a directory, so this counts as absent too.
        if (error == ENOTDIR) return {};
        return unreadable(std::strerror(error));
    }
    struct stat status {};
    // Checks the open descriptor, so a file swapped in at the path cannot slip past.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return unreadable("not a regular file");
    }
    FileContents contents{Status::read, {}, {}};
    char buffer[65536];
    // Reading on past the limit tells a file at the limit from a larger one.
    while (contents.bytes.size() <= maximumBytes) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            ::close(descriptor);
            return unreadable(std::strerror(error));
        }
        if (count == 0) break;
        contents.bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    // With a limit of 65536, a file of exactly that size gets a second read, which returns 0, and
    // passes.
    if (contents.bytes.size() > maximumBytes) {
        return unreadable("larger than " + std::to_string(maximumBytes) + " bytes");
    }
    return contents;
}

}  // namespace ovra::platform
