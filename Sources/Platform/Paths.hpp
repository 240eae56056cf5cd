#pragma once

#include <filesystem>
#include <optional>

namespace ovra::platform {

// Where the user's files live: the XDG base directories in place of the user's Library.
// An XDG variable that is unset, empty or not an absolute path is ignored, as the XDG rules
// say. The folders are not created here.
namespace Paths {

// The user's home: $HOME, else the password database's entry.
std::filesystem::path homeDirectory();

// $XDG_CONFIG_HOME, default ~/.config: the user defaults, one file per domain.
std::filesystem::path configDirectory();

// $XDG_DATA_HOME, default ~/.local/share: in place of ~/Library/Application Support.
std::filesystem::path applicationSupportDirectory();

// $XDG_STATE_HOME, default ~/.local/state: in place of ~/Library/Logs.
std::filesystem::path logsDirectory();

// The per-user runtime folder for sockets and lock files: "ovra" in $XDG_RUNTIME_DIR, else
// /tmp/ovra-UID. Created with mode 0700 when missing and checked on every call; none when it
// is not a real directory owned by this user with mode 0700 (someone else's folder or a
// symbolic link in a shared place), or cannot be created.
std::optional<std::filesystem::path> runtimeDirectory();

// Makes sure `path` is a private directory of this user: creates it with mode 0700 when
// missing (its parent must exist), then checks that it is a directory and not a symbolic
// link, owned by this user, with mode exactly 0700. False when it is not; nothing is changed
// on a directory that already existed.
bool ensurePrivateDirectory(const std::filesystem::path& path);

// Creates `path` and every missing folder above it, each with mode 0700 whatever the umask,
// for the user's own files (settings, logs). Folders that already exist are left as they are
// and may be symbolic links to folders. False when `path` is not a directory afterwards.
bool createPrivateDirectories(const std::filesystem::path& path);

}  // namespace Paths

}  // namespace ovra::platform
