#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Ovra/ViewModels/Menu.hpp"

namespace ovra {

// The status item on the X11 desktop: an icon in the system tray whose menu is the status
// menu, built afresh from its model each time it opens. `trayRuns` says whether a tray
// manager runs now (Qt remembers a tray that went); while none does the log says so once,
// and a tray that appears later (or comes back after going) gets the icon again.
class StatusTrayIcon final : public QObject {
public:
    using MenuModel = std::function<const Menu&()>;
    using Log = std::function<void(const std::string& line)>;

    StatusTrayIcon(const std::string& description, MenuModel menuModel, std::function<bool()> trayRuns, Log log);
    ~StatusTrayIcon() override;

    // The menu as it was last built, for tests.
    QMenu& menu() { return menu_; }
    bool isShownInTray() const { return shownInTray_.value_or(false); }

private:
    void rebuildMenu();
    void followTray();

    MenuModel menuModel_;
    std::function<bool()> trayRuns_;
    Log log_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    QTimer trayWatch_;
    std::optional<bool> shownInTray_;
};

}  // namespace ovra
