#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace ovra::platform {

// Replaces the file at `path` by `bytes` with the given mode, through a temporary file beside
// it that is renamed over it: a reader sees the old or the new file, never half of one. The
// folder must exist. False when anything failed, with errno saying what; the old file is then
// untouched. The temporary file is ".<name>.XXXXXX" (six letters or digits) and stays locked
// until the rename.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Removes the temporary files that writes of `path` killed before their rename left behind:
// regular files of this user with exactly that pattern, and none a write still holds locked.
// Links and everything else stay.
void removeStaleTemporaryFiles(const std::filesystem::path& path);

}  // namespace ovra::platform
