#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/LoginAgentService.hpp"

namespace ovra::platform {

// The login agent as the desktop starts it: a desktop entry in the user's autostart folder
// that runs the application. Registered means the entry is there.
class XdgAutostartEntry final : public LoginAgentService {
public:
    static constexpr const char* defaultFileName = "com.tolvanix.Ovra.agent.desktop";

    // $XDG_CONFIG_HOME/autostart, default ~/.config/autostart.
    static std::filesystem::path defaultDirectory();

    XdgAutostartEntry(std::filesystem::path executable, std::filesystem::path directory = defaultDirectory(),
                      std::string fileName = defaultFileName);

    // Writes the entry atomically, creating the folder when missing. Refuses an executable
    // whose path is relative, is not UTF-8 or holds a control character: the entry could not
    // say it faithfully.
    std::optional<std::string> registerAgent() override;
    // Removes the entry; nothing there is success.
    std::optional<std::string> unregisterAgent() override;
    bool isEnabled() const override;

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The entry's text.
    std::string contents() const;
    // The Exec value that runs exactly `executable`: quoted and escaped by the desktop-entry
    // rules (quoting first, then the string escapes; "%" doubled).
    static std::string execValue(const std::string& executable);
    // Whether a desktop entry can name the executable faithfully: an absolute path, valid
    // UTF-8, without control characters.
    static bool canName(const std::filesystem::path& executable);

private:
    std::filesystem::path executable_;
    std::filesystem::path fileURL_;
};

}  // namespace ovra::platform
