/*
 * Prepares text for a desktop entry and puts the finished entry on disk. Quoting goes byte by byte
 * through one pass that applies both escaping layers at once, so its result must not be escaped
 * again. Writing reports failure as a sentence for the caller instead of throwing its own error.
 */
#include "Ovra/System/DesktopEntry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "Foundation/Utf8Validation.hpp"

namespace ovra::DesktopEntry {
namespace {

// Takes an unsigned byte because the bytes of multi-byte UTF-8 characters are 0x80 and above; as a
// signed char they would be negative and count as below 0x20.
bool isControlCharacter(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

bool writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        // A signal may interrupt a write before any byte is taken; that is no failure, so the same
        // text is tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // A write may take fewer bytes than asked, so the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Built piece by piece: g++ 12 at -O3 warns wrongly about chains of string concatenations.
std::string sentence(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const auto piece : pieces) text.append(piece);
    return text;
}

}  // namespace

std::optional<std::string> quotedExecArgument(std::string_view argument) {
    if (!isValidUtf8(argument)) return std::nullopt;
    std::string quoted = "\"";
    for (const char character : argument) {
        const auto byte = static_cast<unsigned char>(character);
        if (isControlCharacter(byte)) return std::nullopt;
        switch (character) {
        case '"':
        case '`':
        case '$':
            // A backslash for the quoting, doubled for the string value.
            quoted += "\\\\";
            quoted += character;
            break;
        case '\\':
            // Four backslashes for one: the quoting makes two of it and the string value doubles
            // both. A dollar sign gets two in front, so a$b ends up as "a\\$b".
            quoted += "\\\\\\\\";
            break;
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += character;
        }
    }
    quoted += '"';
    return quoted;
}

std::optional<std::string> writeAtomically(const std::filesystem::path& file, std::string_view contents) {
    const auto directory = file.parent_path();
    std::error_code error;
    // A bare file name has an empty parent: nothing is created, and the temporary file lands in
    // the working directory.
    if (!directory.empty()) std::filesystem::create_directories(directory, error);
    if (error) return sentence({"Cannot create ", directory.string(), ": ", error.message()});

    // mkstemp replaces the six X in place, so the string must be writable and afterwards holds the
    // real name.
    std::string temporary = (directory / sentence({".", file.filename().string(), ".XXXXXX"})).string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return sentence({"Cannot create a file in ", directory.string(), ": ", std::strerror(errno)});
    // mkstemp opens the file for its owner only, hence the mode change. The data is flushed before
    // the rename, and the chain stops at the first step that fails.
    bool written = ::fchmod(descriptor, 0644) == 0 && writeAll(descriptor, contents) && ::fsync(descriptor) == 0;
    // Saved at once, since close may overwrite errno.
    const int writeError = errno;
    ::close(descriptor);
    if (written && std::rename(temporary.c_str(), file.c_str()) == 0) return std::nullopt;
    const int renameError = written ? errno : writeError;
    ::unlink(temporary.c_str());
    return sentence({"Cannot write ", file.string(), ": ", std::strerror(renameError)});
}

}  // namespace ovra::DesktopEntry
