#include "Ovra/Shell/StatusTrayIcon.hpp"

#include <QPainter>
#include <QPixmap>

#include "Ovra/Interface/StatusMenuView.hpp"

namespace ovra {

namespace {

// Three columns side by side, the middle one wider: the strip Ovra arranges.
QIcon stripIcon() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(230, 230, 235), 1.5));
    painter.setBrush(QColor(90, 140, 220));
    painter.drawRoundedRect(QRectF(1.5, 4.5, 4, 13), 1, 1);
    painter.drawRoundedRect(QRectF(7.5, 4.5, 7, 13), 1, 1);
    painter.drawRoundedRect(QRectF(16.5, 4.5, 4, 13), 1, 1);
    return QIcon(pixmap);
}

// How often the tray's presence is checked: the tray manager may start after us or restart.
constexpr int trayCheckMilliseconds = 1000;

}  // namespace

StatusTrayIcon::StatusTrayIcon(const std::string& description, MenuModel menuModel, std::function<bool()> trayRuns,
                               Log log)
    : menuModel_(std::move(menuModel)), trayRuns_(std::move(trayRuns)), log_(std::move(log)) {
    icon_.setIcon(stripIcon());
    icon_.setToolTip(QString::fromStdString(description));
    icon_.setContextMenu(&menu_);
    QObject::connect(&menu_, &QMenu::aboutToShow, this, [this] { rebuildMenu(); });
    // A left click opens the same menu, as the status item does.
    QObject::connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
    });
    rebuildMenu();
    followTray();
    trayWatch_.setInterval(trayCheckMilliseconds);
    QObject::connect(&trayWatch_, &QTimer::timeout, this, [this] { followTray(); });
    trayWatch_.start();
}

StatusTrayIcon::~StatusTrayIcon() { icon_.setContextMenu(nullptr); }

void StatusTrayIcon::rebuildMenu() {
    menu_.clear();
    if (menuModel_) StatusMenuView::fill(menu_, menuModel_());
}

void StatusTrayIcon::followTray() {
    const bool available = trayRuns_ ? trayRuns_() : QSystemTrayIcon::isSystemTrayAvailable();
    if (available == shownInTray_) return;
    shownInTray_ = available;
    if (!available) {
        icon_.hide();
        if (log_) log_("No system tray runs: the status item is not shown; ovra, MCP and the hot keys still work");
        return;
    }
    // Shown afresh, so a tray that came back (a new manager) embeds the icon again.
    icon_.hide();
    icon_.show();
    if (log_) log_("The status item is shown in the system tray");
}

}  // namespace ovra
