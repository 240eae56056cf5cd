#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// Makes the desktop send ovra:// addresses to this application: a desktop entry that declares
// the handler of x-scheme-handler/ovra and starts the program with the address as its one
// argument (the started copy forwards it to the running one).
struct UrlSchemeRegistration {
    static constexpr std::string_view mimeType = "x-scheme-handler/ovra";
    // Named after the bundle identifier, as desktop entries of applications are.
    static constexpr std::string_view desktopFileName = "com.tolvanix.Ovra.desktop";

    // applications/com.tolvanix.Ovra.desktop in $XDG_DATA_HOME (default ~/.local/share).
    static std::filesystem::path desktopEntryURL();

    // The entry's text for the program at `executable`; none when the path is not absolute or
    // holds what an entry cannot (invalid UTF-8, a control character).
    static std::optional<std::string> desktopEntry(const std::filesystem::path& executable);

    // Writes the entry (atomically) to `entryURL`. None on success, else what failed.
    static std::optional<std::string> install(const std::filesystem::path& executable,
                                              const std::filesystem::path& entryURL = desktopEntryURL());
};

}  // namespace ovra
