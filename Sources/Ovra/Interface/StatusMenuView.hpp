#pragma once

#include <QMenu>

#include "Ovra/ViewModels/Menu.hpp"

namespace ovra {

// The status menu as a Qt menu: separators, section headers, submenus and items in the
// model's order, each item's shortcut at its right edge, and choosing an item runs its action.
struct StatusMenuView {
    static void fill(QMenu& menu, const Menu& model);
};

}  // namespace ovra
