#pragma once

#include <QMenu>

#include "Ovra/Interface/Menu.hpp"

namespace ovra {

// Adds the items of `model` to `menu`: separators, section headers, submenus, and items with
// their enabled state and their shortcut at the right edge. Choosing one activates a copy of
// the model's item, so the model may be rebuilt while the menu is open.
void fillMenu(QMenu& menu, const Menu& model);

}  // namespace ovra
