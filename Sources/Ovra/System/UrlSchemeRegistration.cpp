#include "Ovra/System/UrlSchemeRegistration.hpp"

#include "Ovra/System/DesktopEntry.hpp"
#include "Platform/Paths.hpp"

namespace ovra {

std::filesystem::path UrlSchemeRegistration::desktopEntryURL() {
    return platform::Paths::applicationSupportDirectory() / "applications" / desktopFileName;
}

std::optional<std::string> UrlSchemeRegistration::desktopEntry(const std::filesystem::path& executable) {
    if (!executable.is_absolute()) return std::nullopt;
    const auto program = DesktopEntry::quotedExecArgument(executable.string());
    if (!program) return std::nullopt;
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Ovra\n";
    // %u: the address, passed unquoted as field codes must be.
    text += "Exec=" + *program + " %u\n";
    text += "MimeType=" + std::string(mimeType) + ";\n";
    // Only the scheme's handler; it adds no launcher to the desktop's menus.
    text += "NoDisplay=true\n";
    text += "Terminal=false\n";
    return text;
}

std::optional<std::string> UrlSchemeRegistration::install(const std::filesystem::path& executable,
                                                          const std::filesystem::path& entryURL) {
    const auto text = desktopEntry(executable);
    if (!text) return "The program's path cannot be written into a desktop entry: " + executable.string();
    return DesktopEntry::writeAtomically(entryURL, *text);
}

}  // namespace ovra
