#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace ovra::platform {

// Replaces the file at `path` by `bytes` with the given mode, through a temporary file beside
// it that is renamed over it: a reader sees the old or the new file, never half of one. The
// folder must exist. False when anything failed, with errno saying what; the old file is then
// untouched.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace ovra::platform
