#include "Ovra/System/UrlSchemeRegistration.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Platform/AtomicFile.hpp"
#include "Platform/Paths.hpp"
#include "Platform/XdgAutostartEntry.hpp"

namespace ovra {
namespace {

// Built piece by piece: g++ 12 at -O3 warns wrongly about chains of string concatenations.
std::string sentence(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const auto piece : pieces) text.append(piece);
    return text;
}

}  // namespace

std::filesystem::path UrlSchemeRegistration::desktopEntryURL() {
    return platform::Paths::applicationSupportDirectory() / "applications" / desktopFileName;
}

std::optional<std::string> UrlSchemeRegistration::desktopEntry(const std::filesystem::path& executable) {
    if (!platform::XdgAutostartEntry::canName(executable)) return std::nullopt;
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Ovra\n";
    // %u: the address, outside the quotes as field codes must be.
    text += "Exec=";
    text += platform::XdgAutostartEntry::execValue(executable.string());
    text += " %u\n";
    text += "MimeType=";
    text += mimeType;
    text += ";\n";
    // Only the scheme's handler; it adds no launcher to the desktop's menus.
    text += "NoDisplay=true\n";
    text += "Terminal=false\n";
    return text;
}

std::optional<std::string> UrlSchemeRegistration::install(const std::filesystem::path& executable,
                                                          const std::filesystem::path& entryURL) {
    const auto text = desktopEntry(executable);
    if (!text) return sentence({"The program's path cannot be written into a desktop entry: ", executable.string()});
    const auto directory = entryURL.parent_path();
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return sentence({"Cannot create ", directory.string(), ": ", error.message()});
    if (!platform::writeFileAtomically(entryURL, *text, 0644)) {
        return sentence({"Cannot write ", entryURL.string(), ": ", std::strerror(errno)});
    }
    return std::nullopt;
}

}  // namespace ovra
