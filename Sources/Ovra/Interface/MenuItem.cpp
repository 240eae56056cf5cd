#include "Ovra/Interface/MenuItem.hpp"

namespace ovra {

MenuItem MenuItem::separator() {
    MenuItem item;
    item.kind = Kind::separator;
    item.isEnabled = false;
    return item;
}

MenuItem MenuItem::sectionHeader(std::string title) {
    MenuItem item;
    item.kind = Kind::sectionHeader;
    item.title = std::move(title);
    item.isEnabled = false;
    return item;
}

bool MenuItem::activate() const {
    if (kind != Kind::item || !isEnabled || !action) return false;
    // A copy: the action may rebuild the menu that holds this item.
    const MenuItem chosen = *this;
    chosen.action(chosen);
    return true;
}

}  // namespace ovra
