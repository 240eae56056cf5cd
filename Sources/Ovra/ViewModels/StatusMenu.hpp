#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Ovra/Input/KeyCombination.hpp"
#include "Ovra/ViewModels/Menu.hpp"
#include "Ovra/ViewModels/StatusMenuHost.hpp"
#include "Platform/LifetimeToken.hpp"

namespace ovra {

// The status item's menu: whether window management runs, stopping or starting it, the
// window actions group by group with their current shortcuts, the settings, the guided
// start, the engine log, the update check and quitting. It is built afresh every time it is
// about to open, so it never shows a stale state or binding. Main thread only.
class StatusMenu {
public:
    // Opens a file with its default application.
    using FileOpener = std::function<void(const std::filesystem::path&)>;

    // The host must outlive the menu. `openFile` opens the engine log at `engineLogFile`; none
    // means with the desktop's default application.
    StatusMenu(StatusMenuHost& host, std::filesystem::path engineLogFile, FileOpener openFile = nullptr);
    StatusMenu(const StatusMenu&) = delete;
    StatusMenu& operator=(const StatusMenu&) = delete;

    const Menu& menu() const { return menu_; }

    // Rebuilds the menu from the current state; called each time before it opens.
    void menuNeedsUpdate();

    // One command item: the command's menu title unless `title` is given, and its first
    // shortcut as key equivalent, or in brackets after the title for a key a menu cannot use
    // as one.
    MenuItem commandItem(Command command, const std::map<Command, std::vector<KeyCombination>>& bindings,
                         std::optional<std::string> title, bool isEnabled);

    // The items' actions.
    void performCommand(const MenuItem& item);
    void toggleEngine();
    void showSettings();
    void showGuidedStart();
    void openEngineLog();
    void checkForUpdates();
    void quit();

private:
    // An action that calls `method` on this menu while it exists.
    std::function<void(const MenuItem&)> action(void (StatusMenu::*method)());

    StatusMenuHost& host_;
    std::filesystem::path engineLogFile_;
    FileOpener openFile_;
    Menu menu_;
    platform::LifetimeToken<StatusMenu> lifetime_{*this};
};

}  // namespace ovra
