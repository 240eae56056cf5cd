#include "Ovra/Shell/QtMenuFilling.hpp"

#include <QAction>

namespace ovra {

void fillMenu(QMenu& menu, const Menu& model) {
    for (const auto& item : model.items) {
        switch (item.kind) {
        case MenuItem::Kind::separator: menu.addSeparator(); break;
        case MenuItem::Kind::sectionHeader: menu.addSection(QString::fromStdString(item.title)); break;
        case MenuItem::Kind::item: {
            if (item.submenu) {
                QMenu* submenu = menu.addMenu(QString::fromStdString(item.title));
                submenu->setEnabled(item.isEnabled);
                fillMenu(*submenu, *item.submenu);
                break;
            }
            // A menu draws what follows a tab right-aligned, where shortcuts belong. The key
            // itself is not bound: the hot keys choose commands, not the open menu.
            QString text = QString::fromStdString(item.title);
            if (const std::string shortcut = item.shortcutText(); !shortcut.empty()) {
                text += '\t' + QString::fromStdString(shortcut);
            }
            QAction* action = menu.addAction(text);
            action->setEnabled(item.isEnabled);
            QObject::connect(action, &QAction::triggered, [item] { item.activate(); });
            break;
        }
        }
    }
}

}  // namespace ovra
