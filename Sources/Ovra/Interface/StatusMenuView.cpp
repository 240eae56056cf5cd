#include "Ovra/Interface/StatusMenuView.hpp"

namespace ovra {

namespace {

// Qt reads "&" as a mnemonic marker; a title shows as it stands.
QString plainTitle(const std::string& title) { return QString::fromStdString(title).replace('&', "&&"); }

}  // namespace

void StatusMenuView::fill(QMenu& menu, const Menu& model) {
    for (const auto& item : model.items) {
        switch (item.kind) {
        case MenuItem::Kind::separator: menu.addSeparator(); break;
        case MenuItem::Kind::sectionHeader: menu.addSection(plainTitle(item.title)); break;
        case MenuItem::Kind::item: {
            if (item.submenu) {
                QMenu* submenu = menu.addMenu(plainTitle(item.title));
                submenu->menuAction()->setEnabled(item.isEnabled);
                fill(*submenu, *item.submenu);
                break;
            }
            QString text = plainTitle(item.title);
            // The text after a tab is drawn at the item's right edge, where shortcuts go.
            if (const auto shortcut = item.shortcutText(); !shortcut.empty()) {
                text += '\t' + QString::fromStdString(shortcut);
            }
            QAction* action = menu.addAction(text);
            action->setEnabled(item.isEnabled);
            // The item is copied: the model may be rebuilt while the menu is open.
            QObject::connect(action, &QAction::triggered, [item] { item.activate(); });
            break;
        }
        }
    }
}

}  // namespace ovra
