#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// What the application's freedesktop desktop entries (the URL-scheme handler, the autostart
// entry) need of the desktop-entry format.
namespace DesktopEntry {

// One argument of an Exec key, quoted whole so that no character in it (a blank, a quote, a
// dollar sign …) is taken as syntax, then escaped as a string value: inside the quotes `"`,
// `` ` ``, `$` and `\` get a backslash, every backslash is doubled again for the string value,
// and `%` becomes `%%` so it is no field code. None for text that an entry cannot hold:
// invalid UTF-8 or a control character.
std::optional<std::string> quotedExecArgument(std::string_view argument);

// Writes `contents` to `file` through a temporary file beside it that is renamed over it, so
// that a reader (the desktop's menu, xdg-open) sees the old entry or the new one, never half
// of one. Creates the missing folders. Mode 0644: an entry holds nothing private. None on
// success, else what failed.
std::optional<std::string> writeAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace DesktopEntry

}  // namespace ovra
