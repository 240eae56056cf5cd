/*
 * Moves a damaged file to a sibling name and records what became of it in one value. The record
 * starts out as failed, and the errno that the rename helper leaves behind decides between an
 * earlier copy and a real error. The log line is later worded from that record without looking at
 * the disk again.
 */
#include "Platform/UnreadableFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ovra::platform {
namespace {

// Appends to the whole name, so "a.json" becomes "a.json.unreadable" and keeps its own extension.
std::filesystem::path asidePath(const std::filesystem::path& file) {
    auto aside = file;
    aside += UnreadableFile::suffix;
    return aside;
}

// rename(2) that fails with EEXIST instead of replacing `to`.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Errors other than EINVAL are final, and errno passes through to the caller, which tells
    // EEXIST apart.
    if (errno != EINVAL) return false;
    // A file system without the flag: checked first, with the small race that leaves.
    struct stat existing {};
    // lstat does not follow links, so even a dangling link counts as a name already taken.
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

UnreadableFile UnreadableFile::setAside(std::filesystem::path file, std::string problem) {
    UnreadableFile result;
    result.file = std::move(file);
    result.problem = std::move(problem);
    if (renameWithoutReplacing(result.file, asidePath(result.file))) {
        result.outcome = Outcome::setAside;
    } else if (errno == EEXIST) {
        result.outcome = Outcome::earlierCopyKept;
    } else {
        result.error = std::strerror(errno);
    }
    return result;
}

std::filesystem::path UnreadableFile::asideFile() const { return asidePath(file); }

std::string UnreadableFile::logLine(std::string_view what) const {
    std::string line = "The ";
    line += what;
    line += " could not be read (" + problem + ")";
    const std::string asideName = asideFile().filename().string();
    switch (outcome) {
    case Outcome::setAside: return line + "; it was set aside as " + asideName;
    case Outcome::earlierCopyKept:
        return line + "; an earlier copy is kept as " + asideName + ", so this one is replaced at the next save";
    case Outcome::failed: return line + " nor set aside (" + error + ")";
    }
    return line;
}

}  // namespace ovra::platform
